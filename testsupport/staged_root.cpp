#include "testsupport/staged_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process.h"

namespace zel::test {

namespace fs = std::filesystem;

namespace {

// A template left unused this long goes when another one is made (its hard
// links hold the build outputs of an older build state).
constexpr auto kUnusedTemplateAge = std::chrono::minutes(10);

fs::path ScriptPath() { return SourceDir() / "scripts" / "stage-root"; }
fs::path BuildFolder() { return BinDir().parent_path(); }

// One line per input: its path and what stat says of it (or that it is
// missing).
std::string StatLine(const std::string& name, int rc, const struct stat& st) {
  char buf[160];
  if (rc == 0)
    std::snprintf(buf, sizeof buf, "\t%llu %llu %lld.%09ld %o", static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec, static_cast<unsigned>(st.st_mode));
  else
    std::snprintf(buf, sizeof buf, "\t-");
  return name + buf;
}

void AddStat(const fs::path& p, std::vector<std::string>* lines) {
  struct stat st;
  const int rc = ::stat(p.c_str(), &st);
  lines->push_back(StatLine(p.string(), rc, st));
}

// The entries below a folder, each looked up from its own folder's
// descriptor (links followed, as the script's stat and cp follow them).
void AddEntriesAt(int dir, const std::string& prefix, std::vector<std::string>* lines) {
  DIR* d = ::fdopendir(dir);
  if (!d) {
    ::close(dir);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const int rc = ::fstatat(::dirfd(d), e->d_name, &st, 0);
    lines->push_back(StatLine(prefix + "/" + name, rc, st));
    if (rc == 0 && S_ISDIR(st.st_mode) && e->d_type != DT_LNK) {
      const int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) AddEntriesAt(sub, prefix + "/" + name, lines);
    }
  }
  ::closedir(d);
}

void AddTree(const fs::path& folder, std::vector<std::string>* lines) {
  AddStat(folder, lines);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) AddEntriesAt(dir, folder.string(), lines);
}

// What `command -v` answers for a program name: the first executable file
// of that name on PATH; empty when there is none.
std::string FoundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

std::string CreationMask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return line.substr(6);
  return "?";
}

std::string UserName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw && pw->pw_name ? pw->pw_name : "Default";
}

// Two FNV-1a digests of the text, as 32 hex digits.
std::string Digest(const std::string& text) {
  std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (unsigned char c : text) {
    a = (a ^ c) * 0x100000001b3ull;
    b = (b ^ c) * 0x100000001b3ull;
    b ^= b >> 29;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return buf;
}

std::string KeyFor(const fs::path& build) {
  const fs::path src = SourceDir();
  const fs::path script = ScriptPath();
  std::vector<std::string> lines;
  AddStat(script, &lines);
  AddTree(src / "data", &lines);
  // The rows of the script's table: what each names in the source, the
  // build or on PATH.
  std::ifstream in(script);
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (!in_table) {
      in_table = line.rfind("STAGE_TABLE='", 0) == 0;
      continue;
    }
    if (line == "'") break;
    std::istringstream row(line);
    std::string kind, source;
    if (!(row >> kind >> source)) continue;
    if (kind == "bin")
      AddStat(build / "bin" / source, &lines);
    else if (kind == "lib" || kind == "syslib")
      AddStat(build / "lib" / source, &lines);
    else if (kind == "tool")
      lines.push_back("tool " + source + "\t" + FoundOnPath(source));
    else if (source.rfind("data/", 0) != 0)  // data/ is read as a whole
      AddStat(src / source, &lines);
  }
  // The build's made files it stages beside the table and the tools it runs.
  AddTree(build / "chartfiles", &lines);
  AddTree(build / "calibfolders" / "ColorCalibration", &lines);
  AddTree(build / "profiles", &lines);
  for (const char* f : {"bin/zelreg", "bin/zelmodeldata", "bin/ypfwrite", "bin/scanparams", "lib/ScanCipher.ini",
                        "lib/libBandFeeder.so", "lib/libBandFeederStandin.so"})
    AddStat(build / f, &lines);
  const char* band = std::getenv("ZEL_BAND_OUTPUT");
  lines.push_back(std::string("band\t") + (band ? band : "<unset>"));
  lines.push_back("user\t" + UserName());
  lines.push_back("umask\t" + CreationMask());
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return Digest(text);
}

bool RunScript(const fs::path& root, const fs::path& build) {
  std::vector<std::string> argv = {"bash", ScriptPath().string(), "--link", root.string(), build.string()};
  return zel::RunProcess(argv, nullptr, std::chrono::seconds(60)) == 0;
}

// The permission bits a new file or folder of this mode gets past the
// creation mask; a mode they miss is set afterwards.
bool MaskKeeps(mode_t mode, mode_t mask) { return (mode & 07777) == (mode & 0777 & ~mask); }

bool CopyFileContents(int from_dir, int to_dir, const char* name, mode_t mode, mode_t mask) {
  const int in = ::openat(from_dir, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const bool keeps = MaskKeeps(mode, mask);
  const int out = ::openat(to_dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           keeps ? (mode & 0777) : 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = ::sendfile(out, in, nullptr, 1 << 20);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
  }
  // The mode as the template has it, past the creation mask.
  ok = ok && (keeps || ::fchmod(out, mode) == 0);
  ::close(in);
  ok = ::close(out) == 0 && ok;
  return ok;
}

struct CopyWith {
  mode_t mask;
  gid_t root_group;
};

// Copies the entries of one template folder into the matching folder of
// the root, each named from its folder's descriptor. Takes both descriptors.
bool CopyEntries(int from_dir, int to_dir, const CopyWith& with) {
  DIR* d = ::fdopendir(from_dir);
  if (!d) {
    ::close(from_dir);
    ::close(to_dir);
    return false;
  }
  bool ok = true;
  while (ok) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(from_dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    const mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
      const bool keeps = MaskKeeps(mode, with.mask);
      if (::mkdirat(to_dir, name, keeps ? (mode & 0777) : 0700) != 0) {
        ok = false;
        break;
      }
      const int sub_from = ::openat(from_dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      const int sub_to = ::openat(to_dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      // Folders whose entries keep their group take the root's.
      ok = sub_from >= 0 && sub_to >= 0 &&
           (!(mode & S_ISGID) || ::fchown(sub_to, static_cast<uid_t>(-1), with.root_group) == 0) &&
           (keeps || ::fchmod(sub_to, mode) == 0);
      if (!ok) {
        if (sub_from >= 0) ::close(sub_from);
        if (sub_to >= 0) ::close(sub_to);
        break;
      }
      ok = CopyEntries(sub_from, sub_to, with);
    } else if (S_ISLNK(st.st_mode)) {
      std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
      const ssize_t n = ::readlinkat(from_dir, name, link.data(), link.size());
      ok = n >= 0 && static_cast<std::size_t>(n) < link.size();
      if (ok) {
        link.resize(static_cast<std::size_t>(n));
        ok = ::symlinkat(link.c_str(), to_dir, name) == 0;
      }
    } else if (S_ISREG(st.st_mode)) {
      // A file with more than one name is a hard link to a build output.
      if (st.st_nlink > 1 && ::linkat(from_dir, name, to_dir, name, 0) == 0) continue;
      ok = CopyFileContents(from_dir, to_dir, name, mode, with.mask);
    }
  }
  ::closedir(d);
  ::close(to_dir);
  return ok;
}

// Copies the template's tree into root (an empty folder): folders with
// their modes, the run folders with the root's group, hard links for the
// files the template shares with the build, copies of the others, symbolic
// links as they are.
bool CopyTemplate(const fs::path& from, const fs::path& root) {
  struct stat root_st;
  if (::stat(root.c_str(), &root_st) != 0) return false;
  // The template was made under this mask (it is part of its key).
  const CopyWith with{static_cast<mode_t>(std::strtoul(CreationMask().c_str(), nullptr, 8)), root_st.st_gid};
  const int from_dir = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (from_dir < 0) return false;
  const int to_dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (to_dir < 0) {
    ::close(from_dir);
    return false;
  }
  return CopyEntries(from_dir, to_dir, with);
}

bool Empty(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(root, ec)) return !ec;
  return fs::is_directory(root, ec) && fs::is_empty(root, ec) && !ec;
}

// Removes the templates and half-made ones nobody has used for a while.
void RemoveUnused(const fs::path& cache, const fs::path& keep) {
  const auto limit = fs::file_time_type::clock::now() - kUnusedTemplateAge;
  std::error_code ec;
  for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->path() == keep || !(name.rfind("root-", 0) == 0 || name.rfind(".root.", 0) == 0)) continue;
    std::error_code t;
    if (fs::last_write_time(it->path(), t) > limit || t) continue;
    // Renamed away first: a staging that looks for it from now on makes it anew.
    std::string gone = (cache / ".root.gone.XXXXXX").string();
    if (!::mkdtemp(gone.data())) continue;
    std::error_code r;
    fs::rename(it->path(), fs::path(gone) / "t", r);
    fs::remove_all(gone, r);
  }
}

// The template of the build state as it is now, made when it is missing;
// empty when it cannot be made.
fs::path TemplateFor(const fs::path& cache, const fs::path& build) {
  const std::string key = KeyFor(build);
  const fs::path tmpl = cache / ("root-" + key);
  if (::utimensat(AT_FDCWD, tmpl.c_str(), nullptr, 0) == 0) return tmpl;
  std::error_code ec;
  fs::create_directories(cache, ec);
  std::string made = (cache / ".root.XXXXXX").string();
  if (!::mkdtemp(made.data())) return {};
  const bool staged = RunScript(made, build);
  // A build that changed while the script ran leaves no template.
  if (!staged || KeyFor(build) != key) {
    fs::remove_all(made, ec);
    return {};
  }
  // Another staging may have made it meanwhile: the first one stays.
  if (::rename(made.c_str(), tmpl.c_str()) != 0) fs::remove_all(made, ec);
  RemoveUnused(cache, tmpl);
  return fs::is_directory(tmpl, ec) ? tmpl : fs::path();
}

}  // namespace

std::string StagingKey() { return KeyFor(BuildFolder()); }

bool StageByScript(const fs::path& root) { return RunScript(root, BuildFolder()); }

bool StageInto(const fs::path& root, const fs::path& cache) {
  if (!Empty(root)) return StageByScript(root);
  const fs::path tmpl = TemplateFor(cache, BuildFolder());
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!tmpl.empty() && !ec && CopyTemplate(tmpl, root)) return true;
  // Staged in place after all, over whatever a failed copy left.
  return StageByScript(root);
}

bool StageInto(const fs::path& root) { return StageInto(root, BuildFolder() / "stage-cache"); }

StagedRoot::StagedRoot() {
  if (!StageInto(path())) throw std::runtime_error("scripts/stage-root failed for " + path().string());
}

fs::path StagedRoot::InstallFolder() const { return path() / "Norvo" / "Norvo QM-8200"; }

fs::path StagedRoot::DataFolder() const {
  return path() / "ProgramData" / "Norvo" / "Norvo QM-8200";
}

}  // namespace zel::test
