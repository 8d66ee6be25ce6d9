// The client printer information file: one section per printer, the
// calibration-fetch flag and the panel media IDs.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "platform/text.h"
#include "station/client_printer_info.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string InfoPath() {
  char16_t path[kZELPathChars] = {};
  EXPECT_EQ(ZELUtilGetAppDataPath(30, path), 0);
  return zel::U16Field(path, kZELPathChars);
}

class ClientPrinterInfo : public ::testing::Test {
 protected:
  zel::test::StagedRoot root_;
};

TEST_F(ClientPrinterInfo, APrinterWithoutASectionReadsTheDefaults) {
  for (bool file_exists : {false, true}) {
    if (file_exists) {
      CZELClientPrinterInfo other(99);
      ASSERT_EQ(other.SetCBFileAcquisition(true), 0);
    }
    CZELClientPrinterInfo info(3);
    bool flag = true;
    EXPECT_EQ(info.GetCBFileAcquisition(&flag), 0) << file_exists;
    EXPECT_FALSE(flag);
    std::int32_t media[8] = {};
    EXPECT_EQ(info.GetPanelLEDSetting(media), 0);
    for (std::int32_t m : media) EXPECT_EQ(m, -2);
  }
}

TEST_F(ClientPrinterInfo, ValuesWrittenAreReadBackThroughANewObjectUnderThePrintersSection) {
  struct Case {
    std::int32_t printer;
    const char16_t* section;
  };
  for (const Case& c : {Case{3, u"3"}, Case{0, u"0"}, Case{-4, u"-4"}}) {
    const std::int32_t written[8] = {c.printer, 11, 12, -2, 20, 21, 22, 23};
    {
      CZELClientPrinterInfo info(c.printer);
      ASSERT_EQ(info.SetPanelLEDSetting(written), 0);
      ASSERT_EQ(info.SetCBFileAcquisition(true), 0);
    }
    CZELClientPrinterInfo info(c.printer);
    std::int32_t read[8] = {};
    ASSERT_EQ(info.GetPanelLEDSetting(read), 0);
    EXPECT_EQ(std::vector<std::int32_t>(read, read + 8), std::vector<std::int32_t>(written, written + 8));
    bool flag = false;
    ASSERT_EQ(info.GetCBFileAcquisition(&flag), 0);
    EXPECT_TRUE(flag);
    // The file's own keys, in row order, and the completion mark.
    CZELFileUtility file(InfoPath().c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END);
    int value = 0;
    ASSERT_EQ(file.GetInt(c.section, u"PanelLEDSetting_1_0", 0, value), 0);
    EXPECT_EQ(value, 20);
    ASSERT_EQ(file.GetInt(c.section, u"PanelLEDSetting_0_1", 0, value), 0);
    EXPECT_EQ(value, 11);
    ASSERT_EQ(info.SetCBFileAcquisition(false), 0);
    ASSERT_EQ(info.GetCBFileAcquisition(&flag), 0);
    EXPECT_FALSE(flag);
  }
}

TEST_F(ClientPrinterInfo, AMissingKeyReadsAsUnknownMedia) {
  const std::u16string path = InfoPath();
  fs::create_directories(fs::path(zel::ToUtf8(path)).parent_path());
  CZELFileUtility file(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  ASSERT_EQ(file.WriteInt(u"5", u"PanelLEDSetting_0_0", 42), 0);
  ASSERT_EQ(file.WriteInt(u"5", u"PanelLEDSetting_1_3", 43, 1), 0);
  CZELClientPrinterInfo info(5);
  std::int32_t media[8] = {};
  ASSERT_EQ(info.GetPanelLEDSetting(media), 0);
  EXPECT_EQ(std::vector<std::int32_t>(media, media + 8), (std::vector<std::int32_t>{42, -2, -2, -2, -2, -2, -2, 43}));
}

}  // namespace
