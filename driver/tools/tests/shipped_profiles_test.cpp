// The colour profiles of the staged driver package: every profile the
// driver's data file names is in the colour directory (the standard one
// also beside the data file) and opens in LittleCMS's own tool and library;
// no test fixture is staged; the driver's profile query answers a profile
// only while its file is there.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver/settings/devmode_layout.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/support/job_data.h"
#include "driver/tools/driver_manifest.h"
#include "platform/color/color_profile.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;

class ShippedProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(driver_ / "QM8200.ini"));
    const fs::path manifest = root_.path() / "driver.manifest";
    zel::test::WriteFile(manifest, "[Driver]\nName=QM-8200\nSource=" + driver_.string() +
                                       "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                                       "ConfigFile=libStudioDriverUi64.so\n"
                                       "DependentFiles=QM8200.dat,NVAUDF64.so,NVLMW64.so,DriverUiText64.res,"
                                       "DriverUiArt64.res,NVPRVUI64.so,QM8200_Standard.icc\n"
                                       "[Printer:Shipped]\nPorts=QMPORT1\n");
    std::string error;
    ASSERT_EQ(zel::drv::InstallManifest(manifest, &error), 0) << error;
  }
  // The profile files the data file names: the input and output profiles,
  // the standard output profile and the one of the other colour modes.
  // Every value of the data file that names a profile file is among them.
  std::vector<std::string> Named() const {
    const fs::path ini = driver_ / "QM8200.ini";
    std::vector<std::string> names;
    for (const char* key : {"sRGBInput", "AdobeRGBInput", "GlossyOutput", "LusterOutput", "MatteOutput"})
      names.push_back(zel::ReadProfileString(ini, "ZELProfiles", key).value_or(""));
    names.push_back(zel::ReadProfileString(ini, "User Mode Printer Driver Information", "StandardICCProfile").value_or(""));
    names.push_back("sRGB Color Space Profile.icm");
    for (const std::u16string& section : zel::ProfileSections(ini)) {
      for (const std::u16string& key : zel::ProfileKeys(ini, section)) {
        std::string value = zel::ToUtf8(zel::ProfileGet(ini, section, key).value_or(u""));
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool profile = lower.size() > 4 && (lower.ends_with(".icc") || lower.ends_with(".icm"));
        if (profile && std::find(names.begin(), names.end(), value) == names.end()) names.push_back(value);
      }
    }
    return names;
  }

  zel::test::StagedRoot root_;
  const fs::path driver_ = root_.InstallFolder() / "Driver";
};

TEST_F(ShippedProfiles, EveryProfileTheDataFileNamesIsStagedAndOpens) {
  const fs::path colour = zel::color::ColorDirectory();
  std::set<std::string> named;
  for (const std::string& name : Named()) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(name.empty());
    named.insert(name);
    const fs::path file = colour / name;
    ASSERT_TRUE(fs::is_regular_file(file));
    cmsHPROFILE h = cmsOpenProfileFromFile(file.c_str(), "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    cmsCloseProfile(h);
    // LittleCMS's command-line tool turns a colour into CIELAB with it.
    std::string out;
    const int rc = zel::RunProcess(
        {"bash", "-c", "command -v transicc >/dev/null || exit 77; echo '128 128 128' | transicc -n -t1 -i \"$0\" -o '*Lab'",
         file.string()},
        &out, std::chrono::seconds(60));
    ASSERT_NE(rc, 77) << "transicc (liblcms2-utils, which scripts/install-deps installs) is not installed";
    EXPECT_EQ(rc, 0) << out;
    double lab[3] = {-1, -1, -1};
    const std::size_t last = out.find_last_not_of(" \n");
    const std::size_t line = out.rfind('\n', last == std::string::npos ? 0 : last);
    ASSERT_EQ(std::sscanf(out.c_str() + (line == std::string::npos ? 0 : line + 1), "%lf %lf %lf", &lab[0], &lab[1],
                          &lab[2]),
              3)
        << out;
    EXPECT_GT(lab[0], 40) << out;
    EXPECT_LT(lab[0], 65) << out;
  }
  // The standard output profile lies beside the data file as well.
  EXPECT_TRUE(fs::is_regular_file(driver_ / "QM8200_Standard.icc"));
  // The colour directory holds the shipped profiles and nothing else.
  std::set<std::string> staged;
  for (const auto& entry : fs::directory_iterator(colour)) staged.insert(entry.path().filename().string());
  EXPECT_EQ(staged, named);
}

TEST_F(ShippedProfiles, TheDriverAnswersAProfileOnlyWhileItsFileIsThere) {
  zel::spoolharness::SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"Shipped")) << harness.error();
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness.CreateDc(nullptr, &record), 1);
  auto ask = [&](std::int16_t colour, std::string* name) {
    std::memcpy(record.data() + 92, "\x02\x00", 2);  // dmColor: colour
    std::memcpy(record.data() + 340, &colour, 2);
    const std::int16_t sub_mode = 0;
    std::memcpy(record.data() + 346, &sub_mode, 2);
    char16_t buffer[300] = {};
    std::uint32_t size = sizeof buffer, kind = 0;
    const int answer = harness.exports().color_profile(harness.printer(), record.data(), zel::drvui::QCP_DEVICEPROFILE,
                                                       buffer, &size, &kind);
    *name = zel::ToUtf8(buffer);
    return answer;
  };
  zel::spooler::DriverInfo driver;
  ASSERT_TRUE(zel::spooler::GetDriverByName(u"QM-8200", 3, &driver));
  const fs::path standard = fs::path(zel::PathFromU16(driver.data_file)).parent_path() / "QM8200_Standard.icc";
  const fs::path srgb = zel::color::ColorDirectory() / "sRGB Color Space Profile.icm";
  std::string name;
  EXPECT_EQ(ask(1, &name), 1);
  EXPECT_EQ(name, standard.string());
  EXPECT_EQ(ask(2, &name), 1);
  EXPECT_EQ(name, "sRGB Color Space Profile.icm");
  fs::remove(standard);
  EXPECT_EQ(ask(1, &name), 0);
  EXPECT_EQ(ask(2, &name), 1);
  fs::remove(srgb);
  EXPECT_EQ(ask(2, &name), 0);
}

// The driver's default record names its output profile by a short key,
// saved with the printer's settings: every process gets the same record and
// its key names the glossy output profile there too.
TEST_F(ShippedProfiles, TheDefaultRecordAndItsProfileKeyAreTheSameInEveryProcess) {
  auto default_record = [this](std::vector<std::uint8_t>* record, std::string* output_profile) {
    zel::spoolharness::SpoolHarness harness;
    if (!harness.Open(u"Shipped") || harness.CreateDc(nullptr, record) != 1 || record->size() != 1208) return false;
    zel::LoadedModule ui(driver_ / "libStudioDriverUi64.so");
    using IccNameFn = int (*)(void*, zel::drvui::PrinterHandle, char16_t*, std::uint32_t, const char16_t*);
    const auto icc_name = ui.Function<IccNameFn>("DRVUIGetICCName");
    char16_t key[17] = {}, name[260] = {};
    std::memcpy(key, record->data() + 640, 32);  // the image's output profile
    if (!icc_name || icc_name(record->data(), harness.printer(), name, 260, key) != 1) return false;
    *output_profile = fs::path(zel::PathFromU16(name)).filename().string();
    return true;
  };
  // Two other processes, one after the other, each with its own settings.
  std::vector<std::vector<std::uint8_t>> records;
  for (int child = 0; child < 2; ++child) {
    const fs::path file = root_.path() / ("record" + std::to_string(child));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<std::uint8_t> record;
      std::string profile;
      if (!default_record(&record, &profile) || profile != "QM8200_Glossy.icc") _exit(3);
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), 1208);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << child << " status " << status;
    std::ifstream in(file, std::ios::binary);
    records.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::uint8_t> record;
  std::string profile;
  ASSERT_TRUE(default_record(&record, &profile));
  EXPECT_EQ(profile, "QM8200_Glossy.icc");
  EXPECT_EQ(records[0], record);
  EXPECT_EQ(records[1], record);

}


// The driver's default record, handed back as an application hands back
// what it was given, comes out byte for byte through every entry point that
// merges a record: DC creation, the document properties (directly and
// through the sheet function without sheets) and the conversion. The three
// ways of asking for the default agree.
TEST_F(ShippedProfiles, TheDefaultRecordComesBackUnchangedThroughEveryEntryPoint) {
  using namespace zel::drvui;
  constexpr std::size_t kSize = 1208;
  auto differences = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != kSize || b.size() != kSize) return std::string("sizes ") + std::to_string(a.size()) + " " +
                                                       std::to_string(b.size());
    std::string text;
    for (const std::string& f : DevModeDifferences(a.data(), b.data())) text += f + " ";
    return text;
  };
  zel::spoolharness::SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"Shipped")) << harness.error();

  std::vector<std::uint8_t> from_dc;
  ASSERT_EQ(harness.CreateDc(nullptr, &from_dc), 1);
  ASSERT_EQ(from_dc.size(), kSize);
  std::vector<std::uint8_t> from_convert(kSize, 0);
  std::int32_t size = kSize;
  ASSERT_EQ(harness.ConvertDevMode(nullptr, from_convert.data(), &size, CDM_DRIVER_DEFAULT), 1);
  std::vector<std::uint8_t> from_properties(kSize, 0);
  ASSERT_EQ(harness.DocumentProperties(from_properties.data(), nullptr, DM_COPY), 1);
  EXPECT_EQ(differences(from_dc, from_convert), "") << "DC creation and the driver default";
  EXPECT_EQ(differences(from_dc, from_properties), "") << "DC creation and the document properties";
  const std::vector<std::uint8_t>& record = from_dc;

  for (int round = 0; round < 2; ++round) {  // the second merges what the first gave
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::uint8_t> out;
    ASSERT_EQ(harness.CreateDc(record.data(), &out), 1);
    EXPECT_EQ(differences(record, out), "") << "DC creation";

    for (const std::uint32_t mode : {DM_COPY | DM_MODIFY, DM_COPY}) {
      out.assign(kSize, 0);
      ASSERT_EQ(harness.DocumentProperties(out.data(), record.data(), mode), 1);
      EXPECT_EQ(differences(record, out), "") << "document properties, mode " << mode;
    }

    DocumentPropertyHeader header;
    header.printer = harness.printer();
    header.device_name = u"Shipped";
    header.input = record.data();
    out.assign(kSize, 0);
    header.output = out.data();
    header.output_size = kSize;
    header.mode = DM_COPY | DM_MODIFY;
    EXPECT_GT(harness.exports().document_sheets(nullptr, reinterpret_cast<zel::ui::LPARAM>(&header)), 0);
    EXPECT_EQ(differences(record, out), "") << "document sheets without sheets";

    out.assign(kSize, 0);
    std::memcpy(out.data() + 64, record.data() + 64, 8);  // the output's versions and sizes
    size = kSize;
    ASSERT_EQ(harness.ConvertDevMode(record.data(), out.data(), &size, CDM_CONVERT), 1);
    EXPECT_EQ(size, static_cast<std::int32_t>(kSize));
    EXPECT_EQ(differences(record, out), "") << "conversion";

    // The capabilities asked with the record are those of the printer's own.
    for (const std::uint16_t index : {DC_PAPERS, DC_PAPERSIZE, DC_BINS, DC_MEDIATYPES}) {
      const auto with = harness.QueryCapability(index, record.data());
      const auto without = harness.QueryCapability(index);
      EXPECT_EQ(with.count, without.count) << index;
      EXPECT_EQ(with.list, without.list) << index;
    }
  }
}


// The page geometry an application's job takes on the shipped model: the
// default 4x6 page (1440 x 2160 at 360 dpi) on a roll source whose widest
// roll is 2976 (210 mm at 360 dpi) has the roll's width as its extent and
// 2976 - 1440 = 1536 beside the page, no margins (the model's margin
// records are all 0).
TEST_F(ShippedProfiles, TheJobDataOfTheDefaultPageHasItsExtent) {
  zel::spoolharness::SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"Shipped")) << harness.error();
  std::vector<std::uint8_t> record;
  ASSERT_EQ(harness.CreateDc(nullptr, &record), 1);
  std::int16_t paper = 0;
  std::memcpy(&paper, record.data() + 78, 2);
  ASSERT_EQ(paper, 280) << "4x6";
  zel::LoadedModule ui(driver_ / "libStudioDriverUi64.so");
  using JobDataFn = int (*)(void*, DrvUiJobData*, const char16_t*);
  const auto job_data = ui.Function<JobDataFn>("DRVUIGetJobDataEx2");
  ASSERT_NE(job_data, nullptr);
  DrvUiJobData data{};
  data.kind = 1;
  ASSERT_EQ(job_data(record.data(), &data, u"Shipped"), 1);
  EXPECT_EQ(data.page_extent, 2976);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data.margin[i], 0) << i;
  EXPECT_EQ(data.extra[0], 0);
  EXPECT_EQ(data.extra[1], 0);
  EXPECT_EQ(data.extra[2], 1536);
  EXPECT_EQ(data.extra[3], 0);
  EXPECT_EQ(data.edge_mode & 2, 2u) << "a roll source";
  EXPECT_EQ(data.paper_id, 280);
}

}  // namespace
