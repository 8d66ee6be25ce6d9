#include "setup/driverwizard/common/cmn_func.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/command_line.h"
#include "platform/module_loader.h"
#include "platform/os_version.h"
#include "platform/pending_removal.h"
#include "platform/process.h"
#include "platform/root.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/color/color_profile.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

std::mutex g_context_mutex;
CmnContext g_context;

constexpr std::size_t kScratch = 1040;

CLogFile* LogOf(const CmnContext* c) {
  if (c != nullptr) return c->log;
  CmnContext app;
  GetAppContext(&app);
  return app.log;
}

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool EndsWithSeparator(std::u16string_view p) { return !p.empty() && (IsPathSeparator(p.back()) || p.back() == u':'); }

}  // namespace

void GetAppContext(CmnContext* out) {
  std::lock_guard<std::mutex> lock(g_context_mutex);
  if (out) *out = g_context;
}

void SetAppContext(const CmnContext& context) {
  std::lock_guard<std::mutex> lock(g_context_mutex);
  g_context = context;
}

std::uint32_t FileRemoveEx(std::u16string_view path, const CmnContext* context, bool clear_read_only) {
  CLogFile* log = LogOf(context);
  const std::filesystem::path p = FsPath(path);
  if (clear_read_only) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), st.st_mode | S_IWUSR);
  }
  int error = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (::unlink(p.c_str()) == 0) {
      if (log) log->Step("CCmnFunc", "FileRemoveEx", "%d:%s", attempt, U8(path).c_str());
      return 0;
    }
    error = errno;
    if (error != EACCES && error != EBUSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (log)
    log->Step("CCmnFunc", "FileRemoveEx", "%s:error=%d, MoveFileEx is used instead", U8(path).c_str(), error);
  return zel::ScheduleRemovalAtRestart(p) ? kRemoveScheduled : 1;
}

int RemoveDirectoryTree(std::u16string_view folder, bool clear_read_only) {
  if (!PathExists(folder, true)) return -1;
  const std::filesystem::path dir = FsPath(folder);
  if (clear_read_only) {
    struct stat st{};
    if (::stat(dir.c_str(), &st) == 0) ::chmod(dir.c_str(), st.st_mode | S_IWUSR);
  }
  int count = 0;
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> entries;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) entries.push_back(e);
  for (const auto& e : entries) {
    std::error_code ec2;
    if (e.is_directory(ec2) && !e.is_symlink(ec2)) {
      const int n = RemoveDirectoryTree(PathText(e.path()), clear_read_only);
      if (n > 0) count += n;
    } else {
      const std::uint32_t r = FileRemoveEx(PathText(e.path()), nullptr, clear_read_only);
      if (r != kRemoveScheduled) count += static_cast<int>(r);
    }
  }
  if (::rmdir(dir.c_str()) != 0 && (errno == EBUSY || errno == ENOTEMPTY)) zel::ScheduleRemovalAtRestart(dir);
  return count;
}

int PathExists(std::u16string_view path, bool want_folder) {
  if (path.empty()) return 0;
  if (want_folder && path.size() >= 3 && path.substr(path.size() - 3) == u"*.*") return 0;
  const std::filesystem::path p = FsPath(path);
  const std::string name = p.filename().string();
  std::error_code ec;
  if (name.find_first_of("*?") == std::string::npos) {
    const auto st = std::filesystem::status(p, ec);
    if (ec || !std::filesystem::exists(st)) return 0;
    return std::filesystem::is_directory(st) == want_folder ? 1 : 0;
  }
  // A pattern in the last part: "*" any run, "?" one character, "*.*" all.
  const std::u16string pattern = zel::ToUtf16(name == "*.*" ? "*" : name);
  auto match = [&](std::u16string_view n) {
    std::size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
      if (pi < pattern.size() && (pattern[pi] == u'?' || zel::EqualsNoCase(pattern.substr(pi, 1), n.substr(ni, 1)))) {
        ++pi;
        ++ni;
      } else if (pi < pattern.size() && pattern[pi] == u'*') {
        star = pi++;
        mark = ni;
      } else if (star != std::u16string::npos) {
        pi = star + 1;
        ni = ++mark;
      } else {
        return false;
      }
    }
    while (pi < pattern.size() && pattern[pi] == u'*') ++pi;
    return pi == pattern.size();
  };
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path().empty() ? "." : p.parent_path(), ec)) {
    if (!match(e.path().filename().u16string())) continue;
    std::error_code ec2;
    if (e.is_directory(ec2) == want_folder) return 1;
  }
  return 0;
}

int CreateFolderPath(std::u16string_view path, CPtrArrayEx* created) {
  if (path.empty()) return 1;
  std::u16string current;
  std::u16string_view rest = path;
  if (IsUncPath(path)) {
    current = std::u16string(path.substr(0, 2));
    rest = path.substr(2);
  }
  auto parts = SplitString(rest, u'\\', 0);
  // "/" separates as "\" does.
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < parts->GetSize(); ++i) {
    auto sub = SplitString(parts->StringAt(i), u'/', 0);
    for (std::size_t j = 0; j < sub->GetSize(); ++j) names.emplace_back(sub->StringAt(j));
  }
  if (names.empty()) return 1;
  // The first part and its separator are the start: a root is never made.
  current += names[0] + u"/";
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    if (!AppendPathBounded(&current, names[i], kMaxPath)) continue;
    if (PathExists(current, true)) continue;
    if (::mkdir(FsPath(current).c_str(), 0755) != 0) return 0;
    if (created) created->AddUniqueString(current);
  }
  return 1;
}

int IsFolderWithoutFiles(std::u16string_view folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(FsPath(folder), ec);
  if (ec) return 1;
  for (const auto& e : it) {
    std::error_code ec2;
    if (!e.is_directory(ec2)) return 0;
    if (!IsFolderWithoutFiles(PathText(e.path()))) return 0;
  }
  return 1;
}

int GetSpecialFolderPath(std::u16string* out, int csidl) {
  const auto p = zel::ShellFolderPath(csidl);
  if (!p) return 0;
  if (out) *out = PathText(*p);
  return 1;
}

int IsProtectedFolder(const CmnContext* context, std::u16string_view path) {
  static const int kShell[] = {0, 2, 7, 11, 16, 21, 22, 23, 24, 25, 45, 36, 37, 38, 43, 40};
  auto same = [&](const std::u16string& folder) {
    std::u16string a(path), b(folder);
    for (auto* s : {&a, &b}) {
      for (char16_t& c : *s)
        if (c == u'\\') c = u'/';
      while (s->size() > 1 && s->back() == u'/') s->pop_back();
    }
    return zel::EqualsNoCase(a, b);
  };
  std::u16string folder;
  for (int id : kShell)
    if (GetSpecialFolderPath(&folder, id) && same(folder)) return 1;
  for (int id : {23, 51, 52})
    if (GetDirIdPath(&folder, context, id) && same(folder)) return 1;
  return 0;
}

int GetDirIdPath(std::u16string* out, const CmnContext* context, int number) {
  (void)context;
  std::filesystem::path p;
  const std::filesystem::path windows = zel::MachineRoot() / "Windows";
  switch (number) {
    case 1: {
      std::error_code ec;
      p = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
      if (ec) return 0;
      break;
    }
    case 10:
    case 20: p = windows; break;
    case 11: p = zel::SystemFolder(); break;
    case 12: p = zel::SystemFolder() / "drivers"; break;
    case 17: p = windows / "inf"; break;
    case 18: p = windows / "help"; break;
    case 23: p = zel::color::ColorDirectory(); break;
    case 50: p = windows / "system"; break;
    case 51: p = zel::SystemFolder() / "spool"; break;
    case 52:
    case 66000: p = zel::spooler::PrinterDriverDirectory(); break;
    case 53: {
      std::u16string profile;
      if (!GetSpecialFolderPath(&profile, 40)) return 0;
      if (out) *out = profile;
      return profile.size() < kMaxPath ? 1 : 0;
    }
    case 55: p = zel::SystemFolder() / "spool" / "prtprocs" / "x64"; break;
    default: return 0;
  }
  const std::u16string text = PathText(p);
  if (text.empty() || text.size() >= kMaxPath) return 0;
  if (out) *out = text;
  return 1;
}

int GetFileSize64(std::u16string_view path, std::uint64_t* size) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(FsPath(path), ec);
  if (ec) return 0;
  if (size) *size = n;
  return 1;
}

int IsUncPath(std::u16string_view path) {
  return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) ? 1 : 0;
}

void PathRemoveLastPart(std::u16string* path) {
  if (path == nullptr || path->empty()) return;
  if (path->size() == 2 && IsPathSeparator((*path)[0]) && IsPathSeparator((*path)[1])) return;
  std::u16string& p = *path;
  if (IsPathSeparator(p.back()) && !(p.size() >= 2 && p[p.size() - 2] == u':') && p.size() > 1) p.pop_back();
  const std::size_t cut = p.find_last_of(u"\\/:");
  if (cut == std::u16string::npos) return;
  if (p[cut] == u':' || (cut > 0 && p[cut - 1] == u':') || cut == 0) {
    p.erase(cut + 1);
  } else {
    p.erase(cut);
  }
}

void PathAppendRelative(std::u16string* path, std::u16string_view rest) {
  if (path == nullptr) return;
  if (rest.size() >= 2 && rest[1] == u':') rest.remove_prefix(2);
  for (;;) {
    if (rest.size() >= 3 && rest[0] == u'.' && rest[1] == u'.' && IsPathSeparator(rest[2])) {
      PathRemoveLastPart(path);
      rest.remove_prefix(3);
    } else if (rest.size() >= 2 && rest[0] == u'.' && IsPathSeparator(rest[1])) {
      rest.remove_prefix(2);
    } else {
      break;
    }
  }
  if (rest.empty() || rest == u".") return;
  const bool one_separator = IsPathSeparator(rest[0]) && !(rest.size() >= 2 && IsPathSeparator(rest[1]));
  if (!path->empty() && !EndsWithSeparator(*path) && !one_separator) path->push_back(u'\\');
  if (one_separator && EndsWithSeparator(*path) && !path->empty() && path->back() != u':') rest.remove_prefix(1);
  path->append(rest);
}

int AppendPathBounded(std::u16string* path, std::u16string_view name, std::size_t size) {
  if (path == nullptr) return 0;
  std::u16string scratch = *path;
  if (scratch.size() >= kScratch || name.size() >= kScratch) return 0;
  PathAppendRelative(&scratch, name);
  if (scratch.size() >= kScratch || scratch.size() >= size) return 0;
  *path = scratch;
  return 1;
}

int JoinPath(std::u16string_view base, std::u16string* out, std::u16string_view name, std::size_t size) {
  std::u16string joined(base);
  if (!AppendPathBounded(&joined, name, size)) return 0;
  if (out) *out = joined;
  return 1;
}

int GetFolderOfPath(std::u16string_view path, std::u16string* out) {
  const std::size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) return 0;
  std::u16string folder(path.substr(0, cut));
  if (folder.empty()) folder = u"/";  // the root itself
  if (out) *out = folder;
  return 1;
}

int GetFileNameOfPath(std::u16string* out, std::u16string_view path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  const std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
  if (name.empty()) return 0;
  if (out) *out = std::u16string(name);
  return 1;
}

int GetPathRoot(std::u16string_view path, std::u16string* out) {
  if (IsUncPath(path)) {
    const std::size_t end = path.find_first_of(u"\\/", 2);
    if (end == 2) return 0;
    if (out) *out = std::u16string(path.substr(0, end));
    return 1;
  }
  if (path.size() >= 2 && path[1] == u':') {
    if (out) *out = std::u16string(path.substr(0, 2));
    return 1;
  }
  if (!path.empty() && IsPathSeparator(path[0])) {
    if (out) *out = u"/";
    return 1;
  }
  return 0;
}

int GetLocalDrive(std::u16string_view path, std::u16string* out) {
  if (IsUncPath(path)) return 0;
  return GetPathRoot(path, out);
}

void* GetProcAddressW(const CmnContext* context, void* module, std::u16string_view name) {
  (void)context;
  std::string ansi;
  if (module == nullptr || !ToAnsi(name, &ansi, 256)) return nullptr;
  return zel::GetModuleSymbol(static_cast<zel::ModuleHandle>(module), ansi.c_str());
}

int ForceForegroundWindow(void* window) {
  // One desktop without foreground locks: the window comes forward at once.
  return zel::ui::SetForegroundWindow(static_cast<zel::ui::HWND>(window));
}

int ReplaceExtension(std::u16string* path, std::u16string_view extension) {
  if (path == nullptr) return 0;
  const std::size_t sep = path->find_last_of(u"\\/");
  const std::size_t dot = path->find_last_of(u'.');
  if (dot != std::u16string::npos && (sep == std::u16string::npos || dot > sep)) path->erase(dot);
  if (!extension.empty() && extension[0] != u'.') path->push_back(u'.');
  path->append(extension);
  return 1;
}

int MakeAbsolutePath(std::u16string* path, std::u16string_view base, std::size_t size) {
  if (path == nullptr) return 0;
  if (IsUncPath(*path) || (path->size() >= 2 && (*path)[1] == u':') || (!path->empty() && IsPathSeparator((*path)[0])))
    return 1;
  std::u16string joined;
  if (!JoinPath(base, &joined, *path, size)) return 0;
  *path = joined;
  return 1;
}

int CreateShortcut(std::u16string_view target, const char16_t* arguments, std::u16string_view link_file,
                   const char16_t* description, const char16_t* icon_source, int icon_index) {
  if (target.empty() || link_file.empty()) return 0;
  zel::ShellLink link;
  link.target = FsPath(target).string();
  if (arguments) link.arguments = zel::ToUtf8(arguments);
  if (description) link.description = zel::ToUtf8(description);
  if (icon_source) {
    const std::u16string_view source(icon_source);
    std::u16string icon;
    if (source.size() >= 11 && zel::EqualsNoCase(source.substr(source.size() - 11), u"progman.exe")) {
      GetSpecialFolderPath(&icon, zel::kFolderSystem);
      icon += u"/progman.exe";
    } else if (PathExists(source, false)) {
      icon = std::u16string(source);
    }
    if (!icon.empty()) {
      link.icon = FsPath(icon).string();
      link.icon_index = icon_index;
    }
  }
  return zel::WriteShellLink(FsPath(link_file), link) ? 1 : 0;
}

int CreateUrlShortcut(std::u16string_view link_file, std::u16string_view address) {
  if (link_file.empty()) return 0;
  zel::ShellLink link;
  if (!address.empty()) link.url = zel::ToUtf8(address);
  return zel::WriteShellLink(FsPath(link_file), link) ? 1 : 0;
}

int GetShortcutTarget(std::u16string* out, bool* is_folder, std::u16string_view link_file) {
  zel::ShellLink link;
  if (!zel::ReadShellLink(FsPath(link_file), &link) || !link.target) return 0;
  const std::u16string target = zel::ToUtf16(*link.target);
  if (target.size() >= kMaxPath) return 0;
  if (out) *out = target;
  if (is_folder) {
    std::error_code ec;
    *is_folder = std::filesystem::is_directory(FsPath(target), ec);
  }
  return 1;
}

pid_t StartProcess(std::u16string_view program, std::u16string_view arguments) {
  std::u16string folder;
  GetFolderOfPath(program, &folder);
  std::u16string_view args = arguments;
  while (!args.empty() && (args.front() == u' ' || args.front() == u'\t')) args.remove_prefix(1);
  while (!args.empty() && (args.back() == u' ' || args.back() == u'\t')) args.remove_suffix(1);
  std::vector<std::string> argv{FsPath(program).string()};
  // The split takes its first word as the program's name, which keeps its
  // quotes: the arguments follow a stand-in name.
  std::vector<std::string> split = zel::SplitCommandLine("x " + zel::ToUtf8(args));
  for (std::size_t i = 1; i < split.size(); ++i) argv.push_back(std::move(split[i]));
  zel::SpawnOptions opts;
  opts.working_dir = FsPath(folder).string();
  const pid_t pid = zel::SpawnProcess(argv, opts);
  return pid > 0 ? pid : 0;
}

void WaitProcessWithPump(pid_t process, void* window) {
  if (process <= 0) return;
  auto* hwnd = static_cast<zel::ui::HWND>(window);
  for (;;) {
    if (zel::WaitProcess(process, std::chrono::milliseconds(20))) return;
    // The main window hands 11066 to the information dialog, which works
    // off its pending messages.
    if (hwnd != nullptr) zel::ui::SendMessageW(hwnd, 11066, 0, 0);
  }
}

namespace {

// The RT_VERSION entry of the bundle beside the file.
bool VersionBlock(std::u16string_view path, std::span<const std::uint8_t>* block) {
  zel::ui::HINSTANCE module = zel::ui::ResourcesOfModule(FsPath(path));
  if (module == nullptr) return false;
  return zel::ui::FindResourceBytes(module, zel::ui::MAKEINTRESOURCEW(1), zel::ui::MAKEINTRESOURCEW(zel::ui::RT_VERSION),
                                    block);
}

}  // namespace

int GetFileVersionNumbers(const CmnContext* context, VersionNumbers* out, std::u16string_view path) {
  (void)context;
  std::span<const std::uint8_t> block;
  if (!VersionBlock(path, &block)) return 0;
  const void* value = nullptr;
  zel::ui::UINT length = 0;
  if (!zel::ui::VerQueryValueW(block.data(), block.size(), u"\\", &value, &length) || length < 52) return 0;
  // VS_FIXEDFILEINFO: signature, struct version, file version MS, LS.
  std::uint32_t words[4];
  std::memcpy(words, value, sizeof words);
  if (out) *out = VersionNumbers{words[2] >> 16, words[2] & 0xFFFF, words[3] >> 16, words[3] & 0xFFFF};
  return 1;
}

int GetVersionComments(std::u16string_view path, const CmnContext* context, std::u16string* out) {
  (void)context;
  std::span<const std::uint8_t> block;
  if (!VersionBlock(path, &block)) return 0;
  const void* value = nullptr;
  zel::ui::UINT length = 0;
  if (!zel::ui::VerQueryValueW(block.data(), block.size(), u"\\VarFileInfo\\Translation", &value, &length) ||
      length < 4)
    return 0;
  const auto* pair = static_cast<const std::uint16_t*>(value);
  char key[64];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\Comments", pair[0], pair[1]);
  if (!zel::ui::VerQueryValueW(block.data(), block.size(), zel::ToUtf16(key).c_str(), &value, &length) ||
      length == 0)
    return 0;
  std::u16string text(length, u'\0');
  std::memcpy(text.data(), value, length * sizeof(char16_t));
  text.resize(zel::U16Len(text.c_str(), length));
  if (out) *out = text;
  return 1;
}

int LoadModuleResource(std::u16string_view module_file, const char16_t* type, const char16_t* name,
                       ResourceHolder* holder) {
  if (holder == nullptr) return 0;
  *holder = ResourceHolder{};
  zel::ui::HINSTANCE module = zel::ui::ResourcesOfModule(FsPath(module_file));
  if (module == nullptr) return 0;
  holder->module = module;
  std::span<const std::uint8_t> bytes;
  if (!zel::ui::FindResourceBytes(module, name, type, &bytes)) return 0;
  holder->data = bytes.data();
  holder->size = bytes.size();
  return 1;
}

int LoadShellAvi(ResourceHolder* holder, unsigned number) {
  return LoadModuleResource(PathText(zel::SystemFolder() / "shell32"), u"AVI",
                            zel::ui::MAKEINTRESOURCEW(number), holder);
}

int WriteResourceToFile(std::u16string_view path, const ResourceHolder& holder) {
  if (holder.data == nullptr || holder.size == 0) return 0;
  FILE* f = std::fopen(FsPath(path).c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = std::fwrite(holder.data, 1, holder.size, f) == holder.size;
  return std::fclose(f) == 0 && written ? 1 : 0;
}

std::vector<std::uint8_t> GetVersionBlock(std::u16string_view path, const CmnContext* context) {
  (void)context;
  std::span<const std::uint8_t> block;
  if (!VersionBlock(path, &block)) return {};
  return std::vector<std::uint8_t>(block.begin(), block.end());
}

int GetFileCreationTime(std::u16string_view path, std::uint64_t* time) {
  struct stat st{};
  if (::stat(FsPath(path).c_str(), &st) != 0) return 0;
  // Seconds from 1601 to 1970, and the local time's offset.
  constexpr std::int64_t kEpochDelta = 11644473600LL;
  tm local{};
  localtime_r(&st.st_ctim.tv_sec, &local);
  const std::int64_t seconds = st.st_ctim.tv_sec + local.tm_gmtoff + kEpochDelta;
  if (time) *time = static_cast<std::uint64_t>(seconds) * 10000000ull + static_cast<std::uint64_t>(st.st_ctim.tv_nsec / 100);
  return 1;
}

int IsNative64BitSystem(const CmnContext* context) {
  (void)context;
  const std::uint16_t native = zel::NativeArchitecture();
  // The build's own architecture is the system it was made for.
  if (native == zel::BuildArchitecture()) return 0;
  return native == zel::kArchitectureIa64 || native == zel::kArchitectureAlpha64 ||
                 native == zel::kArchitectureAmd64
             ? 1
             : 0;
}

int IsItaniumSystem(const CmnContext* context) {
  (void)context;
  const std::uint16_t native = zel::NativeArchitecture();
  if (native == zel::BuildArchitecture()) return 0;
  return native == zel::kArchitectureIa64 || native == zel::kArchitectureIa32OnWin64 ? 1 : 0;
}

int IsAdministratorsMember(const CmnContext* context) {
  (void)context;
  const uid_t uid = ::geteuid();
  if (uid == 0) return 1;
  struct stat st{};
  if (::stat(zel::MachineRoot().c_str(), &st) != 0) return 0;
  return st.st_uid == uid ? 1 : 0;
}

}  // namespace driverwizard
