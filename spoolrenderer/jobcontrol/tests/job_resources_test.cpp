// Job start over the driver user interface and colour management: UI
// margins, profiles by name, transforms by intent.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "platform/color/color_profile.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <typename T>
void Put(std::vector<std::uint8_t>& r, std::size_t offset, T v) {
  std::memcpy(r.data() + offset, &v, sizeof v);
}
void PutString(std::vector<std::uint8_t>& r, std::size_t offset, const std::u16string& s) {
  std::memcpy(r.data() + offset, s.c_str(), 2 * (s.size() + 1));
}

class JobResources : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = root_.path() / "driver";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(test::LibDir() / "libRegistryAccess64.so", folder / "NVAUDF64.so");
    std::filesystem::create_symlink(test::LibDir() / "libjc_ui_module_double.so", folder / "ui.so");
    ini_ = folder / "QM8200.ini";
    test::WriteFile(ini_, "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\nUIModuleI64=ui.so\n");
    record_.assign(kJobCopyArea, 0);
    Put<std::uint32_t>(record_, jr::kPageWidth, 1000);
    Put<std::uint32_t>(record_, jr::kPageHeight, 1500);
    Put<std::uint32_t>(record_, jr::kSheetWidth, 2000);
    Put<std::uint32_t>(record_, jr::kSheetHeight, 3000);
    Put<std::int16_t>(record_, jr::kOrientation, 1);
    Put<std::uint16_t>(record_, jr::kExtensionSize, kJobExtensionMax);
    Put<std::uint16_t>(record_, jr::kResolutionX, 720);
    Put<std::uint16_t>(record_, jr::kResolutionY, 360);
    PutString(record_, jr::kDriverIniPath, U16(ini_.string()));
    for (const char* name : {"srgb.icc", "ECFN.icc"}) {
      cmsHPROFILE p = cmsCreate_sRGBProfile();
      ASSERT_TRUE(cmsSaveProfileToFile(p, (color::ColorDirectory() / name).c_str()));
      cmsCloseProfile(p);
    }
    test::WriteFile(color::ColorDirectory() / "broken.icc", "not a profile");
  }
  std::unique_ptr<JobConContext, int (*)(JobConContext*)> Start() {
    return {StartJob(record_.data(), nullptr, nullptr, &control_, 0), [](JobConContext* j) { return EndJob(j, true); }};
  }

  test::MemoryRoot root_{test::kTestRootRoom};
  std::filesystem::path ini_;
  std::vector<std::uint8_t> record_;
  JobControlBlock control_{};
};

TEST_F(JobResources, UiMarginsAndTheSheetLength) {
  struct Case {
    const char* name;
    std::uint32_t features;
    std::uint16_t layout;
    std::uint32_t switches;
    bool fetched;
    std::uint32_t sheet_height;
  };
  const Case cases[] = {
      {"not asked", 0, 0, 0, false, 3000},
      {"job switch bit 0", 0, 0, 0x1, true, 3000 - 360},
      {"feature 17 with layout bit 10", 0x20000, 0x400, 0, true, 3000 - 360},
      {"feature 17 and 16", 0x30000, 0x400, 0, false, 3000},
      {"feature 22: second y", 0x400000, 0, 0, true, 3600},
      {"feature 25", 0x2000000, 0, 0, true, 3000 - 360},
  };
  for (const Case& c : cases) {
    Put(record_, jr::kFeatureFlags, c.features);
    Put(record_, jr::kLayoutFlags, c.layout);
    Put(record_, jr::kJobSwitches, c.switches);
    auto job = Start();
    ASSERT_NE(job, nullptr) << c.name;
    if (c.fetched) {
      EXPECT_EQ(job->ui_margins, (std::array<std::int32_t, 6>{72, 144, 72, 360, 720, 3600})) << c.name;
    } else {
      EXPECT_EQ(job->ui_margins, (std::array<std::int32_t, 6>{})) << c.name;
    }
    EXPECT_EQ(job->Get<std::uint32_t>(jr::kSheetHeight), c.sheet_height) << c.name;
  }
}

TEST_F(JobResources, TransformsByProfileNameAndIntent) {
  struct Case {
    const char* name;
    std::u16string input, output;
    std::uint32_t intent;
    bool made;
  };
  const Case cases[] = {
      {"plain names", u"srgb.icc", u"srgb.icc", 2, true},
      {"ECFN name through the user interface", u"ECFN0001", u"srgb.icc", 3, true},
      {"ECFN name the interface does not know", u"ECFN0002", u"srgb.icc", 3, false},
      {"ECFN with a dot opened directly", u"ECFN.icc", u"srgb.icc", 1, true},
      {"missing file", u"absent.icc", u"srgb.icc", 2, false},
      {"not a profile", u"broken.icc", u"srgb.icc", 2, false},
      {"intent 5", u"srgb.icc", u"srgb.icc", 5, false},
      {"path outside the colour folder", u"../srgb.icc", u"srgb.icc", 2, false},
  };
  for (const Case& c : cases) {
    PutString(record_, jr::kInputProfiles, c.input);
    PutString(record_, jr::kOutputProfiles, c.output);
    Put(record_, jr::kIntents, c.intent);
    Put<std::uint32_t>(record_, jr::kCmFlags, 0x8);
    auto job = Start();
    ASSERT_NE(job, nullptr) << c.name;
    EXPECT_EQ(job->transforms[0] != nullptr, c.made) << c.name;
    EXPECT_EQ(job->transforms[1], nullptr);
    EXPECT_EQ(job->transforms[2], nullptr);
  }
}

TEST_F(JobResources, GraphicAndTextTransformsByTheirBits) {
  for (std::size_t k = 0; k < 3; ++k) {
    PutString(record_, jr::kInputProfiles + 32 * k, u"srgb.icc");
    PutString(record_, jr::kOutputProfiles + 32 * k, u"srgb.icc");
    Put<std::uint32_t>(record_, jr::kIntents + 4 * k, 4);
  }
  Put<std::uint32_t>(record_, jr::kCmFlags, 0x10 | 0x20);
  auto job = Start();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->transforms[0], nullptr);
  EXPECT_NE(job->transforms[1], nullptr);
  EXPECT_NE(job->transforms[2], nullptr);
}

}  // namespace
}  // namespace zel::jc
