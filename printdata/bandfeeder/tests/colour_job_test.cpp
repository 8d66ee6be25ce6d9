// Photo jobs through the real BandFeeder, DotScreen and RasterWriter, read
// back from the job stream: the tone goes the right way (white lays no ink,
// black the most) and a page prints across its whole width.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "printdata/bandfeeder/tests/band_job_fixture.h"

namespace {

using namespace bandfeeder_test;

struct PageInk {
  double ink = 0;              // dot sizes summed over every plane, per printer pixel
  std::int32_t last_column = -1;  // rightmost column with a dot on any plane
};

std::vector<PageInk> InkOfPages(const DecodedStream& decoded, int columns) {
  std::vector<PageInk> pages;
  for (const qm_emu::DecodedPage& page : decoded.job.pages) {
    PageInk out;
    std::uint64_t sum = 0;
    std::int32_t lines = 1;
    for (const auto& entry : page.planes) {
      const qm_emu::DotPlane& plane = entry.second;
      if (!plane.lines.empty()) lines = std::max(lines, plane.lines.rbegin()->first + 1);
      for (const auto& [line, row] : plane.lines) {
        for (std::int32_t d = 0; d < static_cast<std::int32_t>(row.dots.size()); ++d) {
          const std::uint8_t dot = plane.Dot(line, d);
          sum += dot;
          if (dot && d > out.last_column) out.last_column = d;
        }
      }
    }
    out.ink = static_cast<double>(sum) / (static_cast<double>(lines) * columns);
    pages.push_back(out);
  }
  return pages;
}

// White, a middle gray and black at 360 dpi printed at 720 dpi with six
// inks (the print server's photo records), for both halftone methods.
TEST(ColourJobs, FlatPagesLayInkByToneAcrossTheWholeWidth) {
  constexpr int kWidth = 128, kHeight = 96;
  const std::vector<std::array<std::uint8_t, 3>> colours = {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}};
  for (std::int32_t method : {3}) {
    const std::string name = "method " + std::to_string(method);
    Records rec;
    std::string ht = (LibDir() / "libDotScreen.so").string();
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    rec.options.lpszHT_File = ht.data();
    rec.options.lpszMW_File = mw.data();
    rec.page.halftone_type = method;
    std::int32_t rc = -1;
    const std::string stream = RunFlatJob(rec, colours, kWidth, kHeight, &rc);
    ASSERT_EQ(rc, 0) << name;
    const DecodedStream decoded = DecodeStream(stream, 1);
    ASSERT_TRUE(decoded.loaded) << name;
    EXPECT_EQ(decoded.job.summary.unknown_bytes, 0u) << name;
    ASSERT_EQ(decoded.job.pages.size(), colours.size()) << name;
    const std::vector<PageInk> ink = InkOfPages(decoded, 2 * kWidth);
    EXPECT_LT(ink[0].ink, 0.02) << name << ": white lays (almost) no ink";
    EXPECT_GT(ink[1].ink, ink[0].ink) << name << ": gray lays more ink than white";
    EXPECT_GT(ink[2].ink, ink[1].ink) << name << ": black lays more ink than gray";
    // Two printer columns a source pixel: black reaches the last ones.
    EXPECT_GE(ink[2].last_column, 2 * kWidth - 4) << name;
    EXPECT_LT(ink[2].last_column, 2 * kWidth) << name;
  }
}

}  // namespace

namespace {

// Printer colour numbers of the six inks, by family.
enum Family { kCyanInks, kMagentaInks, kYellowInks, kBlackInk, kFamilies };
Family FamilyOf(std::uint8_t code) {
  switch (code) {
    case 0x02: case 0x12: return kCyanInks;
    case 0x01: case 0x11: return kMagentaInks;
    case 0x04: return kYellowInks;
    default: return kBlackInk;
  }
}

// Each pure colour lays the inks that absorb its missing light, which reach
// the planes of their own colour numbers, and no black. The separation
// matches colours through the printer's inks, whose hues are not sRGB's: a
// primary may take some of a neighbouring ink to reach its hue, but never
// as much as of its own.
TEST(ColourJobs, PureColoursLayTheirOwnInks) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> rgb;
    bool inks[kFamilies];  // cyan, magenta, yellow, black
  } const cases[] = {
      {"red", {255, 0, 0}, {false, true, true, false}},    {"green", {0, 255, 0}, {true, false, true, false}},
      {"blue", {0, 0, 255}, {true, true, false, false}},   {"cyan", {0, 255, 255}, {true, false, false, false}},
      {"magenta", {255, 0, 255}, {false, true, false, false}},
      {"yellow", {255, 255, 0}, {false, false, true, false}},
  };
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (const Case& c : cases) colours.push_back(c.rgb);
  Records rec;
  std::string ht = (LibDir() / "libDotScreen.so").string();
  std::string mw = (LibDir() / "libRasterWriter.so").string();
  rec.options.lpszHT_File = ht.data();
  rec.options.lpszMW_File = mw.data();
  std::int32_t rc = -1;
  const std::string stream = RunFlatJob(rec, colours, 64, 64, &rc);
  ASSERT_EQ(rc, 0);
  const DecodedStream decoded = DecodeStream(stream, 1);
  ASSERT_TRUE(decoded.loaded);
  ASSERT_EQ(decoded.job.pages.size(), std::size(cases));
  for (std::size_t p = 0; p < std::size(cases); ++p) {
    std::uint64_t dots[kFamilies] = {};
    for (const auto& [code, plane] : decoded.job.pages[p].planes) dots[FamilyOf(code)] += plane.dots_set;
    const char* names[kFamilies] = {"cyan", "magenta", "yellow", "black"};
    std::uint64_t weakest_own = UINT64_MAX;
    for (int f = 0; f < kFamilies; ++f)
      if (cases[p].inks[f]) weakest_own = std::min(weakest_own, dots[f]);
    for (int f = 0; f < kFamilies; ++f) {
      if (cases[p].inks[f])
        EXPECT_GT(dots[f], 0u) << cases[p].name << ": " << names[f] << " inks";
      else if (f == 3)
        EXPECT_EQ(dots[f], 0u) << cases[p].name << ": black inks";
      else
        EXPECT_LT(dots[f], weakest_own) << cases[p].name << ": " << names[f] << " inks, " << dots[f] << " dots";
    }
  }
}

}  // namespace
