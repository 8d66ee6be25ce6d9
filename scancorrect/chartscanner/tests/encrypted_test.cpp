/*
 * Runs encrypted parameter sets and encrypted logs through real files in the folders of a
 * ParamFolders fixture. The parameter tests store an authored set in encrypted form, load it
 * through CEncryptedInfo and check the return codes, the encrypted flag and what is left in the
 * work folder. The log tests write through CEncryptedLog, whose text reaches the log folder when
 * the log is closed or the object destroyed, and then read it back with Decrypt and the same
 * phrase. A stored log is therefore examined after its close.
 */
#include "scancorrect/chartscanner/encrypted_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/temp_files.h"
#include "scancorrect/chartscanner/tests/param_fixture.h"
#include "scancorrect/common/encrypted_log.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/file_cipher.h"
#include "scancorrect/common/log.h"

using namespace scancorrect;
using scancorrect::test::ParamFolders;
using zel::test::ReadFile;

namespace {

// Decrypts by way of a file in work, whose path must end in a separator because the name is simply
// appended. The plain file is removed again, so callers can still check afterwards that the work
// folder is empty.
std::string Decrypt(const std::string& phrase, const std::string& path, const std::string& work) {
  const std::string plain = work + "plain.out";
  // The target comes before the source: plain is created anew, path has to exist.
  if (!TransformWithPhrase(phrase, kCipherDecrypt, plain.c_str(), path.c_str(), kFileCreateAlways,
                           kFileOpenExisting)) {
    // A marker instead of an empty string, so that a failed transform shows up in the printed text
    // of a failing check.
    return "<no transform>";
  }
  std::string text = ReadFile(plain);
  std::filesystem::remove(plain);
  return text;
}

}  // namespace

TEST(EncryptedParams, PhrasesAreStagedInTheirForms) {
  ParamFolders f;
  EXPECT_TRUE(IsParameterPhrase(f.phrases.parameter)) << f.phrases.parameter;
  EXPECT_TRUE(IsLogPhrase(f.phrases.log)) << f.phrases.log;
  EXPECT_FALSE(IsParameterPhrase("QT-plumes"));
  EXPECT_FALSE(IsLogPhrase("vexoo"));
}

TEST(EncryptedParams, DetectionRestsOnTheInitialFile) {
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet(), scanparams::ParamForm::kProfile, true));
  // The stored files hide their text.
  EXPECT_EQ(ReadFile(f.params + "QSCNINITLRS").find("CONFIG"), std::string::npos);
  // LoadLogSetting has to come first: it already settles the encrypted flag, before any numbered
  // configuration is loaded.
  CEncryptedInfo info(f.params.c_str(), f.logs.c_str(), f.work.c_str());
  ASSERT_EQ(info.LoadLogSetting(), 0);
  EXPECT_TRUE(info.Encrypted());
  EXPECT_STREQ(info.GetParamFilePnt()->Ini.LOG_FILE_PREFIX, "QSCN_");
  ASSERT_EQ(info.LoadParamFile(3, 3), 0);
  EXPECT_TRUE(std::filesystem::is_empty(f.work));

  // Without its pass phrase an encrypted set reads as noise.
  std::filesystem::remove(f.params + kPassPhraseFile);
  // A fresh object, so that nothing info has already read can hide the lost phrase.
  CEncryptedInfo blind(f.params.c_str(), f.logs.c_str(), f.work.c_str());
  EXPECT_EQ(blind.LoadLogSetting(), kIniKeyBad);
  EXPECT_FALSE(blind.Encrypted());
}

TEST(EncryptedParams, AFileThatCannotBeDecryptedFailsItsLoader) {
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet(), scanparams::ParamForm::kStore, true));
  // The initial file stays in place, so detection still succeeds and the failure falls to the
  // loader of configuration 4.
  std::filesystem::remove(f.params + "QSCNDEF_4");
  CEncryptedInfo info(f.params.c_str(), f.logs.c_str(), f.work.c_str());
  ASSERT_EQ(info.LoadLogSetting(), 0);
  // Opened before the failing load, since LastLine is to show the entry which that load writes.
  ASSERT_EQ(info.GetLog()->OpenLog("session.log", true), 0);
  EXPECT_EQ(info.LoadParamFile(4, 4), kParamFileMissing);
  EXPECT_NE(f.LastLine().find("LoadDefFile"), std::string::npos) << f.LastLine();
  EXPECT_NE(f.LastLine().find("QSCNDEF_4"), std::string::npos) << f.LastLine();
  EXPECT_TRUE(std::filesystem::is_empty(f.work));
  // A reload keeps the flag.
  std::unique_ptr<CConfigFile> config = std::make_unique<CConfigFile>(*info.GetLog());
  // Configuration 2 still has its file, so this load succeeds on the same object after the failed
  // one.
  EXPECT_EQ(info.LoadConfigFiles(*config, "SetParam", 2, 2), 0);
  EXPECT_TRUE(info.Encrypted());
}

TEST(EncryptedLog, AppendedThreeTimesDecryptsToThePartsInOrder) {
  ParamFolders f;
  for (int part = 0; part < 3; ++part) {
    // A new object on each pass, so earlier parts can come from the stored file alone; false as
    // the second argument appends to it.
    CEncryptedLog log(f.logs.c_str(), f.work.c_str(), f.phrases.log);
    ASSERT_EQ(log.OpenLog("QSCN_20261219.log", false), 0);
    EXPECT_EQ(log.WriteLog("Init", 0, "  Details : %s : %d", "part", part), 0);
    // While open, the plain copy lies in a private folder.
    ASSERT_FALSE(log.PlainFolder().empty());
    // The mask drops set-id and sticky bits, leaving the nine access bits to equal 0700.
    EXPECT_EQ(std::filesystem::status(log.PlainFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(log.CloseLog(), 0);
  }
  const std::string stored = ReadFile(f.logs + "QSCN_20261219.log");
  EXPECT_EQ(stored.find("part"), std::string::npos);
  const std::string text = Decrypt(f.phrases.log, f.logs + "QSCN_20261219.log", f.work);
  const std::size_t p0 = text.find("  Details : part : 0\r\n");
  const std::size_t p1 = text.find("  Details : part : 1\r\n");
  const std::size_t p2 = text.find("  Details : part : 2\r\n");
  ASSERT_NE(p0, std::string::npos) << text;
  ASSERT_NE(p1, std::string::npos) << text;
  ASSERT_NE(p2, std::string::npos) << text;
  EXPECT_LT(p0, p1);
  EXPECT_LT(p1, p2);
  // Equal sizes show that the three sessions added neither padding nor headers to the stored log.
  EXPECT_EQ(stored.size(), text.size());
  // Nothing is left in the work folder.
  EXPECT_TRUE(std::filesystem::is_empty(f.work));
}

TEST(EncryptedLog, NewLogsCreateFlagAndOperationLog) {
  ParamFolders f;
  {
    CEncryptedLog log(f.logs.c_str(), f.work.c_str(), f.phrases.log);
    ASSERT_EQ(log.OpenLog("new.log", false), 0);
    ASSERT_EQ(log.OpenOpeLog("ope.log", false), 0);
    EXPECT_EQ(log.WriteOpeLog("Scan", 0, "  Details : %s", "first"), 0);
    EXPECT_EQ(log.CloseLog(), 0);
    // Destruction closes the operation log.
  }
  // Opened and closed without an entry: the file exists, but opening adds no text of its own.
  EXPECT_EQ(std::filesystem::file_size(f.logs + "new.log"), 0u);
  EXPECT_NE(Decrypt(f.phrases.log, f.logs + "ope.log", f.work).find("first"), std::string::npos);
  {
    CEncryptedLog log(f.logs.c_str(), f.work.c_str(), f.phrases.log);
    // With true the stored text is dropped, where false above would have kept it.
    ASSERT_EQ(log.OpenOpeLog("ope.log", true), 0);
    EXPECT_EQ(log.WriteOpeLog("Scan", 0, "  Details : %s", "fresh"), 0);
    EXPECT_EQ(log.CloseOpeLog(), 0);
  }
  const std::string text = Decrypt(f.phrases.log, f.logs + "ope.log", f.work);
  EXPECT_EQ(text.find("first"), std::string::npos) << text;
  // Needed beside the check for the missing "first", which a failed decryption would pass as well.
  EXPECT_NE(text.find("fresh"), std::string::npos) << text;
}

TEST(EncryptedLog, AFullBlockLogKeepsItsLength) {
  ParamFolders f;
  const std::string plain = f.work + "block.plain";
  // Exactly one cipher block, the length at which a padding scheme would add another block. It is
  // encrypted directly, because a log entry would bring its own formatting and change the length.
  zel::test::WriteFile(plain, std::string(CFileCipher::kBlockSize, 'x'));
  ASSERT_TRUE(TransformWithPhrase(f.phrases.log, kCipherEncrypt, (f.logs + "block.log").c_str(), plain.c_str(),
                                  kFileCreateAlways, kFileOpenExisting));
  std::filesystem::remove(plain);
  {
    CEncryptedLog log(f.logs.c_str(), f.work.c_str(), f.phrases.log);
    // Nothing is written between open and close, so the same bytes must come back.
    ASSERT_EQ(log.OpenLog("block.log", false), 0);
    EXPECT_EQ(log.CloseLog(), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(f.logs + "block.log"), CFileCipher::kBlockSize);
  EXPECT_EQ(Decrypt(f.phrases.log, f.logs + "block.log", f.work), std::string(CFileCipher::kBlockSize, 'x'));
}

TEST(EncryptedParams, WorkFolderIsTheUsersTemporaryFolder) {
  ParamFolders f;
  ASSERT_TRUE(f.Write(scanparams::AuthoredParamSet(), scanparams::ParamForm::kStore, true));
  CEncryptedInfo info(f.params.c_str(), f.logs.c_str());
  // The expected path ends in a slash, as file names are appended to it directly.
  EXPECT_EQ(std::string(info.WorkFolder()), zel::UserTempFolder().string() + "/");
  ASSERT_EQ(info.LoadLogSetting(), 0);
  EXPECT_EQ(info.LoadParamFile(5, 5), 0);
  // This looks at the whole temporary folder, so a file left there by anything else would fail it
  // too.
  EXPECT_TRUE(std::filesystem::is_empty(zel::UserTempFolder()));
}

TEST(EncryptedLog, FailuresGiveTheLogCodesAndKeepThePlainCopy) {
  ParamFolders f;
  {
    CEncryptedLog keyless(f.logs.c_str(), f.work.c_str(), "");
    EXPECT_EQ(keyless.OpenLog("a.log", false), kLogOpenFailed);
    EXPECT_EQ(keyless.OpenOpeLog("b.log", false), kOpeLogOpenFailed);
    EXPECT_EQ(keyless.OpenLog("../a.log", false), kLogOpenFailed);
  }
  const std::string gone = (f.root.path() / "gone").string() + "/";
  std::filesystem::create_directories(gone);
  CEncryptedLog log(gone.c_str(), f.work.c_str(), f.phrases.log);
  ASSERT_EQ(log.OpenLog("main.log", false), 0);
  ASSERT_EQ(log.OpenOpeLog("ope.log", false), 0);
  log.WriteLog("Init", 0, "  Details : %s", "kept");
  log.WriteOpeLog("Scan", 0, "  Details : %s", "kept too");
  // Taking the folder away while both logs are open leaves the entries in the plain copies and
  // makes the closes fail, each with the code of its own log.
  std::filesystem::remove_all(gone);
  EXPECT_EQ(log.CloseLog(), kLogWriteFailed);
  EXPECT_EQ(log.CloseOpeLog(), kOpeLogWriteFailed);
  EXPECT_NE(ReadFile(log.PlainFolder() + "main.log").find("kept"), std::string::npos);
  EXPECT_NE(ReadFile(log.PlainFolder() + "ope.log").find("kept too"), std::string::npos);
  // Opened again, the kept copy goes on and reaches the log at the next close.
  std::filesystem::create_directories(gone);
  // The folder was recreated empty, so "kept" in the final text can have come from nowhere but the
  // plain copy.
  ASSERT_EQ(log.OpenLog("main.log", false), 0);
  log.WriteLog("Init", 0, "  Details : %s", "later");
  ASSERT_EQ(log.CloseLog(), 0);
  const std::string text = Decrypt(f.phrases.log, gone + "main.log", f.work);
  EXPECT_NE(text.find("kept"), std::string::npos) << text;
  EXPECT_NE(text.find("later"), std::string::npos) << text;
}
