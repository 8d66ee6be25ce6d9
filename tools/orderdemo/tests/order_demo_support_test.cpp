// The demo's photos, PNG files and the rebuilding of printed pages from
// decoded dot planes, with the comparison the demo's report makes.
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

// A page whose planes carry `dot` (1 to 3) at every place of a w x h area
// for the given printer colour codes.
qm_emu::DecodedPage FlatPage(const std::vector<std::uint8_t>& codes, int w, int h, std::uint8_t dot = 3) {
  qm_emu::DecodedPage page;
  for (std::uint8_t code : codes)
    for (int y = 0; y < h; ++y) {
      auto& line = page.planes[code].lines[y + 12];
      line.dots.assign(static_cast<std::size_t>(w), dot);
      line.hits.assign(static_cast<std::size_t>(w), 1);
    }
  return page;
}

TEST(OrderDemoPreview, InksGiveTheirColours) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> codes;
    std::uint8_t dot;
    int r, g, b;
  };
  const Case cases[] = {
      {"black", {0x00}, 3, 0, 0, 0},
      {"cyan", {0x02}, 3, 0, 255, 255},
      {"magenta", {0x01}, 3, 255, 0, 255},
      {"yellow", {0x04}, 3, 255, 255, 0},
      {"light cyan: a third", {0x12}, 3, 170, 255, 255},
      {"small cyan dots: a third", {0x02}, 1, 170, 255, 255},
      {"cyan and yellow", {0x02, 0x04}, 3, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image preview;
    ASSERT_EQ(orderdemo::PagePreview(FlatPage(c.codes, 40, 20, c.dot), 8, 4, &preview), 0);
    ASSERT_EQ(preview.width, 8);
    ASSERT_EQ(preview.height, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* p = preview.At(x, y);
        EXPECT_NEAR(p[0], c.r, 1);
        EXPECT_NEAR(p[1], c.g, 1);
        EXPECT_NEAR(p[2], c.b, 1);
      }
  }
}

TEST(OrderDemoPreview, ThePrintedAreaIsSharedOutOverThePreview) {
  // Black on the left half of the printed area only: the preview's left
  // half is black, its right half paper white.
  qm_emu::DecodedPage page = FlatPage({0x00}, 40, 20);
  page.planes[0x04].lines[12].dots.assign(40, 0);  // yellow: nothing, but the area stays 40 wide
  page.planes[0x04].lines[12].dots[39] = 1;
  for (auto& [line, row] : page.planes[0x00].lines) std::fill(row.dots.begin() + 20, row.dots.end(), 0);
  Image preview;
  ASSERT_EQ(orderdemo::PagePreview(page, 4, 2, &preview), 0);
  EXPECT_EQ(preview.At(0, 1)[1], 0);
  EXPECT_EQ(preview.At(1, 1)[1], 0);
  EXPECT_EQ(preview.At(2, 1)[1], 255);
  EXPECT_EQ(preview.At(3, 1)[1], 255);
}

TEST(OrderDemoPreview, APageWithoutDotsHasNoPreview) {
  Image preview;
  EXPECT_EQ(orderdemo::PagePreview(qm_emu::DecodedPage{}, 8, 4, &preview), -1);
  EXPECT_EQ(orderdemo::PagePreview(FlatPage({0x00}, 4, 4), 0, 4, &preview), -1);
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
