// The demo's photos, PNG files and the rebuilding of printed pages from
// decoded dot planes, with the comparison the demo's report makes.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"
#include "tools/orderdemo/png_file.h"
#include "tools/orderdemo/print_preview.h"
#include "tools/orderdemo/sample_photos.h"

namespace {

using orderdemo::Image;

namespace pm = zel::printmodel;

// A page at 720 x 720 dpi whose planes carry `dot` (1 to 3) at every place
// of a w x h area from the page's origin, for the given printer colour codes.
qm_emu::DecodedPage FlatPage(const std::vector<std::uint8_t>& codes, int w, int h, std::uint8_t dot = 3) {
  qm_emu::DecodedPage page;
  page.base_resolution = 1440;
  page.vertical_unit = 2;
  page.horizontal_unit = 2;
  for (std::uint8_t code : codes)
    for (int y = 0; y < h; ++y) {
      auto& line = page.planes[code].lines[y];
      line.dots.assign(static_cast<std::size_t>(w), dot);
      line.hits.assign(static_cast<std::size_t>(w), 1);
    }
  return page;
}

std::array<int, 3> ModelRgb(const pm::PrintModel& model, const pm::DotShares& dots) {
  const auto rgb = model.Srgb(dots);
  return {static_cast<int>(std::lround(rgb[0] * 255)), static_cast<int>(std::lround(rgb[1] * 255)),
          static_cast<int>(std::lround(rgb[2] * 255))};
}

// Solid inks come out in the model's colours, of the right hue.
TEST(OrderDemoPreview, InksGiveTheModelsColours) {
  const pm::PrintModel model(pm::GlossyPaper());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> codes;
    std::uint8_t dot;
    std::vector<pm::Ink> inks;
    int dark_channel;  // the channel the inks take most from (-1: all of them)
  };
  const Case cases[] = {
      {"black", {0x00}, 3, {pm::kBlack}, -1},
      {"cyan", {0x02}, 3, {pm::kCyan}, 0},
      {"magenta", {0x01}, 3, {pm::kMagenta}, 1},
      {"yellow", {0x04}, 3, {pm::kYellow}, 2},
      {"light cyan", {0x12}, 3, {pm::kLightCyan}, 0},
      {"small cyan dots", {0x02}, 1, {pm::kCyan}, 0},
      {"medium light magenta dots", {0x11}, 2, {pm::kLightMagenta}, 1},
      {"cyan and yellow", {0x02, 0x04}, 3, {pm::kCyan, pm::kYellow}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pm::DotShares dots;
    for (pm::Ink ink : c.inks) dots.share[ink][c.dot - 1u] = 1.0;
    const auto want = ModelRgb(model, dots);
    orderdemo::PrintedPage printed;
    ASSERT_EQ(orderdemo::PagePreview(FlatPage(c.codes, 16, 8, c.dot), {8, 4, 360}, model, &printed), 0);
    ASSERT_EQ(printed.preview.width, 8);
    ASSERT_EQ(printed.preview.height, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* p = printed.preview.At(x, y);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(p[ch], want[static_cast<std::size_t>(ch)]);
      }
    const std::uint8_t* p = printed.preview.At(0, 0);
    if (c.dark_channel >= 0) {
      for (int ch = 0; ch < 3; ++ch) {
        if (ch != c.dark_channel) {
          EXPECT_GT(p[ch], p[c.dark_channel]);
        }
      }
    } else {
      EXPECT_LT(p[0], 140);
    }
    EXPECT_NEAR(printed.ink[0], static_cast<double>(c.inks.size()) * pm::GlossyPaper().drop_ink[c.dot - 1u], 1e-12);
  }
}

// Every pixel takes the positions under it: a pixel of four positions with
// one large cyan dot prints a quarter share of cyan.
TEST(OrderDemoPreview, APixelGathersThePositionsUnderIt) {
  const pm::PrintModel model(pm::GlossyPaper());
  qm_emu::DecodedPage page = FlatPage({0x02}, 2, 2);
  page.planes[0x02].lines[0].dots.assign(2, 0);
  page.planes[0x02].lines[0].dots.Set(0, 3);
  page.planes[0x02].lines[1].dots.assign(2, 0);
  orderdemo::PrintedPage printed;
  ASSERT_EQ(orderdemo::PagePreview(page, {1, 1, 360}, model, &printed), 0);
  pm::DotShares dots;
  dots.share[pm::kCyan][2] = 0.25;
  const auto want = ModelRgb(model, dots);
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(printed.preview.At(0, 0)[ch], want[static_cast<std::size_t>(ch)]);
  EXPECT_NEAR(printed.ink[0], 0.25, 1e-12);
}

// The dots stay where the printer put them: dots on the top-left quarter of
// the page print the preview's top-left quarter only (light spreads a pixel
// past its edge), whatever the box round them; dots off the page are left
// out.
TEST(OrderDemoPreview, DotsStayAtThePrintedGeometry) {
  const pm::PrintModel model(pm::GlossyPaper());
  qm_emu::DecodedPage page = FlatPage({0x00}, 20, 10);  // a quarter of 40 x 20 positions
  page.planes[0x00].lines[-4].dots.assign(40, 3);        // above the page
  orderdemo::PrintedPage printed;
  ASSERT_EQ(orderdemo::PagePreview(page, {20, 10, 360}, model, &printed), 0);
  const std::uint8_t black = printed.preview.At(0, 0)[1];
  EXPECT_LT(black, 60);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const std::uint8_t v = printed.preview.At(x, y)[1];
      if (x < 9 && y < 4) {
        EXPECT_EQ(v, black);
      } else if (x > 10 || y > 5) {
        EXPECT_EQ(v, 255);
      } else {
        EXPECT_GT(v, black);
        EXPECT_LT(v, 255);
      }
      EXPECT_EQ(printed.covered[static_cast<std::size_t>(y) * 20 + x], x < 10 && y < 5 ? 1 : 0);
    }
  // The same dots on a page at 1440 x 720 dpi cover half the width as far.
  page.horizontal_unit = 1;
  ASSERT_EQ(orderdemo::PagePreview(page, {20, 10, 360}, model, &printed), 0);
  EXPECT_EQ(printed.preview.At(3, 0)[1], printed.preview.At(0, 0)[1]);
  EXPECT_EQ(printed.preview.At(6, 0)[1], 255);
}

// The photo lies where the job puts it: rows below the print area's top,
// or above it for a borderless page, whose rows above the area are not to
// be printed and leave the gate.
TEST(OrderDemoPreview, ThePhotoLiesWhereTheJobPutsIt) {
  const pm::PrintModel model(pm::GlossyPaper());
  qm_emu::DecodedPage page = FlatPage({0x00}, 8, 40);  // lines 0 to 39
  page.planes[0x00].lines.erase(page.planes[0x00].lines.begin(), page.planes[0x00].lines.find(16));
  orderdemo::PrintedPage printed;
  // Print area from line -12, photo 14 rows below it: its row 0 on line 16.
  ASSERT_EQ(orderdemo::PagePreview(page, {4, 12, 360, 14, -12}, model, &printed), 0);
  EXPECT_LT(printed.preview.At(0, 0)[1], 60);
  EXPECT_LT(printed.preview.At(0, 11)[1], 60);
  for (std::uint8_t e : printed.expected) EXPECT_EQ(e, 1);
  // Borderless: 14 rows above the area; rows 0 to 13 are not printed.
  ASSERT_EQ(orderdemo::PagePreview(page, {4, 26, 360, -14, 16}, model, &printed), 0);
  for (int y = 0; y < 26; ++y) EXPECT_EQ(printed.expected[static_cast<std::size_t>(y) * 4], y >= 14 ? 1 : 0) << y;
  EXPECT_EQ(printed.preview.At(0, 10)[1], 255);
  EXPECT_LT(printed.preview.At(0, 15)[1], 60);
  const orderdemo::GateFigures f = orderdemo::Gate(printed.preview, printed, 1.0);
  EXPECT_EQ(f.coverage, 1.0);  // of the rows to print
}

TEST(OrderDemoPreview, APageWithoutDotsHasNoPreview) {
  const pm::PrintModel model(pm::GlossyPaper());
  orderdemo::PrintedPage printed;
  qm_emu::DecodedPage empty = FlatPage({}, 4, 4);
  EXPECT_EQ(orderdemo::PagePreview(empty, {8, 4, 360}, model, &printed), -1);
  EXPECT_EQ(orderdemo::PagePreview(FlatPage({0x00}, 4, 4), {0, 4, 360}, model, &printed), -1);
  qm_emu::DecodedPage no_units = FlatPage({0x00}, 4, 4);
  no_units.horizontal_unit = 0;
  EXPECT_EQ(orderdemo::PagePreview(no_units, {2, 2, 360}, model, &printed), -1);
}

// The gate on copies of every sample photo: the photo itself passes; a gray
// copy, a copy at half the luminance and copies with 5 % of the photo
// unprinted each fail, on the figure that tells what went wrong.
TEST(OrderDemoGate, AlteredCopiesOfEveryPhotoFail) {
  constexpr int kW = 216, kH = 144;
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("photo " + std::to_string(n));
    const Image photo = orderdemo::SamplePhoto(n, kW, kH);
    auto page_of = [&](const Image& image) {
      orderdemo::PrintedPage page;
      page.preview = image;
      page.covered.assign(static_cast<std::size_t>(kW) * kH, 1);
      page.ink.assign(static_cast<std::size_t>(kW) * kH, 1.0);
      return page;
    };
    const auto same = orderdemo::Gate(photo, page_of(photo), 2.0);
    EXPECT_NEAR(same.delta_e, 0, 1e-9);
    EXPECT_NEAR(same.luminance_ratio, 1, 1e-9);
    EXPECT_NEAR(same.chroma_ratio, 1, 1e-9);
    EXPECT_EQ(same.coverage, 1.0);
    EXPECT_NEAR(same.peak_ink, 1.0, 1e-9);
    EXPECT_TRUE(orderdemo::GateFailures(same, 2.6).empty());
    EXPECT_FALSE(orderdemo::GateFailures(same, 0.9).empty());  // more ink than the paper takes

    Image gray = photo, half = photo;
    for (std::size_t i = 0; i < photo.data.size(); i += 3) {
      double y = 0, lin[3];
      for (int c = 0; c < 3; ++c) lin[c] = pm::SrgbToLinear(photo.data[i + c] / 255.0);
      y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
      for (int c = 0; c < 3; ++c) {
        gray.data[i + c] = static_cast<std::uint8_t>(std::lround(pm::LinearToSrgb(y) * 255));
        half.data[i + c] = static_cast<std::uint8_t>(std::lround(pm::LinearToSrgb(lin[c] / 2) * 255));
      }
    }
    const auto g = orderdemo::Gate(photo, page_of(gray), 2.0);
    EXPECT_LT(g.chroma_ratio, orderdemo::kGateRatioLow);
    EXPECT_FALSE(orderdemo::GateFailures(g, 2.6).empty());
    const auto h = orderdemo::Gate(photo, page_of(half), 2.0);
    EXPECT_LT(h.luminance_ratio, orderdemo::kGateRatioLow);
    EXPECT_FALSE(orderdemo::GateFailures(h, 2.6).empty());

    // Cropped by 5 %: the rows at the top or bottom, or the columns at the
    // left or right, left unprinted.
    struct Crop {
      const char* what;
      bool rows, from_start;
    };
    for (const Crop& crop : {Crop{"top", true, true}, Crop{"bottom", true, false}, Crop{"left", false, true},
                             Crop{"right", false, false}}) {
      SCOPED_TRACE(crop.what);
      orderdemo::PrintedPage cut = page_of(photo);
      const int extent = crop.rows ? kH : kW, lost = (extent * 5 + 99) / 100;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const int at = crop.rows ? y : x;
          if (crop.from_start ? at >= lost : at < extent - lost) continue;
          const std::size_t i = static_cast<std::size_t>(y) * kW + x;
          cut.covered[i] = 0;
          for (int c = 0; c < 3; ++c) cut.preview.data[i * 3 + c] = 255;
        }
      const auto f = orderdemo::Gate(photo, cut, 2.0);
      EXPECT_LT(f.coverage, orderdemo::kGateCoverage);
      EXPECT_NEAR(f.coverage, 1 - static_cast<double>(lost) / extent, 1e-9);
      EXPECT_FALSE(orderdemo::GateFailures(f, 2.6).empty());
    }
  }
}

TEST(OrderDemoPreview, CorrelationOfImagesAndTheirOpposites) {
  const Image photo = orderdemo::SamplePhoto(1, 96, 64);
  Image negative = photo;
  for (auto& v : negative.data) v = static_cast<std::uint8_t>(255 - v);
  EXPECT_NEAR(orderdemo::PreviewCorrelation(photo, photo, 2.0), 1.0, 1e-9);
  EXPECT_NEAR(orderdemo::PreviewCorrelation(negative, photo, 2.0), -1.0, 1e-6);
  // The photo at twice the size is scaled down to the preview's first.
  const Image large = orderdemo::SamplePhoto(1, 192, 128);
  EXPECT_GT(orderdemo::PreviewCorrelation(photo, large, 2.0), 0.95);
  // A flat image correlates with nothing.
  Image flat(96, 64, 3);
  EXPECT_EQ(orderdemo::PreviewCorrelation(flat, photo, 2.0), 0.0);
}

TEST(OrderDemoPreview, GaussianBlurKeepsTheMeanAndSpreadsAPoint) {
  std::vector<double> plane(21 * 21, 0.0);
  plane[10 * 21 + 10] = 1.0;
  const auto blurred = orderdemo::GaussianBlur(plane, 21, 21, 2.0);
  double sum = 0;
  for (double v : blurred) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-9);
  // One sigma away: exp(-1/2) of the centre along an axis.
  EXPECT_NEAR(blurred[10 * 21 + 12] / blurred[10 * 21 + 10], std::exp(-0.5), 1e-9);
}

TEST(OrderDemoPhotos, SamePhotoEveryTimeAndDifferentScenes) {
  const Image a = orderdemo::SamplePhoto(0, 120, 80), b = orderdemo::SamplePhoto(0, 120, 80);
  EXPECT_EQ(a.data, b.data);
  const Image c = orderdemo::SamplePhoto(1, 120, 80);
  EXPECT_NE(a.data, c.data);
  EXPECT_LT(std::fabs(orderdemo::PreviewCorrelation(a, c, 1.0)), 0.9);
}

TEST(OrderDemoPhotos, PngFilesReadBackAsWritten) {
  zel::test::TempRoot root;
  const Image photo = orderdemo::SamplePhoto(2, 60, 40);
  const auto file = root.path() / "photo.png";
  std::string error;
  ASSERT_EQ(orderdemo::WritePng(file, photo, &error), 0) << error;
  Image back;
  ASSERT_EQ(orderdemo::ReadPngRgb(file, &back, &error), 0) << error;
  EXPECT_EQ(back.width, 60);
  EXPECT_EQ(back.height, 40);
  EXPECT_EQ(back.data, photo.data);
  // Not a PNG, and no file at all.
  zel::test::WriteFile(root.path() / "not.png", "not a png file");
  EXPECT_EQ(orderdemo::ReadPngRgb(root.path() / "not.png", &back, &error), -1);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(orderdemo::ReadPngRgb(root.path() / "missing.png", &back, &error), -1);
  // An image whose pixels do not match its size is not written.
  Image broken(4, 4, 3);
  broken.data.resize(5);
  EXPECT_EQ(orderdemo::WritePng(root.path() / "broken.png", broken, &error), -1);
}

}  // namespace
