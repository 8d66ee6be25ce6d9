#include "common/archive_listing.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveListing, NamesAreTheEntriesAfterTheDashes) {
  const std::string listing =
      "Listing archive: a.zip\r\n\r\n--\r\nPath = a.zip\r\nType = zip\r\n\r\n----------\r\n"
      "Path = dir\r\nFolder = +\r\n\r\nPath = dir/file.bin\r\nSize = 3\r\n\r\nPath = x\\y.ini\n";
  EXPECT_EQ(zel::ArchiveEntryNames(listing), (std::vector<std::string>{"dir", "dir/file.bin", "x\\y.ini"}));
  EXPECT_TRUE(zel::ArchiveEntryNames("Path = a.zip\nType = zip\n").empty());
  EXPECT_TRUE(zel::ArchiveEntryNames("").empty());
}

TEST(ArchiveListing, NamesLeavingTheFolder) {
  struct Case {
    const char* name;
    bool leaves;
  };
  const Case cases[] = {
      {"", false},           {"a/b.txt", false},     {"a\\b.txt", false},   {"..a/b..", false},
      {"a/./b", false},      {"/etc/passwd", true},  {"\\x", true},         {"C:\\x.dll", true},
      {"c:x", true},         {"..", true},           {"a/../b", true},      {"a\\..\\..\\b", true},
      {"a/..", true},        {"1:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zel::ArchiveEntryLeavesFolder(c.name), c.leaves) << c.name;
}

}  // namespace
