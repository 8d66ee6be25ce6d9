// The adjustment charts over the staged PhotoTune library: geometry,
// labels, the turned and bordered print image, its data file and request
// record read by Python.
#include "maintenance/gray/charts.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/gray/color_adjust.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/gdi/png_io.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace ZELGray;

namespace {

// WhiteBoard sizes the image and sets count, the number of pixels, so it has to run before the
// loop. Each pixel then takes three bytes in the order red, green, blue.
RgbImage Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbImage image;
  WhiteBoard(image, width, height);
  for (int i = 0; i < image.count; ++i) {
    image.pixels[i * 3] = r;
    image.pixels[i * 3 + 1] = g;
    image.pixels[i * 3 + 2] = b;
  }
  return image;
}

// Returns ints so that EXPECT_EQ compares a whole colour at once and prints numbers on failure;
// bytes would be printed as characters.
std::vector<int> Pixel(const RgbImage& image, int x, int y) {
  std::uint8_t p[3];
  image.GetData(x, y, p);
  return {p[0], p[1], p[2]};
}

// A chart as a PNG file in CAREPANEL_DUMP_DIR, when set, for a look.
void Dump(const RgbImage& image, const std::string& name) {
  const char* dir = std::getenv("CAREPANEL_DUMP_DIR");
  if (dir == nullptr) return;
  zel::ui::Surface surface;
  if (!surface.Create(image.width, image.height)) return;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::vector<int> p = Pixel(image, x, y);
      // Packs the pixel as 0x00RRGGBB: red 200, green 100, blue 50 become 0x00C86432.
      surface.Row(y)[x] = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    }
  zel::ui::WritePngFile((fs::path(dir) / name).string(), surface);
}

// Counts by the red byte alone, which is enough for black lettering on white or gray. The
// rectangle excludes x0 + width and y0 + height; callers keep it inside the image.
int DarkPixels(const RgbImage& image, int x0, int y0, int width, int height) {
  int n = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) n += Pixel(image, x, y)[0] < 128;
  return n;
}

TEST(Charts, LabelsAndTitles) {
  std::vector<std::string> labels;
  // Direction 0 is the neutral one, so its label carries no amount; the other twelve append "-3".
  for (int d = 0; d < kDirectionCount; ++d) labels.push_back(PatternLabel(d, 3));
  EXPECT_EQ(labels, (std::vector<std::string>{"N", "R-3", "RY-3", "Y-3", "YG-3", "G-3", "GC-3", "C-3", "CB-3", "B-3",
                                               "BM-3", "M-3", "MR-3"}));
  EXPECT_EQ(PatternLabel(2, 2), "RY-2");
  EXPECT_EQ(std::u16string(ChartTitle(0)), u"Gray Adjustment Color Balance");
  EXPECT_EQ(std::u16string(ChartTitle(1)), u"Gray Adjustment Check");
  EXPECT_EQ(std::u16string(ChartTitle(2)), u"Gray Adjustment Density");
  EXPECT_EQ(std::u16string(ChartTitle(3)), u"Gray Adjustment Gradation");
  // An index with no chart gives an empty title, not a null pointer, which the string constructor
  // here could not take.
  EXPECT_EQ(std::u16string(ChartTitle(7)), u"");
}

TEST(Charts, BalanceChartOfA200By100Base) {
  zel::test::StagedRoot root;
  CColorAdjust model;
  // A balance off zero shows two things below: the build leaves it in the model, and it does not
  // tint the neutral patch, which stays at the base's 128.
  model.SetBalance(1, -2, 0);
  const RgbImage base = Filled(200, 100, 128, 128, 128);
  RgbImage chart;
  ASSERT_TRUE(BuildBalancePatternChart(model, base, 3, chart));
  EXPECT_EQ(chart.width, 1200);
  EXPECT_EQ(chart.height, 480);
  Dump(chart, "gray_balance_chart.png");
  EXPECT_EQ((std::vector<int>{model.GetRed(), model.GetGreen(), model.GetBlue()}), (std::vector<int>{1, -2, 0}));
  // Every direction's patch at its place, shifted its way, with a label.
  for (int d = 0; d < kDirectionCount; ++d) {
    // A tile is the 200 by 100 base with a 30 pixel label strip under it, hence steps of 200 and
    // 130. The sample at +150, +50 lies in the picture, and the label is looked for from y + 100
    // down.
    const int x = kDirections[d].column * 200, y = kDirections[d].row * 130;
    const std::vector<int> p = Pixel(chart, x + 150, y + 50);
    // Only the order of the channels is checked against green, since the exact shift comes from
    // PhotoTune. A direction whose red or blue sign is 0 skips that channel's check.
    if (kDirections[d].red > 0) {
      EXPECT_GT(p[0], p[1]) << kDirections[d].label;
    }
    if (kDirections[d].red < 0) {
      EXPECT_LT(p[0], p[1]) << kDirections[d].label;
    }
    if (kDirections[d].blue > 0) {
      EXPECT_GT(p[2], p[1]) << kDirections[d].label;
    }
    if (kDirections[d].blue < 0) {
      EXPECT_LT(p[2], p[1]) << kDirections[d].label;
    }
    if (d == 0) {
      EXPECT_EQ(p, (std::vector<int>{128, 128, 128}));
    }
    EXPECT_GT(DarkPixels(chart, x + 10, y + 100, 80, 30), 20) << "label of " << kDirections[d].label;
  }
  // Tiles the ring leaves empty stay white.
  EXPECT_EQ(Pixel(chart, 1 * 200 + 100, 50), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(Pixel(chart, 600, 470), (std::vector<int>{255, 255, 255}));
}

TEST(Charts, DensityChartSteps) {
  zel::test::StagedRoot root;
  CColorAdjust model;
  // Density 1 has to survive the build, yet the unshifted patch must still show the plain 128.
  model.SetDensity(1);
  RgbImage chart;
  ASSERT_TRUE(BuildDensityPatternChart(model, Filled(100, 60, 128, 128, 128), chart));
  EXPECT_EQ(chart.width, 500);
  EXPECT_EQ(chart.height, 360);
  EXPECT_EQ(model.GetDensity(), 1);
  // The rows are 90 apart, the 60 pixel base and a 30 pixel label strip, and each sample is taken
  // 30 down, at mid height. The unshifted patch is the top one.
  const int plus = Pixel(chart, 50, 90 + 30)[0], minus = Pixel(chart, 50, 180 + 30)[0], none = Pixel(chart, 50, 30)[0];
  EXPECT_EQ(none, 128);
  EXPECT_NE(plus, minus);
  // Asks only that the two steps fall on opposite sides of the unshifted patch; which of them
  // darkens is left open.
  EXPECT_TRUE((plus < none && minus > none) || (plus > none && minus < none)) << plus << " " << minus;
}

TEST(Charts, GradationChartAroundThreePoints) {
  zel::test::StagedRoot root;
  CColorAdjust model;
  // Direction 2 is RY, so amount 4 around level 64 gives P1 the outputs 68, 64, 60. P2 and P3 have
  // amount 0 and keep outputs equal to inputs.
  model.SetGradationPattern(2, 4, 64, 0, 0, 128, 0, 0, 191);  // outputs of P1 off the identity
  const int amounts[3] = {2, 2, 2}, percents[3] = {25, 50, 75};
  RgbImage chart;
  ASSERT_TRUE(BuildGradationPatternChart(model, amounts, percents, chart));
  EXPECT_EQ(chart.width, 2180);
  EXPECT_EQ(chart.height, 1100);
  Dump(chart, "gray_gradation_chart.png");
  // The levels are 25, 50 and 75 percent of 255, rounded. The three groups start 720 pixels apart,
  // after a margin of 10.
  const int levels[3] = {64, 128, 191}, offsets[3] = {10, 730, 1450};
  for (int k = 0; k < 3; ++k) {
    // The neutral patch at the identity of the present points.
    EXPECT_EQ(Pixel(chart, offsets[k] + 60, 325 + 60), (std::vector<int>(3, levels[k]))) << k;
    // The patch does not fill its 120 pixel wide tile: the last column stays white and parts it
    // from its neighbour.
    EXPECT_EQ(Pixel(chart, offsets[k] + 119, 325 + 60), (std::vector<int>(3, 255))) << k;  // tile's last column
    const std::vector<int> red = Pixel(chart, offsets[k] + 60, 475 + 60);  // R, row 1 column 0
    EXPECT_GT(red[0], red[1]) << k;
    EXPECT_GT(DarkPixels(chart, offsets[k] + 240, 355, 60, 30), 20) << "P" << k + 1;
  }
  // Balance and outputs come back.
  EXPECT_EQ(model.GetRed(), 0);
  // The build must not leave its own trial values behind: P1 is again 64 + 4 in red and 64 - 4 in
  // blue.
  EXPECT_EQ(model.GetOutputLevelsRed(), (std::vector<std::int32_t>{68, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsBlue(), (std::vector<std::int32_t>{60, 128, 191}));
}

TEST(Charts, CheckChartTexts) {
  // No staged root is needed here, because the texts are made from the model's numbers without
  // PhotoTune.
  CColorAdjust model;
  model.SetBalance(2, 0, -1);
  model.SetDensity(-3);
  model.SetGradationPattern(0, 0, 64, 2, 4, 128, 0, 0, 191);
  // The second argument is the quality: 1 gives the standard wording, 2 the high one.
  EXPECT_EQ(CheckChartSettingText(model, 1), "<Image Quality Mode = Standard> <R=2,G=0,B=-1> <D=-3>");
  EXPECT_EQ(CheckChartSettingText(model, 2), "<Image Quality Mode = High Image Quality> <R=2,G=0,B=-1> <D=-3>");
  // L is the point's input level turned back into percent, while R, G and B are its output levels.
  // For P2, input 128 reads L=50 and RY with amount 4 gives 132, 128, 124.
  EXPECT_EQ(CheckChartPointsText(model),
            "<P1(L=25,R=64,G=64,B=64) P2(L=50,R=132,G=128,B=124) P3(L=75,R=191,G=191,B=191)>");
}

TEST(Charts, StampedTextNeverWhitensThePicture) {
  // On a dark picture a text box copied with its white background would show at once as pixels of
  // 255; only the black strokes may change the image.
  RgbImage image = Filled(300, 60, 30, 30, 30);
  ASSERT_TRUE(StampText(image, "RY-2", 10, 10));
  int white = 0, black = 0;
  for (int i = 0; i < image.count; ++i) {
    white += image.pixels[i * 3] == 255;
    black += image.pixels[i * 3] == 0;
  }
  EXPECT_EQ(white, 0);
  EXPECT_GT(black, 20);
  RgbImage light = Filled(300, 60, 255, 255, 255);
  ASSERT_TRUE(StampText(light, "RY-2", 10, 10));
  EXPECT_GT(DarkPixels(light, 10, 10, 100, 40), 20);
  // The right half must stay untouched, so the stamp is bounded by its text and does not run
  // across the picture.
  EXPECT_EQ(DarkPixels(light, 150, 0, 150, 60), 0);
}

TEST(Charts, NarrowPaperTurnsTheChartBeforeTheBorder) {
  RgbImage chart = Filled(100, 50, 10, 20, 30);
  const std::uint8_t corner[3] = {200, 100, 50};
  chart.SetData(99, 0, corner);  // top right
  // 2029 is just below the limit of 2030, so the chart is turned a quarter counterclockwise: 100
  // by 50 becomes 50 by 100. The white border of 20 on each side then makes it 90 by 140.
  const RgbImage turned = PrepareChartImage(chart, 2029);
  EXPECT_EQ(turned.width, 90);
  EXPECT_EQ(turned.height, 140);
  // The marked top right corner lands at the top left just inside the border, which tells this
  // turn from a clockwise one.
  EXPECT_EQ(Pixel(turned, 20, 20), (std::vector<int>{200, 100, 50}));
  EXPECT_EQ(Pixel(turned, 0, 0), (std::vector<int>{255, 255, 255}));
  // 69 and 119 are the last column and row inside the border: 20 + 49 and 20 + 99.
  EXPECT_EQ(Pixel(turned, 69, 119), (std::vector<int>{10, 20, 30}));
  // At exactly 2030 the chart keeps its orientation, so the marked corner stays at the right: 20 +
  // 99 = 119.
  const RgbImage wide = PrepareChartImage(chart, 2030);
  EXPECT_EQ(wide.width, 140);
  EXPECT_EQ(wide.height, 90);
  EXPECT_EQ(Pixel(wide, 119, 20), (std::vector<int>{200, 100, 50}));
  EXPECT_EQ(Pixel(wide, 139, 89), (std::vector<int>{255, 255, 255}));
}

TEST(Charts, DataFileAndRecordAsPythonReadsThem) {
  zel::test::StagedRoot root;
  const std::u16string path = ChartDataFilePath(3);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(zel::ToUtf8(path)).filename().string(), "GrayChartPrint_0000000003.bin");
  RgbImage chart = Filled(100, 50, 1, 2, 3);
  // Width 1520 is below the turning limit, so the file holds 90 by 140 pixels, the size the record
  // must state too.
  const RgbImage image = PrepareChartImage(chart, 1520);
  ASSERT_TRUE(WriteChartDataFile(path, image));
  std::uint8_t paper[52] = {};
  paper[1] = 2;
  paper[11] = 16;
  // The width is stored low byte first: 1520 is 0x05F0, so byte 16 holds F0 and byte 17 holds 05.
  paper[16] = 1520 & 0xFF;
  paper[17] = 1520 >> 8;
  EXPECT_EQ(PaperWidthOf(paper), 1520);
  // The script relies on fixed offsets: quality at 0, the 52 paper bytes from 4, the path from 56,
  // width and height at 1080 and 1084, the title from 1088. Paper byte 11 is therefore read at 15.
  const ChartPrintRecord record = MakeChartPrintRecord(2, paper, path, image.width, image.height, kChartGradation);
  const fs::path record_file = root.path() / "record.bin";
  // The unnamed stream is closed at the end of this statement, so the whole record is on disk
  // before Python opens it.
  std::ofstream(record_file, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), record.size());
  const std::string script =
      "import sys, struct\n"
      "r = open(sys.argv[1], 'rb').read()\n"
      "q, = struct.unpack_from('<i', r, 0); w, h = struct.unpack_from('<ii', r, 1080)\n"
      "path = r[56:1080].decode('utf-16-le').split('\\0')[0]\n"
      "title = r[1088:1216].decode('utf-16-le').split('\\0')[0]\n"
      "d = open(path, 'rb').read()\n"
      "print(len(r), q, r[5], r[15], struct.unpack_from('<i', r, 20)[0], w, h, len(d) == w * h * 3, "
      "d[(20 * w + 20) * 3:(20 * w + 20) * 3 + 3].hex(), d[:3].hex(), title)\n";
  std::string out;
  ASSERT_EQ(zel::RunProcess({"python3", "-c", script, record_file.string()}, &out), 0) << out;
  // Pixel 20, 20 is the first one inside the border and shows the chart's 010203; pixel 0, 0 is
  // border white. The length check, 90 * 140 * 3 bytes, also shows that rows carry no padding.
  EXPECT_EQ(out, "1216 2 2 16 1520 90 140 True 010203 ffffff Gray Adjustment Gradation\n");
}

// The pictures come from the libraries whose names put two digits in the
// pattern's place; other names are not opened.
TEST(Charts, PicturesFromTheLibrariesOfTwoDigitNames) {
  const char* lib = std::getenv("ZEL_LIB_DIR");
  ASSERT_NE(lib, nullptr);
  // One real library is copied under each name, so a case can differ only by what its file is
  // called.
  const fs::path built = fs::path(lib) / "GrayRes00.res";
  ASSERT_TRUE(fs::exists(built)) << built;
  const struct {
    std::vector<std::string> names;
    bool found;
  } cases[] = {{{"GrayRes07.res"}, true},
               {{"GrayRes5.res", "GrayRes123.res", "GrayResAB.res", "GrayRes07.bin"}, false},
               {{"GrayRes5.res", "GrayRes42.res"}, true},
               {{}, false}};
  for (const auto& c : cases) {
    // A new folder for each case keeps the libraries of the case before out of the search.
    zel::test::TempRoot dir;
    for (const std::string& name : c.names) fs::copy_file(built, dir.path() / name);
    const CResourceLibrarySet set(zel::ToUtf16((dir.path() / "GrayRes%02d.res").string()));
    EXPECT_EQ(!set.Empty(), c.found) << c.names.size();
    RgbImage sample, check;
    EXPECT_EQ(set.LoadPicture(u"GraySampleBase", sample), c.found);
    EXPECT_EQ(set.LoadPicture(u"GrayCheckChart", check), c.found);
    if (c.found) {
      EXPECT_GT(sample.width, 0);
      EXPECT_GT(check.width, 0);
    }
  }
}

}  // namespace
