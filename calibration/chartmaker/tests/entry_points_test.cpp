// The plug-in's exports, bound from libChartMaker.so as the wizard binds
// them, on small base charts, gradation and settings files the tests write.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/chartmaker/chart_maker.h"
#include "calibration/chartmaker/tests/base_chart.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::chart {
namespace {

using namespace zel::chart::test_charts;
using NCBMakeGrayChartFn = int (*)(const NCBChartRequest*, const char16_t*);

// Set k, ink i of a test gradation.
int GradValue(int k, int i) { return (k * 6 + i) % 250 + 1; }

// The file's ink count may differ from its six columns.
std::string GradationText(int sets, int ink_num = 6) {
  static const char* names[6] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "CMYK_lc", "CMYK_lm"};
  const int inks = 6;
  // Only this header line follows ink_num; the data always has six columns, so the two can
  // disagree.
  std::string s = "INK_NUM\t" + std::to_string(ink_num) + "\nBEGIN_DATA_FORMAT\n";
  for (int i = 0; i < inks; ++i) s += std::string(i ? "\t" : "") + names[i];
  s += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(sets) + "\nBEGIN_DATA\n";
  for (int k = 0; k < sets; ++k) {
    // Values run from 1 to 250 and repeat after 125 sets, so the 100 sets of the usual file all
    // differ. Set 48 starts with 48 * 6 % 250 + 1 = 39.
    for (int i = 0; i < inks; ++i) s += (i ? "\t" : "") + std::to_string(GradValue(k, i));
    s += "\n";
  }
  return s + "END_DATA\n";
}

// Cells of 10 x 10 pixels from (10, 40), 20 columns: identification row 0,
// gradation patches from cell 20 on.
std::string SettingsText(const std::string& patch_num = "48", const std::string& pos_x = "10",
                         bool with_text = true, int duty_entries = 10) {
  // Several tests edit this text through Replace, which looks for exact runs such as
  // "PosY=150\nSize=2". Changing the order or spelling of keys here would make those edits miss.
  std::string s = "[Chart]\nUnit=0\nWidth=10\nHeight=10\nPosX=" + pos_x + "\nPosY=40\nNumX=20\nNumY=10\n";
  s += "[Patch]\nNum=" + patch_num + "\nOffset=20\nOrderX=0\nOrderY=0\nDirection=1\n";
  s += "[IDPatch]\nNum=17\nOffset=0\nOrderX=0\nOrderY=0\nDirection=1\n";
  s += "[IDText]\nWidth=280\nHeight=30\nPosX=10\nPosY=5\nSize=2\nRotate=0\nArrange=0\nNewLine=0\n";
  if (with_text) s += "[Text]\nWidth=280\nHeight=40\nPosX=10\nPosY=150\nSize=2\nRotate=0\nArrange=0\nNewLine=0\n";
  s += "[Duty]\n";
  for (int d = 0; d < duty_entries; ++d)
    s += "Num" + std::to_string(d) + "=" + std::to_string(d * 20) + ",1,2,3,0,0,0\n";
  return s;
}

// The text with its first occurrence of part replaced.
std::string Replace(std::string text, const std::string& part, const std::string& by = "") {
  // A part that is not found leaves the text unchanged without any error.
  const size_t at = text.find(part);
  if (at != std::string::npos) text.replace(at, part.size(), by);
  return text;
}

// Loads the plug-in and prepares a request that succeeds as it stands, so each test changes just
// the part it is about. SetUp writes the base chart, a gradation of 100 sets and the standard
// settings into a temporary folder. SetGradation and SetSettings rewrite those files under the
// same paths, so the request need not be touched. Pages and Make call the exports; Cell, Set and
// Base give the samples found, the samples of a gradation set and the untouched samples.
class ChartMakerExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin_.Loaded());
    query_ = plugin_.Function<NCBQueryChartNumFn>("NCBQueryChartNum");
    make_ = plugin_.Function<NCBMakeChartFn>("NCBMakeChart");
    gray_ = plugin_.Function<NCBMakeGrayChartFn>("NCBMakeGrayChart");
    ASSERT_TRUE(query_ && make_ && gray_);
    // Large enough for the standard settings: the grid's 20 columns end at 10 + 20 * 10 = 210 and
    // the text box ends at x 290, y 190.
    chart_.width = 300;
    chart_.length = 200;
    chart_.rows_per_strip = 8;
    WriteBase(dir_ / "base.tif", chart_);
    grad_path_ = ToUtf16((dir_ / "Grad.bin").string());
    settings_path_ = ToUtf16((dir_ / "TiffSettings.ini").string());
    SetGradation(100);
    SetSettings(SettingsText());
    // The request carries pointers to its strings, so the texts are kept in members that outlive
    // the calls.
    paths_[0] = ToUtf16((dir_ / "base.tif").string());
    paths_[1] = ToUtf16((zel::test::BuildDir() / CHART_TIFF_SHIM).string());
    output_ = ToUtf16((dir_ / "chart.tif").string());
    info_ = u"Ver.1.01, Model:QM-8200\nPresetID:P001";
    req_ = NCBChartRequest{};
    req_.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, 1};
    U16Copy(req_.ChartInfo.DeviceName, 64, u"i1iSis");
    req_.BaseChartRef = calibtest::PathRef(paths_[0]);
    req_.GradationRef = calibtest::PathRef(grad_path_);
    req_.TiffSettingsRef = calibtest::PathRef(settings_path_);
    req_.TiffLibraryRef = calibtest::PathRef(paths_[1]);
    U16Copy(req_.PrinterSerial, 33, u"SN345678");
    U16Copy(req_.PresetId, 32, u"P001");
    req_.InfoText = info_.c_str();
  }

  void SetGradation(int sets, int ink_num = 6) {
    calibtest::WriteText(dir_ / "Grad.bin", GradationText(sets, ink_num));
  }
  void SetSettings(const std::string& text) {
    calibtest::WriteText(dir_ / "TiffSettings.ini", text);
  }

  int Pages() {
    NCBDataRef g = calibtest::PathRef(grad_path_), s = calibtest::PathRef(settings_path_);
    // If the query succeeds without storing a count, -1 comes back and matches neither a page
    // count nor the expected error.
    int pages = -1;
    int rc = query_(&g, &s, &pages);
    // Page counts and error codes share one return value; errors are negative.
    return rc == 0 ? pages : rc;
  }
  int Make(uint16_t page, uint16_t copies = 1) {
    req_.ChartInfo.PageNumber = page;
    req_.ChartInfo.Copies = copies;
    // Without this a failed call could leave the previous page's file to be read as the new one.
    std::filesystem::remove(dir_ / "chart.tif");
    return make_(&req_, output_.c_str());
  }
  // The six samples of the output at the centre of cell (row, column).
  std::vector<int> Cell(const Output& o, int row, int column) {
    // The origin and cell size repeat those in SettingsText and must change with them, here and in
    // Base. Cell (1, 3) is sampled at x 45, y 55.
    const int x = 10 + column * 10 + 5, y = 40 + row * 10 + 5;
    const uint8_t* p = &o.image[(size_t(y) * chart_.width + x) * 6];
    return std::vector<int>(p, p + 6);
  }
  std::vector<int> Set(int k) {
    std::vector<int> v;
    for (int i = 0; i < 6; ++i) v.push_back(GradValue(k, i));
    return v;
  }
  std::vector<int> Base(int row, int column) {
    std::vector<int> v;
    for (uint32_t s = 0; s < 6; ++s) v.push_back(int(BaseSample(chart_, 10 + column * 10 + 5, 40 + row * 10 + 5, s)));
    return v;
  }

  // The pixels a gray chart changed: those with all samples 0 inside the
  // box [x0, x1) x [y0, y1), and the others.
  struct Changed {
    int text = 0, outside = 0;
  };
  Changed ChangedPixels(const Output& o, int x0, int y0, int x1, int y1) {
    Changed c;
    for (uint32_t y = 0; y < chart_.length; ++y)
      for (uint32_t x = 0; x < chart_.width; ++x) {
        const uint8_t* p = &o.image[(size_t(y) * chart_.width + x) * 6];
        bool changed = false, zero = true;
        for (int s = 0; s < 6; ++s) {
          changed = changed || p[s] != BaseSample(chart_, x, y, s);
          zero = zero && p[s] == 0;
        }
        // A pixel drawn in the colour the base chart already has there cannot be told from an
        // untouched one and is not counted.
        if (!changed) continue;
        // A changed pixel inside the box that is not all 0 also counts as outside, so a wrong text
        // colour is noticed too.
        if (zero && int(x) >= x0 && int(x) < x1 && int(y) >= y0 && int(y) < y1)
          ++c.text;
        else
          ++c.outside;
      }
    return c;
  }

  // Declared first and therefore destroyed last: the function pointers below lead into this
  // module.
  LoadedModule plugin_{zel::test::BuildDir() / CHART_MAKER_PLUGIN};
  NCBQueryChartNumFn query_ = nullptr;
  NCBMakeChartFn make_ = nullptr;
  NCBMakeGrayChartFn gray_ = nullptr;
  test::TempRoot root_;
  std::filesystem::path dir_ = root_.path();
  BaseChart chart_;
  std::u16string grad_path_, settings_path_, paths_[2], output_, info_;
  NCBChartRequest req_{};
};

TEST(ChartMakerResults, RendererCodesMapToResults) {
  // The index is the renderer's code. Unusable arguments (1 and 27) give -3, code 2 gives -7,
  // codes 3 to 20 give -6 and code 22 gives -2. The others, a full disk (21) among them, give -1.
  const int expected[30] = {0,  -3, -7, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6, -6,
                            -6, -6, -6, -6, -6, -6, -1, -2, -1, -1, -1, -1, -3, -1, -1};
  for (int code = 0; code < 30; ++code) EXPECT_EQ(ResultOfRenderCode(code), expected[code]) << code;
  EXPECT_EQ(ResultOfRenderCode(-4), -1);
}

TEST_F(ChartMakerExports, PageCountAndPageRule) {
  // 100 sets at 48 a page need 48 + 48 + 4, so three pages; 96 sets fill two exactly and must not
  // add an empty third.
  EXPECT_EQ(Pages(), 3);
  SetGradation(96);
  EXPECT_EQ(Pages(), 2);
  SetGradation(100);
  // Two copies of three pages: pages 4 to 6 repeat 1 to 3; the last page of
  // a copy holds the 4 remaining patches.
  for (uint16_t page = 1; page <= 6; ++page) {
    SCOPED_TRACE(page);
    ASSERT_EQ(Make(page, 2), 0);
    Output o = ReadBack(dir_ / "chart.tif");
    ASSERT_EQ(o.image.size(), size_t{300} * 200 * 6);
    // Page 5 is the second page of the second copy: (5 - 1) % 3 = 1, so it starts with set 48.
    const int first = ((page - 1) % 3) * 48;
    EXPECT_EQ(Cell(o, 1, 0), Set(first));
    EXPECT_EQ(Cell(o, 1, 3), Set(first + 3));
    if (page % 3 == 0) {
      EXPECT_EQ(Cell(o, 1, 4), Base(1, 4));
    } else {
      // The patches start at cell 20 with 20 to a row, so the last of 48 is cell 67, row 3, column
      // 7. The cell after it must still show the base chart.
      EXPECT_EQ(Cell(o, 3, 7), Set(first + 47));
      EXPECT_EQ(Cell(o, 3, 8), Base(3, 8));
    }
  }
  // Two copies of three pages end at page 6, and one copy at page 3.
  EXPECT_EQ(Make(7, 2), -5);
  EXPECT_EQ(Make(4, 1), -5);
}

TEST_F(ChartMakerExports, RefusedRequests) {
  const std::u16string long_path(1100, u'a');
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*change)(NCBChartRequest&);
    int code;
  };
  const Case cases[] = {
      {"page 0", [](NCBChartRequest& r) { r.ChartInfo.PageNumber = 0; }, -3},
      {"page 10", [](NCBChartRequest& r) { r.ChartInfo.PageNumber = 10; }, -3},
      {"no copies", [](NCBChartRequest& r) { r.ChartInfo.Copies = 0; }, -3},
      {"11 copies", [](NCBChartRequest& r) { r.ChartInfo.Copies = 11; }, -3},
      {"base chart in memory", [](NCBChartRequest& r) { r.BaseChartRef.kind = 0; }, -3},
      {"library in memory", [](NCBChartRequest& r) { r.TiffLibraryRef.kind = 0; }, -3},
      {"no serial", [](NCBChartRequest& r) { r.PrinterSerial[0] = 0; }, -3},
      {"no information text", [](NCBChartRequest& r) { r.InfoText = nullptr; }, -3},
      {"no device", [](NCBChartRequest& r) { r.ChartInfo.DeviceName[0] = 0; }, -3},
      {"unknown device", [](NCBChartRequest& r) { U16Copy(r.ChartInfo.DeviceName, 64, u"i2"); }, -3},
      {"hexadecimal preset", [](NCBChartRequest& r) { U16Copy(r.PresetId, 32, u"P00a"); }, -3},
      {"empty settings path", [](NCBChartRequest& r) { r.TiffSettingsRef.data = u""; }, -3},
      {"missing base chart", [](NCBChartRequest& r) { r.BaseChartRef.data = u"/nonexistent/base.tif"; }, -6},
      {"base chart path of 1100 characters",
       [](NCBChartRequest& r) {
         // Static because the request keeps a pointer to the text after the lambda has returned.
         static const std::u16string path = u"/" + std::u16string(1099, u'b');
         r.BaseChartRef = calibtest::PathRef(path);
       },
       -3},
      {"library path of 1100 characters",
       [](NCBChartRequest& r) {
         static const std::u16string path = u"/" + std::u16string(1099, u'l');
         r.TiffLibraryRef = calibtest::PathRef(path);
       },
       -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same good request, so one change cannot hide behind an earlier
    // one.
    NCBChartRequest saved = req_;
    req_.ChartInfo.PageNumber = 1;
    req_.ChartInfo.Copies = 1;
    c.change(req_);
    // Calls the export directly, because Make would overwrite the page number and copies that some
    // cases have just changed.
    EXPECT_EQ(make_(&req_, output_.c_str()), c.code);
    req_ = saved;
  }
  EXPECT_EQ(make_(nullptr, output_.c_str()), -3);
  EXPECT_EQ(make_(&req_, nullptr), -3);
  EXPECT_EQ(make_(&req_, u""), -3);
  EXPECT_EQ(make_(&req_, long_path.c_str()), -3);
  // The restored request still works after all the refusals.
  EXPECT_EQ(Make(1), 0);

  // A library without TIFFOpen cannot be bound.
  const std::u16string no_open = ToUtf16((zel::test::BuildDir() / CHART_TIFF_NO_OPEN).string());
  req_.TiffLibraryRef = calibtest::PathRef(no_open);
  // A library that cannot be bound has a result of its own, -10, apart from the -3 of a bad
  // library reference.
  EXPECT_EQ(Make(1), -10);
  req_.TiffLibraryRef = calibtest::PathRef(paths_[1]);

  // Five inks where the printer has six.
  SetGradation(100, 5);
  EXPECT_EQ(Make(1), -3);
}

TEST_F(ChartMakerExports, SettingsFiles) {
  // The settings text may come from a memory block.
  const std::u16string text = ToUtf16(SettingsText());
  req_.TiffSettingsRef = calibtest::MemoryRef(text);
  EXPECT_EQ(Make(1), 0);
  NCBDataRef g = calibtest::PathRef(grad_path_);
  int pages = 0;
  EXPECT_EQ(query_(&g, &req_.TiffSettingsRef, &pages), 0);
  EXPECT_EQ(pages, 3);
  // Back to the file, or the SetSettings calls below would have no effect.
  req_.TiffSettingsRef = calibtest::PathRef(settings_path_);

  struct Case {
    const char* name;
    std::string text;
    int make, query;
  };
  // A setting that is missing or no number fails both calls, with -8 from making and -5 from the
  // query. Placement, text sizes and colours only matter for drawing, so there the query still
  // counts 3 pages. With cells 20 wide, column 14 starts at 10 + 14 * 20 = 290 and ends at 310 on
  // an image 300 wide, which is the renderer's refusal and hence -6.
  const Case cases[] = {
      {"no patches per page", SettingsText("0"), -8, -5},
      {"negative patches per page", SettingsText("-3"), -8, -5},
      {"no [Text]", SettingsText("48", "10", false), -8, -5},
      {"first patch left of the page", SettingsText("48", "-15"), -8, 3},
      {"no [Chart]", "[Patch]\nNum=48\n", -8, -5},
      {"[Patch] with a count that is no number", SettingsText("x"), -8, -5},
      {"[IDPatch] without its offset", Replace(SettingsText(), "Num=17\nOffset=0\n", "Num=17\n"), -8, -5},
      {"no [IDText]", Replace(SettingsText(), "[IDText]\n"), -8, -5},
      // Patches are placed past the grid; the renderer refuses one that leaves the image.
      {"patches past the image's right edge",
       Replace(SettingsText(), "Width=10\nHeight=10", "Width=20\nHeight=10"), -6, 3},
      // Text sizes beyond 0 to 72 points are refused before anything is drawn.
      {"[Text] of -1 points", Replace(SettingsText(), "PosY=150\nSize=2", "PosY=150\nSize=-1"), -8, 3},
      {"[Text] of 73 points", Replace(SettingsText(), "PosY=150\nSize=2", "PosY=150\nSize=73"), -8, 3},
      {"[IDText] of 73 points", Replace(SettingsText(), "PosY=5\nSize=2", "PosY=5\nSize=73"), -8, 3},
      // S3 of P001 with serial 345678 is 06079392680382463: it needs digits 8 and 9.
      {"[Duty] ending after Num7", SettingsText("48", "10", true, 8), -3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSettings(c.text);
    EXPECT_EQ(Make(1), c.make);
    EXPECT_EQ(Pages(), c.query);
  }
  // The page arithmetic counts in 16 bits: 65536 sets, or 6554 pages of one
  // patch ten times (65540, which would wrap to 4).
  SetSettings(SettingsText("1"));
  SetGradation(6554);
  EXPECT_EQ(Pages(), 6554);
  // 9 * 6554 = 58986 still fits in 16 bits.
  EXPECT_EQ(Make(1, 9), 0);
  EXPECT_EQ(Make(1, 10), -5);
  SetSettings(SettingsText());
  // One more than 16 bits hold: wrapped, this would be a gradation of 0 sets.
  SetGradation(65536);
  EXPECT_EQ(Pages(), -5);
  EXPECT_EQ(Make(1), -5);
}

TEST_F(ChartMakerExports, GrayChartCarriesOnlyTheInformationText) {
  req_.ChartInfo.Copies = 0;  // not looked at
  // An empty reference in place of the gradation: the gray chart has no patches and must not ask
  // for one.
  req_.GradationRef = NCBDataRef{};
  ASSERT_EQ(gray_(&req_, output_.c_str()), 0);
  Output o = ReadBack(dir_ / "chart.tif");
  ASSERT_EQ(o.image.size(), size_t{300} * 200 * 6);
  // The box is the [Text] section's: 10 + 280 = 290 and 150 + 40 = 190.
  const Changed changed = ChangedPixels(o, 10, 150, 290, 190);
  EXPECT_GT(changed.text, 0);
  EXPECT_EQ(changed.outside, 0);
  req_.TiffLibraryRef.kind = 0;
  EXPECT_EQ(gray_(&req_, output_.c_str()), -3);
  EXPECT_EQ(gray_(nullptr, output_.c_str()), -3);
}

// A text of 72 points is drawn into its box; -1 (65535 once it is a font
// size) or 73 points is a bad settings file, and no chart is written. Both
// calls draw with the default face, on a base chart of 800 x 800 pixels with
// a text box of 780 x 770 from (10, 20) that a glyph 720 pixels high fits.
TEST_F(ChartMakerExports, TextSizesUpTo72Points) {
  // Changes the member, not a local chart, because ChangedPixels takes its dimensions and base
  // samples from chart_.
  chart_.width = chart_.length = 800;
  WriteBase(dir_ / "base.tif", chart_);
  struct Case {
    const char* size;
    int code;
  };
  const Case cases[] = {{"72", 0}, {"73", -8}, {"-1", -8}, {"65535", -8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SetSettings(Replace(SettingsText(), "Width=280\nHeight=40\nPosX=10\nPosY=150\nSize=2",
                        std::string("Width=780\nHeight=770\nPosX=10\nPosY=20\nSize=") + c.size));
    // Removed here because gray_ is called directly; the check below needs to know that a file
    // comes from this call.
    std::filesystem::remove(dir_ / "chart.tif");
    ASSERT_EQ(gray_(&req_, output_.c_str()), c.code);
    ASSERT_EQ(std::filesystem::exists(dir_ / "chart.tif"), c.code == 0);
    if (c.code == 0) {
      // The text's pixels, all samples 0, lie in its box.
      Output o = ReadBack(dir_ / "chart.tif");
      ASSERT_EQ(o.image.size(), size_t{800} * 800 * 6);
      const Changed changed = ChangedPixels(o, 10, 20, 790, 790);
      EXPECT_GT(changed.text, 0);
      EXPECT_EQ(changed.outside, 0);
    }
    // The ordinary chart draws the same [Text] box and has to judge the size alike.
    EXPECT_EQ(Make(1), c.code);
  }
}

}  // namespace
}  // namespace zel::chart
