// Gray jobs (document type 7) through BandFeeder: the sub-type that picks
// the gray parameter rows is the job's ink count, and a flat gray page of
// eight inks (prt_format 9) or ten (prt_format 16) prints through the real
// DotScreen and RasterWriter with the dot shares DotScreen's level rows ask.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/resource_bundle.h"
#include "printdata/bandfeeder/tests/band_job_fixture.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/mono/mono_tables.h"
#include "printdata/screentables/mono_ink_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "testsupport/temp_root.h"

namespace {

using namespace bandfeeder_test;
namespace ds = zel::dotscreen;

constexpr std::uint32_t kGrayPrinting = 1u << 18;

int InkSetOf(int inks) {
  return inks == 8 ? zel::screentables::kMonoInkSet8 : zel::screentables::kMonoInkSet10;
}

// Runs one job of flat gray pages (`width` x `height` pixels at 720 dpi,
// one page per gray value, sent in bands of 64 lines); the job stream, or
// the first result other than 0 in `rc`.
std::string RunGrayJob(Records& rec, const std::vector<std::uint8_t>& grays, int width, int height,
                       std::int32_t* rc) {
  rec.job.src_resolution = {720, 720};
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (std::uint8_t g : grays) colours.push_back({g, g, g});
  return RunFlatJob(rec, colours, width, height, rc);
}

// Sets FAKE_DOTSCREEN_ROWS to a fresh file; the fake's "start" lines.
class StartRecord {
 public:
  StartRecord() : path_(root_.path() / "rows.txt") { ::setenv("FAKE_DOTSCREEN_ROWS", path_.c_str(), 1); }
  ~StartRecord() { ::unsetenv("FAKE_DOTSCREEN_ROWS"); }
  std::string Starts() const {
    std::ifstream in(path_);
    std::string line, out;
    while (std::getline(in, line)) {
      if (line.rfind("start ", 0) != 0) continue;
      if (!out.empty()) out += "|";
      out += line.substr(6);
    }
    return out;
  }

 private:
  zel::test::TempRoot root_;
  std::filesystem::path path_;
};

// The sub-type goes with document type 7 only, also on the retries of a
// refused start, and with both sources of a page with the auxiliary plane.
TEST(GrayJobs, SubTypeIsTheInkCountOfAGrayJob) {
  struct Case {
    const char* name;
    std::int32_t prt_format;
    std::int32_t colour;
    const char* refuse;  // document types the fake refuses
    const char* starts;
  } const cases[] = {
      {"eight inks", 9, 7, nullptr, "types 7,- sub-types 8,- ok"},
      {"ten inks", 16, 7, nullptr, "types 7,- sub-types 10,- ok"},
      {"six-ink colour job", 3, 6, nullptr, "types 6,- sub-types 0,- ok"},
      {"eight-ink colour job", 9, 6, nullptr, "types 6,- sub-types 0,- ok"},
      {"refused gray start", 16, 7, "7,5",
       "types 7,- sub-types 10,- refused|types 5,- sub-types 0,- refused|types 0,- sub-types 0,- ok"},
      {"retried colour start", 9, 6, "6,5,0",
       "types 6,- sub-types 0,- refused|types 5,- sub-types 0,- refused|types 0,- sub-types 0,- refused|"
       "types 2,- sub-types 0,- ok"},
  };
  for (const Case& c : cases) {
    zel::test::TempRoot root;  // the event log of the retries
    StartRecord record;
    if (c.refuse) ::setenv("FAKE_DOTSCREEN_REFUSE", c.refuse, 1);
    Records rec;
    rec.job.prt_format = rec.job.lut_format = c.prt_format;
    rec.page.color_correction = c.colour;
    std::int32_t rc = 0;
    RunGrayJob(rec, {128}, 8, 2, &rc);
    ::unsetenv("FAKE_DOTSCREEN_REFUSE");
    EXPECT_EQ(rc, 0) << c.name;
    EXPECT_EQ(record.Starts(), c.starts) << c.name;
  }
}

// What DotScreen's level rows ask of each plane at one gray level, taken
// from the library itself with the descriptions of the job.
struct Shares {
  double size[4] = {};  // none, small, medium, large
  double Ink() const { return size[1] + 2 * size[2] + 3 * size[3]; }
};

std::vector<Shares> LevelShares(int inks, std::int32_t method, std::uint8_t gray) {
  auto tables = zel::ResourceBundle::Open(LibDir() / "libScreenTables.so");
  if (!tables) return {};
  ds::SourceDescription source{};
  source.mediaIndex = 1;
  source.documentType = ds::kMonochromeDocumentType;
  source.subType = inks;
  source.monoValue = 1;
  ds::OutputDescription output{};
  output.halftoneMethod = method;
  output.inputKind = 1;
  output.inkSet = InkSetOf(inks);
  output.horizontalResolution = 720;
  output.verticalResolution = 720;
  output.outputBits = 2;
  output.pageWidth = 16;
  ds::InitParams params{};
  params.primary = &source;
  params.output.output = &output;
  params.tables = tables.get();
  ds::NvhtHandle handle = nullptr;
  if (ds::InitHalftone(&handle, 1, &params) != 0) return {};
  // The level rows are built with the first band.
  std::vector<std::uint8_t> row(3 * 16, gray), top(8 * inks), bottom(top.size());
  ds::HalftoneRowsIn in{{row.data(), row.data()}, {nullptr, nullptr}};
  ds::HalftoneRowsOut out{{top.data(), bottom.data()}};
  std::vector<Shares> shares;
  if (ds::HalftoneRows(handle, &in, &out, 8, 0, 16, 0, 2, 0) == 0) {
    auto* h = static_cast<ds::HalftoneHandle*>(handle);
    const auto& record = *static_cast<ds::MonoEngine*>(h->engine_holder->engine)->table_record;
    for (int k = 0; k < inks; ++k) {
      Shares s;
      if (k < 8) {
        const auto& v = record.level_rows[k][gray].v;
        s.size[3] = v[2] / 4080.0;
        s.size[2] = (v[1] - v[2]) / 4080.0;
        s.size[1] = (v[0] - v[1]) / 4080.0;
      }
      s.size[0] = 1 - s.size[1] - s.size[2] - s.size[3];
      shares.push_back(s);
    }
  }
  ds::EndHalftone(handle);
  return shares;
}

// Printer codes of RasterWriter's colour numbers (DotScreen's colour codes).
const std::map<int, std::uint8_t> kPrinterCodes = {{0, 0x00}, {1, 0x02}, {2, 0x01},  {3, 0x04},  {4, 0x12},
                                                   {5, 0x11}, {7, 0x10}, {11, 0x20}, {14, 0x30}, {15, 0x40}};
// DotScreen's colour codes of the planes of ink sets 9 and 16.
const std::vector<int> kPlaneColours = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

// A flat gray page per gray level through the real libraries, decoded back
// from the job stream: every plane the level rows ink is there, in the
// share of each dot size the rows ask within two points (the first 32
// lines, where diffusion settles, left out); the ninth and tenth planes of
// a ten-ink job stay empty, as DotScreen leaves them; the darker page lays
// more ink.
TEST(GrayJobs, FlatGrayPagesPrintWithEightAndTenInks) {
  constexpr int kWidth = 256, kHeight = 256;
  const std::vector<std::uint8_t> grays = {200, 70};
  struct Case {
    int inks;
    std::int32_t method;  // 1 diffusion, 3 matrix
    bool gray_printing;   // ex_option bit 18
  } const cases[] = {{8, 1, true}, {10, 1, true}, {8, 3, false}, {10, 3, false}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.inks) + " inks, method " + std::to_string(c.method) +
                             (c.gray_printing ? ", gray printing" : "");
    Records rec;
    std::string ht = (LibDir() / "libDotScreen.so").string();
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    rec.options.lpszHT_File = ht.data();
    rec.options.lpszMW_File = mw.data();
    rec.job.prt_format = rec.job.lut_format = InkSetOf(c.inks);
    if (c.gray_printing) rec.job.ex_option |= kGrayPrinting;
    rec.page.color_correction = 7;
    rec.page.halftone_type = c.method;
    std::int32_t rc = -1;
    const std::string stream = RunGrayJob(rec, grays, kWidth, kHeight, &rc);
    ASSERT_EQ(rc, 0) << name;

    const DecodedStream decoded = DecodeStream(stream, 1);
    ASSERT_TRUE(decoded.loaded) << name;
    EXPECT_EQ(decoded.job.summary.unknown_bytes, 0u) << name;
    ASSERT_EQ(decoded.job.pages.size(), grays.size()) << name;
    double ink[2] = {};
    for (std::size_t p = 0; p < grays.size(); ++p) {
      const std::uint8_t gray = grays[p];
      const std::vector<Shares> want = LevelShares(c.inks, c.method, gray);
      ASSERT_EQ(want.size(), static_cast<std::size_t>(c.inks)) << name;
      const qm_emu::DecodedPage& page = decoded.job.pages[p];
      const int lines = kHeight - decoded.top_margin;
      for (int k = 0; k < c.inks; ++k) {
        const std::string what = name + ", gray " + std::to_string(gray) + ", plane " + std::to_string(k);
        auto it = page.planes.find(kPrinterCodes.at(kPlaneColours[static_cast<std::size_t>(k)]));
        if (k >= 8) {
          EXPECT_TRUE(it == page.planes.end() || it->second.dots_set == 0) << what;
          continue;
        }
        if (want[static_cast<std::size_t>(k)].size[0] < 0.99) {
          ASSERT_NE(it, page.planes.end()) << what;
          EXPECT_GT(it->second.dots_set, 0u) << what;
        }
        Shares got;
        for (int n = 32; n < lines; ++n)
          for (int d = 0; d < kWidth; ++d) got.size[it == page.planes.end() ? 0 : it->second.Dot(n, d)] += 1;
        for (double& v : got.size) v /= static_cast<double>(lines - 32) * kWidth;
        for (int s = 1; s < 4; ++s)
          EXPECT_NEAR(got.size[s], want[static_cast<std::size_t>(k)].size[s], 0.02) << what << ", size " << s;
        ink[p] += got.Ink();
      }
    }
    EXPECT_GT(ink[1], ink[0]) << name << ": gray 70 lays more ink than gray 200";
  }
}

// A gray ramp of 16 steps from white to black on one page, through the
// real libraries: every plane whose column of the gray-to-ink table holds
// ink somewhere on the ramp prints dots, and with ten inks the ink laid per
// step (dots weighted by size) rises from step to step without a jump: no
// step adds more than three times the ramp's mean rise. (The eight-ink
// table lets gray and light gray fall off faster than black rises in the
// deepest shadows.)
TEST(GrayJobs, GrayRampLaysEveryTableInkAndRisesWithoutAJump) {
  constexpr int kSteps = 16, kStepWidth = 48, kWidth = kSteps * kStepWidth, kHeight = 160;
  // Column of the ink resource that feeds each plane.
  constexpr int kColumnOfPlane[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
  struct Case {
    int inks;
    std::int32_t method;
    bool rising;
  } const cases[] = {{10, 3, true}, {10, 1, true}, {8, 3, false}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.inks) + " inks, method " + std::to_string(c.method);
    SCOPED_TRACE(name);
    Records rec;
    std::string ht = (LibDir() / "libDotScreen.so").string();
    std::string mw = (LibDir() / "libRasterWriter.so").string();
    rec.options.lpszHT_File = ht.data();
    rec.options.lpszMW_File = mw.data();
    rec.job.prt_format = rec.job.lut_format = InkSetOf(c.inks);
    rec.job.src_resolution = {720, 720};
    rec.job.src_paper_size = {kWidth, 2692914};
    rec.job.src_print_area = {kWidth, kHeight};
    rec.page.color_correction = 7;
    rec.page.halftone_type = c.method;
    std::vector<std::uint8_t> grays;
    for (int i = 0; i < kSteps; ++i) grays.push_back(static_cast<std::uint8_t>(255 - i * 255 / (kSteps - 1)));
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * 3 * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int b = 0; b < 3; ++b) px[(static_cast<std::size_t>(y) * kWidth + x) * 3 + b] = grays[x / kStepWidth];
    Library lib;
    void* job = nullptr;
    ASSERT_EQ(lib.init_job(&job, &rec.job, &rec.options), 0);
    ASSERT_EQ(lib.init_page(job, &rec.page), 0);
    for (int top = 0; top < kHeight; top += 64) {
      const int lines = std::min(64, kHeight - top);
      BandBitmap bitmap{kWidth * 3, px.data() + static_cast<std::size_t>(top) * kWidth * 3};
      BandRect band{0, top, kWidth, top + lines}, clip{0, 0, kWidth, lines};
      BandNumber number{static_cast<std::uint16_t>(top / 64), 0, 0, 0};
      ASSERT_EQ(lib.band_out(job, &clip, &bitmap, nullptr, &band, &number), 0);
    }
    ASSERT_EQ(lib.terminate_page(job, nullptr), 0);
    ASSERT_EQ(lib.destroy_job(job), 0);
    const DecodedStream decoded = DecodeStream(rec.sink.All(), 1);
    ASSERT_TRUE(decoded.loaded);
    ASSERT_EQ(decoded.job.pages.size(), 1u);
    const qm_emu::DecodedPage& page = decoded.job.pages[0];

    const auto table = zel::screentables::GrayInkAmounts(c.inks);
    const int lines = kHeight - decoded.top_margin;
    std::vector<double> ink(kSteps, 0);
    for (int k = 0; k < c.inks; ++k) {
      bool filled = false;
      for (std::uint8_t g : grays) filled |= table[g][static_cast<std::size_t>(kColumnOfPlane[k])] > 0;
      auto it = page.planes.find(kPrinterCodes.at(kPlaneColours[static_cast<std::size_t>(k)]));
      const std::uint64_t dots = it == page.planes.end() ? 0 : it->second.dots_set;
      if (filled) {
        EXPECT_GT(dots, 0u) << "plane " << k << " has ink in the table but prints none";
      }
      if (it == page.planes.end()) continue;
      // Inside each step, its edges and the first lines left out.
      for (int i = 0; i < kSteps; ++i)
        for (int n = 32; n < lines; ++n)
          for (int d = i * kStepWidth + 4; d < (i + 1) * kStepWidth - 4; ++d) ink[static_cast<std::size_t>(i)] += it->second.Dot(n, d);
    }
    for (double& v : ink) v /= static_cast<double>(lines - 32) * (kStepWidth - 8);
    EXPECT_EQ(ink[0], 0.0) << "white lays no ink";
    if (!c.rising) continue;
    const double mean_rise = (ink[kSteps - 1] - ink[0]) / (kSteps - 1);
    ASSERT_GT(mean_rise, 0.0);
    for (int i = 1; i < kSteps; ++i) {
      const double rise = ink[static_cast<std::size_t>(i)] - ink[static_cast<std::size_t>(i) - 1];
      EXPECT_GE(rise, -0.05 * mean_rise) << "step " << i << " lays less ink than the lighter step before it";
      EXPECT_LE(rise, 3 * mean_rise) << "step " << i << " jumps";
    }
  }
}

}  // namespace
