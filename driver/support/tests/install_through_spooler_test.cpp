// A driver package installed by the installation tool (zeldrv install): the
// spooler stand-in raises the driver's installation and printer events, so
// the installation leaves the printer's key and values and the driver's
// Start-menu shortcuts, which stay through a print; removing the printer
// and the driver through the spooler removes them again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/status_storage.h"
#include "common/module_path.h"
#include "driver/tools/model_data_builder.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/shell_folders.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;

const std::u16string kDriverKey = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200";

const char kDataFile[] =
    "[User Mode Printer Driver Information]\n"
    "NVAUDF0164=NVAUDF64.so\nLMWModuleI=NVLMW64.so\nCfgFileI=QM8200.dat\nYPFRES=QM8200.ypf\n"
    "IMMDModule64=QmRaster64.so\nZELProduct=OrderFiles64.so\nUIModuleI64=libStudioDriverUi64.so\n"
    "[ZELMediaConvertInfo]\n1=Glossy\n"
    "[ShortcutInfo]\n"
    "ProfileItems=Utility\n"
    "ProfilePath=%16407%\\%Maker%\n"
    "[Utility]\n"
    "SubDir=%Tools%\n"
    "Name=%UtilityName%\n"
    "AppName=%40000%\\Util64\n"
    "CmdLine=/printer \"QM-8200\"\n"
    "[ShortcutInfo.Strings]\n"
    "Maker=\nTools=\nUtilityName=\n";

const char kTexts[] = "[Text:ShortcutInfo.Strings]\nMaker=Norvo\nTools=Tools\nUtilityName=Utility\n";

class InstallThroughTheSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = root_.path() / "package";
    fs::create_directories(source);
    // The build's modules as a staged root has them: linked (the
    // installation links them into the driver folder in turn), copied
    // after the first time.
    const fs::path lib = zel::test::LibDir();
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"libRegistryAccess64.so", "NVAUDF64.so"},
                                   {"libLanguageModule64.so", "NVLMW64.so"},
                                   {"libStudioDriverUi64.so", "libStudioDriverUi64.so"},
                                   {"libQmRaster64.so", "QmRaster64.so"},
                                   {"libOrderFiles64.so", "OrderFiles64.so"}})
      zel::test::PlaceBuildOutput(lib / from, source / to);
    zel::test::WriteFile(source / "QmRender64.so", "");
    zel::test::WriteFile(source / "QM8200.ypf", "");
    // Model data whose first feature word asks for the status link ("CBT Enable").
    zel::drv::ModelDataFile model;
    std::string error;
    // A 4x6 paper (1/360 inch) on one roll source, one paper kind and mode.
    ASSERT_TRUE(zel::drv::BuildModelData("dat 20 u32 = 0x20\nA: 0:s16=1 8:u32=1\n"
                                         "paper: 0:s16=1 8:s32=1440 12:s32=2160 16:u32=0xF\n"
                                         "source: 0:s16=1 32:u32=3050 36:u32=38100 40:u32=890 44:u32=1270\n"
                                         "kind: 0:u32=1 4:u32=0xF\nmode: 0:s16=1 12:u32=1 16:u32=0xF\n",
                                         &model, &error))
        << error;
    zel::test::WriteFile(source / "QM8200.dat", std::string(model.bytes.begin(), model.bytes.end()));
    zel::test::WriteFile(source / "QM8200.ini", kDataFile);
    fs::create_directories(root_.path() / "fixtures");
    zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", kTexts);
    manifest_ = root_.path() / "driver.manifest";
    zel::test::WriteFile(manifest_,
                         "[Driver]\nName=QM-8200\nSource=package\nDriverPath=QmRender64.so\nDataFile=QM8200.ini\n"
                         "ConfigFile=libStudioDriverUi64.so\nDependentFiles=NVAUDF64.so,NVLMW64.so,QM8200.dat,QM8200.ypf,"
                         "QmRaster64.so,OrderFiles64.so\n"
                         "[Printer:Queue]\nPorts=" + (root_.path() / "port.out").string() + "\n");
    // A workstation's installation, with the suite's temporary folder.
    ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, kZELInstallerKey), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1")),
              zel::RegResult::Ok);
    char16_t temporary[1024] = {};
    ASSERT_EQ(ZELUtilGetTemporaryFolder(temporary, true), 0);
    shortcut_ = *zel::ShellFolderPath(zel::kFolderCommonPrograms) / "Norvo" / "Tools" / "Utility.lnk";
  }
  static bool KeyExists(const std::u16string& key) {
    return zel::RegKeyExists(RegHive::LocalMachine, key);
  }
  // zeldrv install of the manifest.
  int Install() {
    std::string out;
    return zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", manifest_.string()}, &out,
                           std::chrono::seconds(60));
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  fs::path manifest_;
  fs::path shortcut_;
};

TEST_F(InstallThroughTheSpooler, TheInstallationLeavesWhatTheEventsMakeAndTheRemovalTakesItAway) {
  ASSERT_EQ(Install(), 0);
  zel::spooler::PrinterHandle printer = 0;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
  // The printer's own key, its values and printer data.
  EXPECT_TRUE(KeyExists(kDriverKey + u"\\Queue"));
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  EXPECT_EQ(zel::spooler::GetPrinterData(printer, u"CBT Enable", &type, &data), 0u);
  {
    std::vector<std::uint8_t> record(1208, 0);
    std::unique_ptr<CData> settings(CData::Create(record.data(), printer, u"Queue", u"QM-8200"));
    ASSERT_NE(settings, nullptr);
    char16_t ypf[520] = {};
    std::uint32_t size = sizeof ypf;
    ASSERT_EQ(GetStoredValue(settings.get(), nullptr, nullptr, 126, &type, ypf, &size, 0), 1);
    EXPECT_NE(zel::ToUtf8(ypf).find("QM8200.ypf"), std::string::npos) << zel::ToUtf8(ypf);
  }
  // The driver's shortcut in the Start menu.
  EXPECT_TRUE(fs::exists(shortcut_)) << shortcut_;
  zel::spooler::ClosePrinter(printer);

  // One photo printed through the installed driver reaches the port; the
  // key and the shortcut stay.
  zel::ui::Surface photo;
  photo.Create(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) photo.Row(y)[x] = 0x2040C0;
  const fs::path png = root_.path() / "photo.png";
  ASSERT_EQ(zel::ui::WritePngFile(png.string(), photo), 0);
  std::string out;
  EXPECT_EQ(zel::RunProcess({(zel::test::BinDir() / "spoolharness").string(), "print", "Queue", png.string()}, &out,
                            std::chrono::seconds(120)),
            0)
      << out;
  EXPECT_NE(out.find("end -> 1"), std::string::npos) << out;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
  EXPECT_TRUE(zel::spooler::WaitQueueEmpty(printer, 10000));
  zel::spooler::ClosePrinter(printer);
  EXPECT_GT(fs::file_size(root_.path() / "port.out"), 0u) << "the job's records reached the port";
  EXPECT_TRUE(KeyExists(kDriverKey + u"\\Queue"));
  EXPECT_TRUE(fs::exists(shortcut_)) << shortcut_;

  // Removed through the spooler: the printer, then the driver.
  ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
  EXPECT_TRUE(KeyExists(kDriverKey));  // a deleted printer only raises the default-printer flag
  ASSERT_TRUE(zel::spooler::DeletePrinterDriver(u"QM-8200"));
  EXPECT_FALSE(KeyExists(kDriverKey));
  EXPECT_FALSE(fs::exists(shortcut_));
  EXPECT_FALSE(fs::exists(shortcut_.parent_path()));
}

}  // namespace
