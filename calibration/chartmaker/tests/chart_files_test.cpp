// The installed chart files made into real charts: calibhost loads the
// plug-in from the colour-base folder of a private machine root and makes
// the chart the wizard asks for; the TIFF is read back with libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/chartmaker/chart_id.h"
#include "calibration/chartmaker/tests/base_chart.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/datafiles/tiff_settings.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::chart {
namespace {

namespace fs = std::filesystem;
using namespace zel::chart::test_charts;

// Builds an installation in a temporary root for each test, so the plug-in, the TIFF library and
// the chart files are found by way of the module settings, as calibhost would look them up.
class ChartFilesTest : public ::testing::Test {
 protected:
  // The file names written to ZELModules.ini must match the names the two libraries are copied to
  // below, whatever the build calls them.
  void SetUp() override {
    const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    std::vector<ProfileEntry> entries = {
        {u"Maintenance", u"ZELCB", u"ColorBase"},
        {u"Maintenance", u"ZELCBChart", u"libChartMaker.so"},
        {u"Maintenance", u"ZELCBLibTiff", u"libChartTiff.so"},
    };
    ASSERT_TRUE(ProfileWriteEntries(modules, entries, true));
    color_base_ = InstallFolder() / "Maintenance" / "ColorBase";
    resources_ = color_base_ / "ColorCalibration";
    fs::create_directories(resources_);
    fs::copy_file(zel::test::BuildDir() / CHART_MAKER_PLUGIN, color_base_ / "libChartMaker.so");
    fs::copy_file(zel::test::BuildDir() / CHART_TIFF_SHIM, color_base_ / "libChartTiff.so");
    for (const auto& e : fs::directory_iterator(zel::test::BuildDir() / CHART_FILES_DIR))
      if (e.path().filename().string()[0] != '.') fs::copy_file(e.path(), resources_ / e.path().filename());
  }

  // Collects the child's output until no further line comes, waiting up to 120 seconds for each,
  // and then waits for its exit. An exit code of -1 means that none was obtained in time.
  std::vector<std::string> Run(const std::vector<std::string>& args, int* exit_code) {
    std::vector<std::string> argv = {(test::BinDir() / "calibhost").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    test::Child child(argv);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(std::chrono::seconds(120))) lines.push_back(*line);
    *exit_code = child.Wait(std::chrono::seconds(120)).value_or(-1);
    return lines;
  }

  test::TempRoot root_;
  fs::path color_base_, resources_;
};

// Assumes six 8-bit samples per pixel and a position inside the image. Fractions are cut off, so x
// = 10.9 reads column 10.
std::vector<int> Pixel(const Output& o, double x, double y) {
  const uint8_t* p = &o.image[(size_t(y) * o.width + size_t(x)) * 6];
  return std::vector<int>(p, p + 6);
}

// Pixels of the text colour inside a box.
int TextPixels(const Output& o, const TiffTextBox& b) {
  // Only exact matches count: full fourth sample and nothing in the others.
  static const uint8_t kText[6] = {0, 0, 0, 255, 0, 0};
  int n = 0;
  for (int y = int(b.PosY); y < int(b.PosY + b.Height); ++y)
    for (int x = int(b.PosX); x < int(b.PosX + b.Width); ++x)
      if (std::memcmp(&o.image[(size_t(y) * o.width + size_t(x)) * 6], kText, 6) == 0) ++n;
  return n;
}

// Runs the whole path for both instruments, then works out from the same settings and gradation
// files what each cell, frame and text box should hold. Placement is recomputed here instead of
// being taken from the plug-in, so an error in its walk over the grid shows up as a wrong pixel.
TEST_F(ChartFilesTest, CalibrationChartsOfTheInstalledFiles) {
  struct Case {
    const char* device;
    const char* prefix;
    bool bars;
    int direction;  // the hand-held instrument reads down the columns, the reader along the rows
  };
  const Case cases[] = {{"i1Pro2", "i1Pro2_%s_C5_Samp", true, 0}, {"i1iSis", "i1iSis_%s_C5_Samp", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // Puts the kind of file into the device's pattern: "BaseChart" and ".tif" give
    // i1Pro2_BaseChart_C5_Samp.tif.
    auto file = [&](const char* what, const char* ext) {
      char name[128];
      std::snprintf(name, sizeof name, c.prefix, what);
      return (resources_ / (std::string(name) + ext)).string();
    };
    const std::string base = file("BaseChart", ".tif"), grad = file("Gradation", ".txt"),
                      settings = file("TiffSettings", ".ini");
    const std::string out = (root_.path() / (std::string(c.device) + ".tif")).string();
    int code = -1;
    ASSERT_EQ(Run({"chartnum", grad, settings}, &code), (std::vector<std::string>{"NCBQueryChartNum: 0", "pages: 1"}));
    ASSERT_EQ(Run({"chart", "3", "720", c.device, base, grad, settings, (color_base_ / "libChartTiff.so").string(),
                   "SN345678", "P001", out},
                  &code),
              std::vector<std::string>{"NCBMakeChart: 0"});
    EXPECT_EQ(code, 0);

    // What the chart must hold, from the same files.
    const std::u16string settings16 = ToUtf16(settings), grad16 = ToUtf16(grad);
    NCBDataRef sref = calibtest::PathRef(settings16), gref = calibtest::PathRef(grad16);
    CTiffSettings s(0);
    ASSERT_EQ(s.Load(&sref), 0);
    EXPECT_EQ(s.Patch().Direction, c.direction);
    EXPECT_EQ(s.IDPatch().Direction, c.direction);
    CGradFile g;
    // The column order must be the sample order of the image, because the values are later
    // compared with pixels index by index.
    ASSERT_EQ(g.Read(&gref, u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm"), 0);
    GradHeader h{};
    ASSERT_EQ(g.GetHeader(&h), 0);
    ASSERT_EQ(h.sets, 193);
    // Every set needs a patch position of its own; more sets than positions would make the walk
    // below meaningless.
    ASSERT_LE(h.sets, s.Patch().Num);
    std::vector<int32_t> values(size_t(h.sets) * 6);
    ASSERT_EQ(g.GetDataFlatInt(values.data()), 0);

    Output o = ReadBack(out);
    ASSERT_EQ(o.samples, 6);
    ASSERT_EQ(o.compression, COMPRESSION_LZW);
    // Pixel and TextPixels index the image without bounds checks and rely on this size and on the
    // six samples.
    ASSERT_EQ(o.image.size(), size_t(o.width) * o.length * 6);
    const TiffChartGrid& grid = s.Chart();
    // The k-th cell of a placement's walk: along the rows or down the
    // columns, each way forward or backward.
    auto walk = [&](const TiffPatchPlacement& p, int k) {
      int column = p.Offset % grid.NumX, row = p.Offset / grid.NumX;
      const int dx = p.OrderX == 1 ? -1 : 1, dy = p.OrderY == 1 ? -1 : 1;
      for (int i = 0; i < k; ++i) {
        if (p.Direction != 0) {
          column += dx;
          if (column < 0 || column >= grid.NumX) column = dx < 0 ? grid.NumX - 1 : 0, row += dy;
        } else {
          row += dy;
          if (row < 0 || row >= grid.NumY) row = dy < 0 ? grid.NumY - 1 : 0, column += dx;
        }
      }
      return row * grid.NumX + column;
    };
    // Samples the cell at mid-width, dy pixels below its top edge, so one cell can be probed at
    // several heights.
    auto cell = [&](int index, double dy) {
      const double x = (index % grid.NumX) * grid.Width + grid.PosX;
      const double y = (index / grid.NumX) * grid.Height + grid.PosY;
      return Pixel(o, x + grid.Width / 2, y + dy);
    };
    for (int k = 0; k < h.sets; ++k) {
      const std::vector<int> patch(values.begin() + k * 6, values.begin() + k * 6 + 6);
      const int index = walk(s.Patch(), k);
      ASSERT_EQ(cell(index, grid.Height / 2), patch) << "set " << k;
      // With bars, the cell is empty near its top and has only the fourth sample near its bottom;
      // without them the patch colour reaches both places. The middle is the patch colour in
      // either case.
      const std::vector<int> top = c.bars ? std::vector<int>{0, 0, 0, 0, 0, 0} : patch;
      const std::vector<int> bottom = c.bars ? std::vector<int>{0, 0, 0, 255, 0, 0} : patch;
      ASSERT_EQ(cell(index, 3), top) << "set " << k;
      ASSERT_EQ(cell(index, grid.Height - 4), bottom) << "set " << k;
    }

    // The identification row in the [Duty] colours of S3.
    NCBChartRequest req{};
    req.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, 1};
    U16Copy(req.ChartInfo.DeviceName, 64, ToUtf16(c.device));
    U16Copy(req.PrinterSerial, 33, u"SN345678");
    U16Copy(req.PresetId, 32, u"P001");
    char16_t chart_code[kIdChars] = {};
    // The three calls build on each other: the code goes into the identification, and packing
    // comes before s3 is read.
    ASSERT_EQ(CHeronPBInfo().MakeCode(&req.ChartInfo, chart_code, kIdChars), 0);
    ChartIdentification id;
    ASSERT_EQ(ComposeIdentification(chart_code, req, &id), 0);
    ASSERT_EQ(PackIdentification(&id), 0);
    for (int i = 0; i < kIdPatches; ++i) {
      // Each s3 character is a digit that selects a duty entry, so u'2' takes the colour of entry
      // 2.
      const TiffDuty& d = s.Duty()[id.s3[i] - u'0'];
      EXPECT_EQ(cell(walk(s.IDPatch(), i), grid.Height / 2),
                (std::vector<int>{int(d[0]), int(d[1]), int(d[2]), int(d[3]), 0, 0}))
          << "identification patch " << i;
    }

    // Frames: the first in the paper's complement, the second in its colour.
    ASSERT_EQ(s.Frames().size(), 2u);
    const TiffFrame& f1 = s.Frames()[0];
    const TiffFrame& f2 = s.Frames()[1];
    EXPECT_TRUE(f1.Complementary);
    // The probe is on the left edge at mid-height, where the outline runs. Over this paper the
    // complement is the third sample alone at 255.
    EXPECT_EQ(Pixel(o, f1.PosX, f1.PosY + f1.Height / 2), (std::vector<int>{0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(Pixel(o, f2.PosX, f2.PosY + f2.Height / 2),
              (std::vector<int>{int(f2.Color[0]), int(f2.Color[1]), int(f2.Color[2]), int(f2.Color[3]), 0, 0}));

    // The title and the information text.
    EXPECT_GT(TextPixels(o, s.IDText()), 0);
    EXPECT_GT(TextPixels(o, s.Text()), 0);
  }
}

}  // namespace
}  // namespace zel::chart
