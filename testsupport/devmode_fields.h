#pragma once
// A settings record file as zeldevmode prints it, one field a line:
// "<byte> <name padded to 24> <value>".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace zel::test {

// Each field's value by its byte offset.
inline std::map<int, std::string> DevModeFieldsByOffset(const std::filesystem::path& file) {
  Child tool({(BinDir() / "zeldevmode").string(), "print", file.string()});
  std::map<int, std::string> fields;
  while (auto line = tool.ReadLine()) {
    const std::size_t start = line->find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::size_t space = line->find(' ', start);
    if (space == std::string::npos) continue;
    const std::size_t name = line->find_first_not_of(' ', space);
    const std::size_t after = name == std::string::npos ? name : line->find(' ', name);
    const std::size_t value = after == std::string::npos ? after : line->find_first_not_of(' ', after);
    fields[std::stoi(line->substr(start, space - start))] = value == std::string::npos ? "" : line->substr(value);
  }
  EXPECT_EQ(tool.Wait(), 0);
  return fields;
}

// Each field's value by its name.
inline std::map<std::string, std::string> DevModeFieldsByName(const std::filesystem::path& file) {
  Child tool({(BinDir() / "zeldevmode").string(), "print", file.string()});
  std::map<std::string, std::string> fields;
  while (auto line = tool.ReadLine()) {
    if (line->size() < 30) continue;
    fields[line->substr(5, line->find(' ', 5) - 5)] = line->substr(30);
  }
  EXPECT_EQ(tool.Wait(), 0);
  return fields;
}

}  // namespace zel::test
