// The board data files: where each is found, the NVRAM checks and the
// hexadecimal transfer form, and the adjustment records built from the
// backup folder and the initial data.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "mechdriver/mc_fa_records.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/negotiator/initial_data_key.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"
#include "tools/servicetools/tests/recording_mc.h"

namespace {

namespace fs = std::filesystem;
using namespace servicetools_test;

constexpr std::uint8_t kSignature[8] = {0x66, 0x28, 0x13, 0x21, 0x66, 0x28, 0x96, 0x35};

std::string Image(std::size_t size, bool signed_image = true) {
  std::string b(size, '\0');
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  if (signed_image) std::memcpy(b.data(), kSignature, std::min<std::size_t>(8, size));
  return b;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

int LastError() { return CBUError::Instance().TakeLastError(); }

class BoardData : public ::testing::Test {
 protected:
  void SetUp() override {
    backup_ = root_.DataFolder() / "Backup" / "Controller";
    temporary_ = root_.DataFolder() / "Temporary" / "BoardRestoreTool";
    fs::create_directories(backup_);
    fs::create_directories(temporary_);
  }
  std::u16string U(const fs::path& p) { return p.u16string(); }

  zel::test::StagedRoot root_;
  CMCNegotiator negotiator_;
  fs::path backup_, temporary_;
};

TEST_F(BoardData, InitialDataFileNamesCarryKindNumberAndPaper) {
  const struct {
    int type, paper, number;
    const char* name;
  } cases[] = {{1, 0x90, 1, "41501190.bin"}, {1, 0x30, 2, "41501230.bin"}, {0, 0, 1, "41500100.bin"}, {2, 0x50, 1, "41502150.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string found;
    EXPECT_FALSE(negotiator_.MakeInitialDataFileName(c.type, c.paper, c.number, &found));
    EXPECT_EQ(LastError(), -1100);
    EXPECT_EQ(CBUError::Instance().TakeErrorString(), U(temporary_ / c.name));
    zel::test::WriteFile(temporary_ / c.name, "data");
    EXPECT_TRUE(negotiator_.MakeInitialDataFileName(c.type, c.paper, c.number, &found));
    EXPECT_EQ(found, U(temporary_ / c.name));
  }
}

TEST_F(BoardData, NvramFilesAreCheckedBySizeAndSignature) {
  const fs::path dir = root_.path() / "nvram";
  fs::create_directories(dir);
  std::string text;
  static const char digits[] = "0123456789ABCDEF";
  for (unsigned char c : Image(12288)) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  const struct {
    const char* name;
    bool text_form;
    std::string bytes;
    int error;  // 0: passes
  } cases[] = {
      {"backup-24577.dat", true, text + "\n", 0},
      {"backup-24576.dat", true, text, -1303},
      {"backup-wrong-magic.dat", true, "0000" + text.substr(4) + "\n", -1302},
      {"image-12288.nvd", false, Image(12288), 0},
      {"image-12289.nvd", false, Image(12289), -1303},
      {"image-12287.nvd", false, Image(12287), -1303},
      {"image-wrong-magic.nvd", false, Image(12288, false), -1302},
      {"text-as-binary.nvd", false, text.substr(0, 12288), -1302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::WriteFile(dir / c.name, c.bytes);
    LastError();
    EXPECT_EQ(CheckNVRAMFile(c.text_form, U(dir / c.name)), c.error == 0);
    EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_FALSE(CheckNVRAMFile(false, U(dir / "missing.nvd")));
  EXPECT_EQ(LastError(), -1303);
}

TEST_F(BoardData, TheHexTextEqualsXxd) {
  const fs::path bin = root_.path() / "image.nvd", hex = root_.path() / "image.txt";
  zel::test::WriteFile(bin, Image(12288));
  zel::test::WriteFile(hex, std::string(30000, 'x'));  // truncated, not overwritten in place
  ASSERT_TRUE(ConvertToHexText(U(bin), U(hex)));
  const std::string ours = zel::test::ReadFile(hex);
  EXPECT_EQ(ours.size(), 24576u);
  EXPECT_EQ(ours, Shell("xxd -p -u '" + bin.string() + "' | tr -d '\\n'"));
  EXPECT_TRUE(CheckNVRAMFile(true, U(hex)) == false);  // the transfer form lacks the backup's extra byte
  LastError();
  EXPECT_FALSE(ConvertToHexText(U(root_.path() / "none.nvd"), U(hex)));
  EXPECT_EQ(LastError(), -1101);
}

TEST_F(BoardData, TheNvramBackupIsTheConnectedPrintersOrTheOnlyOne) {
  std::u16string found;
  EXPECT_FALSE(negotiator_.GetNVRAMBackupPath(&found));
  EXPECT_EQ(LastError(), -1100);
  zel::test::WriteFile(backup_ / "ZEL_NVRAM_QM82B07777.dat", "x");
  EXPECT_TRUE(negotiator_.GetNVRAMBackupPath(&found));
  EXPECT_EQ(found, U(backup_ / "ZEL_NVRAM_QM82B07777.dat"));
  zel::test::WriteFile(backup_ / "ZEL_NVRAM_QM82A01234.dat", "x");
  // Two printers' backups and no connected serial: neither is taken.
  EXPECT_FALSE(negotiator_.GetNVRAMBackupPath(&found));
  EXPECT_EQ(LastError(), -1100);
  negotiator_.SetPreferredSerial(u"QM82A01234");
  EXPECT_TRUE(negotiator_.GetNVRAMBackupPath(&found));
  EXPECT_EQ(found, U(backup_ / "ZEL_NVRAM_QM82A01234.dat"));
  negotiator_.SetPreferredSerial(u"QM82C00001");
  EXPECT_FALSE(negotiator_.GetNVRAMBackupPath(&found));
}

TEST_F(BoardData, TheFirmwareBackupIsTheInstallationsFirmwareFile) {
  std::u16string found;
  const fs::path firmware = root_.InstallFolder() / "Firm" / "QM8200.fwd";
  if (fs::exists(firmware)) {
    EXPECT_TRUE(negotiator_.GetFirmwareBackupPath(&found));
    EXPECT_EQ(found, U(firmware));
    fs::remove(firmware);
  }
  EXPECT_FALSE(negotiator_.GetFirmwareBackupPath(&found));
  EXPECT_EQ(LastError(), -1100);
  EXPECT_EQ(CBUError::Instance().TakeErrorString(), U(firmware));
}

// The backup files the print server writes for a printer.
void WriteBackups(const fs::path& backup, const std::string& serial, bool with_shm) {
  if (with_shm) zel::test::WriteFile(backup / ("PrinterSHM_0001_" + serial + ".dat"), "shm");
  zel::test::WriteFile(backup / ("ColorInfoBackup_0101_" + serial + ".dat"), "cb glossy 1");
  zel::test::WriteFile(backup / ("ColorInfoBackup_0102_" + serial + ".dat"), "cb glossy 2");
  zel::test::WriteFile(backup / ("PrinterCorrect_0101_" + serial + ".da_"), "brs glossy");
}

SZELMCAdjustDataUpdateInfo RecordOf(const SentRequest& s) {
  SZELMCAdjustDataUpdateInfo r{};
  if (s.bytes.size() == sizeof r) std::memcpy(&r, s.bytes.data(), sizeof r);
  return r;
}

TEST_F(BoardData, BackupRestoreNamesTheBackupFilesAndDefaultsForTheRest) {
  WriteBackups(backup_, "QM82A01234", true);
  RecordingMC mc;
  ASSERT_TRUE(negotiator_.WriteCalibration(&mc, 1, 0));
  ASSERT_TRUE(negotiator_.WriteSHM(&mc, 1, 0));
  ASSERT_TRUE(negotiator_.WriteBRS(&mc, 1, 0));
  const auto sent = mc.Sent();
  ASSERT_EQ(sent.size(), 21u);
  const std::u16string cb_default = ToolFolder().u16string() + u"/ZELCBDM.bin";
  const std::u16string brs_default = ToolFolder().u16string() + u"/ZELIQADM.bin";
  // Paper 0 (glossy) has its backups; the others get the defaults.
  auto cb0 = RecordOf(sent[0]);
  EXPECT_EQ(cb0.kind, 1);
  EXPECT_EQ(zel::U16Field(cb0.data_file, 1024), U(backup_ / "ColorInfoBackup_0101_QM82A01234.dat"));
  EXPECT_EQ(zel::U16Field(cb0.second_data_file, 1024), U(backup_ / "ColorInfoBackup_0102_QM82A01234.dat"));
  auto cb9 = RecordOf(sent[9]);
  EXPECT_EQ(static_cast<int>(cb9.value >> 32), 9);
  EXPECT_EQ(zel::U16Field(cb9.data_file, 1024), cb_default);
  EXPECT_EQ(zel::U16Field(cb9.second_data_file, 1024), cb_default);
  auto shm = RecordOf(sent[10]);
  EXPECT_EQ(shm.kind, 0);
  EXPECT_EQ(shm.value, 0u);
  EXPECT_EQ(zel::U16Field(shm.data_file, 1024), U(backup_ / "PrinterSHM_0001_QM82A01234.dat"));
  EXPECT_EQ(zel::U16Field(shm.second_data_file, 1024), u"");
  auto brs0 = RecordOf(sent[11]);
  EXPECT_EQ(brs0.kind, 2);
  EXPECT_EQ(zel::U16Field(brs0.data_file, 1024), U(backup_ / "PrinterCorrect_0101_QM82A01234.da_"));
  auto brs5 = RecordOf(sent[16]);
  EXPECT_EQ(static_cast<int>(brs5.value >> 32), 5);
  EXPECT_EQ(zel::U16Field(brs5.data_file, 1024), brs_default);
}

TEST_F(BoardData, WithoutAnShmBackupTheBackupCheckFailsAndNothingIsSent) {
  WriteBackups(backup_, "QM82A01234", false);
  RecordingMC mc;
  EXPECT_FALSE(negotiator_.WriteSHM(&mc, 1, 0));
  EXPECT_FALSE(negotiator_.CheckBackupData(&mc));
  EXPECT_TRUE(mc.Sent().empty());
}

TEST_F(BoardData, InitialDataRestoreSendsTheArchivesFilesAndRemovesTheFolder) {
  for (int i = 0; i < kPaperCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "41502%d%02X.bin", 1, kPaperTable[i]);
    zel::test::WriteFile(temporary_ / name, "brs");
    std::snprintf(name, sizeof name, "41501%d%02X.bin", 1, kPaperTable[i]);
    zel::test::WriteFile(temporary_ / name, "cb1");
    std::snprintf(name, sizeof name, "41501%d%02X.bin", 2, kPaperTable[i]);
    zel::test::WriteFile(temporary_ / name, "cb2");
  }
  zel::test::WriteFile(temporary_ / "41500100.bin", "shm");
  fs::create_directories(temporary_ / "sub");
  zel::test::WriteFile(temporary_ / "sub" / "left.txt", "x");
  RecordingMC mc;
  ASSERT_TRUE(negotiator_.WriteInitialAdjustData(&mc));
  const auto sent = mc.Sent();
  ASSERT_EQ(sent.size(), 21u);
  EXPECT_EQ(zel::U16Field(RecordOf(sent[0]).data_file, 1024), U(temporary_ / "41502100.bin"));
  EXPECT_EQ(RecordOf(sent[0]).kind, 2);
  EXPECT_EQ(zel::U16Field(RecordOf(sent[10]).data_file, 1024), U(temporary_ / "41500100.bin"));
  EXPECT_EQ(RecordOf(sent[10]).kind, 0);
  EXPECT_EQ(zel::U16Field(RecordOf(sent[20]).data_file, 1024), U(temporary_ / "41501190.bin"));
  EXPECT_EQ(zel::U16Field(RecordOf(sent[20]).second_data_file, 1024), U(temporary_ / "41501290.bin"));
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(BoardData, AMissingInitialDataFileEndsTheWriteAndStillRemovesTheFolder) {
  zel::test::WriteFile(temporary_ / "41502100.bin", "brs");
  RecordingMC mc;
  EXPECT_FALSE(negotiator_.WriteInitialAdjustData(&mc));
  EXPECT_EQ(mc.Sent().size(), 1u);
  EXPECT_EQ(LastError(), -1100);
  EXPECT_EQ(CBUError::Instance().TakeErrorString(), U(temporary_ / "41502110.bin"));
  EXPECT_FALSE(fs::exists(temporary_));
}

TEST_F(BoardData, TheArchiveKeyFileMustBeOwnerOnly) {
  const fs::path dir = root_.path() / "tool";
  fs::create_directories(dir);
  const fs::path key = dir / kInitialDataKeyFile;
  std::u16string password;
  EXPECT_FALSE(ReadInitialDataKey(dir, &password));
  zel::test::WriteFile(key, "Qm82k7Rt4VbX9nLs\n");
  const struct {
    fs::perms perms;
    bool accepted;
  } cases[] = {{fs::perms::owner_read | fs::perms::owner_write, true},
               {fs::perms::owner_read, true},
               {fs::perms::owner_read | fs::perms::group_read, false},
               {fs::perms::owner_read | fs::perms::others_read, false},
               {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write, false}};
  for (const auto& c : cases) {
    fs::permissions(key, c.perms);
    password.clear();
    EXPECT_EQ(ReadInitialDataKey(dir, &password), c.accepted);
    EXPECT_EQ(password, c.accepted ? u"Qm82k7Rt4VbX9nLs" : u"");
  }
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  zel::test::WriteFile(key, "short\n");
  EXPECT_FALSE(ReadInitialDataKey(dir, &password));
  fs::remove(key);
  fs::create_symlink(root_.path() / "elsewhere.key", key);
  zel::test::WriteFile(root_.path() / "elsewhere.key", "Qm82k7Rt4VbX9nLs\n");
  fs::permissions(root_.path() / "elsewhere.key", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(ReadInitialDataKey(dir, &password));
}

}  // namespace
