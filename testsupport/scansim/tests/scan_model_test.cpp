/*
 * Scans synthetic pages with ScanPage and checks the image against the geometry that ForwardMap
 * predicts. The geometric tests draw dark marks at known page positions, map each centre into scan
 * pixels, and look for the dark mass around that point, allowing half a pixel of error. Other
 * tests cover the inverse map, repeatability by seed and lamp shading. The last two write BMP
 * files into a temporary root and read them back through LoadPage.
 */
#include "testsupport/scansim/scan_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "scancorrect/common/bmp_file.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/temp_root.h"

using namespace scansim;

namespace {

// A white page with 5 x 5 dark square marks of side 9 on a 60-pixel grid.
GreyPage MarkPage(double dpi) {
  GreyPage p;
  p.width = 360;
  p.height = 420;
  p.dpi = dpi;
  p.pixels.assign(std::size_t(p.width) * p.height, 250);
  // The background varies from 200 to 249, so a scan displaced by a pixel fails the byte
  // comparison, yet it stays light enough for DarkCentre to ignore.
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) p.pixels[y * p.width + x] = std::uint8_t(200 + (x * 7 + y * 3) % 50);
  for (int my = 0; my < 5; ++my)
    for (int mx = 0; mx < 5; ++mx)
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) p.pixels[(60 + my * 60 + y) * p.width + 60 + mx * 60 + x] = 10;
  return p;
}

// Centre of the dark mass (value < 128) within radius r of a guess.
Point DarkCentre(const std::vector<std::uint8_t>& img, std::int32_t w, std::int32_t h, Point guess, int r) {
  double sx = 0, sy = 0, sw = 0;
  for (int y = int(guess.y) - r; y <= int(guess.y) + r; ++y)
    for (int x = int(guess.x) - r; x <= int(guess.x) + r; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      const double d = 255.0 - img[std::size_t(y) * w + x];
      // Background darkness is at most 255 - 200 = 55 and falls under this cutoff, while a mark
      // has 245. Without it the many background pixels would pull the centre towards the middle of
      // the window.
      if (d < 100) continue;
      // Pixel x covers [x, x + 1), so its centre is x + 0.5. A mark over columns 60 to 68 then
      // centres on 64.5, the 60 + 4.5 the tests pass to ForwardMap.
      sx += d * (x + 0.5);
      sy += d * (y + 0.5);
      sw += d;
    }
  // With nothing dark in the window the result is (-1, -1), far enough from the expected positions
  // to fail the comparison.
  return sw == 0 ? Point{-1, -1} : Point{sx / sw, sy / sw};
}

}  // namespace

TEST(ScanModel, IdentityGivesThePageByteForByte) {
  const GreyPage page = MarkPage(720);
  const ScanModel identity;
  ASSERT_TRUE(identity.IsIdentity());
  const ScanArea area{20, 30, 300, 410};
  const auto img = ScanPage(page, identity, 720, area);
  ASSERT_EQ(img.size(), 280u * 380u);
  for (int y = 0; y < 380; ++y)
    for (int x = 0; x < 280; ++x) ASSERT_EQ(img[y * 280 + x], page.At(x + 20, y + 30)) << x << "," << y;
  // Beyond the page the bed is white.
  const auto beyond = ScanPage(page, identity, 720, {350, 0, 370, 10});
  // The area starts at column 350 of a page 360 wide: index 5 is page column 355, and index 15
  // would be column 365, past the edge.
  EXPECT_EQ(beyond[5], page.At(355, 0));
  EXPECT_EQ(beyond[15], 255);
}

TEST(ScanModel, MarksLandWhereTheTruthPutsThem) {
  const GreyPage page = MarkPage(720);
  struct Case {
    const char* name;
    ScanModel model;
  };
  ScanModel skew, scale, offset, travel, all;
  skew.skew_deg = 0.8;
  scale.scale_x = 1.013;
  scale.scale_y = 0.987;
  offset.offset_x_mm = 1.3;
  offset.offset_y_mm = -0.7;
  travel.travel_amplitude = 1.8;
  travel.travel_period_mm = 7;
  all = skew;
  all.scale_x = 1.01;
  all.offset_x_mm = 0.4;
  all.travel_amplitude = 1.1;
  all.travel_period_mm = 9;
  for (const Case& c : {Case{"skew", skew}, Case{"scale", scale}, Case{"offset", offset}, Case{"travel", travel},
                        Case{"all", all}}) {
    // A margin of 20 pixels on each side of the 360 x 420 page gives the 420 x 480 image passed to
    // DarkCentre, and keeps displaced marks in view: 1.3 mm at 720 dpi is about 37 pixels.
    const ScanArea area{-20, -20, 400, 460};
    const auto img = ScanPage(page, c.model, 720, area);
    ASSERT_FALSE(img.empty()) << c.name;
    for (int my = 0; my < 5; ++my)
      for (int mx = 0; mx < 5; ++mx) {
        const Point truth = ForwardMap(c.model, 720, 720, area, {60.0 + mx * 60 + 4.5, 60.0 + my * 60 + 4.5});
        // Radius 9 holds a whole mark, which reaches 4.5 pixels from its centre, with slack for a
        // small error. Neighbours are about 60 pixels away and stay outside.
        const Point seen = DarkCentre(img, 420, 480, truth, 9);
        EXPECT_NEAR(seen.x, truth.x, 0.5) << c.name << " mark " << mx << "," << my;
        EXPECT_NEAR(seen.y, truth.y, 0.5) << c.name << " mark " << mx << "," << my;
      }
  }
}

TEST(ScanModel, InverseUndoesForward) {
  ScanModel m;
  m.skew_deg = -1.2;
  m.scale_x = 1.02;
  m.scale_y = 0.99;
  m.offset_x_mm = 3;
  m.offset_y_mm = 2;
  m.travel_amplitude = 2;
  m.travel_period_mm = 11;
  // The area starts away from the origin and the page and scan resolutions differ, so a map that
  // drops either one does not come back to the same point. The last point lies far outside the
  // area.
  const ScanArea area{5, 7, 100, 100};
  for (Point p : {Point{0, 0}, Point{123.25, 45.5}, Point{4000, 6000}}) {
    const Point s = ForwardMap(m, 1440, 720, area, p);
    const Point back = InverseMap(m, 1440, 720, area, s);
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.y, p.y, 1e-6);
  }
}

TEST(ScanModel, SameSeedSameBytesOtherSeedOtherBytes) {
  const GreyPage page = MarkPage(720);
  ScanModel m;
  m.skew_deg = 0.3;
  m.lamp_shading = 0.2;
  m.noise_sigma = 3;
  m.dust_count = 12;
  m.seed = 7;
  const ScanArea area{0, 0, 300, 300};
  const auto a = ScanPage(page, m, 720, area);
  EXPECT_EQ(ScanPage(page, m, 720, area), a);
  m.seed = 8;
  EXPECT_NE(ScanPage(page, m, 720, area), a);
  // The lamp darkens towards the bed's edges.
  ScanModel lamp;
  lamp.lamp_shading = 0.3;
  GreyPage white = page;
  std::fill(white.pixels.begin(), white.pixels.end(), 200);
  // The page is a flat 200 and the model has neither noise nor dust, so the difference between the
  // edge at 0 and the middle at 180 comes from the lamp alone.
  const auto shaded = ScanPage(white, lamp, 720, {0, 0, 360, 1});
  EXPECT_LT(shaded[0], shaded[180]);
}

TEST(ScanModel, HalfResolutionScanOfAPage) {
  const GreyPage page = MarkPage(1440);
  const ScanArea area{0, 0, 180, 210};
  const auto img = ScanPage(page, ScanModel{}, 720, area);
  const Point truth = ForwardMap(ScanModel{}, 1440, 720, area, {64.5, 64.5});
  EXPECT_NEAR(truth.x, 32.25, 1e-9);
  // At half resolution a mark is 4.5 pixels wide and the grid step 30, so a radius of 6 is enough.
  const Point seen = DarkCentre(img, 180, 210, truth, 6);
  EXPECT_NEAR(seen.x, truth.x, 0.5);
  EXPECT_NEAR(seen.y, truth.y, 0.5);
}

TEST(ScanModel, OtherResolutionAlongTheBed) {
  const GreyPage page = MarkPage(720);
  ScanModel m;
  m.skew_deg = 0.6;
  const ScanDpi dpi(720, 360);
  const ScanArea area{0, 0, 360, 210};
  const auto img = ScanPage(page, m, dpi, area);
  ASSERT_EQ(img.size(), 360u * 210u);
  for (int mark = 0; mark < 5; ++mark) {
    const Point truth = ForwardMap(m, 720, dpi, area, {60.0 + mark * 60 + 4.5, 180.0 + 4.5});
    // The expected row is worked out apart from ForwardMap, with the cosine and sine of 0.6
    // degrees, and halved because the bed runs at 360 dpi. For mark 0, (184.49 + 0.68) / 2 is
    // about 92.58.
    EXPECT_NEAR(truth.y, (184.5 * 0.99994516936551214 + (60.0 + mark * 60 + 4.5) * 0.010471784116245792) / 2, 1e-6);
    const Point seen = DarkCentre(img, 360, 210, truth, 7);
    EXPECT_NEAR(seen.x, truth.x, 0.5) << mark;
    EXPECT_NEAR(seen.y, truth.y, 0.5) << mark;
  }
}

TEST(ScanPageFile, GreyBmpRoundTripAndRefusals) {
  zel::test::TempRoot root;
  const std::string path = (root.path() / "p.bmp").string();
  // Rows of 7 pixels need padding to the four-byte boundary of a BMP, so padding that leaks into
  // the pixels shows up in the comparison.
  std::vector<std::uint8_t> px(7 * 3);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 11);
  ASSERT_TRUE(SaveGrey(path, 7, 3, px));
  GreyPage page;
  ASSERT_TRUE(LoadPage(path, 300, &page));
  EXPECT_EQ(page.width, 7u);
  EXPECT_EQ(page.height, 3u);
  EXPECT_EQ(page.pixels, px);
  // Four rows of 7 need 28 pixels and px holds 21, so the size mismatch must be refused.
  EXPECT_FALSE(SaveGrey(path, 7, 4, px));
  // The text begins with the BMP signature, so LoadPage has to look past the first two bytes to
  // refuse it.
  zel::test::WriteFile(root.path() / "bad.bmp", "BMnot a picture");
  EXPECT_FALSE(LoadPage((root.path() / "bad.bmp").string(), 300, &page));
  EXPECT_FALSE(LoadPage((root.path() / "missing.bmp").string(), 300, &page));
}

TEST(ScanPageFile, ColourPagesAreReadByTheirLuminance) {
  zel::test::TempRoot root;
  const std::string path = (root.path() / "colour.bmp").string();
  scancorrect::CBmpFile bmp;
  ASSERT_EQ(bmp.Create(3, 2, 1), scancorrect::kBmpOk);
  // Bytes are in blue, green, red order, so the first pixel is pure red. The last gives 0.299 * 30
  // + 0.587 * 20 + 0.114 * 10 = 21.85, rounded to 22.
  const std::uint8_t bgr[6][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {10, 20, 30}};
  for (std::uint32_t i = 0; i < 6; ++i) std::memcpy(bmp.GetPixelAddress(i % 3, i / 3), bgr[i], 3);
  ASSERT_EQ(bmp.Save(path.c_str(), 1), scancorrect::kBmpOk);
  GreyPage page;
  ASSERT_TRUE(LoadPage(path, 600, &page));
  EXPECT_EQ(page.dpi, 600);
  // 0.299 red + 0.587 green + 0.114 blue, rounded.
  EXPECT_EQ(page.pixels, (std::vector<std::uint8_t>{76, 150, 29, 255, 0, 22}));
}
