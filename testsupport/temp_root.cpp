#include "testsupport/temp_root.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::test {

namespace fs = std::filesystem;

TempRoot::TempRoot() {
  if (const char* p = std::getenv("ZEL_ROOT")) {
    previous_ = p;
    had_previous_ = true;
  }
  std::string tmpl = (fs::temp_directory_path() / "zelroot.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  setenv("ZEL_ROOT", root_.c_str(), 1);
}

TempRoot::~TempRoot() {
  std::error_code ec;
  // ZEL_TEST_KEEP_ROOT keeps the folder (its logs, the printer's files) for
  // a look after the test.
  const char* keep = std::getenv("ZEL_TEST_KEEP_ROOT");
  if (!(keep && *keep == '1')) fs::remove_all(root_, ec);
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
