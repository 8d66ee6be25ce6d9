#include "testsupport/staged_root.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
void AddStat(const fs::path& p, std::vector<std::string>* lines) {
  struct stat st;
  char buf[160];
  if (::stat(p.c_str(), &st) == 0)
    std::snprintf(buf, sizeof buf, "\t%llu %llu %lld.%09ld %o", static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec, static_cast<unsigned>(st.st_mode));
  else
    std::snprintf(buf, sizeof buf, "\t-");
  lines->push_back(p.string() + buf);
}

void AddTree(const fs::path& folder, std::vector<std::string>* lines) {
  std::error_code ec;
  AddStat(folder, lines);
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    AddStat(it->path(), lines);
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

bool CopyFileContents(const std::string& from, const std::string& to, mode_t mode, mode_t mask) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const bool keeps = MaskKeeps(mode, mask);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keeps ? (mode & 0777) : 0600);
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

// Copies the template's tree into root (an empty folder): folders with
// their modes, the run folders with the root's group, hard links for the
// files the template shares with the build, copies of the others, symbolic
// links as they are.
bool CopyTemplate(const fs::path& from, const fs::path& root) {
  struct stat root_st;
  if (::stat(root.c_str(), &root_st) != 0) return false;
  // The template was made under this mask (it is part of its key).
  const mode_t mask = static_cast<mode_t>(std::strtoul(CreationMask().c_str(), nullptr, 8));
  std::error_code ec;
  fs::recursive_directory_iterator it(from, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string source = it->path().string();
    const std::string target = (root / it->path().lexically_relative(from)).string();
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return false;
    const mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
      const bool keeps = MaskKeeps(mode, mask);
      if (::mkdir(target.c_str(), keeps ? (mode & 0777) : 0700) != 0) return false;
      // Folders whose entries keep their group take the root's.
      if ((mode & S_ISGID) && ::chown(target.c_str(), static_cast<uid_t>(-1), root_st.st_gid) != 0) return false;
      if (!keeps && ::chmod(target.c_str(), mode) != 0) return false;
    } else if (S_ISLNK(st.st_mode)) {
      std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
      const ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
      if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return false;
      link.resize(static_cast<std::size_t>(n));
      if (::symlink(link.c_str(), target.c_str()) != 0) return false;
    } else if (S_ISREG(st.st_mode)) {
      // A file with more than one name is a hard link to a build output.
      if (st.st_nlink > 1 && ::link(source.c_str(), target.c_str()) == 0) continue;
      if (!CopyFileContents(source, target, mode, mask)) return false;
    }
  }
  return !ec;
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
