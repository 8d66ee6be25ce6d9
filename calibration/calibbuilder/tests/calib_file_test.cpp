// The correction file: header layout, parse refusals, tables by identifier,
// and a load and save that keep the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calibration/calibbuilder/calib_file.h"
#include "platform/atomic_file.h"
#include "testsupport/temp_root.h"

namespace {

// The remaining ten entries are zero, yet 0 is also a real identifier, that of table 3, so a zero
// alone does not mark an unused slot.
const std::int32_t kIds[16] = {1, 2, 3, 0, 4, 5};

// Builds header, extra block and tables of 256 two-byte values. Entry j of table t is j * 16 + t,
// so a value tells its table and position: entry 255 of table 3 is 4083.
std::string Image(int tables, std::size_t extra) {
  std::string img(calib::kCalibHeaderSize + extra + 512 * tables, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(img.data());
  calib::WriteCalibHeader(p, tables, extra, kIds);
  for (std::size_t k = 0; k < extra; ++k) p[calib::kCalibHeaderSize + k] = static_cast<std::uint8_t>(k * 7);
  for (int t = 0; t < tables; ++t)
    for (int j = 0; j < 256; ++j) {
      const std::uint16_t v = static_cast<std::uint16_t>(j * 16 + t);
      // Low byte first, written bytewise so the image does not depend on the host's byte order.
      p[calib::kCalibHeaderSize + extra + 512 * t + 2 * j] = static_cast<std::uint8_t>(v);
      p[calib::kCalibHeaderSize + extra + 512 * t + 2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  return img;
}

// memcpy allows any offset without alignment; the value goes in with the host's byte order.
void Put32(std::string& img, std::size_t at, std::uint32_t v) { std::memcpy(img.data() + at, &v, 4); }

TEST(CalibFile, HeaderOfSixTablesWithAndWithoutExtraBlock) {
  for (std::size_t extra : {std::size_t{0}, std::size_t{1024}}) {
    CCalibFile f;
    const std::string img = Image(6, extra);
    ASSERT_EQ(f.Parse(img.data(), static_cast<std::int64_t>(img.size())), 0);
    EXPECT_EQ(img.size(), extra ? 4256u : 3232u);
    EXPECT_EQ(f.HeaderField(0), img.size());
    EXPECT_EQ(f.HeaderField(8), 400u);
    EXPECT_EQ(f.HeaderField(16), 256u);
    EXPECT_EQ(f.HeaderField(20), 12u);
    EXPECT_EQ(f.HeaderField(24), 6u);
    // Sixteen slots of 8 bytes, offset then identifier, fill the header from 32 to 160. With the
    // 1024-byte extra block table 2 starts at 160 + 1024 + 1024 = 2208.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(f.HeaderField(32 + 8 * i), i < 6 ? 160 + extra + 512 * i : 0u) << i;
      EXPECT_EQ(f.HeaderField(36 + 8 * i), i < 6 ? static_cast<std::uint32_t>(kIds[i]) : 0u) << i;
    }
    EXPECT_EQ(f.ExtraLength(), extra);
    EXPECT_EQ(f.TableCount(), 6);
  }
}

TEST(CalibFile, ParseRefusals) {
  const std::string good = Image(6, 16);
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    int rc;
  } cases[] = {
      {"total size above the length", 0, static_cast<std::uint32_t>(good.size() + 1), -3},
      {"total size below header and tables", 0, 160 + 6 * 512 - 1, -9},
      {"17 tables", 24, 17, -3},
      {"255 entries", 16, 255, -3},
  };
  // Each case spoils one field of a good image, so the code returned belongs to that field alone.
  for (const Case& c : cases) {
    std::string img = good;
    Put32(img, c.offset, c.value);
    CCalibFile f;
    EXPECT_EQ(f.Parse(img.data(), static_cast<std::int64_t>(img.size())), c.rc) << c.what;
  }
  CCalibFile f;
  EXPECT_EQ(f.Parse(nullptr, 100), -3);
  EXPECT_EQ(f.Parse(good.data(), 0), -3);
  // One byte short of the 160-byte header.
  EXPECT_EQ(f.Parse(good.data(), 159), -3);
  // A huge total size and table count do not wrap around.
  std::string img = good;
  Put32(img, 0, 0xFFFFFFFFu);
  EXPECT_EQ(f.Parse(img.data(), static_cast<std::int64_t>(img.size())), -3);
}

TEST(CalibFile, TablesByIdentifier) {
  const std::string img = Image(6, 0);
  CCalibFile f;
  ASSERT_EQ(f.Parse(img.data(), static_cast<std::int64_t>(img.size())), 0);
  std::uint16_t t[256];
  // Looked up by identifier, not by position: identifier 0 is the fourth table.
  ASSERT_EQ(f.GetTable(0, 256, t), 0);  // black: table 3
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t[255], 255 * 16 + 3);
  EXPECT_EQ(f.GetTable(7, 256, t), -3);
  EXPECT_EQ(f.GetTable(1, 0, t), -3);
  EXPECT_EQ(f.GetTable(1, 256, nullptr), -3);
  std::vector<std::uint16_t> in(256, 4080);
  ASSERT_EQ(f.SetTable(5, in.data()), 0);
  ASSERT_EQ(f.GetTable(5, 256, t), 0);
  EXPECT_EQ(t[0], 4080);
  EXPECT_EQ(f.SetTable(7, in.data()), -3);
  EXPECT_EQ(f.SetTable(5, nullptr), -3);
  CCalibFile copy;
  // The copy must carry the table changed by SetTable, not the values first parsed.
  ASSERT_EQ(copy.CopyFrom(f), 0);
  ASSERT_EQ(copy.GetTable(5, 256, t), 0);
  EXPECT_EQ(t[100], 4080);
}

TEST(CalibFile, LoadAndSaveKeepTheBytes) {
  zel::test::TempRoot root;
  const auto in = root.path() / "CorrectionBase.clb";
  const auto out = root.path() / "copy.clb";
  // The extra block is included so that bytes outside header and tables are compared too.
  const std::string img = Image(6, 1024);
  ASSERT_TRUE(zel::WriteFileAtomic(in, img));
  CCalibFile f;
  ASSERT_EQ(f.Load(in), 0);
  ASSERT_EQ(f.Save(out), 0);
  std::string back;
  ASSERT_TRUE(zel::ReadWholeFile(out, &back));
  EXPECT_EQ(back, img);
  // A missing file and a missing target directory both give -9, apart from the -3 of bad
  // arguments.
  EXPECT_EQ(f.Load(root.path() / "missing.clb"), -9);
  EXPECT_EQ(f.Save(root.path() / "no" / "such" / "x.clb"), -9);
}

}  // namespace
