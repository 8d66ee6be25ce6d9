// Location data: made from simulated scans of the authored scale sheet with
// an uneven sensor travel, their file, checks and the corrected image.
#include "scancorrect/chartscanner/location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "scancorrect/chartscanner/tests/chart_fixture.h"

using namespace scancorrect;
using scancorrect::test::ChartSession;

namespace {

// A one-column profile: white with a dark row every `step` rows from `first`.
std::unique_ptr<CBmpFile> Profile(std::uint32_t height, double first, double step) {
  auto bmp = std::make_unique<CBmpFile>();
  EXPECT_EQ(bmp->Create(1, height, 0), kBmpOk);
  for (std::uint32_t y = 0; y < height; ++y) *bmp->GetPixelAddress(0, y) = 255;
  for (double r = first; r < height; r += step) *bmp->GetPixelAddress(0, std::uint32_t(r)) = 0;
  return bmp;
}

// Dark-weighted centre row of the rows [y0, y1) of a picture.
double CentroidRow(const CBmpFile& img, std::int64_t y0, std::int64_t y1) {
  double sum = 0, moment = 0;
  for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, img.GetHeight()); ++y) {
    const std::uint8_t* row = img.GetPixelAddress(0, std::uint32_t(y));
    for (std::uint32_t x = 0; x < img.GetWidth(); ++x) {
      const double d = std::max(0, 200 - int(row[x]));
      sum += d;
      moment += d * (double(y) + 0.5);
    }
  }
  return sum > 0 ? moment / sum - 0.5 : -1;
}

class AuthoredScale : public ::testing::TestWithParam<int> {};

TEST_P(AuthoredScale, LocationFollowsTheUnevenTravel) {
  ChartSession s(GetParam());
  ASSERT_EQ(s.load_result, 0);
  const DefData& d = s.Def();
  scansim::Chart chart;
  ASSERT_TRUE(scansim::DrawScaleSheet(d, d.X_RESOLUTION, &chart));
  const scansim::ScanDpi dpi(d.SCAN_RES_X, d.SCAN_RES_Y);
  const scansim::ScanArea area = scansim::ChartScanArea(chart, dpi);
  const double rows_per_mm = d.SCAN_RES_Y / 25.4;
  scansim::ScanModel m;
  m.skew_deg = 0.1;
  m.scale_y = 1.004;
  // A travel error of 4 rows (at 720) changing over 16 slit steps.
  m.travel_amplitude = 4.0 * d.SCAN_RES_Y / 720;
  m.travel_period_mm = 16 * 25.4 / d.LOCATION_SCALE_RES;
  m.noise_sigma = 2;
  m.lamp_shading = 0.1;
  auto scan = scancorrect::test::Scan(chart, m, dpi, area);
  ASSERT_TRUE(scan);

  std::uint32_t head = 0;
  CBmpFile* raw = nullptr;
  ASSERT_EQ(s.engine->TrimScaleFromHorizontalGravityCenter(scan.get(), d.SCAN_RES_X, d.SCAN_RES_Y, 0, &head, &raw),
            0u)
      << s.OpeLog();
  std::unique_ptr<CBmpFile> scale(raw);
  // The profile's row 0 is bed row area.top + head.
  const std::uint32_t offset = std::uint32_t(area.top) + head;
  ASSERT_EQ(s.engine->CreateLocationFromImage(scale.get(), offset, d.SCAN_RES_Y, d.LOCATION_CORRECT_DATA_FILE, 0), 0u)
      << s.OpeLog();
  CLocation* loc_raw = nullptr;
  ASSERT_EQ(s.engine->OpenLocationData(&loc_raw), 0u) << s.OpeLog();
  ASSERT_NE(loc_raw, nullptr);
  std::unique_ptr<CLocation> location(loc_raw);
  const LocationData& data = *location->Data();
  EXPECT_EQ(data.resolution, d.SCAN_RES_Y);

  // Truth: data row j is the true row head_row + j, i.e. the page point one
  // nominal scan row per row below the first tick; its position is the bed
  // row where the scan shows that point.
  const scansim::ChartMark& tick0 = chart.marks.front();
  ASSERT_EQ(tick0.kind, scansim::ChartMark::kTick);
  const double page_per_row = chart.page.dpi / d.SCAN_RES_Y;
  const scansim::ScanArea bed{0, 0, 1, 1};
  double worst = 0;
  for (std::uint32_t j = 0; j < data.count; ++j) {
    const scansim::Point p{tick0.centre.x, tick0.centre.y + j * page_per_row};
    const double truth = scansim::ForwardMap(m, chart.page.dpi, dpi, bed, p).y - 0.5;
    worst = std::max(worst, std::fabs(data.positions[j] * d.SCAN_RES_Y / 25400.0 - truth));
  }
  EXPECT_LE(worst, 1.5);
  // The travel really moves rows by more than that.
  EXPECT_GT(m.travel_amplitude, 3.0);
  EXPECT_GT(data.count, std::uint32_t(250 * rows_per_mm));

  // Rows of the corrected scan stand at their true rows: each tick lies one
  // nominal step per tick below the first.
  std::unique_ptr<CBmpFile> fixed(location->CreateCorrectImage(scan.get(), d.SCAN_RES_Y, std::uint32_t(area.top)));
  ASSERT_TRUE(fixed);
  const double step = double(d.SCAN_RES_Y) / d.LOCATION_SCALE_RES;
  const double first = double(data.head_row) - area.top;
  double worst_row = 0;
  for (std::uint32_t i = 0; first + (i + 1) * step < fixed->GetHeight(); ++i) {
    const double want = first + i * step;
    const double got = CentroidRow(*fixed, std::int64_t(want - step / 3), std::int64_t(want + step / 3));
    worst_row = std::max(worst_row, std::fabs(got - want));
  }
  EXPECT_LE(worst_row, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, AuthoredScale, ::testing::Values(3, 6));

TEST(Location, FileRoundTripShortFileAndReadOverData) {
  zel::test::TempRoot root;
  const std::string path = (root.path() / "loc.dat").string();
  auto profile = Profile(720, 10, 72);
  CLocation a;
  ASSERT_EQ(a.Create(profile.get(), 720, 10, 100, 128, 40, 1, 5, 5), 0);
  EXPECT_EQ(a.GetResolution(), 720u);
  EXPECT_EQ(a.Data()->head_row, 110u);
  ASSERT_EQ(a.WriteFile(path.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 16 + 8 * std::uintmax_t(a.Data()->count));
  CLocation b;
  ASSERT_EQ(b.ReadFile(path.c_str()), 0);
  EXPECT_EQ(b.Data()->resolution, a.Data()->resolution);
  EXPECT_EQ(b.Data()->head_row, a.Data()->head_row);
  ASSERT_EQ(b.Data()->count, a.Data()->count);
  for (std::uint32_t i = 0; i < a.Data()->count; ++i) EXPECT_EQ(b.Data()->positions[i], a.Data()->positions[i]);
  // Reading over data releases them.
  EXPECT_EQ(b.ReadFile(path.c_str()), kLocationInvalid);
  EXPECT_EQ(b.Data(), nullptr);
  // A file one byte short of its count.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  CLocation c;
  EXPECT_EQ(c.ReadFile(path.c_str()), kLocationReadFailed);
  EXPECT_EQ(c.Data(), nullptr);
  EXPECT_EQ(c.ReadFile((root.path() / "none.dat").string().c_str()), kLocationReadFailed);
  EXPECT_EQ(c.ReadFile(nullptr), kLocationInvalid);
  EXPECT_EQ(c.WriteFile(path.c_str()), kLocationInvalid);
  EXPECT_EQ(a.WriteFile((root.path() / "no" / "dir.dat").string().c_str()), kLocationWriteFailed);
  // A header whose count asks for far more than the file holds.
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const unsigned char head[16] = {0xD0, 2, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    f.write(reinterpret_cast<const char*>(head), 16);
  }
  EXPECT_EQ(c.ReadFile(path.c_str()), kLocationReadFailed);
}

TEST(Location, CreateRefusalsAndShortProfiles) {
  auto profile = Profile(720, 10, 72);
  CLocation l;
  EXPECT_EQ(l.Create(nullptr, 720, 10, 0, 128, 40, 0, 5, 5), kLocationInvalid);
  EXPECT_EQ(l.Create(profile.get(), 0, 10, 0, 128, 40, 0, 5, 5), kLocationInvalid);
  EXPECT_EQ(l.Create(profile.get(), 720, 0, 0, 128, 40, 0, 5, 5), kLocationInvalid);
  ASSERT_EQ(l.Create(profile.get(), 720, 10, 0, 128, 40, 0, 5, 5), 0);
  EXPECT_EQ(l.Create(profile.get(), 720, 10, 0, 128, 40, 0, 5, 5), kLocationInvalid);  // data present
  // Shorter than one step (no count at all) and exactly one step (count 0):
  // no data, no memory asked for.
  for (const std::uint32_t h : {50u, 72u, 143u}) {
    CLocation s;
    EXPECT_EQ(s.Create(Profile(h, 10, 72).get(), 720, 10, 0, 128, 40, 0, 5, 5), kLocationNoMemory) << h;
    EXPECT_EQ(s.Data(), nullptr);
  }
  // No slit darker than the tone in the first step.
  CLocation none;
  EXPECT_EQ(none.Create(Profile(720, 100, 72).get(), 720, 10, 0, 128, 40, 0, 5, 5), kLocationInvalid);
  EXPECT_EQ(none.Data(), nullptr);
}

// A location file of the given positions.
void WriteData(const std::string& path, std::uint32_t res, std::uint32_t head, const std::vector<double>& pos) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::uint32_t words[4] = {res, head, std::uint32_t(pos.size()), 0};
  f.write(reinterpret_cast<const char*>(words), sizeof words);
  f.write(reinterpret_cast<const char*>(pos.data()), std::streamsize(8 * pos.size()));
}

// A profile whose sixth slit lies 6 rows off its place.
std::unique_ptr<CBmpFile> UnevenProfile() {
  auto p = Profile(1440, 36, 72);
  *p->GetPixelAddress(0, 36 + 5 * 72) = 255;
  *p->GetPixelAddress(0, 36 + 5 * 72 + 6) = 0;
  return p;
}

TEST(Location, ChecksAndTolerances) {
  zel::test::TempRoot root;
  const std::string path = (root.path() / "loc.dat").string();
  // Positions growing by exactly one row: both checks pass with tolerance 0.
  // (800 rows per inch: 31.75 um a row, exact in binary.)
  std::vector<double> exact;
  for (int k = 0; k < 500; ++k) exact.push_back((40 + k) * 31.75);
  WriteData(path, 800, 40, exact);
  CLocation a;
  ASSERT_EQ(a.ReadFile(path.c_str()), 0);
  EXPECT_TRUE(a.HeadCheck(0));
  EXPECT_TRUE(a.PitchCheck(0, 10));
  // One row 1 um off fails the pitch check at 0 and passes at 1.
  exact[100] += 1.0;
  WriteData(path, 800, 40, exact);
  CLocation b;
  ASSERT_EQ(b.ReadFile(path.c_str()), 0);
  EXPECT_FALSE(b.PitchCheck(0, 10));
  EXPECT_TRUE(b.PitchCheck(1, 10));
  // Made from slits: even ones pass, a slit out of place gives 11 with the
  // data kept; with the checks off the same profile gives 0.
  CLocation c;
  EXPECT_EQ(c.Create(Profile(1440, 36, 72).get(), 720, 10, 0, 128, 40, 1, 1, 1), 0);
  CLocation e;
  EXPECT_EQ(e.Create(UnevenProfile().get(), 720, 10, 0, 128, 40, 1, 1, 1), kLocationWarning);
  EXPECT_NE(e.Data(), nullptr);
  CLocation f;
  EXPECT_EQ(f.Create(UnevenProfile().get(), 720, 10, 0, 128, 40, 0, 1, 1), 0);
}

TEST(Location, CorrectImageIdentityAndOtherResolution) {
  zel::test::TempRoot root;
  const std::string path = (root.path() / "loc.dat").string();
  // Data that put every row where it is: a copy.
  std::vector<double> exact;
  for (int k = 0; k < 150; ++k) exact.push_back((30 + k) * 25400.0 / 720);
  WriteData(path, 720, 30, exact);
  CLocation a;
  ASSERT_EQ(a.ReadFile(path.c_str()), 0);
  CBmpFile img;
  ASSERT_EQ(img.Create(33, 200, 0), kBmpOk);
  for (std::uint32_t y = 0; y < 200; ++y)
    for (std::uint32_t x = 0; x < 33; ++x) *img.GetPixelAddress(x, y) = std::uint8_t((x * 7 + y * 13) % 256);
  std::unique_ptr<CBmpFile> copy(a.CreateCorrectImage(&img, 720, 30));
  ASSERT_TRUE(copy);
  for (std::uint32_t y = 0; y < 200; ++y)
    ASSERT_EQ(std::memcmp(copy->GetPixelAddress(0, y), img.GetPixelAddress(0, y), 33), 0) << y;
  EXPECT_EQ(a.CreateCorrectImage(&img, 1440, 30), nullptr);
  EXPECT_EQ(a.CreateCorrectImage(nullptr, 720, 0), nullptr);
  // Data made at 1440 rows per inch.
  CLocation b;
  ASSERT_EQ(b.Create(Profile(2880, 0, 144).get(), 1440, 10, 0, 128, 40, 0, 5, 5), 0);
  EXPECT_EQ(b.GetResolution(), 1440u);
  EXPECT_EQ(b.CreateCorrectImage(&img, 720, 0), nullptr);
}

TEST(LocationData, OpenSwitchOffOtherResolutionAndWarning) {
  ChartSession s(3);
  ASSERT_EQ(s.load_result, 0);
  DefData& d = s.Def();
  // Switched off: no location, the file is not read.
  d.LOCATION_SWITCH = 0;
  CLocation* loc = reinterpret_cast<CLocation*>(1);
  EXPECT_EQ(s.engine->OpenLocationData(&loc), 0u);
  EXPECT_EQ(loc, nullptr);
  d.LOCATION_SWITCH = 1;
  // No file yet: the read failure.
  EXPECT_EQ(s.engine->OpenLocationData(&loc), std::uint32_t(kLocationReadFailed));
  EXPECT_EQ(loc, nullptr);
  EXPECT_NE(s.OpeLog().find("(*ppLocation)->ReadFile()"), std::string::npos);
  // Data made at 1440 while the scan resolution is 720: 15, none.
  CLocation high;
  ASSERT_EQ(high.Create(Profile(2880, 0, 144).get(), 1440, 10, 0, 128, 40, 0, 5, 5), 0);
  ASSERT_EQ(high.WriteFile((s.folders.work + d.LOCATION_CORRECT_DATA_FILE).c_str()), 0);
  EXPECT_EQ(s.engine->OpenLocationData(&loc), kCorrLocationResolution);
  EXPECT_EQ(loc, nullptr);
  EXPECT_NE(s.OpeLog().find("(*ppLocation)->GetResolution() != pInfData->ResolutionY"), std::string::npos);
  // A scale image whose checks fail: 11, the file is written all the same.
  std::filesystem::remove(s.folders.work + d.LOCATION_CORRECT_DATA_FILE);
  auto uneven = UnevenProfile();
  d.LOCATION_DATA_CHECK_SWITCH = 1;
  d.LOCATION_DATA_TOLERANCE = 1;
  EXPECT_EQ(s.engine->CreateLocationFromImage(uneven.get(), 0, 720, d.LOCATION_CORRECT_DATA_FILE, 0),
            kCorrLocationWarning);
  EXPECT_TRUE(std::filesystem::exists(s.folders.work + d.LOCATION_CORRECT_DATA_FILE));
  EXPECT_NE(s.OpeLog().find("pLocation->Create()"), std::string::npos);
  EXPECT_EQ(s.engine->CreateLocationFromImage(nullptr, 0, 720, "x", 0), kCorrInvalid);
}

}  // namespace
