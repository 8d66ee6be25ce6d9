// Gray jobs through the library's interface with the authored tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/screentables/parameter_rows.h"

namespace zel::dotscreen {
namespace {

class GrayJob : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ZEL_LIB_DIR");
    tables_ = ResourceBundle::Open(std::filesystem::path(dir ? dir : "lib") / "libScreenTables.so");
    ASSERT_TRUE(tables_);
    source_.mediaIndex = 1;
    source_.documentType = kMonochromeDocumentType;
    source_.subType = 8;
    source_.monoTone = tone_;
    output_.halftoneMethod = 1;
    output_.inkSet = screentables::kMonoInkSet8;
    output_.horizontalResolution = 720;
    output_.verticalResolution = 720;
    output_.outputBits = 2;
    output_.pageWidth = 64;
    params_.primary = &source_;
    params_.output.output = &output_;
    params_.tables = tables_.get();
  }

  std::unique_ptr<ResourceBundle> tables_;
  std::int32_t tone_[9] = {0, 0, 100, 0, 0, 0, 0, 0, 0};
  SourceDescription source_{};
  OutputDescription output_{};
  InitParams params_{};
};

TEST_F(GrayJob, SourceChecksComeFirst) {
  struct Case {
    const char* name;
    void (*spoil)(SourceDescription&);
  };
  const Case cases[] = {
      {"no tone parameters", [](SourceDescription& s) { s.monoTone = nullptr; }},
      {"field 0 not 0", [](SourceDescription& s) { s.reserved0 = 1; }},
      {"field 11 not 0", [](SourceDescription& s) { s.reserved11 = 2; }},
  };
  for (const Case& c : cases) {
    SourceDescription spoiled = source_;
    c.spoil(spoiled);
    params_.primary = &spoiled;
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(1);
    EXPECT_EQ(InitHalftone(&handle, 1, &params_), kNvhtBadParams) << c.name;
    EXPECT_EQ(handle, nullptr) << c.name;
  }
}

TEST_F(GrayJob, ToneParametersOutOfRangeRefuseTheJob) {
  tone_[0] = 60;
  tone_[1] = 46;  // beyond the toning radius of 75
  NvhtHandle handle = nullptr;
  EXPECT_EQ(InitHalftone(&handle, 1, &params_), kNvhtBadParams);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace zel::dotscreen
