// The resource bundles of the staged driver package hold what the driver
// data file and the model data ask of them: the names of every paper,
// source and paper kind of the model, the watermark strings, the
// print-ticket and quality texts, and the version translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "driver/settings/ucf.h"
#include "driver/settings/wat.h"
#include "driver/tools/driver_manifest.h"
#include "platform/color/color_profile.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/registry_api.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"
#include "testsupport/staged_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::ui;

std::u16string Text(HINSTANCE module, UINT id) {
  char16_t buffer[260];
  const int n = LoadStringW(module, id, buffer, 260);
  return std::u16string(buffer, n > 0 ? n : 0);
}

void SetUserLanguage(std::uint16_t language) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", language);
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, u"Control Panel\\International"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, u"Control Panel\\International", u"Locale",
                             zel::RegValue::String(zel::ToUtf16(text))),
            zel::RegResult::Ok);
}

class DriverBundlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path driver = root_.InstallFolder() / "Driver";
    for (const char* f : {"DriverUiText64.res", "DriverUiArt64.res", "QM8200.dat", "QM8200.ini"})
      ASSERT_TRUE(fs::exists(driver / f)) << f;
    const fs::path manifest = root_.path() / "driver.manifest";
    zel::test::WriteFile(manifest, "[Driver]\nName=QM-8200\nSource=" + driver.string() +
                                       "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                                       "ConfigFile=libStudioDriverUi64.so\n"
                                       "DependentFiles=QM8200.dat,NVAUDF64.so,NVLMW64.so,"
                                       "DriverUiText64.res,DriverUiArt64.res,NVPRVUI64.so\n"
                                       "[Printer:Fixture]\nPorts=QMPORT1\n");
    std::string error;
    ASSERT_EQ(zel::drv::InstallManifest(manifest, &error), 0) << error;
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"Fixture", &printer_));
    ASSERT_EQ(model_.Init(u"Fixture", u"QM-8200", printer_), 1);
    ASSERT_EQ(model_.EnsureLoaded(), 1);
  }
  void TearDown() override {
    if (printer_ != 0) zel::spooler::ClosePrinter(printer_);
  }
  HINSTANCE Load(const char16_t* path) {
    HINSTANCE m = LoadResourceModule(zel::PathFromU16(path));
    EXPECT_NE(m, nullptr) << zel::ToUtf8(path);
    return m;
  }

  zel::test::StagedRoot root_;
  zel::spooler::PrinterHandle printer_ = 0;
  CCfgDat model_;
};

TEST_F(DriverBundlesTest, TextModuleNamesEveryPaperSourceAndKindOfTheModel) {
  char16_t path[260];
  ASSERT_EQ(model_.Flnx().FindUiResourceModule(path, 260), 1);
  EXPECT_EQ(fs::path(zel::PathFromU16(path)).filename(), "DriverUiText64.res");
  HINSTANCE m = Load(path);
  ASSERT_NE(m, nullptr);

  std::uint32_t count = 0;
  ASSERT_EQ(model_.GetPaperCount(&count), 1);
  ASSERT_GT(count, 0u);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::int32_t name = 0, id = 0;
    ASSERT_EQ(model_.GetPaper56Word2(i, &name), 1);
    ASSERT_EQ(model_.GetPaper56Word0(i, &id), 1);
    // Named by the name code, and by the paper's own code as well.
    EXPECT_FALSE(Text(m, name).empty()) << "paper " << i;
    EXPECT_EQ(Text(m, id), Text(m, name)) << "paper " << i;
  }
  ASSERT_EQ(model_.GetSourceCount(&count), 1);
  ASSERT_GT(count, 0u);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::int32_t name = 0;
    ASSERT_EQ(model_.GetTable72Word2(i, &name), 1);
    const std::u16string text = Text(m, 1530 + name);
    EXPECT_FALSE(text.empty()) << "source " << i;
    EXPECT_LT(text.size(), 24u) << "source names fit their 24-character entries";
  }
  ASSERT_EQ(model_.GetPaperKindCount(&count), 1);
  ASSERT_GT(count, 0u);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::int32_t name = 0;
    ASSERT_EQ(model_.GetPaperKindWord16(i, &name), 1);
    EXPECT_FALSE(Text(m, 1100 + name).empty()) << "paper kind " << i;
  }
  EXPECT_EQ(Text(m, 1101), u"Glossy");
  EXPECT_EQ(Text(m, 2200), u"Standard");
  EXPECT_EQ(Text(m, 2201), u"Fine");

  std::uint16_t language = 0, code_page = 0;
  ASSERT_TRUE(GetVersionTranslation(m, &language, &code_page));
  EXPECT_EQ(language, 1033);
}

TEST_F(DriverBundlesTest, TextModuleHoldsTheWatermarkList) {
  char16_t path[260];
  ASSERT_EQ(model_.Flnx().FindUiResourceModule(path, 260), 1);
  HINSTANCE m = Load(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(m, 16090), u"13");
  EXPECT_EQ(Text(m, 16091), u"RRRRRRRRRRRRR");
  for (UINT i = 0; i < 13; ++i) {
    EXPECT_FALSE(Text(m, 16100 + i).empty()) << i;
    const std::u16string create = Text(m, 16020 + i);
    // Text, frame keyword and angle, each followed by a comma.
    ASSERT_EQ(std::count(create.begin(), create.end(), u','), 3) << i;
    EXPECT_EQ(create.substr(create.size() - 1), u",") << i;
    char want[16];
    std::snprintf(want, sizeof want, "NVISMJ%02u.WBF", i);
    EXPECT_EQ(Text(m, 16120 + i), zel::ToUtf16(want)) << i;
  }
  EXPECT_EQ(Text(m, 16100), u"ﾏﾙ秘");
  EXPECT_EQ(Text(m, 16021), u"CONFIDENTIAL,,330,");
  EXPECT_EQ(Text(m, 16113), u"");
}

TEST_F(DriverBundlesTest, PrintTicketAndCommonModulesLoad) {
  char16_t path[260];
  ASSERT_EQ(model_.Flnx().GetPrintTicketResourceModule(path), 1);
  HINSTANCE pt = Load(path);
  ASSERT_NE(pt, nullptr);
  // The label and value texts of every print-ticket family.
  for (UINT id : {18000u, 18001u, 18002u, 18003u, 18004u, 18005u, 18006u, 18007u, 18008u, 18009u, 18010u, 18014u,
                  18015u, 18016u, 18017u, 18018u, 18019u, 18020u, 18022u, 18023u, 18024u, 18025u, 18026u, 18027u,
                  18028u, 18029u, 18031u, 18032u, 18033u, 18034u, 18040u, 18132u, 18133u, 18134u, 18199u, 18200u,
                  18201u})
    EXPECT_FALSE(Text(pt, id).empty()) << id;

  // The common module: bitmaps, with the same translation.
  ASSERT_EQ(model_.Flnx().GetDriverIniValue(printer_, path, 260, 55), 1);
  EXPECT_EQ(fs::path(zel::PathFromU16(path)).filename(), "DriverUiArt64.res");
  HINSTANCE art = Load(path);
  ASSERT_NE(art, nullptr);
  std::uint16_t language = 0, code_page = 0;
  ASSERT_TRUE(GetVersionTranslation(art, &language, &code_page));
  EXPECT_EQ(language, 1033);
}

TEST_F(DriverBundlesTest, OtherUserLanguagesGetTheSameTextModule) {
  // The driver's language is 1033; a Japanese user takes the entries for
  // other languages, which name the same module.
  SetUserLanguage(0x0411);
  char16_t path[260];
  ASSERT_EQ(model_.Flnx().FindUiResourceModule(path, 260), 1);
  EXPECT_EQ(fs::path(zel::PathFromU16(path)).filename(), "DriverUiText64.res");
  ASSERT_EQ(model_.Flnx().GetPrintTicketResourceModule(path), 1);
  EXPECT_EQ(fs::path(zel::PathFromU16(path)).filename(), "DriverUiText64.res");
  HINSTANCE m = Load(path);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(m, 16090), u"13");
}

// The staged package's watermark list and user custom settings file come
// up in a fresh model files folder.
TEST_F(DriverBundlesTest, WatermarksAndUserSettingsComeUpFromThePackage) {
  CWat list;
  ASSERT_EQ(list.Init(u"Fixture", u"QM-8200", printer_), 1);
  std::uint32_t n = 0;
  ASSERT_EQ(list.GetCount(&n), 1);
  EXPECT_EQ(n, 13u);
  ASSERT_EQ(list.GetUserCapacity(&n), 1);
  EXPECT_GT(n, 0u);
  for (std::uint32_t i = 0; i < 13; ++i) {
    char16_t path[260];
    ASSERT_EQ(list.GetBitmapPath(i, path, 260), 1);
    EXPECT_TRUE(fs::exists(zel::PathFromU16(path))) << i;
    std::int32_t aspect = 0;
    EXPECT_EQ(list.GetAspect(i, &aspect), 1);
    EXPECT_GT(aspect, 0) << i;
  }
  CUcf custom;
  ASSERT_EQ(custom.Init(u"Fixture", u"QM-8200", printer_), 1);
  ASSERT_EQ(custom.EnsureLoaded(), 1);
  EXPECT_TRUE(fs::exists(zel::PathFromU16(custom.UcfPath())));
  std::vector<std::uint8_t> paper(ucf::kPaper, 0);
  const std::int16_t unit = 1;
  const std::int32_t size[2] = {1000, 1500};
  std::memcpy(paper.data() + 4, &unit, 2);
  std::memcpy(paper.data() + 8, size, 8);
  std::memcpy(paper.data() + 64, u"Mine", 10);
  ASSERT_EQ(custom.SaveUserPaper(paper.data(), 0, 0, 0), 1);
  std::int32_t id = 0;
  ASSERT_EQ(custom.GetPaperId(0, &id), 1);
  EXPECT_EQ(id, 768);
}

// The staged package holds every file of the suite that its driver data
// file names: each key of the driver's section is a value, a file the
// driver makes at first use, a colour profile, a module outside the suite,
// or a file of the suite, staged whenever the build makes it. A key that is
// none of these fails the walk until it is placed here. The colour
// settings' profiles are made by the build and staged as well.
TEST_F(DriverBundlesTest, EveryFileTheDataFileNamesIsStaged) {
  const fs::path driver = root_.InstallFolder() / "Driver";
  const fs::path ini = driver / "QM8200.ini";
  const std::u16string section = u"User Mode Printer Driver Information";
  // Keys that hold no file name.
  const std::vector<std::string> values = {"LangIDI", "ModelNameI"};
  // Files the settings object makes in the model files folder on first use.
  const std::vector<std::string> first_use = {"UcfFileI", "WatFileI"};
  // The colour profile the driver names: made by the build from the printer
  // model, staged in the colour directory and beside the data file, where
  // the driver's profile query finds it.
  const std::vector<std::string> profiles = {"StandardICCProfile"};
  const fs::path made_profiles = zel::test::BinDir().parent_path() / "profiles";
  const fs::path colour = zel::color::ColorDirectory();
  // Modules that lie outside the suite: the status-monitor library, the
  // red-eye module and the watermark module; the driver goes on without
  // them.
  const std::vector<std::string> outside = {"NVSTM64.so", "NVWMDLG64.so", "RedEye64.so"};
  // The suite's files, each with the build output it is staged from.
  const std::vector<std::pair<std::string, fs::path>> suite = {
      {"QM8200.dat", zel::test::BinDir() / "zelmodeldata"},
      {"YPFRES.dat", zel::test::BinDir() / "ypfwrite"},
      {"libStudioDriverUi64.so", zel::test::LibDir() / "libStudioDriverUi64.so"},
      {"DriverUiText64.res", zel::test::LibDir() / "DriverUiText64.res"},
      {"DriverUiArt64.res", zel::test::LibDir() / "DriverUiArt64.res"},
      {"NVLMW64.so", zel::test::LibDir() / "libLanguageModule64.so"},
      {"NVAUDF64.so", zel::test::LibDir() / "libRegistryAccess64.so"},
      {"NVPRVUI64.so", zel::test::LibDir() / "libPreviewUiModule64.so"},
      {"QmRaster64.so", zel::test::LibDir() / "libQmRaster64.so"},
      {"libSpoolRenderer64.so", zel::test::LibDir() / "libSpoolRenderer64.so"},
      {"libOrderFiles64.so", zel::test::LibDir() / "libOrderFiles64.so"},
      {"PreviewHost64", zel::test::BinDir() / "PreviewHost64"},
  };
  // The help file: its topics are the folder of its name beside the data
  // file, with the window types the viewer reads.
  const std::vector<std::string> help = {"HelpFile", "HelpFileS"};
  auto in = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  const std::vector<std::u16string> keys = zel::ProfileKeys(ini, section);
  ASSERT_FALSE(keys.empty());
  std::vector<std::string> staged, outside_named;
  for (const std::u16string& key16 : keys) {
    const std::string key = zel::ToUtf8(key16);
    const auto value16 = zel::ProfileGet(ini, section, key16);
    ASSERT_TRUE(value16.has_value()) << key;
    const std::string value = zel::ToUtf8(*value16);
    if (in(values, key)) continue;
    if (in(profiles, key)) {
      EXPECT_EQ(value.find_first_of("/\\"), std::string::npos) << key << " names a file of the driver's folder";
      EXPECT_TRUE(fs::is_regular_file(made_profiles / value)) << key << "=" << value << " is not made by the build";
      EXPECT_TRUE(fs::is_regular_file(driver / value)) << key << "=" << value << " is not staged beside the data file";
      EXPECT_TRUE(fs::is_regular_file(colour / value)) << key << "=" << value << " is not in the colour directory";
      staged.push_back(value);
      continue;
    }
    if (in(help, key)) {
      const fs::path topics = driver / fs::path(value).stem();
      EXPECT_TRUE(fs::is_regular_file(topics / "windows.ini")) << key << "=" << value;
      for (const char* page : {"0X2000.htm", "0X4000.htm", "0X7000.htm", "0X5060.htm"})
        EXPECT_TRUE(fs::is_regular_file(topics / "html" / page)) << key << "=" << value << ": " << page;
      // The sheets offer help only where the HTML Help control is registered.
      zel::reg::HKey control = 0;
      EXPECT_EQ(zel::reg::RegOpenKeyEx(zel::reg::kClassesRoot, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}", 0,
                                       zel::reg::kKeyRead, &control),
                0);
      if (control) zel::reg::RegCloseKey(control);
      continue;
    }
    if (in(first_use, key)) {
      EXPECT_EQ(value.find_first_of("/\\"), std::string::npos) << key << " names a file of the model folder";
      continue;
    }
    if (in(outside, value)) {
      outside_named.push_back(value);
      EXPECT_FALSE(fs::exists(driver / value)) << value << " is not the suite's";
      continue;
    }
    const auto from = std::find_if(suite.begin(), suite.end(), [&](const auto& e) { return e.first == value; });
    ASSERT_NE(from, suite.end()) << key << "=" << value << " is named by the data file but placed nowhere";
    if (!fs::exists(from->second)) continue;  // not built (yet)
    EXPECT_TRUE(fs::exists(driver / value)) << key << "=" << value << " is built but not staged";
    staged.push_back(value);
  }
  std::sort(outside_named.begin(), outside_named.end());
  EXPECT_EQ(outside_named, outside);
  EXPECT_TRUE(in(staged, "libSpoolRenderer64.so"));
  EXPECT_TRUE(in(staged, "QM8200.dat"));
  EXPECT_TRUE(in(staged, "QM8200_Standard.icc"));
  // The input and output profiles of the colour settings: each made by the
  // build and staged in the colour directory under the name the data file
  // gives it.
  const std::vector<std::u16string> profile_keys = zel::ProfileKeys(ini, u"ZELProfiles");
  EXPECT_EQ(profile_keys.size(), 5u);
  for (const std::u16string& key16 : profile_keys) {
    const std::string key = zel::ToUtf8(key16);
    const auto value16 = zel::ProfileGet(ini, u"ZELProfiles", key16);
    ASSERT_TRUE(value16.has_value()) << key;
    const std::string value = zel::ToUtf8(*value16);
    ASSERT_FALSE(value.empty()) << key;
    EXPECT_EQ(value.find_first_of("/\\"), std::string::npos) << key << " names a file of the colour directory";
    EXPECT_TRUE(fs::is_regular_file(made_profiles / value)) << key << "=" << value << " is not made by the build";
    EXPECT_TRUE(fs::is_regular_file(colour / value)) << key << "=" << value << " is made but not staged";
  }
  // The files of first use come up with the first settings object.
  char16_t path[260] = {};
  CWat list;
  ASSERT_EQ(list.Init(u"Fixture", u"QM-8200", printer_), 1);
  std::uint32_t n = 0;
  ASSERT_EQ(list.GetCount(&n), 1);
  CUcf custom;
  ASSERT_EQ(custom.Init(u"Fixture", u"QM-8200", printer_), 1);
  ASSERT_EQ(custom.EnsureLoaded(), 1);
  std::copy_n(custom.UcfPath(), 260, path);
  EXPECT_TRUE(fs::exists(zel::PathFromU16(path)));
}

}  // namespace
