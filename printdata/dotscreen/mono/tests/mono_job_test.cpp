// Gray jobs through the library's interface with the authored tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/mono/mono_tables.h"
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
    source_.monoValue = 1;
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
      {"field 15 is 0", [](SourceDescription& s) { s.monoValue = 0; }},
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

TEST_F(GrayJob, EngineSetUpRefusals) {
  struct Case {
    const char* name;
    void (*spoil)(SourceDescription&, OutputDescription&);
    int want;
  };
  const Case cases[] = {
      {"input kind 4", [](SourceDescription&, OutputDescription& o) { o.inputKind = 4; }, kNvhtBadParams},
      {"scale code 2", [](SourceDescription&, OutputDescription& o) { o.horizontalScale = 2; }, kNvhtBadCount},
      // The ten-ink gray-to-ink table for a job of eight planes: 18 as well.
      {"ten-ink row for eight planes", [](SourceDescription& s, OutputDescription&) { s.subType = 10; }, 18},
      {"no row for the sub-type", [](SourceDescription& s, OutputDescription&) { s.subType = 9; },
       kNvhtNoParameterRow},
  };
  for (const Case& c : cases) {
    SourceDescription source = source_;
    OutputDescription output = output_;
    c.spoil(source, output);
    params_.primary = &source;
    params_.output.output = &output;
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(1);
    EXPECT_EQ(InitHalftone(&handle, 1, &params_), c.want) << c.name;
    EXPECT_EQ(handle, nullptr) << c.name;
  }
}

// A flat gray page of 512 x 512 pixels through Halftone: every plane's
// share of pixels per dot size within one percentage point of its level
// row (the first 32 lines left out), the ninth and tenth plane empty, and
// the same page again after a page end.
TEST_F(GrayJob, EightAndTenInkPagesEndToEnd) {
  constexpr int kWidth = 512;
  struct Case {
    int inks;
    std::int32_t method;
    std::int32_t horizontal;
  };
  const Case cases[] = {{8, 1, 720}, {10, 1, 720}, {8, 1, 1440}, {10, 3, 720}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.inks) + " inks, method " + std::to_string(c.method) + ", " +
                             std::to_string(c.horizontal);
    source_.subType = c.inks;
    output_.inkSet = c.inks == 8 ? screentables::kMonoInkSet8 : screentables::kMonoInkSet10;
    output_.halftoneMethod = c.method;
    output_.horizontalResolution = c.horizontal;
    output_.pageWidth = kWidth;
    NvhtHandle handle = nullptr;
    ASSERT_EQ(InitHalftone(&handle, 1, &params_), 0) << name;
    auto* h = static_cast<HalftoneHandle*>(handle);
    auto* engine = static_cast<MonoEngine*>(h->engine_holder->engine);
    const int stride = kWidth * 2 / 8 + 4;
    for (std::uint8_t gray : {230, 128, 30}) {
      std::vector<std::uint8_t> row(3 * kWidth, gray);
      std::vector<std::vector<std::uint8_t>> pages[2];
      for (auto& page : pages) {
        std::vector<std::uint8_t> top(static_cast<std::size_t>(stride) * c.inks), bottom(top.size());
        for (int y = 0; y < kWidth; y += 2) {
          HalftoneRowsIn in{{row.data(), row.data()}, {nullptr, nullptr}};
          HalftoneRowsOut out{{top.data(), bottom.data()}};
          ASSERT_EQ(HalftoneRows(handle, &in, &out, stride, 0, kWidth, 0, 2, y), 0) << name;
          page.push_back(top);
          page.push_back(bottom);
        }
        ASSERT_EQ(EndPage(handle), 0);
      }
      EXPECT_EQ(pages[0], pages[1]) << name << ": the same page after a page end";
      for (int k = 0; k < c.inks; ++k) {
        double counts[4] = {};
        for (std::size_t line = 32; line < pages[0].size(); ++line) {
          const std::uint8_t* plane = pages[0][line].data() + static_cast<std::size_t>(k) * stride;
          for (int x = 0; x < kWidth; ++x) counts[(plane[x / 4] >> (6 - 2 * (x % 4))) & 3] += 1;
        }
        const double total = static_cast<double>(kWidth) * (kWidth - 32);
        if (k >= 8) {
          EXPECT_EQ(counts[0], total) << name << " plane " << k;
          continue;
        }
        const mono::DotValue& r = engine->table_record->level_rows[k][gray];
        EXPECT_NEAR(counts[3] / total, r.v[2] / 4080.0, 0.01) << name << " gray " << int(gray) << " plane " << k;
        EXPECT_NEAR(counts[2] / total, (r.v[1] - r.v[2]) / 4080.0, 0.01) << name << " plane " << k;
        EXPECT_NEAR(counts[1] / total, (r.v[0] - r.v[1]) / 4080.0, 0.01) << name << " plane " << k;
      }
    }
    EXPECT_EQ(EndHalftone(handle), 0);
  }
}

}  // namespace
}  // namespace zel::dotscreen
