/*
 * Checks which files CMediaProperty names and reads for the controller and operator sides of a
 * staged installation. A null file path makes the object use the default file of its side, and a
 * given path replaces it. Lookups by media, quality and kind, or by index, join folder, prefix,
 * file number and serial into one path.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/media_property.h"
#include "common/tests/media_root.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

MediaFileProperty Cleared() {
  MediaFileProperty p;
  // The path is empty from the start, so text found there after a call was put there by that call.
  std::memset(&p, 0, sizeof p);
  return p;
}

}  // namespace

namespace {

// The default file of each side, and the data file paths of the controller.
TEST(MediaInstalled, ControllerFilePathsFollowTheNamePattern) {
  zel::test::StagedRoot root;
  CMediaProperty media(kMediaSideController, nullptr);
  const fs::path data = root.DataFolder();
  // Kind selects the file name prefix and the folder: kinds 3 and 4 lie under Backup/Controller,
  // the others under Controller in the data folder.
  struct Case {
    std::int32_t media, quality, kind;
    fs::path path;
  } cases[] = {
      {0x00, 1, 0, data / "Controller" / "PrinterCorrect_0101_QM82A0001.dat"},
      {0x10, 2, 1, data / "Controller" / "ColorInfo_0202_QM82A0001.dat"},
      {0x00, 2, 2, data / "Controller" / "ColorInfoFL_0002_QM82A0001.dat"},
      {0x10, 1, 3, data / "Backup" / "Controller" / "ColorInfoBackup_0201_QM82A0001.dat"},
      {0x20, 2, 4, data / "Backup" / "Controller" / "PrinterSHM_0002_QM82A0001.dat"},
      {0x30, 1, 5, data / "Controller" / "GrayAdjustment_0004_QM82A0001.dat"},
  };
  for (const auto& c : cases) {
    MediaFileProperty p = Cleared();
    ASSERT_EQ(media.GetFileProperty(c.media, c.quality, c.kind, u"QM82A0001", p), 0);
    EXPECT_EQ(zel::ToUtf8(zel::U16Field(p.path, kMediaFilePathChars)), c.path.string());
  }
}

// The serial becomes part of a file name: one that would lead into another
// folder or be cut is refused, as maintenance files refuse it.
TEST(MediaInstalled, SerialThatCannotNameAFileIsRefused) {
  zel::test::StagedRoot root;
  CMediaProperty media(kMediaSideController, nullptr);
  // Sixteen characters, one more than the longest serial accepted below. The table keeps only a
  // pointer into this string, so the string must live as long as the table.
  const std::u16string long_serial(16, u'9');
  struct Case {
    const char16_t* serial;
    int rc;
  } cases[] = {
      {u"../../../../tmp/x", -1004}, {u"SN\\..\\x", -1004}, {u"a/b", -1004},
      {long_serial.c_str(), -1004},  {u"123456789012345", 0},  {u"", 0},
  };
  for (const Case& c : cases) {
    MediaFileProperty p = Cleared();
    EXPECT_EQ(media.GetFileProperty(0x00, 1, 0, c.serial, p), c.rc) << zel::ToUtf8(c.serial);
    if (c.rc != 0) {
      EXPECT_EQ(p.path[0], u'\0') << "no path is given out";
    }
  }
  // A null serial works like an empty one: the name keeps its last underscore and ends in _.dat.
  MediaFileProperty p = Cleared();
  EXPECT_EQ(media.GetFileProperty(0x00, 1, 0, nullptr, p), 0);
  EXPECT_EQ(zel::ToUtf8(zel::U16Field(p.path, kMediaFilePathChars)),
            (root.DataFolder() / "Controller" / "PrinterCorrect_0101_.dat").string());
}

TEST(MediaInstalled, FileNumberKeepsAllItsDigits) {
  zel::test::StagedRoot root;
  const fs::path file = root.path() / "five.xml";
  zel::test::WriteFile(file,
                       "<mp><head><version>1</version></head><file_table><print_correct><file id='12345'/>"
                       "<file id='7'/></print_correct></file_table></mp>");
  CMediaProperty media(kMediaSideController, U(file).c_str());
  const fs::path folder = root.DataFolder() / "Controller";
  MediaFileProperty p = Cleared();
  // Numbers are padded to at least four digits but not cut: 7 becomes 0007 and 12345 stays whole.
  // The index follows the order of the file elements, from 0.
  ASSERT_EQ(media.GetFilePropertyByIndex(0, u"SN1", p), 0);
  EXPECT_EQ(zel::ToUtf8(p.path), (folder / "PrinterCorrect_12345_SN1.dat").string());
  ASSERT_EQ(media.GetFilePropertyByIndex(1, u"SN1", p), 0);
  EXPECT_EQ(zel::ToUtf8(p.path), (folder / "PrinterCorrect_0007_SN1.dat").string());
}

TEST(MediaInstalled, OperatorSideReadsItsOwnDefaultFile) {
  zel::test::StagedRoot root;
  CMediaProperty media(kMediaSideOperator, nullptr);
  MediaPropertyInfo info{};
  EXPECT_EQ(media.GetMediaProperty(0x10, info), 0);
  EXPECT_EQ(info.version, 3);
  fs::remove(root.InstallFolder() / "Operator" / "MediaProperty.xml");
  // The constructor does not throw when the file is missing; the failure appears as -1004 from the
  // lookup, so a caller must check that code.
  CMediaProperty gone(kMediaSideOperator, nullptr);
  EXPECT_EQ(gone.GetMediaProperty(0x10, info), -1004);
}

}  // namespace
