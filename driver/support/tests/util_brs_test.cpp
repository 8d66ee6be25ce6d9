// The settings facade and the links to the maker's utility and conversion
// modules, through the recording doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/util_brs.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

class UtilLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", std::string(zel::test::kModelDataLines) + zel::test::kBrsModuleLines + "ModelNameI=QM-8200 Series\n",
        &package_));
    zel::test::CopyIntoPackage(package_, {"libBrsUtility64.so", "libBrsConvert64.so"});
    data_ = zel::test::BuiltSettingsObject(package_, "count_e = 4\nsource: 0:s16=1\n", &records_);
    ASSERT_NE(data_, nullptr);
  }
  // Settings of a second printer whose data file names modules that are
  // not there (a loaded module stays resident, so removing files proves
  // nothing).
  void UseMissingModules() {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Other",
        "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nUtilModuleI=NoUtility64.so\nBRSModule=NoConvert64.so\n"
        "ModelNameI=QM-8200 Series\n",
        &other_));
    data_ = zel::test::BuiltSettingsObject(other_, "count_e = 4\nsource: 0:s16=1\n", &records_);
    ASSERT_NE(data_, nullptr);
  }
  void InstallSupportModule() {
    fs::create_directories(zel::SystemFolder());
    fs::copy_file(zel::test::LibDir() / "libSpoolerSupport64.so", zel::SystemFolder() / "NVISPL20.DLL",
                  fs::copy_options::overwrite_existing);
  }
  void Switches(const std::string& words) {
    fs::create_directories(zel::MachineRoot() / "fixtures");
    std::ofstream(zel::MachineRoot() / "fixtures" / "BrsModules.switches") << words;
  }
  std::vector<std::string> Calls() {
    std::ifstream in(zel::MachineRoot() / "fixtures" / "BrsModules.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(zel::MachineRoot() / "fixtures" / "BrsModules.log");
    return lines;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::DriverPackage other_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
};

TEST_F(UtilLinkTest, FacadeForwardsToTheSettings) {
  UtilCommon::CUtilData util(data_.get());
  IUtilData& d = util;
  EXPECT_EQ(zel::ToUtf8(d.GetPrinterName()), "Queue");
  EXPECT_EQ(d.GetPrinterHandle(), data_->GetPrinterHandle());
  char16_t text[260] = {};
  ASSERT_EQ(d.GetUtilityModulePath(text, 260), 1);
  EXPECT_EQ(zel::ToUtf8(text), (package_.folder / "libBrsUtility64.so").string());
  ASSERT_EQ(d.GetConversionModulePath(text, 260), 1);
  EXPECT_EQ(zel::ToUtf8(text), (package_.folder / "libBrsConvert64.so").string());
  ASSERT_EQ(d.GetIniModelName(text, 32), 1);
  EXPECT_EQ(zel::ToUtf8(text), "QM-8200 Series");
  d.GetSystemFolder(text, 260);
  EXPECT_EQ(fs::path(zel::ToUtf8(text)), zel::SystemFolder() / "") << "with a trailing separator";

  d.SetOptionBits(0x1 | 0x80, 1);
  EXPECT_EQ(d.TestOptionBits(0x1), 1);
  EXPECT_EQ(d.TestOptionBits(0x80), 1) << "the marker";
  EXPECT_EQ(data_->Get460() & 0x80, 0x80u);
  d.SetOptionBits(0x80, 0);
  EXPECT_EQ(d.TestOptionBits(0x80), 0);
  const std::uint32_t word = 0x44;
  std::memcpy(data_->CDevMode::GetRecord() + 292, &word, 4);
  EXPECT_EQ(d.TestModeBits(0x4), 1);
  EXPECT_EQ(d.TestModeBits(0x1), 0);

  // The work folder: the Windows folder, then stored as value 114.
  ASSERT_EQ(d.GetWorkFolder(text, 260), 1);
  const std::string windows = zel::ToUtf8(text);
  EXPECT_NE(windows.find("Windows"), std::string::npos);
  char16_t stored[260] = {};
  std::uint32_t size = sizeof stored;
  ASSERT_EQ(data_->ReadStoredValue(114, stored, &size, 0), 0u);
  EXPECT_EQ(zel::ToUtf8(stored), windows);
  const char16_t other[] = u"D:\\Work";
  ASSERT_EQ(d.WriteStoredValue(nullptr, nullptr, 114, 1, other, sizeof other, 9), 1);
  ASSERT_EQ(d.GetWorkFolder(text, 260), 1);
  EXPECT_EQ(zel::ToUtf8(text), "D:\\Work");
  size = sizeof stored;
  EXPECT_EQ(d.ReadStoredValue(nullptr, nullptr, 114, nullptr, stored, &size, 7), 1);
  EXPECT_EQ(d.ReadStoredValue(nullptr, nullptr, 114, nullptr, stored, nullptr, 0), 0) << "no size";

  UtilCommon::CUtilData none(nullptr);
  EXPECT_EQ(none.GetPrinterName(), nullptr);
  EXPECT_EQ(none.GetUtilityModulePath(text, 260), 0);
  EXPECT_EQ(none.GetWorkFolder(text, 260), 0);
  EXPECT_EQ(none.TestModelFeature2(~0u), 0);
  none.SetOptionBits(1, 1);
}

TEST_F(UtilLinkTest, ResponseWithAndWithoutTheSpoolerSupport) {
  InstallSupportModule();
  const std::string file = "C:\\ProgramData\\Queue.brs";
  const std::u16string wide = zel::ToUtf16(file);
  const std::string call = "response Queue|QM-8200|0|QM-8200 Series|SOFTWARE\\NORVO\\PRINTER\\QM-8200|" + file;
  {
    CUtility utility(data_.get());
    EXPECT_EQ(utility.GetResponse(wide.c_str(), 1), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"support 301", call, "support 302"}));
    EXPECT_EQ(utility.GetResponse(wide.c_str(), 0), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{call}));
    EXPECT_EQ(utility.GetResponse(nullptr, 1), 1);
    EXPECT_TRUE(Calls().empty());
  }
  Switches("response-fails");
  CUtility utility(data_.get());
  EXPECT_EQ(utility.GetResponse(wide.c_str(), 0), 0);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(UtilLinkTest, ResponseWithoutItsModules) {
  CUtility utility(data_.get());
  EXPECT_EQ(utility.GetResponse(u"C:\\x.brs", 1), 1) << "no spooler support module: the flag is dropped";
  EXPECT_EQ(Calls().size(), 1u);
  UseMissingModules();
  CUtility missing(data_.get());
  EXPECT_EQ(missing.GetResponse(u"C:\\x.brs", 0), 1) << "the module does not load";
  EXPECT_TRUE(Calls().empty());
}

TEST_F(UtilLinkTest, ResponseRefusesAModelNameThatIsNotOneKey) {
  // The model name is the settings record's own: empty, a path, or a text so
  // long that the key path passes 260 characters never reach the module.
  struct Case {
    std::u16string name;
    const char* why;
  };
  constexpr int kModelNameByte = 224;  // 32 characters; a name without its NUL runs on
  const std::u16string longName(300, u'A');
  for (const Case& c : {Case{u"", "empty"}, Case{u"QM-8200\\..\\Other", "a backslash"},
                        Case{longName, "key path over 260 characters"}}) {
    char16_t* record = reinterpret_cast<char16_t*>(data_->CDevMode::GetRecord() + kModelNameByte);
    std::memset(record, 0, 32 * sizeof(char16_t));
    std::memcpy(record, c.name.c_str(), (c.name.size() + (c.name.size() < 32 ? 1 : 0)) * sizeof(char16_t));
    CUtility utility(data_.get());
    EXPECT_EQ(utility.GetResponse(u"C:\\x.brs", 0), 1) << c.why;
    EXPECT_TRUE(Calls().empty()) << c.why;
  }
  // A name that just fits: 260 characters with the NUL.
  const std::u16string fits(259 - 23, u'B');
  std::memcpy(data_->CDevMode::GetRecord() + kModelNameByte, fits.c_str(), (fits.size() + 1) * sizeof(char16_t));
  CUtility utility(data_.get());
  EXPECT_EQ(utility.GetResponse(u"C:\\x.brs", 0), 1);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find("SOFTWARE\\NORVO\\PRINTER\\" + std::string(fits.size(), 'B') + "|"), std::string::npos);
}

TEST_F(UtilLinkTest, ConversionAsksTheSizeOnceThenConverts) {
  const std::vector<std::uint8_t> input = {3, 0, 0, 0, 0x01, 0x02, 0xF0};
  CUtility utility(data_.get());
  std::int32_t size = 4;
  std::vector<std::uint8_t> out(64, 0xEE);
  EXPECT_EQ(utility.Convert(input.data(), out.data(), &size), 2);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(utility.Convert(input.data(), nullptr, &size), 1) << "no output block";
  EXPECT_EQ(size, 11);
  size = 64;
  ASSERT_EQ(utility.Convert(input.data(), out.data(), &size), 0);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 12),
            (std::vector<std::uint8_t>{'B', 'R', 'S', '2', 3, 0, 0, 0, 0xFE, 0xFD, 0x0F, 0xEE}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"convert size 3", "convert 3 into 64"}));
  size = -1;
  EXPECT_EQ(utility.Convert(input.data(), out.data(), &size), 1);
  EXPECT_EQ(utility.Convert(nullptr, out.data(), &size), 1);
}

TEST_F(UtilLinkTest, ConversionFailures) {
  const std::vector<std::uint8_t> input = {1, 0, 0, 0, 7};
  std::vector<std::uint8_t> out(64);
  struct Case {
    const char* switches;
    bool module;
    short want;
  };
  for (const Case& c : {Case{"size-fails", true, 1}, Case{"convert-fails", true, 1}, Case{"", false, 1}}) {
    Switches(c.switches);
    if (!c.module) UseMissingModules();
    CUtility utility(data_.get());
    std::int32_t size = 64;
    EXPECT_EQ(utility.Convert(input.data(), out.data(), &size), c.want) << c.switches;
  }
}

}  // namespace
