#pragma once
// Whole files of a test's machine root: read, written (replaced, never
// written through: staged files may be links to the build's), and the
// controller's module files by ID.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/module_path.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace printhub_test {

inline std::string Read(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(zel::WriteFileAtomic(path, bytes)) << path;
}

inline std::filesystem::path ModulePath(std::uint32_t id) {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Controller, id, 1, path), 0) << id;
  return std::filesystem::path(zel::ToUtf8(path));
}

}  // namespace printhub_test
