#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/encrypted_info.h"
#include "scancorrect/common/log.h"
#include "scancorrect/common/pass_phrase.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

using zel::test::Child;
using zel::test::ReadFile;
using zel::test::TempRoot;

namespace {

int RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(zel::test::BinDir() / "scanparams").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child(argv);
  return child.Wait().value_or(-1);
}

}  // namespace

TEST(ScanParamsTool, WritesAnEncryptedSetTheLibraryReads) {
  TempRoot root;
  const std::string folder = (root.path() / "Maintenance").string() + "/";
  const std::string phrases = (zel::test::LibDir() / scancorrect::kPassPhraseFile).string();
  ASSERT_EQ(RunTool({"--form", "store", "--encrypt", "--phrases", phrases, folder}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + scancorrect::kPassPhraseFile));
  // The phrases, both libraries' initial files and their per-configuration
  // files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}),
            1 + 1 + 4 * scanparams::kConfigCount + 1 + 3 * scanparams::kShmConfigCount);
  EXPECT_TRUE(std::filesystem::exists(folder + "SHMINITLRS"));
  EXPECT_TRUE(std::filesystem::exists(folder + scanparams::ShmDefFileName(scanparams::kShmConfigCount)));
  const std::string work = (root.path() / "work").string() + "/";
  std::filesystem::create_directories(work);
  scancorrect::CEncryptedInfo info(folder.c_str(), folder.c_str(), work.c_str());
  ASSERT_EQ(info.LoadLogSetting(), 0);
  EXPECT_TRUE(info.Encrypted());
  EXPECT_EQ(info.LoadParamFile(6, 6), 0);
  EXPECT_EQ(info.GetParamFilePnt()->Def.SCAN_RES_X, 1440u);
  EXPECT_EQ(info.GetParamFilePnt()->Def.InkCnt, 6u);
}

TEST(ScanParamsTool, WritesThePlainProfileForm) {
  TempRoot root;
  const std::string folder = root.path().string();
  ASSERT_EQ(RunTool({folder}), 0);
  const std::string ini = ReadFile(root.path() / "QSCNINITLRS");
  EXPECT_EQ(ini.rfind("[CONFIG]\r\nCONFIG_CNT_SCANNER=7\r\nCONFIG_CNT_INK=7\r\n", 0), 0u) << ini;
  EXPECT_NE(ini.find("\r\nINF_FILE_7=QSCNINF_7\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nINEFFECTIVE_MIN_MAX=124,132\r\n"), std::string::npos);
  const std::string def = ReadFile(root.path() / "QSCNDEF_2");
  EXPECT_NE(def.find("\r\nCALC_PROC_6_5=0,4,176,176\r\n"), std::string::npos);
  EXPECT_NE(def.find("\r\nTRIMMING_6_LEFT_TOP=100,1400\r\n"), std::string::npos);
}

TEST(ScanParamsTool, RefusesBadArguments) {
  TempRoot root;
  EXPECT_EQ(RunTool({}), 2);
  EXPECT_EQ(RunTool({"--encrypt", root.path().string()}), 2);
  EXPECT_EQ(RunTool({"--form", "xml", root.path().string()}), 2);
  const std::string bad = (root.path() / "ScanCipher.ini").string();
  zel::test::WriteFile(bad, "[PASSPHRASE]\nPARAMETER=short\n");
  EXPECT_EQ(RunTool({"--encrypt", "--phrases", bad, (root.path() / "out").string()}), 1);
}
