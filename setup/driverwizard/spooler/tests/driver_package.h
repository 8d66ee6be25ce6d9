#pragma once
// The staged driver package for the spooler operations' tests: the
// product's INF beside a file of each name its copy section lists.
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/temp_root.h"

namespace drvtest {

inline std::u16string Package(const zel::test::TempRoot& root) {
  namespace fs = std::filesystem;
  const fs::path folder = root.path() / "media" / "Driver";
  fs::create_directories(folder);
  const fs::path inf = folder / "QM8200.inf";
  fs::copy_file(zel::test::SourceDir() / ZEL_SETUP_DATA / "QM8200/QM8200.inf", inf, fs::copy_options::overwrite_existing);
  std::ifstream in(inf);
  bool files = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      files = line == "[QM8200.Files]";
      continue;
    }
    if (files && !line.empty() && line[0] != ';') zel::test::WriteFile(folder / line, line);
  }
  return inf.u16string();
}

}  // namespace drvtest
