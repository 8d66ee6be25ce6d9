/*
 * Runs the path, date and folder helpers against tables of inputs and against real trees in a
 * temporary folder. Most helpers return 1 or 0; the size queries return a byte count with
 * kSizeError for failure, and GetParentFolder returns 0 or a count. Capacities include the
 * terminating zero, so many cases sit exactly at the limit and one below it. Where a destination
 * is preset with text, that text shows whether a failed call wrote to it.
 */
#include "scancorrect/common/name_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace scancorrect;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// Turns the three outcomes of GetParentFolder into text: 0 is a failure, a count that does not fit
// the capacity is the size needed, and anything else means the parent was written. With "/abc/def"
// and a capacity of 4, the parent "/abc" needs 5 bytes, giving "<need 5>".
std::string Parent(const std::string& p, std::size_t dst_cap = kMaxPath) {
  char out[kMaxPath] = "untouched";
  const std::size_t n = GetParentFolder(p.c_str(), p.size() + 1, out, dst_cap);
  if (n == 0) return "<fail>";
  if (n > p.size() || n >= dst_cap) return "<need " + std::to_string(n) + ">";
  return out;
}

// The preset text would appear in the result if the helper reported success without writing.
std::string Resolve(const std::string& p, const std::string& base) {
  char out[kMaxPath] = "untouched";
  if (ResolvePath(out, sizeof out, p.c_str(), p.size() + 1, base.c_str()) != 1) return "<fail>";
  return out;
}

std::string UtcDate() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char b[48];
  // The precision pads with zeros, so 7 March 2026 gives "20260307". The year counts from 1900 and
  // the month from 0, hence the two additions.
  std::snprintf(b, sizeof b, "%.4d%.2d%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return b;
}

}  // namespace

TEST(NameHelpers, ParentFolders) {
  // A trailing slash does not count as a level, and the slash of a root or a drive is kept: "/a"
  // gives "/" and "C:/a" gives "C:/". A bare name and the root itself have no parent.
  struct Case {
    const char* path;
    const char* parent;
  } cases[] = {
      {"/a/b/", "/a"}, {"/a/b", "/a"}, {"/a", "/"}, {"C:/a", "C:/"}, {"abc", "<fail>"}, {"/", "<fail>"},
      {"a/b/c/", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parent(c.path), c.parent) << c.path;
  // A destination too small reports the size needed.
  EXPECT_EQ(Parent("/abc/def", 4), "<need 5>");
  // A null destination with no capacity only asks for the size: four characters and the
  // terminator.
  EXPECT_EQ(GetParentFolder("/abc/def", 9, nullptr, 0), 5u);
}

TEST(NameHelpers, ResolvesStoredPaths) {
  // In ".\..\Logs\" the leading dot brings in the base and ".." removes "Bin", leaving
  // "/App/Logs/". Surplus ".." steps stop at the root. A path starting with ".." is not joined to
  // the base and only has its separators changed.
  struct Case {
    const char* path;
    const char* base;
    const char* result;
  } cases[] = {
      {".\\..\\Logs\\", "/App/Bin/", "/App/Logs/"},
      {"./../Logs/", "/App/Bin", "/App/Logs/"},
      {".\\Work\\", "/App/Bin/", "/App/Bin/Work/"},
      {".\\..\\..\\..\\x", "/App/Bin/", "/x"},
      {"/Data", "/App/Bin/", "/Data"},
      {"..\\x", "/App/Bin/", "../x"},
      {"", "/App/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.path, c.base), c.result) << c.path;
  // A result that does not fit the destination fails and leaves it alone.
  char small[8] = "keep";
  // The result "/App/Bin/Logs/" needs 15 bytes and the destination has 8.
  EXPECT_EQ(ResolvePath(small, sizeof small, ".\\Logs\\", 8, "/App/Bin/"), 0);
  EXPECT_STREQ(small, "keep");
}

TEST(NameHelpers, Separators) {
  struct Case {
    const char* in;
    // The capacity counts the terminator, so "/ab" plus a slash needs 5 bytes: 4 is refused and
    // leaves the text alone. It is smaller than the real buffer on purpose in every row.
    std::size_t cap;
    bool add;
    int rc;
    const char* out;
  } cases[] = {
      {"/a", 8, true, 1, "/a/"}, {"/a/", 8, true, 1, "/a/"}, {"", 8, true, 0, ""}, {"/ab", 4, true, 0, "/ab"},
      {"/ab", 5, true, 1, "/ab/"}, {"/a/", 8, false, 1, "/a"}, {"/a", 8, false, 1, "/a"}, {"", 8, false, 0, ""},
  };
  for (const auto& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    EXPECT_EQ(c.add ? AddSeparator(buf, c.cap) : RemoveSeparator(buf, c.cap), c.rc) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(NameHelpers, ReplaceCharKeepsMultibyteSequences) {
  // A hex escape takes in every hex digit that follows, so a letter from a to f directly after
  // \xa9 would change the byte; here the separator ends it.
  char text[] = "a\\b\xc3\xa9\\c";
  EXPECT_EQ(ReplaceChar(text, '\\', '/'), 1);
  EXPECT_STREQ(text, "a/b\xc3\xa9/c");
  char cont[] = "x\xc3\xa9";
  ReplaceChar(cont, '\xa9', 'z');  // a continuation byte is no character start
  // Replacing the second byte of a two-byte UTF-8 character would leave an invalid sequence
  // behind.
  EXPECT_STREQ(cont, "x\xc3\xa9");
  EXPECT_EQ(ReplaceChar(nullptr, 'a', 'b'), 0);
  char empty[] = "";
  EXPECT_EQ(ReplaceChar(empty, 'a', 'b'), 1);
}

TEST(NameHelpers, EightDigits) {
  struct Case {
    const char* text;
    int rc;
  } cases[] = {{"20261218", 1}, {"2026121", 0}, {"202612180", 0}, {"2026121a", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(IsEightDigits(c.text, 16), c.rc) << c.text;
  EXPECT_EQ(IsEightDigits("20261218", 8), 0);  // no room for the terminator
}

TEST(NameHelpers, DateLogName) {
  const std::string expected = "/logs/Scan" + UtcDate() + ".log";
  char exact[64];
  // The filler leaves no stray zero in the buffer, so the comparison only passes if the helper
  // writes its own terminator.
  std::memset(exact, 'x', sizeof exact);
  EXPECT_EQ(MakeDateLogName(exact, expected.size() + 1, "/logs/Scan"), 1);
  EXPECT_EQ(exact, expected);
  char short_dst[64] = "untouched";
  // One byte less leaves no room for the terminator, and the call must fail without a partial
  // name.
  EXPECT_EQ(MakeDateLogName(short_dst, expected.size(), "/logs/Scan"), 0);
  EXPECT_STREQ(short_dst, "untouched");
}

TEST(NameHelpers, FolderAndFileTests) {
  TempRoot root;
  const std::string base = root.path().string();
  fs::create_directories(root.path() / "full/sub");
  fs::create_directories(root.path() / "empty");
  WriteFile(root.path() / "file.txt", "abc");
  // The drive rows expect C: to exist and D: not to, whatever the disk holds. A missing path or a
  // plain file counts as an empty folder.
  struct Case {
    std::string path;
    int folder, any, file, empty;
  } cases[] = {
      {base + "/full", 1, 1, 0, 0},        {base + "/full/", 1, 1, 0, 0},
      {base + "/empty", 1, 1, 0, 1},       {base + "/file.txt", 0, 1, 1, 1},
      {base + "/missing", 0, 0, 0, 1},     {base + "/missing/deeper", 0, 0, 0, 1},
      {"C:", 1, 1, 0, 0},                  {"D:", 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const char* p = c.path.c_str();
    EXPECT_EQ(FolderExists(p, kMaxPath), c.folder) << p;
    EXPECT_EQ(PathExists(p, kMaxPath), c.any) << p;
    EXPECT_EQ(FileExists(p), c.file) << p;
    // FolderEmpty is asked only about paths that start with a slash, so the last figure in the
    // drive rows is not compared.
    if (c.path[0] == '/') {
      EXPECT_EQ(FolderEmpty(p, kMaxPath), c.empty) << p;
    }
  }
  EXPECT_EQ(IsDriveValid('c'), 1);
  EXPECT_EQ(IsDriveValid('1'), 0);
  // A path longer than a path may be is refused.
  const std::string long_path = base + "/" + std::string(300, 'a');
  EXPECT_EQ(PathExists(long_path.c_str(), long_path.size() + 1), 0);
}

TEST(NameHelpers, FileAndPatternSizes) {
  TempRoot root;
  const std::string base = root.path().string();
  WriteFile(root.path() / "a.bmp", std::string(100, 'a'));
  WriteFile(root.path() / "b.bmp", std::string(23, 'b'));
  WriteFile(root.path() / "c.txt", std::string(7, 'c'));
  // This folder matches *.bmp by name but must add nothing: the totals are 100 + 23 = 123, and 130
  // with the text file.
  fs::create_directories(root.path() / "d.bmp");
  EXPECT_EQ(GetFileSize32((base + "/a.bmp").c_str()), 100u);
  EXPECT_EQ(GetFileSize32((base + "/none").c_str()), 0u);
  EXPECT_EQ(GetFileSize32((base + "/none/x").c_str()), 0u);
  // A folder is an error, whereas a missing file just has size 0.
  EXPECT_EQ(GetFileSize32((base + "/d.bmp").c_str()), kSizeError);
  EXPECT_EQ(GetPatternSize((base + "/*.bmp").c_str()), 123u);
  EXPECT_EQ(GetPatternSize((base + "/*.*").c_str()), 130u);
  EXPECT_EQ(GetPatternSize((base + "/*.none").c_str()), 0u);
  EXPECT_EQ(GetPatternSize((base + "/missing/*.*").c_str()), 0u);
  // Root can read files whatever their mode, so the case is skipped there. One unreadable match
  // turns the whole total into kSizeError instead of a partial sum.
  if (::geteuid() != 0) {
    fs::permissions(root.path() / "b.bmp", fs::perms::none);
    EXPECT_EQ(GetPatternSize((base + "/*.bmp").c_str()), kSizeError);
    fs::permissions(root.path() / "b.bmp", fs::perms::owner_all);
  }
}

TEST(NameHelpers, CopyDeleteAndCreateTrees) {
  TempRoot root;
  const std::string base = root.path().string();
  fs::create_directories(root.path() / "src/sub");
  WriteFile(root.path() / "src/one.log", "new one");
  WriteFile(root.path() / "src/two.log", "new two");
  WriteFile(root.path() / "src/sub/three.log", "deep");
  fs::create_directories(root.path() / "dst");
  WriteFile(root.path() / "dst/one.log", "old one");

  // With 0 as the last argument an existing target is kept and the call still succeeds; with 1 it
  // is replaced. The subfolder does not match the pattern and is not copied.
  EXPECT_EQ(CopyFiles((base + "/src/*.log").c_str(), (base + "/dst/").c_str(), 0), 1);
  EXPECT_EQ(ReadFile(root.path() / "dst/one.log"), "old one");
  EXPECT_EQ(ReadFile(root.path() / "dst/two.log"), "new two");
  EXPECT_FALSE(fs::exists(root.path() / "dst/sub"));
  EXPECT_EQ(CopyFiles((base + "/src/*.log").c_str(), (base + "/dst").c_str(), 1), 1);
  EXPECT_EQ(ReadFile(root.path() / "dst/one.log"), "new one");
  // Nothing to copy counts as success, even if the source folder is missing.
  EXPECT_EQ(CopyFiles((base + "/nowhere/*.*").c_str(), (base + "/dst").c_str(), 1), 1);

  EXPECT_EQ(CreateFolderTree((base + "/t/u/v/").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(root.path() / "t/u/v"));
  EXPECT_EQ(CreateFolderTree(""), 1);
  // A folder cannot be made below a plain file, so the tree fails there.
  EXPECT_EQ(CreateFolderTree((base + "/src/one.log/x").c_str()), 0);

  EXPECT_EQ(DeleteTree((base + "/src").c_str()), 1);
  EXPECT_FALSE(fs::exists(root.path() / "src"));
  // The tree is already gone, and deleting a missing one reports 0.
  EXPECT_EQ(DeleteTree((base + "/src").c_str()), 0);
}

TEST(NameHelpers, DatedFolderGetsEightDigits) {
  TempRoot root;
  // The ending slash makes the date a folder inside "a"; the eight digits are appended straight to
  // this text.
  const std::string base = (root.path() / "a").string() + "/";
  fs::create_directories(base);
  char folder[kMaxPath];
  ASSERT_EQ(MakeDatedFolder(base.c_str(), folder, sizeof folder), 1);
  const std::string made = folder;
  ASSERT_EQ(made.size(), base.size() + 8);
  EXPECT_EQ(IsEightDigits(made.c_str() + base.size(), 9), 1);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(MakeDatedFolder(base.c_str(), folder, sizeof folder), 1);  // exists already
  char date[9];
  GetLocalDateText(date, sizeof date);
  EXPECT_EQ(made.substr(base.size()), date);
  char cut[5];
  GetLocalDateText(cut, sizeof cut);
  // A short buffer gets the date cut to fit, four digits and the terminator here, unlike the
  // helpers above that refuse.
  EXPECT_EQ(std::string(cut), std::string(date, 4));
  char time_text[7];
  GetLocalTimeText(time_text, sizeof time_text);
  EXPECT_EQ(std::strlen(time_text), 6u);
}
