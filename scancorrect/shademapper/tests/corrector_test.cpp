// The measuring tools on profiles, pictures and files.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scancorrect/common/log.h"
#include "scancorrect/shademapper/corrector.h"
#include "scancorrect/shademapper/info.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using namespace scancorrect::shademapper;

namespace {

// The member order matters: folder needs root, and info and corrector need folder. Destruction
// runs backwards, so corrector goes before the info it points to, and the temporary folder goes
// last.
struct Tools {
  zel::test::TempRoot root;
  std::string folder = root.path().string() + "/";
  CInfo info{folder.c_str(), folder.c_str()};
  CCorrector corrector{&info, folder.c_str()};
  Tools() { info.GetLog()->OpenLog("tools.log", true); }
  std::string Log() const { return zel::test::ReadFile(folder + "tools.log"); }
};

// A grey picture of width x height filled with value.
std::unique_ptr<shademapper::CBmpFile> Picture(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  auto bmp = std::make_unique<shademapper::CBmpFile>();
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need a void
  // function.
  EXPECT_EQ(bmp->Create(w, h, 0), 1);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) *bmp->GetPixelAddress(x, y) = value;
  return bmp;
}

// Runs the detection over the whole profile and copies the lines into a vector that can be
// compared at once. The result code goes out through rc; r is the half-width of the window around
// a peak.
std::vector<double> Lines(CCorrector& c, const std::vector<double>& profile, double offset, std::uint32_t threshold,
                          std::uint32_t r, int* rc) {
  std::unique_ptr<double[]> lines;
  std::uint32_t count = 0;
  *rc = c.CollectLinesFromRasterConcent(profile.data(), std::uint32_t(profile.size()), offset, 0,
                                        std::uint32_t(profile.size()), threshold, r, &lines, &count);
  return std::vector<double>(lines.get(), lines.get() + count);
}

}  // namespace

// A centre is weighted by how far each sample in the window lies above the window's minimum. For
// 200, 210, 200 at indices 2 to 4 that is (0*2 + 10*3 + 0*4) / 10 = 3, and the offset 10.5 makes
// it 13.5.
TEST(ShmLineDetection, CentresOfGravity) {
  Tools t;
  int rc = -1;
  // The worked example: one line, centre at index 3 plus the offset.
  EXPECT_EQ(Lines(t.corrector, {0, 0, 200, 210, 200, 0, 0}, 10.5, 100, 1, &rc), std::vector<double>{13.5});
  EXPECT_EQ(rc, 0);
  // Two peaks apart by one sample at the threshold are two lines.
  std::vector<double> two = Lines(t.corrector, {0, 150, 100, 150, 0}, 0, 100, 0, &rc);
  // The sample of 100 equals the threshold and still ends the run, so a run needs values above it.
  // With r = 0 the window is a single sample of weight 0, and its own index is the result.
  EXPECT_EQ(two, (std::vector<double>{1, 3}));
  // The sample that ends a run is passed over; the next may start a run.
  two = Lines(t.corrector, {200, 0, 200, 0}, 0, 100, 0, &rc);
  EXPECT_EQ(two, (std::vector<double>{0, 2}));
  // A run at the end repeats the last sample: window 3, 4, 4.
  std::vector<double> end = Lines(t.corrector, {0, 0, 0, 120, 180}, 0, 100, 1, &rc);
  ASSERT_EQ(end.size(), 1u);
  // values 120, 180, 180, minimum 120: (0*3 + 60*4 + 60*4) / 120 = 4
  EXPECT_DOUBLE_EQ(end[0], 4.0);
  // An even window (S = 0): its middle index.
  std::vector<double> flat = Lines(t.corrector, {150, 150, 150, 0}, 0, 100, 1, &rc);
  ASSERT_EQ(flat.size(), 1u);
  // Equal samples all have weight 0, so a weighted mean would be 0 / 0. The middle of window 0, 1,
  // 2 is taken instead.
  EXPECT_DOUBLE_EQ(flat[0], 1.0);
  // Counting alone, and a capacity too small.
  const double profile[] = {0, 200, 0, 200, 0, 200};
  std::uint32_t count = 0;
  // Without an output array the call only counts, so a caller can size its buffer from the result
  // and call again.
  EXPECT_EQ(t.corrector.DetectLinesFromRasterConcent(nullptr, &count, profile, 6, 0, 0, 6, 100, 1), 0);
  EXPECT_EQ(count, 3u);
  double out[2];
  // Together with an output array, count is also an input: the room in the array. Three lines do
  // not fit into two places, which gives 203.
  count = 2;
  EXPECT_EQ(t.corrector.DetectLinesFromRasterConcent(out, &count, profile, 6, 0, 0, 6, 100, 1), 203);
  EXPECT_EQ(t.corrector.DetectLinesFromRasterConcent(out, nullptr, profile, 6, 0, 0, 6, 100, 1), 203);
  // from / to bound the walk.
  count = 0;
  EXPECT_EQ(t.corrector.DetectLinesFromRasterConcent(nullptr, &count, profile, 6, 0, 2, 5, 100, 1), 0);
  // The end is exclusive: indices 2 to 4 hold 0, 200, 0 and give one line, while the 200 at index
  // 5 would have started a second.
  EXPECT_EQ(count, 1u);
  const std::string log = t.Log();
  EXPECT_NE(log.find("Buffer to store line positions is insufficient."), std::string::npos);
  EXPECT_NE(log.find("Buffer to store number of line is NULL."), std::string::npos);
  EXPECT_NE(log.find("  Position (dot)  "), std::string::npos);
}

TEST(ShmRasterConcent, MeansAndDustRemoval) {
  Tools t;
  // Darkness is 255 minus the pixel value, so 200 counts as 55 and a black speck as 255.
  auto bmp = Picture(20, 6, 200);  // darkness 55
  // Row 2: one dark speck (5 %), row 4: three (15 %).
  *bmp->GetPixelAddress(7, 2) = 0;
  for (std::uint32_t x : {3u, 9u, 15u}) *bmp->GetPixelAddress(x, 4) = 0;
  std::unique_ptr<double[]> p;
  std::uint32_t n = 0;
  // Dust removal off: plain means.
  ASSERT_EQ(t.corrector.CollectRasterConcent(*bmp, 0, 0, 20, 6, 0, 0, 0, 0, &p, &n), 0);
  ASSERT_EQ(n, 6u);
  EXPECT_DOUBLE_EQ(p[0], 55.0);
  // The speck lifts the plain mean of its row from 55 to 65.
  EXPECT_DOUBLE_EQ(p[2], (19 * 55.0 + 255) / 20);
  // Two sigma, 10 per cent: the single speck is dropped, row 4 fails.
  EXPECT_EQ(t.corrector.CollectRasterConcent(*bmp, 0, 0, 20, 6, 100, 200, 200, 10, &p, &n), 19);
  // The profile of the earlier call is gone as well: a failure leaves no array and a count of 0,
  // so old values cannot be taken for new ones.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(n, 0u);
  const std::string log = t.Log();
  EXPECT_NE(log.find("*** Dust Error is occured ! ***"), std::string::npos);
  EXPECT_NE(log.find("Position  : 4"), std::string::npos);
  EXPECT_NE(log.find("Dust Rate Permit Limit  : 10"), std::string::npos);
  // Rows 0 to 3 leave the failing row 4 out. In row 2 the mean is 65 and the deviation about 43.6,
  // so 255 lies above 65 + 87.2 and is dropped; one pixel in 20 is 5 per cent, within the
  // permitted 10.
  ASSERT_EQ(t.corrector.CollectRasterConcent(*bmp, 0, 0, 20, 4, 100, 200, 200, 10, &p, &n), 0);
  EXPECT_DOUBLE_EQ(p[2], 55.0);
  // Areas outside the picture.
  EXPECT_EQ(t.corrector.CollectRasterConcent(*bmp, 1, 0, 20, 6, 0, 0, 0, 0, &p, &n), 203);
  // Six rows from row 1 would end at row 6, but the last row of the picture is 5.
  EXPECT_EQ(t.corrector.CollectRasterConcent(*bmp, 0, 1, 20, 6, 0, 0, 0, 0, &p, &n), 203);
  EXPECT_EQ(t.corrector.CollectRasterConcent(*bmp, 0, 0, 0, 6, 0, 0, 0, 0, &p, &n), 203);
}

TEST(ShmPrintSkew, LineDistancesAtBothColumns) {
  Tools t;
  auto bmp = Picture(100, 60, 255);
  // Draws a black row from x0 up to but not including x1, so the left and right halves can hold
  // lines at different heights.
  const auto line = [&](std::uint32_t x0, std::uint32_t x1, std::uint32_t y) {
    for (std::uint32_t x = x0; x < x1; ++x) *bmp->GetPixelAddress(x, y) = 0;
  };
  line(0, 50, 10);
  line(0, 50, 40);
  line(50, 100, 12);
  line(50, 100, 45);  // distance 30 left, 33 right
  // Only the distance between the two lines is compared, not their height: 40 - 10 = 30 on the
  // left, 45 - 12 = 33 on the right. The difference of 3 passes a limit of 3 and fails a limit of
  // 2 with 18.
  EXPECT_EQ(t.corrector.CheckPrintSkewError(*bmp, 10, 60, 20, 0, 30, 20, 30, 3), 0);
  EXPECT_EQ(t.corrector.CheckPrintSkewError(*bmp, 10, 60, 20, 0, 30, 20, 30, 2), 18);
}

TEST(ShmMeasureFile, ReadAndMap) {
  Tools t;
  zel::test::WriteFile(t.folder + "scale.txt", "10.5\n15.25 mm\n20\n");
  std::unique_ptr<double[]> v;
  ASSERT_EQ(t.corrector.ReadActualMeasureFile(3, t.folder.c_str(), "scale.txt", &v), 0);
  // The number at the start of the line counts; the text after it is ignored.
  EXPECT_DOUBLE_EQ(v[1], 15.25);
  // Four values are wanted and the file has three: code 12, and the array from the call before is
  // released rather than left in v. A file that cannot be opened gives 11.
  EXPECT_EQ(t.corrector.ReadActualMeasureFile(4, t.folder.c_str(), "scale.txt", &v), 12);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(t.corrector.ReadActualMeasureFile(1, t.folder.c_str(), "none.txt", &v), 11);
  ASSERT_EQ(t.corrector.ReadActualMeasureFile(1, t.folder.c_str(), "scale.txt", &v), 0);  // the rest unread
  EXPECT_NE(t.Log().find("fopen()"), std::string::npos);

  const double X[] = {100, 200, 300};
  const double Y[] = {10, 15.5, 20};
  EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(100, X, Y, 3), 10);
  // Between two known positions the result is linear: 150 is halfway from 100 to 200, so 10 + 0.5
  // * 5.5 = 12.75. At the known positions, both ends included, the listed value comes back.
  EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(150, X, Y, 3), 12.75);
  EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(200, X, Y, 3), 15.5);
  EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(250, X, Y, 3), 17.75);
  EXPECT_DOUBLE_EQ(CCorrector::ToActualPosition(300, X, Y, 3), 20);
}

TEST(ShmDiagnostics, ValueListsAndRowHistograms) {
  Tools t;
  const double values[] = {1.5, -2.25};
  EXPECT_EQ(t.corrector.OutputValueCsv(values, 2, "Values"), 0);
  EXPECT_EQ(t.corrector.OutputValueCsv(values, 0, "Values"), 203);
  auto bmp = Picture(4, 2, 7);
  EXPECT_EQ(t.corrector.OutputDistributionCsv(*bmp, 0, 0, 4, 2, "Rows"), 0);
  std::string values_text, rows_text;
  for (const auto& dated : std::filesystem::directory_iterator(t.folder)) {
    // The lists go into a dated subfolder, while tools.log lies directly in the folder and is
    // passed over. The files are found by the start of their names, as the rest is not fixed.
    if (!dated.is_directory()) continue;
    for (const auto& e : std::filesystem::directory_iterator(dated.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("Values", 0) == 0) values_text = zel::test::ReadFile(e.path());
      if (name.rfind("Rows", 0) == 0) rows_text = zel::test::ReadFile(e.path());
    }
  }
  EXPECT_EQ(values_text, "1.500\r\n-2.250\r\n");
  // The histogram is not cleared between rows.
  const std::size_t eol = rows_text.find("\r\n");
  ASSERT_NE(eol, std::string::npos);
  const std::string first = rows_text.substr(0, eol), second = rows_text.substr(eol + 2);
  // The four pixels of value 7 give 4 in column 7 of the first row; the second row adds its own
  // four and shows 8.
  EXPECT_EQ(first.substr(0, 16), "0,0,0,0,0,0,0,4,");
  EXPECT_EQ(second.substr(0, 16), "0,0,0,0,0,0,0,8,");
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 254);
  // Pictures only with BMP_SWITCH 1.
  EXPECT_EQ(t.corrector.OutputDebugImage(*bmp, DebugKind::kBase, DebugStage::kSkew, 1), 0);
  // With the switch at 0 the call still reports success and just writes nothing.
  EXPECT_FALSE(std::filesystem::exists(t.folder + "SHM_BASE_SKEW01.BMP"));
  t.info.GetParamFilePnt()->Def.BMP_SWITCH = 1;
  EXPECT_EQ(t.corrector.OutputDebugImage(*bmp, DebugKind::kTarget, DebugStage::kTrim, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(t.folder + "SHM_TARGET_TRIM00.BMP"));
}

TEST(ShmSkew, TheAngleLimitAndTheSearchThreshold) {
  Tools t;
  // One dark row in each of the three bands: centre band at row 20, the
  // left band (x 0..9) at row 20, the right band (x 190..199) at row 23.
  auto bmp = Picture(200, 60, 255);
  for (std::uint32_t x = 0; x < 10; ++x) *bmp->GetPixelAddress(x, 20) = 0;
  for (std::uint32_t x = 95; x < 105; ++x) *bmp->GetPixelAddress(x, 20) = 0;
  for (std::uint32_t x = 190; x < 200; ++x) *bmp->GetPixelAddress(x, 23) = 0;
  // The dark rows differ by 3 over the 190 columns between the outer bands. The limit is in whole
  // hundredths of a degree, so rounding this angle down and up gives the nearest limits on either
  // side, 90 and 91.
  const double hundredths = std::atan2(3.0, 190.0) * 180 / M_PI * 100;  // 90.45...
  std::unique_ptr<shademapper::CBmpFile> out;
  double shift = -1;
  const auto deskew = [&](std::uint32_t limit, std::uint32_t threshold) {
    return t.corrector.CreateReviseSkewImage(*bmp, 10, 95, 0, 190, 10, 20, 2, threshold, limit, &out, &shift);
  };
  // A limit of 90 is below the measured angle: code 6 and no picture.
  EXPECT_EQ(deskew(std::uint32_t(std::floor(hundredths)), 100), 6);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(deskew(std::uint32_t(std::ceil(hundredths)), 100), 0);
  ASSERT_NE(out, nullptr);
  const double a = std::atan2(3.0, 190.0);
  const double w2 = out->GetWidth();
  // The width is that of the turned rectangle, cut to whole pixels: 199.975 + 0.947 = 200.92 gives
  // 200.
  EXPECT_EQ(out->GetWidth(), std::uint32_t(std::trunc(200 * std::cos(a) + 60 * std::sin(a))));
  // With those numbers the shift is (199.975 - 100) * 3 / 190, about 1.58.
  EXPECT_DOUBLE_EQ(shift, (200 * std::cos(a) - std::floor(w2 / 2)) * std::tan(a));
  // No row of the centre band reaches the threshold.
  EXPECT_EQ(deskew(9000, 256), 10);
  // Darkness ends at 255, so even the black row cannot reach a threshold of 256, and the search in
  // the centre band fails with 10.
  EXPECT_NE(t.Log().find("Minimum concent for line is bigger than threshold at center."), std::string::npos);
  EXPECT_NE(t.Log().find("Skew angle is bigger than limit."), std::string::npos);
}
