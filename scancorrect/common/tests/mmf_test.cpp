/*
 * Maps files into memory through CMMF and checks that changes made in the view are in the file
 * after Close, that neither a busy object nor a mapped file can be opened again, and which code
 * each bad input returns. Mode and size are set before Open, which gives 0 on success.
 */
#include "scancorrect/common/mmf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace scancorrect;
using zel::test::ReadFile;
using zel::test::TempRoot;
using zel::test::WriteFile;

TEST(MappedFile, MapsReadsAndWritesTheWholeFile) {
  TempRoot root;
  const auto a = root.path() / "a.bmp";
  const auto b = root.path() / "b.bmp";
  WriteFile(a, "BM0123456789");
  WriteFile(b, "other");
  CMMF m;
  EXPECT_FALSE(m.IsOpen());
  ASSERT_EQ(m.Open(a.c_str()), 0);
  EXPECT_TRUE(m.IsOpen());
  ASSERT_EQ(m.Size(), 12u);
  EXPECT_EQ(std::memcmp(m.View(), "BM", 2), 0);
  // Overwrites the '0' after "BM" in place; the length stays at 12.
  static_cast<char*>(m.View())[2] = 'X';
  EXPECT_EQ(m.Open(b.c_str()), kMmfAlreadyOpen);
  // No sharing: a second mapping of the same file is refused.
  CMMF other;
  EXPECT_EQ(other.Open(a.c_str()), kMmfOpenFailed);
  m.Close();
  EXPECT_FALSE(m.IsOpen());
  EXPECT_EQ(ReadFile(a), "BMX123456789");
  EXPECT_EQ(other.Open(a.c_str()), 0);
}

TEST(MappedFile, Failures) {
  TempRoot root;
  struct Case {
    const char* what;
    std::string name;
    int mode;
    std::uint64_t size;
    int rc;
  } cases[] = {
      {"missing file", (root.path() / "none").string(), CMMF::kOpenExisting, 0, kMmfOpenFailed},
      {"empty file", (root.path() / "empty").string(), CMMF::kOpenExisting, 0, kMmfMapFailed},
      {"folder", root.path().string(), CMMF::kOpenExisting, 0, kMmfOpenFailed},
      {"name too long", std::string(300, 'n'), CMMF::kOpenExisting, 0, kMmfOpenFailed},
      {"new file grown to size", (root.path() / "new").string(), CMMF::kCreateNew, 64, 0},
      {"create new over existing", (root.path() / "empty").string(), CMMF::kCreateNew, 64, kMmfOpenFailed},
  };
  // Must run before the loop: one row needs this file to open and then fail for want of bytes to
  // map, another needs it to exist so that kCreateNew is refused.
  WriteFile(root.path() / "empty", "");
  for (const auto& c : cases) {
    // A new object per case keeps settings and LastError from carrying over.
    CMMF m;
    m.SetOpenMode(c.mode);
    m.SetMapSize(c.size);
    EXPECT_EQ(m.Open(c.name.c_str()), c.rc) << c.what;
    if (c.rc != 0) {
      EXPECT_FALSE(m.IsOpen()) << c.what;
      EXPECT_NE(m.LastError(), 0) << c.what;
    }
  }
  EXPECT_EQ(fs::file_size(root.path() / "new"), 64u);
}
