// The analysis steps' edge cases on drawn pictures: line detection
// outcomes, skew, frame, intermediate images, slit scale and print skew.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "scancorrect/chartscanner/concentration.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;
using scancorrect::test::ChartSession;

namespace {

// Fills row by row through GetPixelAddress, so nothing is assumed about how rows follow each other
// in memory. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::unique_ptr<CBmpFile> White(std::uint32_t w, std::uint32_t h) {
  auto bmp = std::make_unique<CBmpFile>();
  EXPECT_EQ(bmp->Create(w, h, 0), kBmpOk);
  for (std::uint32_t y = 0; y < h; ++y) std::fill_n(bmp->GetPixelAddress(0, y), w, std::uint8_t(255));
  return bmp;
}

// The right and lower bounds are exclusive, and the box is cut to the picture, so callers may draw
// past its edges. Drawing with 255 erases.
void Box(CBmpFile& img, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t v = 0) {
  for (std::uint32_t y = y0; y < y1 && y < std::uint32_t(img.GetHeight()); ++y)
    for (std::uint32_t x = x0; x < x1 && x < img.GetWidth(); ++x) *img.GetPixelAddress(x, y) = v;
}

// Searches the whole operation log of the session, so a text written by an earlier step of the
// same test also counts as found.
bool Logged(const ChartSession& s, const std::string& text) { return s.OpeLog().find(text) != std::string::npos; }

TEST(LineDetect, OutcomesGiveTheirCodesAndTexts) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  struct Case {
    int outcome;
    std::uint32_t code;
    const char* message;
  };
  for (const Case c : {Case{kLineNoAverage, 12, "Failed to allocate buffer for detect line."},
                       Case{kLineNoDarkPixel, 9, "Line is not detected."},
                       Case{kLineTooWide, 24, "Reason of many dust, line is detected, but it is too thick."},
                       Case{kLineBadArgument, 203, "Unknown error is occured to detect line."}}) {
    EXPECT_EQ(CCorrection::ReportLineDetectError(s.info->GetLog(), "Fn", "ctx", c.outcome), c.code);
    EXPECT_TRUE(Logged(s, c.message)) << c.message;
  }
  // A null log or a null context must be tolerated; both calls still give a code.
  EXPECT_EQ(CCorrection::ReportLineDetectError(nullptr, "Fn", "ctx", 3), 203u);
  EXPECT_EQ(CCorrection::ReportLineDetectError(s.info->GetLog(), "Fn", nullptr, 3), 203u);
  // Px takes tenths of a millimetre and cuts off the fraction: 2540 * 720 / 254 = 7200, while 1 *
  // 720 / 254 = 2.83 becomes 2. PxMm takes whole millimetres and does not cut: 5 mm are 141.7
  // pixels and give 142.
  EXPECT_EQ(CCorrection::Px(2540, 720), 7200u);
  EXPECT_EQ(CCorrection::Px(1, 720), 2u);
  EXPECT_EQ(CCorrection::Px(10, 720), 28u);
  EXPECT_EQ(CCorrection::PxMm(5, 720), 142u);
}

TEST(Skew, LevelRisingMissingThickAndOutsideLines) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  // A reference into the session's own definitions: changing d changes what the engine uses from
  // then on, in all later blocks of the test.
  DefData& d = s.Def();
  // The windows are converted with the engine's own function, so the lines drawn below fall
  // exactly into the columns that it searches.
  const std::uint32_t x1 = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[0], 720);
  const std::uint32_t x2 = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], 720);
  const std::uint32_t w = CCorrection::Px(d.LINE_SCAN_WIDTH, 720);
  // The width leaves 20 columns after the right window, and the height is 50 rows more than the
  // search band; a picture lower than the band is refused, as a later block shows.
  const std::uint32_t W = x2 + w + 20, H = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, 720) + 50;
  // Start values that no case expects, so the zeros of the level line prove that both results are
  // written.
  double angle = 9;
  std::uint32_t shift = 9;
  {  // level
    auto img = White(W, H);
    Box(*img, 0, 99, W, 102);
    ASSERT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(shift, 0u);
  }
  {  // rising to the right by 20 rows
    auto img = White(W, H);
    // Each window gets its own short line, with centres at rows 120 and 100, so the slope depends
    // on these two rows only.
    Box(*img, x1, 119, x1 + w, 122);
    Box(*img, x2, 99, x2 + w, 102);
    ASSERT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 0u);
    // Rows count downwards, so a line rising to the right gives a negative angle. The shift is
    // unsigned and uses the size of the slope alone, cut to whole rows.
    EXPECT_DOUBLE_EQ(angle, std::atan2(-20.0, double(x2) - x1));
    EXPECT_EQ(shift, std::uint32_t(H * std::sin(std::atan2(20.0, double(x2) - x1))));
    EXPECT_GT(shift, 0u);
  }
  {  // no line at the right
    auto img = White(W, H);
    // The left window still finds its line, so the message has to name the right one.
    Box(*img, x1, 99, x1 + w, 102);
    EXPECT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 7u);
    EXPECT_TRUE(Logged(s, "Failed to detect horizontal line for skew correct, at right coordinate."));
    EXPECT_TRUE(Logged(s, "Line is not detected."));
  }
  {  // too thick (dust on the line)
    auto img = White(W, H);
    // The bar is two rows thicker than the limit and crosses both windows; the left one is
    // searched first and gives the message.
    Box(*img, 0, 99, W, 99 + d.LINE_SCAN_THICK_LIMIT + 2);
    EXPECT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 24u);
    EXPECT_TRUE(Logged(s, "Failed to detect horizontal line for skew correct, at left coordinate."));
  }
  {  // the search band is taller than the picture: no clipped search
    auto img = White(W, 100);
    // The line itself is thin and complete, so the height of the picture is the only reason to
    // fail.
    Box(*img, 0, 49, W, 52);
    EXPECT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 203u);
    EXPECT_TRUE(Logged(s, "Unknown error is occured to detect line."));
  }
  {  // search positions out of order
    // Equal positions are refused as well, since the slope needs a distance to divide by. This
    // changes the shared definitions, so the block has to stay last.
    d.SIDE_LINE_SCAN_X1_X2[1] = d.SIDE_LINE_SCAN_X1_X2[0];
    auto img = White(W, H);
    EXPECT_EQ(s.engine->CalcSkew(img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &angle, &shift), 7u);
    EXPECT_TRUE(Logged(s, "if( x1 >= x2 )"));
  }
}

// A frame picture of the authored windows at 720 dpi.
struct FramePicture {
  // Owns its picture; W and H are kept beside it because the expected positions are computed from
  // them.
  std::uint32_t W, H;
  std::unique_ptr<CBmpFile> img;
};

FramePicture Frame(const DefData& d) {
  const std::uint32_t x2 = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], 720);
  const std::uint32_t h = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, 720);
  // The height is two search bands plus 200 rows, so a band at the top and one at the bottom do
  // not overlap. The right line ends up 100 columns beyond the start of the right search window.
  FramePicture f{x2 + 400, 2 * h + 200, nullptr};
  f.img = White(f.W, f.H);
  Box(*f.img, 0, 299, f.W, 302);                    // top, centre 300
  Box(*f.img, 0, f.H - 301, f.W, f.H - 298);        // bottom, centre H - 300
  Box(*f.img, 299, 0, 302, f.H);                    // left, centre 300
  Box(*f.img, f.W - 301, 0, f.W - 298, f.H);        // right, centre W - 300
  return f;
}

TEST(RuledLines, FrameFormulasAndFailures) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  FramePicture f = Frame(d);
  std::uint32_t l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(s.engine->GetRuledLinePosition(&l, &t, &r, &b, f.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, 0), 0u);
  // 720 dpi print and scan: top = t - 0.5 rounded down, bottom = b + 0.5.
  EXPECT_EQ(t, ((300u + 300 + 1) * 720 - 720) / (2 * 720));
  // The two side centres are added and halved at the end, which keeps half rows. Top: (601 * 720 -
  // 720) / 1440 = 300. Bottom: the same formula with plus gives H - 299, one row below the line's
  // centre.
  EXPECT_EQ(b, ((2 * (f.H - 300) + 1) * 720 + 720) / (2 * 720));
  EXPECT_EQ(l, 300u);
  EXPECT_EQ(r, f.W - 300);
  CBmpFile* trim = nullptr;
  ASSERT_EQ(s.engine->CreateRuledLineTrimImage(0, f.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &trim, 0), 0u);
  // The engine hands the new picture over to the caller, who has to free it.
  std::unique_ptr<CBmpFile> trimmed(trim);
  // Both ends belong to the frame, so the size is the difference plus one.
  EXPECT_EQ(trimmed->GetWidth(), r - l + 1);
  EXPECT_EQ(std::uint32_t(trimmed->GetHeight()), b - t + 1);
  // The same frame seen through GetPatternHorzLinePos.
  std::uint32_t pt = 0, pb = 0;
  ASSERT_EQ(s.engine->GetPatternHorzLinePos(f.img.get(), 720, 720, &pt, &pb), 0u);
  EXPECT_EQ(pt, t);
  EXPECT_EQ(pb, b);
  EXPECT_EQ(s.engine->GetPatternHorzLinePos(nullptr, 720, 720, &pt, &pb), 203u);
  EXPECT_TRUE(Logged(s, "Invalid parameter"));

  // The upper line steeper than the limit.
  {
    FramePicture g = Frame(d);
    const std::uint32_t x2 = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], 720);
    // Erases the level line, then draws it at row 300 up to the right window and at row 600 from
    // there on. The two windows thus see a step of 300 rows. Each failure uses a fresh picture, as
    // f is needed again at the end.
    Box(*g.img, 0, 299, g.W, 302, 255);
    Box(*g.img, 0, 299, x2, 302);
    Box(*g.img, x2, 599, g.W, 602);
    EXPECT_EQ(s.engine->GetRuledLinePosition(&l, &t, &r, &b, g.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, 0),
              8u);
    EXPECT_TRUE(Logged(s, "Top line for trimming is too skewed."));
  }
  // No lower line: 9; no right line: 10.
  {
    FramePicture g = Frame(d);
    Box(*g.img, 0, g.H - 301, g.W, g.H - 298, 255);
    EXPECT_EQ(s.engine->GetRuledLinePosition(&l, &t, &r, &b, g.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, 0),
              9u);
    EXPECT_TRUE(Logged(s, "Failed to detect lower horizontal line for trimming, at left coordinate."));
  }
  {
    FramePicture g = Frame(d);
    Box(*g.img, g.W - 301, 0, g.W - 298, g.H, 255);
    EXPECT_EQ(s.engine->CreateRuledLineTrimImage(0, g.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, &trim, 0),
              10u);
    // Before the call trim still held the address of the picture that trimmed owns. A failing call
    // has to clear it, or a caller could take the old picture for a new one.
    EXPECT_EQ(trim, nullptr);
    EXPECT_TRUE(Logged(s, "Failed to detect right vertical line for trimming."));
  }
  // Equal search positions: no order test, no slope test.
  d.SIDE_LINE_SCAN_X1_X2[1] = d.SIDE_LINE_SCAN_X1_X2[0];
  // Unlike CalcSkew, which refuses equal positions with 7, this call accepts them and still finds
  // the frame.
  EXPECT_EQ(s.engine->GetRuledLinePosition(&l, &t, &r, &b, f.img.get(), d.LINE_TONE, d.LINE_SCAN_THICK_LIMIT, 0), 0u);
}

// The callback gets no user pointer, so what it saw is kept in globals. The kind starts at 99,
// which stands for not called yet.
std::string g_callback_name;
std::uint32_t g_callback_kind = 99;
void ImageCallback(const char* name, std::uint32_t kind) {
  g_callback_name = name;
  g_callback_kind = kind;
}

TEST(IntermediateImages, SwitchNameAndCallback) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  auto img = White(8, 8);
  // The function's address travels as an integer, so the compiler cannot check its signature;
  // ImageCallback has to match what the engine calls.
  const DebugParams debug{reinterpret_cast<std::uintptr_t>(&ImageCallback), 0};
  s.info->SetDebugParam(&debug);
  s.Def().BMP_SWITCH = 0;
  // With the switch off the call still returns 0, so only the untouched 99 shows that nothing was
  // reported.
  EXPECT_EQ(s.engine->OutputImage(img.get(), 10, kImageScan), 0u);
  EXPECT_EQ(g_callback_kind, 99u);
  s.Def().BMP_SWITCH = 1;
  EXPECT_EQ(s.engine->OutputImage(img.get(), 10, kImageScan), 0u);
  // The picture index is written as two hexadecimal digits, 10 as 0A, followed by a suffix for the
  // kind. The callback receives the full path.
  EXPECT_EQ(g_callback_name, s.folders.work + "QRG0ASCN.BMP");
  EXPECT_EQ(g_callback_kind, 0u);
  EXPECT_TRUE(std::filesystem::exists(s.folders.work + "QRG0ASCN.BMP"));
  EXPECT_EQ(s.engine->OutputImage(img.get(), 3, kImagePrintSkewRight), 0u);
  EXPECT_TRUE(std::filesystem::exists(s.folders.work + "QRG03PRTSKEW_R.BMP"));
  // An unknown kind and a missing picture are argument errors, even though the switch is on.
  EXPECT_EQ(s.engine->OutputImage(img.get(), 0, 9), 203u);
  EXPECT_EQ(s.engine->OutputImage(nullptr, 0, 0), 203u);
  // Opening a scan writes kind 0 of the scan index.
  ASSERT_EQ(img->Save((s.folders.work + "scan.bmp").c_str(), 1), kBmpOk);
  CBmpFile* opened = nullptr;
  ASSERT_EQ(s.engine->OpenBRSPattern(4, s.folders.work.c_str(), "scan.bmp", &opened), 0u);
  std::unique_ptr<CBmpFile> keep(opened);
  EXPECT_TRUE(std::filesystem::exists(s.folders.work + "QRG04SCN.BMP"));
  // The failed open clears opened, which still held the address of the first picture; that one
  // stays with keep.
  EXPECT_EQ(s.engine->OpenBRSPattern(0, s.folders.work.c_str(), "none.bmp", &opened), 12u);
  EXPECT_EQ(opened, nullptr);
  EXPECT_TRUE(Logged(s, "(*ppBmpScan)->Open()"));
  // The line-search dumps: one CSV per window in a dated folder.
  s.Ini().OUTPUT_DENSITY_LINEDETECTPART_SWITCH = 1;
  // The dumps return 1 for done and 0 for switched off; these are not the engine's error codes.
  EXPECT_EQ(s.engine->OutputDensityLineDetectPart(img.get(), 0, 0, 4, 6, 1, 0, 2), 1);
  char dated[260];
  // Asks for the folder a second time just to learn its name; a folder that already exists counts
  // as success.
  ASSERT_EQ(CCorrection::CreateDateFolder(s.folders.work.c_str(), dated, sizeof dated), 1);
  std::size_t csv = 0;
  for (const auto& e : std::filesystem::directory_iterator(dated)) csv += e.path().extension() == ".csv";
  EXPECT_EQ(csv, 1u);
  s.Ini().OUTPUT_DENSITY_LINEDETECTPART_SWITCH = 0;
  EXPECT_EQ(s.engine->OutputDensityLineDetectPart(img.get(), 0, 0, 4, 6, 1, 0, 2), 0);
}

// A slit picture: ticks of `len` columns from x0, 3 rows thick, every 72
// rows from `first`.
std::unique_ptr<CBmpFile> Slits(std::uint32_t W, std::uint32_t H, std::uint32_t x0, std::uint32_t len,
                                std::uint32_t first) {
  // A tick that would not fit completely is left out, so the last one is never cut by the lower
  // edge.
  auto img = White(W, H);
  for (std::uint32_t y = first; y + 3 <= H; y += 72) Box(*img, x0, y, x0 + len, y + 3);
  return img;
}

TEST(SlitScale, RangeCentreShapeAndSideTests) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  std::uint32_t head = 9, tail = 9;
  // Head computed below 0 and tail above the last row are limited.
  auto edge = Slits(400, 700, 50, 300, 1);
  ASSERT_EQ(s.engine->SearchSlitRange(edge.get(), &head, &tail, 128, 720, 10), 0u);
  // The rows are unsigned, so without the limit a head above the picture would turn into a huge
  // number.
  EXPECT_EQ(head, 0u);
  // Ticks start at 0, 72 and so on up to 648; the last one covers rows 648 to 650 and the picture
  // ends at row 651.
  auto low = Slits(400, 652, 50, 300, 0);  // the last tick ends at the last row but one
  ASSERT_EQ(s.engine->SearchSlitRange(low.get(), &head, &tail, 128, 720, 10), 0u);
  EXPECT_EQ(tail, 651u);
  // The temporary picture lives until the end of the full expression, so passing its raw pointer
  // is valid here.
  EXPECT_EQ(s.engine->SearchSlitRange(White(40, 40).get(), &head, &tail, 128, 720, 10), 203u);
  EXPECT_TRUE(Logged(s, "Not found the head position that over limit."));

  // Gravity centre: the middle of the ticks; none for equal columns.
  EXPECT_EQ(CCorrection::GetSlitGravityCenter(Slits(400, 200, 100, 200, 10).get()), 200u);
  EXPECT_EQ(CCorrection::GetSlitGravityCenter(White(30, 30).get()), 0xFFFFFFFFu);

  // Fixes the resolutions and a progress weight of 0 for the cases below, and writes the head into
  // the variable shared by the whole test.
  const auto trim = [&](const CBmpFile* img, CBmpFile** out) {
    return s.engine->TrimScaleFromHorizontalGravityCenter(img, 720, 720, 0, &head, out);
  };
  CBmpFile* out = nullptr;
  // The authored scale: ticks of 10 mm in a 16 mm column.
  {
    const std::uint32_t len = CCorrection::Px(d.LOCATION_SCALE_W, 720);
    // The ticks are centred, which leaves equal white margins on both sides, as the distance tests
    // need.
    auto img = Slits(453, 1500, (453 - len) / 2, len, 36);
    ASSERT_EQ(trim(img.get(), &out), 0u) << s.OpeLog();
    std::unique_ptr<CBmpFile> scale(out);
    // The cut includes the columns at both ends, hence one more than the tick length.
    EXPECT_EQ(scale->GetWidth(), len + 1);
    EXPECT_TRUE(Logged(s, "GravCenter :"));
  }
  // Ticks across every column: no centre, 12.
  EXPECT_EQ(trim(Slits(453, 1500, 0, 453, 36).get(), &out), 12u);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(Logged(s, "GravCenter == 0xFFFFFFFF"));
  // Ticks touching the left edge: the centre lies closer than the distance.
  EXPECT_EQ(trim(Slits(500, 1500, 0, 300, 36).get(), &out), 16u);
  EXPECT_TRUE(Logged(s, "if( Dist > GravCenter"));
  // Ticks longer than the distances allow.
  EXPECT_EQ(trim(Slits(700, 1500, 100, 500, 36).get(), &out), 16u);
  EXPECT_TRUE(Logged(s, "CheckVerticalOutOfBound( ... - Dist )"));
  // Both distances 0: no out-of-bound test; the window reaching past both
  // edges is cut to the picture.
  d.LOCATION_DIST_CHK_OB_L = d.LOCATION_DIST_CHK_OB_R = 0;
  {
    auto img = Slits(200, 1500, 0, 200, 36);
    // Clears the first 20 columns. Without this all columns would be equal, there would be no
    // gravity centre, and the call would end with 12 as above.
    Box(*img, 0, 0, 20, 1500, 255);
    ASSERT_EQ(trim(img.get(), &out), 0u) << s.OpeLog();
    std::unique_ptr<CBmpFile> scale(out);
    EXPECT_EQ(scale->GetWidth(), 200u);
    EXPECT_TRUE(Logged(s, "New TrimL : : 0") || Logged(s, "New TrimL : 0"));
  }
  // A slit far from the top of its picture fails the edge distance.
  d.LOCATION_DIST_CHK_SEPARATE = 1;
  // The side distances are still 0 from the block above, so the out-of-bound tests are skipped and
  // the edge distance is what fails.
  EXPECT_EQ(trim(Slits(453, 1500, 76, 300, 36).get(), &out), 16u);
  EXPECT_TRUE(Logged(s, "CheckEdgeDistance( ..., TRUE)"));

  // Side edges dark for longer than one slit step (72 rows at 720).
  auto side = White(50, 300);
  Box(*side, 0, 10, 1, 82);  // 72 rows: accepted
  EXPECT_EQ(s.engine->CheckScaleImageSideEdge(side.get(), 128, 10, 720), 0u);
  // Extends the box above by one row: rows 10 to 82 are now dark without a break, one more than a
  // slit step.
  Box(*side, 0, 82, 1, 83);  // 73 rows
  EXPECT_EQ(s.engine->CheckScaleImageSideEdge(side.get(), 128, 10, 720), 16u);
  EXPECT_TRUE(Logged(s, "Dark pixels are continued long at left edge of scale."));
  auto right = White(50, 300);
  // Column 49 is the last one; its 100 dark rows start at the very top, so the run needs no light
  // row before it.
  Box(*right, 49, 0, 50, 100);
  EXPECT_EQ(s.engine->CheckScaleImageSideEdge(right.get(), 128, 10, 720), 16u);
  EXPECT_TRUE(Logged(s, "Dark pixels are continued long at right edge of scale."));
}

TEST(PrintScale, ScaledToThePatternSizeAndVersionRefused) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  auto img = White(300, 100);
  CBmpFile* out = nullptr;
  ASSERT_EQ(s.engine->CreatePrintScaledImage(0, img.get(), 1, &out), 0u);
  std::unique_ptr<CBmpFile> scaled(out);
  // The result takes the pattern's size in both directions, whatever the proportions of the 300 x
  // 100 input.
  EXPECT_EQ(scaled->GetWidth(), s.Def().PATTERN_WIDTH);
  EXPECT_EQ(std::uint32_t(scaled->GetHeight()), s.Def().PATTERN_RASTER);
  // Version 1 was accepted above and 2 is the first one refused; the picture itself is the same.
  EXPECT_EQ(s.engine->CreatePrintScaledImage(0, img.get(), 2, &out), 203u);
  EXPECT_TRUE(Logged(s, "if(PatternVersion >= QSCN_ENUM_PATTERN_VER_CNT)"));
}

// Print skew at 1440 dpi scan, 720 dpi print: two fields of 10 x 30 mm at
// x 0 and 20 mm; lines across both at rows `top` and top + gap (right: gapR).
struct PrintSkewCase {
  const char* name;
  // Gaps and the extra offset are in scan rows at 1440 dpi, while the standard length and both
  // permitted differences are in print rows at 720 dpi, half as many.
  std::uint32_t gap_left, gap_right, right_top_extra;
  std::uint32_t standard, permit_std, permit_lr;
  std::uint32_t code;
  // Null when the case checks the code only.
  const char* text;
};

class PrintSkew : public ::testing::TestWithParam<PrintSkewCase> {};

TEST_P(PrintSkew, DistancesAgainstTheLimits) {
  const PrintSkewCase c = GetParam();
  ChartSession s(6);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  // The expected distances in the cases hold only for this ratio of scan to print resolution, so
  // the test stops if the session's definitions differ.
  ASSERT_EQ(d.SCAN_RES_Y, 1440u);
  ASSERT_EQ(d.Y_RESOLUTION, 720u);
  d.PRINTSKEW_TRIM_L_LEFT = 0;
  d.PRINTSKEW_TRIM_R_LEFT = 20;
  d.PRINTSKEW_TRIM_TOP = 0;
  d.PRINTSKEW_TRIM_WIDTH_HEIGHT[0] = 10;
  d.PRINTSKEW_TRIM_WIDTH_HEIGHT[1] = 30;
  d.PRINTSKEW_L_LINE_SCAN_X = d.PRINTSKEW_R_LINE_SCAN_X = 40;
  d.PRINTSKEW_LINE_SCAN_AREA[0] = 100;
  d.PRINTSKEW_LINE_SCAN_AREA[1] = 250;
  d.PRINTSKEW_STANDARD_LENGTH = c.standard;
  d.PrintSkewPermitDiffSTD = c.permit_std;
  d.PrintSkewPermitDiffLR = c.permit_lr;
  s.Ini().SKEW_ANGLE_MAX_100TH = 10;
  // The lines of the left half end where those of the right half begin, so each field sees only
  // its own pair and the two gaps can differ.
  const std::uint32_t mid = CCorrection::PxMm(20, 1440);
  auto img = White(CCorrection::PxMm(31, 1440), CCorrection::PxMm(35, 1440));
  const std::uint32_t top = 200;
  // Three rows from top - 1 to top + 1, so that the detected centre is exactly top; the other
  // lines are drawn in the same way.
  Box(*img, 0, top - 1, mid, top + 2);
  Box(*img, 0, top + c.gap_left - 1, mid, top + c.gap_left + 2);
  Box(*img, mid, top + c.right_top_extra - 1, img->GetWidth(), top + c.right_top_extra + 2);
  Box(*img, mid, top + c.right_top_extra + c.gap_right - 1, img->GetWidth(),
      top + c.right_top_extra + c.gap_right + 2);
  EXPECT_EQ(s.engine->CheckPrintSkewError(0, img.get(), nullptr), c.code) << c.name << "\n" << s.OpeLog();
  if (c.text) {
    EXPECT_TRUE(Logged(s, c.text)) << c.name;
  }
}

// A gap of 402 gives 404 / 2 = 202 print rows, 404 gives 203 and 398 gives 200. Limits are
// inclusive: 204 - 201 = 3 passes with 3 permitted, 205 - 201 = 4 does not. For left against
// right, 202 - 201 = 1 passes and 203 - 201 = 2 fails. In the last case the lower left line would
// lie at row 2000, but the picture has only 1984 rows, so nothing is drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSkew,
    ::testing::Values(
        // 400 scan rows at angle 0: trunc(402 x 720 / 1440) = 201.
        PrintSkewCase{"example", 400, 400, 0, 201, 0, 0, 0, "Left Distance   : 201"},
        PrintSkewCase{"at the standard limit", 400, 400, 0, 204, 3, 0, 0, nullptr},
        PrintSkewCase{"one over the standard", 400, 400, 0, 205, 3, 0, 18,
                      "(QSCN_UINT32)abs( DistanceL - LogicalVal ) > pDefData->PrintSkewPermitDiffSTD"},
        PrintSkewCase{"left and right at the limit", 400, 402, 0, 201, 5, 1, 0, "Right Distance  : 202"},
        PrintSkewCase{"left and right one over", 400, 404, 0, 201, 5, 1, 18,
                      "(QSCN_UINT32)abs( DistanceL - DistanceR ) > pDefData->PrintSkewPermitDiffLR"},
        PrintSkewCase{"right off the standard", 402, 398, 0, 202, 1, 5, 18,
                      "(QSCN_UINT32)abs( DistanceR - LogicalVal ) > pDefData->PrintSkewPermitDiffSTD"},
        PrintSkewCase{"slope over the limit", 400, 400, 6, 201, 5, 5, 8, "Slope skew is bigger than limit"},
        PrintSkewCase{"no lower line", 1800, 400, 0, 201, 5, 5, 7,
                      "Failed to detect lower horizontal line for print skew check, at left coordinate."}));

}  // namespace

namespace {

std::uint32_t Progress(CInfo& info) {
  std::uint32_t v = 0;
  info.GetStatus(kStatusProgress, &v);
  return v;
}

TEST(StopRequest, ProgressWeightsAndAStopMidway) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  const DefData& d = s.Def();
  const std::uint32_t len = CCorrection::Px(d.LOCATION_SCALE_W, 720);
  auto img = Slits(453, 1500, (453 - len) / 2, len, 36);
  std::uint32_t head = 0;
  CBmpFile* out = nullptr;
  // Running: the slit trim adds its weight five times, the location four.
  ASSERT_EQ(s.engine->TrimScaleFromHorizontalGravityCenter(img.get(), 720, 720, 3, &head, &out), 0u);
  delete out;
  EXPECT_EQ(Progress(*s.info), 15u);
  ASSERT_EQ(s.engine->CreateLocationFromImage(img.get(), 0, 720, "run.dat", 2), 0u);
  EXPECT_EQ(Progress(*s.info), 23u);
  EXPECT_TRUE(std::filesystem::exists(s.folders.work + "run.dat"));
  // Stopped: both return 0 at their first test, with nothing made.
  s.info->ResetRunEvent();
  // A stopped call returns 0 like a successful one, so a caller has to look at the picture pointer
  // before using it.
  EXPECT_EQ(s.engine->TrimScaleFromHorizontalGravityCenter(img.get(), 720, 720, 3, &head, &out), 0u);
  // The pointer still held the address of the picture deleted above; the stopped call has to clear
  // it.
  EXPECT_EQ(out, nullptr);
  // Uses a new file name, because run.dat already exists from the first run.
  EXPECT_EQ(s.engine->CreateLocationFromImage(img.get(), 0, 720, "stop.dat", 2), 0u);
  EXPECT_FALSE(std::filesystem::exists(s.folders.work + "stop.dat"));
  // Each stopped call still adds its weight once: 23 + 3 + 2 = 28.
  EXPECT_EQ(Progress(*s.info), 28u);
}

}  // namespace

namespace {

// A profile with given values from raster `first` on.
class TestProfile : public CConcentration {
 public:
  // Sets the inherited members directly, so a profile with known values needs no picture to be
  // measured. The count has to match the length of the array.
  TestProfile(std::uint32_t first, std::initializer_list<double> v) {
    first_ = first;
    count_ = std::uint32_t(v.size());
    values_ = std::make_unique<double[]>(v.size());
    std::copy(v.begin(), v.end(), values_.get());
  }
};

TEST(BandDump, ValuesWithThreeDecimalsAndAFileThatCannotBeMade) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  // The two profiles differ in length and values, so the text read back shows that the second one
  // was written.
  TestProfile profiles[2] = {TestProfile(0, {1}), TestProfile(4, {10.5, 200.25, 33.125})};
  // Returns 0 both when switched off and when there are no profiles, so the two cases look the
  // same to the caller.
  EXPECT_EQ(s.engine->OutputDensityBand(profiles, 3, 0, 1, 0), 0);  // switched off
  s.Ini().OUTPUT_DENSITY_BAND_SWITCH = 1;
  EXPECT_EQ(s.engine->OutputDensityBand(nullptr, 3, 0, 1, 0), 0);
  // The 0 and 1 before the last argument appear in the file name as 0102. The last argument
  // selects the REVISESLANT file name.
  ASSERT_EQ(s.engine->OutputDensityBand(profiles, 3, 0, 1, 1), 1);
  char dated[260];
  ASSERT_EQ(CCorrection::CreateDateFolder(s.folders.work.c_str(), dated, sizeof dated), 1);
  std::string text;
  for (const auto& e : std::filesystem::directory_iterator(dated)) {
    EXPECT_EQ(e.path().filename().string().rfind(s.Ini().OUTPUT_DENSITY_BAND_REVISESLANT_FILE, 0), 0u);
    EXPECT_NE(e.path().filename().string().find("_0102.csv"), std::string::npos);
    text = zel::test::ReadFile(e.path().string());
  }
  // One value per line with a carriage return and line feed. The starting raster 4 is not written,
  // so the file alone does not tell where the profile begins.
  EXPECT_EQ(text, "10.500\r\n200.250\r\n33.125\r\n");
  // The file cannot be created: the dump still reports done.
  std::snprintf(s.Ini().OUTPUT_DENSITY_BAND_FILE, sizeof s.Ini().OUTPUT_DENSITY_BAND_FILE, "%s", "no/such/dir");
  // The last argument is 0, so the name changed just above is the one used. A return of 1
  // therefore does not prove that a file exists.
  EXPECT_EQ(s.engine->OutputDensityBand(profiles, 3, 0, 1, 0), 1);
}

}  // namespace
