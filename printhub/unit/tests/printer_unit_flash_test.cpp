// A printer unit's copies of the printer's flash data against the printer
// emulator: fetched once per media and quality of the panel, backed up,
// the correction table expanded in place, deleted again; the version file
// copy and the per-printer record files.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "printdata/phototune/phototune.h"
#include "printhub/correction/quell_table.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

// The tests let a unit fetch flash data from an emulated printer and check the files that result
// in the data and backup folders by name, presence and content. Flash file names are built from a
// word, a four-digit number and the serial number the unit reports, so the fixture must initialize
// the unit before a path can be formed. Most tests begin with a full save, because deleting and
// backing up work on files already fetched. Expected tables are expanded here separately, straight
// from the backup, and compared with what the unit wrote. A file that cannot be read is recorded
// as a failure, and the test goes on with what was read.
std::string Read(const fs::path& p) {
  std::string s;
  EXPECT_TRUE(zel::ReadWholeFile(p, &s)) << p;
  return s;
}

// The tables begin with their own length in bytes, and this reads it in the machine's byte order.
// Fewer than four bytes give 0.
std::uint32_t Word(const std::string& bytes) {
  std::uint32_t v = 0;
  if (bytes.size() >= 4) std::memcpy(&v, bytes.data(), 4);
  return v;
}

// The expanded form of a compact table.
std::string Expanded(const std::string& table) {
  // Two passes over the same table: without an output buffer the first one only sets nSize, the
  // second fills the buffer. The emulator's 512-byte table grows to 70770 bytes this way.
  QuellEpxInfo info{reinterpret_cast<const std::uint8_t*>(table.data()), nullptr, 0};
  if (QuellTblExpansionSized(&info, table.size()) != 0) return {};
  std::string out(static_cast<std::size_t>(info.nSize), '\0');
  // The string already has its final size here and must not be resized before the second pass,
  // which writes straight into its storage.
  info.pExCorrectTbl = reinterpret_cast<std::uint8_t*>(out.data());
  // A failure gives an empty string, which cannot equal a file that holds an expanded table.
  if (QuellTblExpansionSized(&info, table.size()) != 0) return {};
  return out;
}

// The SHA-256 of the bytes, in hexadecimal.
std::string Sha256(const std::string& bytes) {
  // Sized for the largest digest; length then says how many bytes were written, 32 for SHA-256.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0xd9 becomes d9. The bytes are unsigned, which keeps both
    // indexes within 0 to 15.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

// The order of the members matters: unit_ is declared after queue_ and root_, so it is destroyed
// while the emulated printer and the folders still exist.
class UnitFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = printhub_test::PrinterRecord(7, u"QM-8200 Queue");
    // The emulated printer has to be there before the unit is initialized.
    queue_ = printhub_test::EmulatedPrinter(printer_);
    pc_.nIP = 0x0A00000B;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a working
    // unit and a serial number.
    ASSERT_EQ(unit_.Initialize(&pc_, &printer_), 0);
    char16_t serial[16] = {};
    ASSERT_EQ(unit_.GetPrinterSerialNoString(serial), 0);
    serial_ = zel::ToUtf8(serial);
    // An empty serial number would also be found in every file name, and the byte comparison at
    // the end would no longer pick out the right files.
    ASSERT_FALSE(serial_.empty());
    data_ = printhub_test::DataFolder(2);
    backup_ = printhub_test::DataFolder(15);
  }
  // Data("ColorInfo", "0202") is ColorInfo_0202_, then the serial number and .dat, in the data
  // folder.
  fs::path Data(const std::string& word, const char* number) const {
    return data_ / (word + "_" + number + "_" + serial_ + ".dat");
  }
  // The extension can be chosen because the correction tables are backed up as .da_, which marks
  // the compact form, while the other backups keep .dat.
  fs::path Backup(const std::string& word, const char* number, const char* ext = ".dat") const {
    return backup_ / (word + "_" + number + "_" + serial_ + ext);
  }

  zel::test::StagedRoot root_;
  PSPrinterBlock printer_{};
  PSControlPcRecord pc_{};
  zel::test::StandInPrinter queue_;
  CPrinterUnitCtrl unit_;
  std::string serial_;
  fs::path data_, backup_;
};

// The panel holds Glossy, Luster and Matte (media 0x00, 0x10, 0x20), each
// with qualities 1 and 2.
TEST_F(UnitFlash, SaveFetchesBacksUpAndExpandsOncePerMediaAndQuality) {
  bool new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  EXPECT_TRUE(new_data);
  std::int32_t gray_size = 0;
  // Asked from the library, so the check on the gray files follows its record size.
  ASSERT_EQ(ZELPTN_GetGrayDataSize(&gray_size), 0);
  // The first two digits are the place of the media in the panel, counted from 1, and the last two
  // the quality: Luster (0x10) at quality 2 is 0202.
  for (const char* number : {"0101", "0102", "0201", "0202", "0301", "0302"}) {
    SCOPED_TRACE(number);
    // The backup keeps the table as the printer delivered it; the data
    // folder holds its expanded form.
    const std::string delivered = Read(Backup("PrinterCorrect", number, ".da_"));
    // Ties the length word to the real size, so a table that was cut short while being fetched is
    // noticed.
    ASSERT_EQ(Word(delivered), delivered.size());
    const std::string expanded = Read(Data("PrinterCorrect", number));
    EXPECT_EQ(Word(expanded), expanded.size());
    EXPECT_EQ(expanded, Expanded(delivered));
    EXPECT_FALSE(Read(Data("ColorInfo", number)).empty());
  }
  // Colour base backups: both copies for the papers that name a second one;
  // Matte names none, so it gets neither.
  for (const char* number : {"0101", "0102", "0201", "0202"}) {
    EXPECT_EQ(Read(Backup("ColorInfo", number)), Read(Data("ColorInfo", number))) << number;
    EXPECT_EQ(Read(Backup("ColorInfoBackup", number)), Read(Data("ColorInfo", number))) << number;
  }
  EXPECT_FALSE(fs::exists(Backup("ColorInfo", "0301")));
  // These files exist only in the backup folder. Their number starts with 00 because they depend
  // on the quality and not on the media.
  for (const char* number : {"0001", "0002"}) EXPECT_FALSE(Read(Backup("PrinterSHM", number)).empty()) << number;
  for (const char* number : {"0001", "0002", "0003"}) {
    const std::string gray = Read(Data("GrayAdjustment", number));
    EXPECT_EQ(gray, std::string(static_cast<std::size_t>(gray_size), '\0')) << number;
    EXPECT_EQ(Read(Backup("GrayAdjustment", number)), gray) << number;
  }
  // Quality 2 reads the second colour base block.
  EXPECT_NE(Read(Data("ColorInfo", "0101")), Read(Data("ColorInfo", "0102")));

  // A second run finds every file and changes nothing.
  const auto stamp = fs::last_write_time(Data("PrinterCorrect", "0101"));
  const std::string expanded = Read(Data("PrinterCorrect", "0101"));
  // Reset so that a true left over from the first run cannot be mistaken for the result of the
  // second.
  new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  EXPECT_FALSE(new_data);
  EXPECT_EQ(fs::last_write_time(Data("PrinterCorrect", "0101")), stamp);
  EXPECT_EQ(Read(Data("PrinterCorrect", "0101")), expanded);
}

TEST_F(UnitFlash, DeleteRemovesTheDataFilesAndTheNextSaveFetchesThemAgain) {
  bool new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  ASSERT_EQ(unit_.DeleteFlashRomDataFile(), 0);
  // One number for each media, with both qualities among them.
  for (const char* number : {"0101", "0202", "0302"}) {
    EXPECT_FALSE(fs::exists(Data("PrinterCorrect", number))) << number;
    EXPECT_FALSE(fs::exists(Data("ColorInfo", number))) << number;
    EXPECT_TRUE(fs::exists(Backup("PrinterCorrect", number, ".da_"))) << number;  // backups stay
  }
  // Deleted although it lies in the backup folder: this is the file itself, with no second copy
  // elsewhere.
  EXPECT_FALSE(fs::exists(Backup("PrinterSHM", "0001")));
  EXPECT_TRUE(fs::exists(Data("GrayAdjustment", "0001")));  // gray files stay
  new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  // The backups and gray files are still in place, so the missing data files alone are enough to
  // cause a new fetch.
  EXPECT_TRUE(new_data);
  EXPECT_TRUE(fs::exists(Data("PrinterCorrect", "0101")));
}

TEST_F(UnitFlash, FileNamesFollowKindMediaAndQuality) {
  ZELFlashRomFileInfo info;
  // The request is kind, media ID and quality. No save has run in this test: the name is worked
  // out whether or not the file exists.
  ASSERT_TRUE(unit_.GetFlashRomFileInfo({0, 0x10, 2}, info));
  EXPECT_EQ(zel::ToUtf8(info.path), Data("PrinterCorrect", "0202").string());
  EXPECT_EQ(info.media_id, 0x10);
  // Kind 3 leaves the media out of the name, hence 0001.
  ASSERT_TRUE(unit_.GetFlashRomFileInfo({3, 0x00, 1}, info));
  EXPECT_EQ(zel::ToUtf8(info.path), Backup("PrinterSHM", "0001").string());
  // There is no kind 4, and the call refuses it instead of returning a name.
  EXPECT_FALSE(unit_.GetFlashRomFileInfo({4, 0x00, 1}, info));
  EXPECT_FALSE(unit_.GetFlashRomFileInfo({0, 0x77, 1}, info));  // no such media
}

TEST_F(UnitFlash, ColourBaseOfAQualityOutsideTheMediasModesIsNotDeleted) {
  bool new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  // The result is 0 although no file was removed, so success does not tell a caller that something
  // was deleted. Quality 4 must not fall back to the file of quality 1.
  EXPECT_EQ(unit_.DeleteCBData(0x00, 4), 0);
  EXPECT_TRUE(fs::exists(Data("ColorInfo", "0101")));
  EXPECT_EQ(unit_.DeleteCBData(0x00, 1), 0);
  EXPECT_FALSE(fs::exists(Data("ColorInfo", "0101")));
}

TEST_F(UnitFlash, ABackupIsReplacedByTheCurrentFile) {
  bool new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  const fs::path backup = Backup("ColorInfo", "0201");
  // Content that no fetch delivers, so equality afterwards proves that the backup was overwritten.
  ASSERT_TRUE(zel::WriteFileAtomic(backup, "stale"));
  ASSERT_EQ(unit_.BackupCBData(0x10, 1), 0);
  EXPECT_EQ(Read(backup), Read(Data("ColorInfo", "0201")));
  const std::u16string shm = zel::ToUtf16(Backup("PrinterSHM", "0001").string());
  EXPECT_EQ(unit_.BackupShmData(shm, 0x00, 1), 0);  // the file is its own backup
  // An empty path gives -1001, while a named file that does not exist gives -1002 below.
  EXPECT_EQ(unit_.BackupShmData(u"", 0x00, 1), -1001);  // nothing to copy
  // Without a path the unit works out its own file for this media and quality.
  EXPECT_EQ(unit_.BackupShmData(0x00, 1), 0);
  fs::remove(Backup("PrinterSHM", "0001"));
  EXPECT_EQ(unit_.BackupShmData(0x00, 1), -1002);
}

TEST_F(UnitFlash, ExpansionRefusesBadTablesAndLeavesThemAsTheyAre) {
  const fs::path table = data_ / "table.dat";
  // Read as a length, the first four bytes are 0x05050505, far from the 200 bytes the file holds.
  ASSERT_TRUE(zel::WriteFileAtomic(table, std::string(200, '\x05')));
  EXPECT_EQ(unit_.ExpandBrsData(zel::ToUtf16(table.string())), -1999);
  // The expansion replaces the file in place, so a refusal must come before anything is written,
  // or the only copy of the table would be lost.
  EXPECT_EQ(Read(table), std::string(200, '\x05'));
  // An empty file, an empty path and a missing file share the result -1002, unlike a table whose
  // content is refused.
  ASSERT_TRUE(zel::WriteFileAtomic(table, ""));
  EXPECT_EQ(unit_.ExpandBrsData(zel::ToUtf16(table.string())), -1002);
  EXPECT_EQ(unit_.ExpandBrsData(u""), -1002);
  EXPECT_EQ(unit_.ExpandBrsData(zel::ToUtf16((data_ / "none.dat").string())), -1002);
  EXPECT_EQ(unit_.ExpandBrsData(0x00, 1), -1002);  // not fetched yet
}

TEST_F(UnitFlash, VersionFileIsCopiedUnderTheSerialNumber) {
  const fs::path target = backup_ / ("ZEL_Version_" + serial_ + ".ini");
  const fs::path source = root_.InstallFolder() / "Controller" / "SoftVersion.ini";
  // With false an existing copy is kept. There is none yet, so this first call does copy.
  ASSERT_EQ(unit_.CopyVersionFile(false), 0);
  EXPECT_EQ(Read(target), Read(source));
  ASSERT_TRUE(zel::WriteFileAtomic(target, "older"));
  // Keeping the old copy also counts as success: the result is 0, and only the content tells the
  // two cases apart.
  EXPECT_EQ(unit_.CopyVersionFile(false), 0);
  EXPECT_EQ(Read(target), "older");
  EXPECT_EQ(unit_.CopyVersionFile(true), 0);
  EXPECT_EQ(Read(target), Read(source));
  fs::remove(source);
  // Without the source even a forced copy fails, although an earlier copy is still in the backup
  // folder.
  EXPECT_EQ(unit_.CopyVersionFile(true), -1012);
}

TEST_F(UnitFlash, RecordFilesOfThePrinter) {
  // Nothing has been saved before, yet the file can be read right after: asking for the path also
  // writes the record.
  const std::string nvram = zel::ToUtf8(unit_.GetWorkingRecordFile(0));
  ASSERT_EQ(nvram, (backup_ / ("ZEL_NVRAM_" + serial_ + ".dat")).string());
  const std::string text = Read(nvram);
  // 24576 digits stand for 12288 bytes.
  EXPECT_EQ(text.size(), 24576u + 1);  // two hexadecimal digits per byte and the terminator

  const std::string record = zel::ToUtf8(unit_.GetWorkingRecordFile(1));
  ASSERT_FALSE(record.empty());
  EXPECT_TRUE(fs::exists(record));
  // This one goes by the printer ID, 7, and lies in the data folder, whereas the first record is
  // named after the serial number.
  EXPECT_EQ(zel::ToUtf8(unit_.GetWorkingRecordFile(2)), (data_ / "OperationInfo_7.dat").string());
  EXPECT_FALSE(unit_.GetWorkingRecordFile(3).empty());
  // A kind past the last one gives an empty path.
  EXPECT_TRUE(unit_.GetWorkingRecordFile(4).empty());
}

// The bytes of every data file and backup a first save writes, with the
// serial number taken out of the names: fixed for the emulated printer.
TEST_F(UnitFlash, SavedFilesHoldTheSameBytesForEveryMediaAndQuality) {
  bool new_data = false;
  ASSERT_EQ(unit_.SaveFlashRomData(&new_data), 0);
  // Sorted by name, so the order in which the folders are listed does not matter.
  std::map<std::string, std::string> seen;
  for (const auto& [place, folder] : {std::pair{"data", data_}, std::pair{"backup", backup_}}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      std::string name = e.path().filename().string();
      const auto at = name.find(serial_);
      // Files without the serial number are left out, such as those named after the printer ID.
      if (at == std::string::npos) continue;
      // ColorInfo_0101_ followed by the serial number becomes ColorInfo_0101_S.dat, so the table
      // below does not depend on the serial.
      name.replace(at, serial_.size(), "S");
      const std::string bytes = Read(e.path());
      // The folder is part of the key because the same name can occur in both, as ColorInfo_0101
      // does.
      seen[std::string(place) + "/" + name] = std::to_string(bytes.size()) + " " + Sha256(bytes);
    }
  }
  // Size and SHA-256 of each file.
  const std::map<std::string, std::string> expected{
      {"backup/ColorInfoBackup_0101_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"backup/ColorInfoBackup_0102_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"backup/ColorInfoBackup_0201_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"backup/ColorInfoBackup_0202_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"backup/ColorInfo_0101_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"backup/ColorInfo_0102_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"backup/ColorInfo_0201_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"backup/ColorInfo_0202_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"backup/GrayAdjustment_0001_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"backup/GrayAdjustment_0002_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"backup/GrayAdjustment_0003_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"backup/PrinterCorrect_0101_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterCorrect_0102_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterCorrect_0201_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterCorrect_0202_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterCorrect_0301_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterCorrect_0302_S.da_",
       "512 c48e6dafcf0318c886547a4807b934c11405157d936aaad785e17ac30f565a06"},
      {"backup/PrinterSHM_0001_S.dat",
       "96 f8a23c4d911150ba4225f39b57b2b2a0cf68ac6cf43c15ede355090aae09541b"},
      {"backup/PrinterSHM_0002_S.dat",
       "96 f8a23c4d911150ba4225f39b57b2b2a0cf68ac6cf43c15ede355090aae09541b"},
      {"data/ColorInfo_0101_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"data/ColorInfo_0102_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"data/ColorInfo_0201_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"data/ColorInfo_0202_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"data/ColorInfo_0301_S.dat",
       "512 d90bc80006a5cbf442b88bf4bc4ab0bd0f37febe5affc2bcfbcb156aa5613263"},
      {"data/ColorInfo_0302_S.dat",
       "256 0b5363c3f2aada4fec44bc07c6a74cc246c39fdc801bb5efda23e36de9096507"},
      {"data/GrayAdjustment_0001_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"data/GrayAdjustment_0002_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"data/GrayAdjustment_0003_S.dat",
       "26 659d36ca563ba4622daabb36a71dafaf6060cdcbf89bb12e75426198496d272c"},
      {"data/PrinterCorrect_0101_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
      {"data/PrinterCorrect_0102_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
      {"data/PrinterCorrect_0201_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
      {"data/PrinterCorrect_0202_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
      {"data/PrinterCorrect_0301_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
      {"data/PrinterCorrect_0302_S.dat",
       "70770 ec584d30d040c8e0c174b2d1bd4e928243d3ab52fb567831218b5327db8c076f"},
  };
  // Whole maps are compared: a file too many or too few fails just like a changed byte, so a new
  // kind of file written by the save needs its entry above.
  EXPECT_EQ(seen, expected);
}

}  // namespace
