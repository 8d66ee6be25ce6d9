// Gray jobs through the library's interface with the authored tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/mono/mono_tables.h"
#include "printdata/dotscreen/screening/screen_stage.h"
#include "printdata/screentables/mono_ink_tables.h"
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

  // A flat gray page of `width` x `lines` pixels through Halftone, 2 bits per
  // dot; before each row pair `before(y)` runs. One output row per line.
  static std::vector<std::vector<std::uint8_t>> FlatPage(NvhtHandle handle, std::uint8_t gray, int inks, int width,
                                                         int lines, const std::function<void(int)>& before = {}) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width), gray);
    const int stride = width * 2 / 8 + 4;
    std::vector<std::vector<std::uint8_t>> page;
    for (int y = 0; y < lines; y += 2) {
      if (before) before(y);
      std::vector<std::uint8_t> top(static_cast<std::size_t>(stride) * inks), bottom(top.size());
      HalftoneRowsIn in{{row.data(), row.data()}, {nullptr, nullptr}};
      HalftoneRowsOut out{{top.data(), bottom.data()}};
      EXPECT_EQ(HalftoneRows(handle, &in, &out, stride, 0, width, 0, 2, y), 0) << "line " << y;
      page.push_back(top);
      page.push_back(bottom);
    }
    return page;
  }

  static MonoTableRecord& Table(NvhtHandle handle) {
    auto* h = static_cast<HalftoneHandle*>(handle);
    return *static_cast<MonoEngine*>(h->engine_holder->engine)->table_record;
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


// A curve provider of the test: what each call asked, and the modulation it
// answers with (none, identity, or every amount at level 0), or a failure.
struct Provider {
  enum Mode { kNone, kIdentity, kEmpty, kFail };
  Mode mode = kNone;
  std::vector<std::int32_t> lines;
  std::vector<std::int32_t> plane_counts;
  std::vector<bool> planes_given;
  std::uint32_t identity[256];
  std::uint32_t empty[256]{};
  Provider() {
    for (std::uint32_t i = 0; i < 256; ++i) identity[i] = i * 16;
  }
  static std::int32_t Call(void* context, void* request) {
    auto* p = static_cast<Provider*>(context);
    auto* r = static_cast<CurveRequest*>(request);
    p->lines.push_back(r->page_line);
    p->plane_counts.push_back(r->plane_count);
    p->planes_given.push_back(r->planes != nullptr && r->planes[0] != nullptr);
    if (p->mode == kFail) return 1;
    for (int k = 0; k < kMaxPlanes; ++k)
      r->modulation[k] = p->mode == kNone ? nullptr : p->mode == kIdentity ? p->identity : p->empty;
    return 0;
  }
};

// The provider is asked before every band with the band's page line; what it
// answers holds for that band and the ones after it until it answers again:
// the identity gives the page without a provider, level 0 gives no dot, no
// modulation brings the base curves back.
TEST_F(GrayJob, CurveProviderChangesTakeEffectBandByBand) {
  constexpr int kWidth = 128, kLines = 64;
  struct Case {
    int inks;
    std::int32_t method;
  };
  for (const Case c : {Case{8, 3}, Case{10, 3}, Case{8, 1}, Case{10, 1}}) {
    const std::string name = std::to_string(c.inks) + " inks, method " + std::to_string(c.method);
    source_.subType = c.inks;
    output_.inkSet = c.inks == 8 ? screentables::kMonoInkSet8 : screentables::kMonoInkSet10;
    output_.halftoneMethod = c.method;
    output_.pageWidth = kWidth;
    params_.output.provider = nullptr;
    params_.output.providerContext = nullptr;
    NvhtHandle plain_handle = nullptr;
    ASSERT_EQ(InitHalftone(&plain_handle, 1, &params_), 0) << name;
    const auto plain = FlatPage(plain_handle, 90, c.inks, kWidth, kLines);
    EXPECT_EQ(EndHalftone(plain_handle), 0);

    Provider provider;
    params_.output.provider = &Provider::Call;
    params_.output.providerContext = &provider;
    NvhtHandle handle = nullptr;
    ASSERT_EQ(InitHalftone(&handle, 1, &params_), 0) << name;
    const auto page = FlatPage(handle, 90, c.inks, kWidth, kLines, [&](int y) {
      provider.mode = y < 32 ? Provider::kIdentity : y < 48 ? Provider::kEmpty : Provider::kNone;
    });
    ASSERT_EQ(provider.lines.size(), static_cast<std::size_t>(kLines / 2)) << name;
    for (std::size_t i = 0; i < provider.lines.size(); ++i) {
      EXPECT_EQ(provider.lines[i], static_cast<std::int32_t>(2 * i)) << name;
      // The plane count and the planes' blocks come with the first call only.
      EXPECT_EQ(provider.plane_counts[i], i == 0 ? c.inks : 0) << name << " call " << i;
      EXPECT_EQ(provider.planes_given[i], i == 0) << name << " call " << i;
    }
    for (int line = 0; line < 32; ++line) EXPECT_EQ(page[line], plain[line]) << name << " line " << line;
    for (int line = 32; line < 48; ++line)
      EXPECT_TRUE(std::all_of(page[line].begin(), page[line].end(), [](std::uint8_t b) { return b == 0; }))
          << name << " line " << line;
    // The matrix keeps no state between bands: the base curves give the
    // plain page's dots again.
    if (c.method == 3) {
      for (int line = 48; line < kLines; ++line) EXPECT_EQ(page[line], plain[line]) << name << " line " << line;
    }
    EXPECT_EQ(EndHalftone(handle), 0);
  }
}

// The provider's failure fails the band with 19 and leaves the handle
// usable; a phase beyond the first byte is refused before it is asked.
TEST_F(GrayJob, CurveProviderFailureAndLinesOfOddBands) {
  constexpr int kWidth = 64;
  output_.pageWidth = kWidth;
  Provider provider;
  params_.output.provider = &Provider::Call;
  params_.output.providerContext = &provider;
  NvhtHandle handle = nullptr;
  ASSERT_EQ(InitHalftone(&handle, 1, &params_), 0);
  std::vector<std::uint8_t> row(3 * kWidth, 100);
  const int stride = kWidth / 4 + 4;
  std::vector<std::uint8_t> top(static_cast<std::size_t>(stride) * 8), bottom(top.size());
  HalftoneRowsIn in{{row.data(), row.data()}, {nullptr, nullptr}};
  HalftoneRowsOut out{{top.data(), bottom.data()}};

  EXPECT_EQ(HalftoneRows(handle, &in, &out, stride, 4, kWidth - 4, 0, 2, 0), kNvhtBadRows);
  EXPECT_TRUE(provider.lines.empty());
  provider.mode = Provider::kFail;
  EXPECT_EQ(HalftoneRows(handle, &in, &out, stride, 0, kWidth, 0, 2, 0), kNvhtMissing);
  provider.mode = Provider::kIdentity;
  EXPECT_EQ(HalftoneRows(handle, &in, &out, stride, 0, kWidth, 0, 1, 5), 0);
  ASSERT_EQ(provider.lines.size(), 2u);
  EXPECT_EQ(provider.lines[1], 4);  // page line rounded down to even
  EXPECT_EQ(EndHalftone(handle), 0);
}

// The page's tone values travel in the output description. A gamma of 2
// (numerator twice the resource's gamma base) maps gray g to the table row
// (g / 255)^2 x 255: gray 128 prints like gray 64 of the neutral table.
TEST_F(GrayJob, PageToneBendsTheGrayToInkTable) {
  constexpr int kWidth = 256;
  output_.halftoneMethod = 3;
  output_.pageWidth = kWidth;
  NvhtHandle neutral = nullptr, toned = nullptr;
  ASSERT_EQ(InitHalftone(&neutral, 1, &params_), 0);
  const std::int32_t gamma2[9] = {0, 0, 2 * static_cast<std::int32_t>(screentables::kMonoGammaBase), 0, 0, 0, 0, 0, 0};
  std::copy(gamma2, gamma2 + 9, output_.toneValues);
  ASSERT_EQ(InitHalftone(&toned, 1, &params_), 0);

  // The level rows are built with a band.
  FlatPage(neutral, 64, 8, kWidth, 2);
  const MonoTableRecord& n = Table(neutral);
  const MonoTableRecord& t = Table(toned);
  for (int g : {0, 64, 128, 200, 255}) {
    const double x = std::pow(g / 255.0, 2.0) * 255.0;
    const int j = static_cast<int>(x), j1 = std::min(j + 1, 255);
    for (int k = 0; k < 8; ++k) {
      const double a = n.gray_to_ink[j][k], b = n.gray_to_ink[j1][k];
      const double want = j == j1 ? a : std::trunc(a + (b - a) * (x - j));
      EXPECT_NEAR(t.gray_to_ink[g][k], want, 1.0) << "gray " << g << " plane " << k;
    }
  }

  // Printed: the toned page at gray 128 lays each dot size as the neutral
  // level rows of gray 64 to 65 ask, within a percentage point.
  const auto page = FlatPage(toned, 128, 8, kWidth, kWidth);
  const int stride = kWidth / 4 + 4;
  for (int k = 0; k < 8; ++k) {
    std::array<double, 4> share{};
    for (std::size_t line = 32; line < page.size(); ++line)
      for (int x = 0; x < kWidth; ++x)
        share[(page[line][static_cast<std::size_t>(k) * stride + x / 4] >> (6 - 2 * (x % 4))) & 3] += 1;
    for (double& v : share) v /= static_cast<double>(kWidth) * (kWidth - 32);
    const mono::DotValue& lo = n.level_rows[k][64];
    const mono::DotValue& hi = n.level_rows[k][65];
    auto within = [&](double got, double a, double b, const char* what) {
      EXPECT_GE(got, std::min(a, b) / 4080.0 - 0.01) << what << " plane " << k;
      EXPECT_LE(got, std::max(a, b) / 4080.0 + 0.01) << what << " plane " << k;
    };
    within(share[3], lo.v[2], hi.v[2], "large");
    within(share[2], lo.v[1] - lo.v[2], hi.v[1] - hi.v[2], "medium");
    within(share[1], lo.v[0] - lo.v[1], hi.v[0] - hi.v[1], "small");
  }
  EXPECT_EQ(EndHalftone(neutral), 0);
  EXPECT_EQ(EndHalftone(toned), 0);
}

// Toning tints with the colour inks only (codes 1 to 5): with the point
// (0, 75) the authored toning entries raise yellow 2.5 times and take the
// cyans and magentas to 0.775; black and the gray inks stay as they are.
TEST_F(GrayJob, ToningMovesOnlyTheColourInks) {
  for (int inks : {8, 10}) {
    source_.subType = inks;
    output_.inkSet = inks == 8 ? screentables::kMonoInkSet8 : screentables::kMonoInkSet10;
    std::fill(std::begin(output_.toneValues), std::end(output_.toneValues), 0);
    NvhtHandle neutral = nullptr, toned = nullptr;
    ASSERT_EQ(InitHalftone(&neutral, 1, &params_), 0);
    output_.toneValues[1] = 75;
    output_.toneValues[2] = static_cast<std::int32_t>(screentables::kMonoGammaBase);
    ASSERT_EQ(InitHalftone(&toned, 1, &params_), 0);
    // Plane codes of ink sets 9 and 16: 1 2 3 0 4 5 7 11 (14 15).
    const std::uint32_t codes[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};
    const MonoTableRecord& n = Table(neutral);
    const MonoTableRecord& t = Table(toned);
    bool yellow_rose = false;
    for (int g = 0; g < 256; ++g)
      for (int k = 0; k < inks; ++k) {
        const std::uint32_t a = n.gray_to_ink[g][k], b = t.gray_to_ink[g][k];
        if (codes[k] == 3) {
          EXPECT_GE(b, a) << g;
          yellow_rose = yellow_rose || b > a;
        } else if (codes[k] >= 1 && codes[k] <= 5) {
          EXPECT_LE(b, a) << g << " plane " << k;
        } else {
          EXPECT_EQ(b, a) << "gray " << g << " plane " << k;
        }
      }
    EXPECT_TRUE(yellow_rose) << inks;
    EXPECT_EQ(EndHalftone(neutral), 0);
    EXPECT_EQ(EndHalftone(toned), 0);
  }
}

// Tone values out of range refuse the job with 6; a job without tone values
// (all 0) and the toning point on the circle of radius 75 are taken.
TEST_F(GrayJob, ToneValuesOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 9> tone;
    int want;
  };
  const std::int32_t base = static_cast<std::int32_t>(screentables::kMonoGammaBase);
  const Case cases[] = {
      {"none", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"radius 75", {60, 45, base, 0, 0, 0, 0, 0, 0}, 0},
      {"all at their limits", {0, 0, 1, 25, -25, 25, -25, -50, 1}, 0},
      {"radius above 75", {60, 46, base, 0, 0, 0, 0, 0, 0}, kNvhtBadParams},
      {"gamma numerator 0 with a brightness", {0, 0, 0, 5, 0, 0, 0, 0, 0}, kNvhtBadParams},
      {"brightness 26", {0, 0, base, 26, 0, 0, 0, 0, 0}, kNvhtBadParams},
      {"contrast -26", {0, 0, base, 0, -26, 0, 0, 0, 0}, kNvhtBadParams},
      {"shadow 26", {0, 0, base, 0, 0, 26, 0, 0, 0}, kNvhtBadParams},
      {"highlight -26", {0, 0, base, 0, 0, 0, -26, 0, 0}, kNvhtBadParams},
      {"fade 1", {0, 0, base, 0, 0, 0, 0, 1, 0}, kNvhtBadParams},
      {"fade -51", {0, 0, base, 0, 0, 0, 0, -51, 0}, kNvhtBadParams},
      {"dim 2", {0, 0, base, 0, 0, 0, 0, 0, 2}, kNvhtBadParams},
  };
  for (const Case& c : cases) {
    std::copy(c.tone.begin(), c.tone.end(), output_.toneValues);
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(1);
    EXPECT_EQ(InitHalftone(&handle, 1, &params_), c.want) << c.name;
    EXPECT_EQ(handle != nullptr, c.want == 0) << c.name;
    if (handle) {
      EXPECT_EQ(EndHalftone(handle), 0);
    }
  }
}

// 720 x 1440 has no diffusion kernel set: the matrix ("DB") rows print it,
// and no diffusion ("ED") row names that resolution.
TEST_F(GrayJob, TallPixelsPrintByTheMatrix) {
  constexpr int kWidth = 128;
  output_.verticalResolution = 1440;
  output_.pageWidth = kWidth;
  for (int inks : {8, 10}) {
    source_.subType = inks;
    output_.inkSet = inks == 8 ? screentables::kMonoInkSet8 : screentables::kMonoInkSet10;
    output_.halftoneMethod = 1;
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(1);
    EXPECT_EQ(InitHalftone(&handle, 1, &params_), kNvhtNoParameterRow) << inks;
    output_.halftoneMethod = 3;
    ASSERT_EQ(InitHalftone(&handle, 1, &params_), 0) << inks;
    const auto page = FlatPage(handle, 128, inks, kWidth, 8);
    std::size_t dots = 0;
    for (const auto& line : page)
      dots += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](std::uint8_t b) { return b != 0; }));
    EXPECT_GT(dots, 0u) << inks;
    EXPECT_EQ(EndHalftone(handle), 0);
  }
}

}  // namespace
}  // namespace zel::dotscreen
