#include "testsupport/temp_root.h"
#include "testsupport/build_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "zelroot.";
constexpr const char* kOwner = ".owner";

fs::path OwnerFile(const fs::path& root) { return root.string() + kOwner; }

// The roots of the folder whose owner file nobody holds: their test ended
// without removing them (it crashed, or was killed on its time-out).
void RemoveAbandonedRoots(const fs::path& folder) {
  const std::string prefix = kPrefix, suffix = kOwner;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code gone;
      fs::remove_all(folder / name.substr(0, name.size() - suffix.size()), gone);
      fs::remove(it->path(), gone);
    }
    ::close(fd);
  }
}

}  // namespace

TempRoot::TempRoot() {
  if (const char* p = std::getenv("ZEL_ROOT")) {
    previous_ = p;
    had_previous_ = true;
  }
  const fs::path folder = fs::temp_directory_path();
  RemoveAbandonedRoots(folder);
  std::string tmpl = (folder / (std::string(kPrefix) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  // Locked before it has its name, so that no sweep takes the root for one
  // of a dead test.
  const fs::path owner = OwnerFile(root_);
  const std::string making = owner.string() + "~";
  owner_fd_ = ::open(making.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (owner_fd_ >= 0 && (::flock(owner_fd_, LOCK_EX) != 0 || ::rename(making.c_str(), owner.c_str()) != 0)) {
    ::unlink(making.c_str());
    ::close(owner_fd_);
    owner_fd_ = -1;
  }
  setenv("ZEL_ROOT", root_.c_str(), 1);
}

TempRoot::~TempRoot() {
  std::error_code ec;
  // ZEL_TEST_KEEP_ROOT keeps the folder (its logs, the printer's files) for
  // a look after the test; no sweep removes it then.
  const char* keep = std::getenv("ZEL_TEST_KEEP_ROOT");
  if (!(keep && *keep == '1')) fs::remove_all(root_, ec);
  if (owner_fd_ >= 0) {
    fs::remove(OwnerFile(root_), ec);
    ::close(owner_fd_);
  }
  if (had_previous_)
    setenv("ZEL_ROOT", previous_.c_str(), 1);
  else
    unsetenv("ZEL_ROOT");
}

static fs::path EnvPath(const char* name, const char* fallback) {
  const char* p = std::getenv(name);
  return fs::path(p && *p ? p : fallback);
}

// The build's own folders stand in where the test's environment lacks them
// (a test program run by hand rather than through ctest).
fs::path BinDir() { return EnvPath("ZEL_BIN_DIR", ZEL_TEST_BIN_DIR); }
fs::path LibDir() { return EnvPath("ZEL_LIB_DIR", ZEL_TEST_LIB_DIR); }
fs::path SourceDir() { return EnvPath("ZEL_SOURCE_DIR", ZEL_TEST_SOURCE_DIR); }
fs::path BuildDir() { return EnvPath("ZEL_BUILD_DIR", ZEL_TEST_BUILD_DIR); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace zel::test
