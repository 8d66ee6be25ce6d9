// The watermark list of a model on a root with a driver package: the record
// file built from the user-interface text module with the bitmaps the
// preview module makes, user watermarks in their own file (or after the
// predefined ones when the record file is the only one), and the limits of
// the record block.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/wat.h"
#include "driver/tools/model_data_builder.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

template <typename T>
T At(const std::string& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// A bitmap file: 14-byte file header, then a core (12) or information (40)
// header, padded to 64 bytes.
std::string Bitmap(std::uint32_t header, std::int32_t width, std::int32_t height) {
  std::string b(64, '\0');
  b[0] = 'B';
  b[1] = 'M';
  std::memcpy(&b[14], &header, 4);
  if (header == 12) {
    const std::uint16_t w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    std::memcpy(&b[18], &w, 2);
    std::memcpy(&b[20], &h, 2);
  } else {
    std::memcpy(&b[18], &width, 4);
    std::memcpy(&b[22], &height, 4);
  }
  return b;
}

class WatTest : public ::testing::Test {
 protected:
  void Install(const std::string& wat_file, const std::string& model_extra = "") {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData("dat 62 u16 = 4\nA: 0:s16=1\npaper: 0:s16=1\n" + model_extra, &file, &error))
        << error;
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nWatFileI=" + wat_file +
            "\nUIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\n"
            "PreviewUII=NVPRVUI64.so\nPreviewUI2I=NVPRVUI64.so\n",
        &package_));
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res");
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libPreviewUiModule64.so", package_.folder / "NVPRVUI64.so");
  }
  std::unique_ptr<CWat> Object() {
    auto w = std::make_unique<CWat>();
    EXPECT_EQ(w->Init(u"Queue", u"QM-8200 Studio", package_.printer), 1);
    return w;
  }
  // Opens the list once, so that both files exist, and names them.
  void Made(fs::path* record, fs::path* user = nullptr) {
    auto w = Object();
    ASSERT_EQ(Count(*w), 13u);
    *record = zel::PathFromU16(w->RecordFilePath());
    if (user) *user = zel::PathFromU16(w->UserFilePath());
  }
  static std::uint32_t Count(CWat& w) {
    std::uint32_t n = 0;
    EXPECT_EQ(w.GetCount(&n), 1);
    return n;
  }
  static std::u16string Name(CWat& w, std::uint32_t i) {
    char16_t name[32];
    EXPECT_EQ(w.GetName(i, name, 32), 1);
    return name;
  }
  // A user watermark record with its own bitmap file.
  std::vector<std::uint8_t> UserRecord(const std::u16string& name, const fs::path& bitmap) {
    std::vector<std::uint8_t> r(wat::kRecord, 0);
    std::memcpy(r.data() + 10, name.data(), 2 * name.size());
    const std::u16string path = zel::ToUtf16(bitmap.string());
    std::memcpy(r.data() + 442, path.data(), 2 * path.size());
    return r;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
};

TEST_F(WatTest, FreshFolderGetsThePredefinedWatermarksWithTheirBitmaps) {
  Install("QM8200.QM8200U.wat");
  auto w = Object();
  ASSERT_EQ(Count(*w), 13u);
  const fs::path record = zel::PathFromU16(w->RecordFilePath());
  EXPECT_EQ(record.filename(), "QM8200.QM8200U.wat");
  EXPECT_EQ(zel::PathFromU16(w->UserFilePath()), record.parent_path() / "QM8200U.wat");
  std::uint32_t v = 0;
  EXPECT_EQ(w->GetSystemCount(&v), 1);
  EXPECT_EQ(v, 13u);
  EXPECT_EQ(w->GetUserCapacity(&v), 1);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(Name(*w, 0), u"ﾏﾙ秘");
  EXPECT_EQ(Name(*w, 1), u"CONFIDENTIAL");
  for (std::uint32_t i = 0; i < 13; ++i) {
    std::uint32_t colour = 0, kind = 0, text = 0, enable = 0;
    std::int32_t size = 0, extra = 0, aspect = 0;
    EXPECT_EQ(w->GetColor(i, &colour, 4), 1);
    EXPECT_EQ(colour, 0xFF0000u) << "letter R";
    EXPECT_EQ(w->GetKind(i, &kind), 1);
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(w->GetTextId(i, &text), 1);
    EXPECT_EQ(text, 16020 + i);
    EXPECT_EQ(w->GetEnableValue(i, &enable), 1);
    EXPECT_EQ(enable, 1u);
    EXPECT_EQ(w->GetSize(i, &size), 1);
    EXPECT_EQ(size, 50);
    EXPECT_EQ(w->GetExtraValue(i, &extra), 1);
    EXPECT_EQ(extra, 20);
    char16_t path[260], swb[260];
    ASSERT_EQ(w->GetBitmapPath(i, path, 260), 1);
    ASSERT_EQ(w->GetSwbPath(i, swb, 260), 1);
    const fs::path bitmap = zel::PathFromU16(path);
    EXPECT_EQ(bitmap.parent_path(), record.parent_path());
    EXPECT_TRUE(fs::exists(bitmap)) << bitmap;
    EXPECT_EQ(zel::PathFromU16(swb), fs::path(bitmap).replace_extension(".SWB"));
    // The ratio of the bitmap the preview module made.
    const std::string b = zel::test::ReadFile(bitmap);
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(w->GetAspect(i, &aspect), 1);
    EXPECT_EQ(aspect, At<std::int32_t>(b, 18) * 100 / At<std::int32_t>(b, 22)) << i;
  }
  char16_t path[260];
  ASSERT_EQ(w->GetBitmapPath(1, path, 260), 1);
  EXPECT_EQ(zel::PathFromU16(path).filename(), "NVISMJ01.WBF");

  const std::string header = zel::test::ReadFile(record);
  EXPECT_EQ(At<std::uint16_t>(header, 0), 1033);
  EXPECT_EQ(At<std::uint32_t>(header, 2), 0x10000u);
  EXPECT_EQ(At<std::uint32_t>(header, 6), 13u);
  EXPECT_EQ(header.size(), wat::kHeader + 13 * wat::kRecord);
  const std::string user = zel::test::ReadFile(zel::PathFromU16(w->UserFilePath()));
  EXPECT_EQ(user.size(), wat::kHeader);
  EXPECT_EQ(At<std::uint32_t>(user, 14), 4u);
}

TEST_F(WatTest, UserWatermarksGoToTheUserFile) {
  Install("QM8200.QM8200U.wat");
  {
    auto w = Object();
    ASSERT_EQ(Count(*w), 13u);
    ASSERT_EQ(w->SetUserCount(2), 1);
    ASSERT_EQ(w->SetCount(15), 1);
    for (std::uint32_t i = 0; i < 2; ++i) {
      auto r = UserRecord(u"Mine" + zel::ToUtf16(std::to_string(i)), root_.path() / "mine.bmp");
      ASSERT_EQ(w->SetRecord(13 + i, r.data(), wat::kRecord), 1);
    }
    ASSERT_EQ(w->Save(), 1);
    const std::string user = zel::test::ReadFile(zel::PathFromU16(w->UserFilePath()));
    ASSERT_EQ(user.size(), wat::kHeader + 2 * wat::kRecord);
    EXPECT_EQ(At<std::uint16_t>(user, 0), 0);
    EXPECT_EQ(At<std::uint32_t>(user, 6), 0u);
    EXPECT_EQ(At<std::uint32_t>(user, 10), 2u);
    EXPECT_EQ(At<std::uint16_t>(user, wat::kHeader), 0);
    EXPECT_EQ(At<std::uint16_t>(user, wat::kHeader + wat::kRecord), 1);
  }
  auto w = Object();
  EXPECT_EQ(Count(*w), 15u);
  EXPECT_EQ(Name(*w, 14), u"Mine1");
  std::vector<std::uint8_t> r(wat::kRecord);
  ASSERT_EQ(w->GetRecord(14, r.data(), wat::kRecord), 1);
  EXPECT_EQ(r[0], 14) << "numbered by list position";
  EXPECT_EQ(w->GetRecord(14, r.data(), 1495), 0);
  EXPECT_EQ(w->GetRecord(15, r.data(), wat::kRecord), 0);

  // The record block holds the predefined records and the user capacity.
  std::vector<std::uint8_t> all((13 + 4) * wat::kRecord + 1, 0);
  std::memcpy(all.data(), w->GetRecords(), all.size() - 1);
  EXPECT_EQ(w->SetRecords(all.data(), static_cast<std::uint32_t>(all.size())), 0);
  EXPECT_EQ(w->SetRecords(all.data(), static_cast<std::uint32_t>(all.size() - 1)), 1);
  EXPECT_EQ(w->SetUserCount(5), 0);
  EXPECT_EQ(w->SetCount(18), 0);
  EXPECT_EQ(w->SetCount(17), 1);
}

TEST_F(WatTest, OtherVersionIsRebuilt) {
  Install("QM8200.QM8200U.wat");
  fs::path record;
  Made(&record);
  std::string b = zel::test::ReadFile(record);
  const std::uint32_t other = 0x00020000;
  std::memcpy(&b[2], &other, 4);
  b.resize(wat::kHeader + wat::kRecord);
  zel::test::WriteFile(record, b);
  auto w = Object();
  EXPECT_EQ(Count(*w), 13u);
  EXPECT_EQ(At<std::uint32_t>(zel::test::ReadFile(record), 2), 0x10000u);
  EXPECT_EQ(zel::test::ReadFile(record).size(), wat::kHeader + 13 * wat::kRecord);
}

TEST_F(WatTest, CountsOfTheFilesStayWithinWhatTheyHold) {
  Install("QM8200.QM8200U.wat");
  fs::path record, user;
  Made(&record, &user);
  // The user file claims 1000 records and holds one.
  std::string b = zel::test::ReadFile(user);
  const std::uint32_t claimed = 1000;
  std::memcpy(&b[10], &claimed, 4);
  b += std::string(wat::kRecord, '\0');
  zel::test::WriteFile(user, b);
  auto w = Object();
  std::uint32_t v = 0;
  EXPECT_EQ(w->GetUserCount(&v), 1);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(Count(*w), 14u);
}

TEST_F(WatTest, UnreadableUserFileLeavesTheFilesAlone) {
  Install("QM8200.QM8200U.wat");
  fs::path record, user;
  Made(&record, &user);
  const std::string before = zel::test::ReadFile(record);
  fs::remove(user);
  fs::create_directory(user);  // there, but not readable as a file
  auto w = Object();
  std::uint32_t n = 9;
  EXPECT_EQ(w->GetCount(&n), 1);
  EXPECT_EQ(n, 0u) << "the list reads as empty";
  EXPECT_EQ(w->Save(), 0);
  EXPECT_EQ(zel::test::ReadFile(record), before);
}

TEST_F(WatTest, RecordFileGetsNoMoreRoomThanTheModelGives) {
  Install("QM8200.QM8200U.wat");
  fs::path record;
  Made(&record);
  std::string b = zel::test::ReadFile(record);
  const std::uint32_t claimed = 60000;
  std::memcpy(&b[14], &claimed, 4);
  zel::test::WriteFile(record, b);
  auto w = Object();
  std::uint32_t capacity = 0;
  ASSERT_EQ(w->GetUserCapacity(&capacity), 1);
  EXPECT_EQ(capacity, 4u);
  EXPECT_EQ(w->SetUserCount(5), 0);
}

TEST_F(WatTest, OneRecordFileKeepsUserRecordsAfterThePredefinedOnes) {
  Install("QM8200.wat");
  fs::path record;
  {
    auto w = Object();
    ASSERT_EQ(Count(*w), 13u) << "the record file is built, not a header-only user file";
    record = zel::PathFromU16(w->RecordFilePath());
    EXPECT_EQ(std::u16string(w->UserFilePath()), std::u16string(w->RecordFilePath()));
    ASSERT_EQ(w->SetUserCount(1), 1);
    ASSERT_EQ(w->SetCount(14), 1);
    auto r = UserRecord(u"Mine", root_.path() / "mine.bmp");
    ASSERT_EQ(w->SetRecord(13, r.data(), wat::kRecord), 1);
    ASSERT_EQ(w->Save(), 1);
  }
  const std::string b = zel::test::ReadFile(record);
  ASSERT_EQ(b.size(), wat::kHeader + 14 * wat::kRecord);
  EXPECT_EQ(At<std::uint32_t>(b, 6), 13u);
  EXPECT_EQ(At<std::uint32_t>(b, 10), 1u);
  auto w = Object();
  EXPECT_EQ(Count(*w), 14u);
  EXPECT_EQ(Name(*w, 1), u"CONFIDENTIAL");
  EXPECT_EQ(Name(*w, 13), u"Mine");
}

TEST_F(WatTest, BitmapRatios) {
  Install("QM8200.QM8200U.wat");
  auto w = Object();
  ASSERT_EQ(Count(*w), 13u);
  const struct {
    std::string bitmap;
    std::uint32_t want;
  } cases[] = {{Bitmap(12, 300, 150), 200}, {Bitmap(40, -300, 150), 200}, {Bitmap(40, 300, -150), 200},
               {Bitmap(40, 300, 0), 0},     {"BM" + std::string(20, '\0'), 0}, {"XX" + Bitmap(40, 3, 1), 0}};
  for (const auto& c : cases) {
    const fs::path file = root_.path() / "case.bmp";
    zel::test::WriteFile(file, c.bitmap);
    auto r = UserRecord(u"Case", file);
    EXPECT_EQ(w->GetBitmapAspect(r.data(), 13, 1), c.want);
  }
  // A missing bitmap of a record without a creation text is not made.
  const fs::path missing = root_.path() / "missing.bmp";
  auto r = UserRecord(u"Missing", missing);
  EXPECT_EQ(w->GetBitmapAspect(r.data(), 13, 1), 0u);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(WatTest, ModelWithoutWatermarksAnswersNothing) {
  Install("QM8200.QM8200U.wat", "dat 20 u32 = 0x80\n");
  auto w = Object();
  std::uint32_t v = 7;
  EXPECT_EQ(w->GetCount(&v), 0);
  EXPECT_EQ(w->Save(), 0);
  EXPECT_EQ(w->GetRecords(), nullptr);
  EXPECT_EQ(w->SetCount(0), 0);
  EXPECT_EQ(w->CreateBitmap(0), 0);
  EXPECT_EQ(w->RecordFilePath()[0], 0);
}

}  // namespace
