// The printer-ID scan through the library's exports: the ID area of a
// printed chart scanned by the stand-in scanner, straightened, trimmed and
// handed to the recognition module's stand-in (scancorrect/tests), which
// answers as its control file says and records the picture it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scancorrect/chartscanner/tests/library_fixture.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"

using namespace scancorrect;
namespace fs = std::filesystem;

namespace {

constexpr double kChartDpi = 600;
constexpr char kId[] = "QM8200-0012345678";

struct IdFixture : test::LibraryFixture {
  scanparams::ParamSet authored = scanparams::AuthoredParamSet();

  // The bed serves the ID chart (printed with text) as scan 0; the double
  // is staged beside the library unless told otherwise.
  void Prepare(const std::string& model, const std::string& extra = "", bool stage_double = true) {
    scansim::Chart chart;
    ASSERT_TRUE(scansim::DrawIdChart(Rid(), kId, kChartDpi, &chart));
    ASSERT_TRUE(scansim::SaveGrey((bed / "id.bmp").string(), chart.page.width, chart.page.height, chart.page.pixels));
    zel::test::WriteFile(bed / "scanbed.ini",
                         "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n"
                         "[Scan0]\r\nPage=id.bmp\r\nPageDpi=600\r\n" +
                             model + extra);
    if (stage_double)
      fs::copy_file(zel::test::LibDir() / "libQSCNIDRD.so", lib_folder / "libQSCNIDRD.so",
                    fs::copy_options::overwrite_existing);
  }
  static RidData Rid() {
    RidData r{};
    r.CORRECT_SCAN_XY[0] = r.CHECK_SCAN_XY[0] = 10;
    r.CORRECT_SCAN_XY[1] = r.CHECK_SCAN_XY[1] = 10;
    r.CORRECT_SCAN_WH[0] = r.CHECK_SCAN_WH[0] = 60;
    r.CORRECT_SCAN_WH[1] = r.CHECK_SCAN_WH[1] = 20;
    r.CORRECT_TRIM_XY[0] = r.CHECK_TRIM_XY[0] = 8;
    r.CORRECT_TRIM_XY[1] = r.CHECK_TRIM_XY[1] = 4;
    r.CORRECT_TRIM_WH[0] = r.CHECK_TRIM_WH[0] = 44;
    r.CORRECT_TRIM_WH[1] = r.CHECK_TRIM_WH[1] = 12;
    return r;
  }
  void Answer(const std::string& lines) { zel::test::WriteFile(lib_folder / "QSCNIDRD_DOUBLE.ini", lines); }
  std::string Record() const {
    return fs::exists(lib_folder / "QSCNIDRD_DOUBLE.log") ? zel::test::ReadFile(lib_folder / "QSCNIDRD_DOUBLE.log")
                                                           : "";
  }
  std::uint32_t StartId(std::uint32_t selector = 0) {
    const QSCN_SCANID_PARAM p{selector, 0};
    return ScanID(&p);
  }
  // The ID scan starts at state 0 and ends at 0 with progress 100, or 255.
  QSCN_STATUS WaitIdEnd() {
    QSCN_STATUS st{};
    WaitFor([&](const QSCN_STATUS& s) {
      st = s;
      return s.state == 255 || (s.state == 0 && s.progress == 100);
    });
    return st;
  }
  std::string Id() {
    char id[24] = {};
    EXPECT_EQ(GetID(id), 0u);
    return id;
  }
  std::string OperationLog() const {
    for (const auto& e : fs::directory_iterator(logs))
      if (e.path().filename().string().rfind("QSCNRID_", 0) == 0) return zel::test::ReadFile(e.path());
    return "";
  }
};

// The text of the trimmed black-and-white picture: each ID cell sampled in
// its middle column over the middle half of the rows (0 is dark), the cells
// placed from the chart's geometry moved by shift pixels (the straightening
// turns about the picture's centre, not about the point the sheet turned
// about).
std::string DecodeCells(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h, std::size_t chars,
                        double shift) {
  const double scan_per_dot = 300.0 / kChartDpi;
  const double trim_dots = double(scansim::MmToDots(10 + 8, kChartDpi));
  const double origin =
      trim_dots * scan_per_dot - double((10 * 3000 + 127) / 254) - double((8 * 3000 + 127) / 254) + shift;
  const double cell = double(scansim::MmToDots(44, kChartDpi) / (chars * 8)) * scan_per_dot;
  std::string text(chars, '\0');
  for (std::size_t b = 0; b < chars * 8; ++b) {
    const double at = origin + (double(b) + 0.5) * cell;
    if (at < 0) continue;
    const auto x = std::uint32_t(at);
    std::uint32_t dark = 0, n = 0;
    for (std::uint32_t y = h / 4; y < 3 * h / 4 && x < w; ++y, ++n) dark += bytes[std::size_t(y) * w + x] == 0;
    if (2 * dark > n) text[b / 8] = char(text[b / 8] | (1 << (7 - b % 8)));
  }
  return text;
}

// True when the cells read as text at some shift within 4 pixels.
bool CellsRead(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h, const std::string& text) {
  for (double shift = -4; shift <= 4; shift += 0.5)
    if (DecodeCells(bytes, w, h, text.size(), shift) == text) return true;
  return false;
}

}  // namespace

TEST(IdScan, TheModuleSeesTheStraightenedIdArea) {
  IdFixture f;
  f.Prepare("Skew=0.4\r\nNoise=1.5\r\nLamp=0.05\r\nSeed=5\r\n");
  ASSERT_TRUE(f.OpenSession());
  f.Answer(std::string("ID=") + kId + "\n");
  ASSERT_EQ(f.StartId(), 0u);
  const QSCN_STATUS st = f.WaitIdEnd();
  ASSERT_EQ(st.state, 0u) << st.error << "\n" << f.OperationLog();
  EXPECT_EQ(f.Id(), kId);
  for (const char* text : {"Recognition Character Start", "Call Recognition Module", "Set Gotten ID.",
                           "USB ID Scan Start", "ScanIDThread Exit"})
    EXPECT_NE(f.OperationLog().find(text), std::string::npos) << text;

  // The trim area at 300 dpi: 44 x 12 mm.
  const std::string record = f.Record();
  unsigned w = 0, h = 0, checksum = 0, size = 0, first = 0, last = 0;
  ASSERT_EQ(std::sscanf(record.c_str(), "width=%u height=%u checksum=%x dark=%*u size=%u first=%u last=%u", &w, &h,
                        &checksum, &size, &first, &last),
            6)
      << record;
  EXPECT_EQ(w, (44u * 3000 + 127) / 254);
  EXPECT_EQ(h, (12u * 3000 + 127) / 254);
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 1u);
  const std::string raw = zel::test::ReadFile(f.lib_folder / "QSCNIDRD_DOUBLE.raw");
  ASSERT_EQ(raw.size(), std::size_t(w) * h);
  const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  std::uint32_t hash = 2166136261u;
  for (std::uint8_t v : bytes) {
    EXPECT_LE(v, 1);
    hash = (hash ^ v) * 16777619u;
  }
  EXPECT_EQ(hash, checksum);
  // Straightened and trimmed well enough that every printed cell is read.
  EXPECT_TRUE(CellsRead(bytes, w, h, kId));

  // Selector 1 is checked, not stored: the same column is read again. An ID
  // of more than 23 characters keeps its first 23.
  f.Answer("ID=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
  ASSERT_EQ(f.StartId(1), 0u);
  ASSERT_EQ(f.WaitIdEnd().state, 0u);
  EXPECT_EQ(f.Id(), "ABCDEFGHIJKLMNOPQRSTUVW");
  EXPECT_NE(f.Record().find("width=520 height=142"), f.Record().rfind("width=520 height=142"));
}

TEST(IdScan, FailuresOfTheModuleKeepThePreviousId) {
  IdFixture f;
  f.Prepare("Seed=2\r\n");
  ASSERT_TRUE(f.OpenSession());
  f.Answer("ID=PRINTER-1\n");
  ASSERT_EQ(f.StartId(), 0u);
  ASSERT_EQ(f.WaitIdEnd().state, 0u);
  ASSERT_EQ(f.Id(), "PRINTER-1");
  // Result 2 is no memory, others a failed reading; a text without its end
  // within the buffer is no ID.
  for (auto [answer, code] : {std::pair{"ID=X\nResult=2\n", 12u}, std::pair{"ID=X\nResult=5\n", 203u},
                              std::pair{"Result=7\n", 203u}, std::pair{"ID=OTHER\nNoEnd=1\n", 203u}}) {
    f.Answer(answer);
    ASSERT_EQ(f.StartId(), 0u);
    const QSCN_STATUS st = f.WaitIdEnd();
    EXPECT_EQ(st.state, 255u) << answer;
    EXPECT_EQ(st.error, code) << answer;
    EXPECT_EQ(f.Id(), "PRINTER-1") << answer;
  }
  EXPECT_NE(f.OperationLog().find("Failed at Recognition Module"), std::string::npos);
}

TEST(IdScan, WithoutTheModuleTheReadingFails) {
  IdFixture f;
  f.Prepare("Seed=2\r\n", "", false);
  ASSERT_TRUE(f.OpenSession());
  ASSERT_EQ(f.StartId(), 0u);
  const QSCN_STATUS st = f.WaitIdEnd();
  EXPECT_EQ(st.state, 255u);
  EXPECT_EQ(st.error, 203u);
  EXPECT_EQ(f.Id(), "000000000000000000");
  EXPECT_NE(f.OperationLog().find("Failed to Load Recognition Module"), std::string::npos);
}

TEST(IdScan, WhileItRunsTheIdIsRefused) {
  IdFixture f;
  f.Prepare("Seed=2\r\n", "[Fail]\r\nNeverFinish=1\r\n");
  ASSERT_TRUE(f.OpenSession());
  ASSERT_EQ(f.StartId(), 0u);
  ASSERT_TRUE(f.WaitFor([](const QSCN_STATUS& s) { return s.state == 6; }));
  char id[24] = {};
  EXPECT_EQ(f.GetID(id), 1101u);
  EXPECT_EQ(f.Status().state, 6u);
  EXPECT_EQ(f.StartId(), 22u);
}

TEST(IdScan, SkewBeyondTheLimitAndDebugImages) {
  {
    // 3 degrees against a limit of 2.5.
    IdFixture f;
    f.Prepare("Skew=3\r\nSeed=2\r\n");
    ASSERT_TRUE(f.OpenSession());
    f.Answer("ID=X\n");
    ASSERT_EQ(f.StartId(), 0u);
    const QSCN_STATUS st = f.WaitIdEnd();
    EXPECT_EQ(st.state, 255u);
    EXPECT_EQ(st.error, 8u);
  }
  {
    // A level line: no rotation, so no deskewed image; the others written.
    IdFixture f;
    f.SetNumber(scanparams::RidFileName(1), "DEBUG", "BMP_SWITCH", 1);
    f.Prepare("");
    ASSERT_TRUE(f.OpenSession());
    f.Answer("ID=X\n");
    ASSERT_EQ(f.StartId(), 0u);
    ASSERT_EQ(f.WaitIdEnd().state, 0u) << f.OperationLog();
    for (const char* name : {"QRIDSCN0.BMP", "QRIDTRM0.BMP", "QRIDBW0.BMP"})
      EXPECT_TRUE(fs::exists(f.work + name)) << name;
    EXPECT_FALSE(fs::exists(f.work + "QRIDSKW0.BMP"));
  }
}
