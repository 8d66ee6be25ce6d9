// Halftone quality and speed of the print-data road: flat patches and a tone
// ramp printed through the real BandFeeder, DotScreen and RasterWriter (the
// print server's photo records, six inks of two bits, matrix screening),
// the job stream decoded back to dots by the emulator's decoder, and per ink
// plane (each position its dot's drop volume, 0 without a dot):
//  (a) the share of AC power below 0.1 cycles per pixel, relative to the
//      share white noise of the same coverage has there (its spectrum is
//      flat: the share of frequency bins below the limit);
//  (b) the largest normalised autocorrelation (mean removed, divided by the
//      variance and the overlap) at any shift of 16 to 255 pixels in any
//      direction: about 0 for white noise, 1 for an exact repeat;
//  (c) grain: the mean absolute deviation of the local coverage about the
//      patch's mean after a Gaussian blur of sigma 1.5 device pixels,
//      averaged over the steps of a gray ramp;
//  (d) device positions per second through the whole road (a benchmark;
//      the road is single-threaded, so per core), by the wall clock and by
//      the process's processor time (a machine busy with other work slows
//      the first, not the second).
// A flat patch of an ink is the patch, among the primaries and grays
// printed, whose plane of that ink comes nearest to the coverage asked
// (its coverage, the share of positions with a dot, is printed beside).
// Drop volumes are the dot sizes' weights of the dot-size tables (40, 90
// and 180 tenths of a nanogram: small, medium and large).
// Beside each figure of the road stands the screen's own: the mode's
// threshold matrix cut flat at the patch's shares of large, medium and
// small dots (nested, as the dot-size rows pick them), without the road's
// dithered separation and level choice: what the screen alone gives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "emulator/job_decoder.h"
#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/tests/photo_job_records.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "printdata/screentables/dot_size_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_quality.h"
#include "printdata/screentables/screen_tables.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibDir = ZEL_BENCH_LIB_DIR;
constexpr int kSource = 360;  // dpi of the page images
constexpr int kPatch = 512;   // device positions a side of an analysed patch
constexpr int kTop = 32;      // raster lines above the patch (top margin, settling)

// Targets of the issue, beside each figure.
constexpr double kLowPowerTarget = 1.5;      // % of white noise's
constexpr double kCorrelationTarget = 0.1;   // at shifts 16 to 255
constexpr double kGrainTarget = 0.0035;      // mean over the ramp's steps
constexpr double kSpeedTarget = 30e6;        // positions per second per core at 1440 x 720

struct Library {
  zel::LoadedModule module{kLibDir / "libBandFeeder.so"};
  BandInitJobFn init_job = module.Function<BandInitJobFn>(kBandInitJobName);
  BandInitPageFn init_page = module.Function<BandInitPageFn>(kBandInitPageName);
  BandOutFn band_out = module.Function<BandOutFn>(kBandOutName);
  BandTerminatePageFn end_page = module.Function<BandTerminatePageFn>(kBandTerminatePageName);
  BandDestroyJobFn destroy_job = module.Function<BandDestroyJobFn>(kBandDestroyJobName);
  bool Ready() const { return init_job && init_page && band_out && end_page && destroy_job; }
};

Library& Lib() {
  static Library lib;
  return lib;
}

std::uint8_t Take(void* param, const void* data, std::uint32_t length) {
  auto* keep = static_cast<std::string*>(param);
  if (keep) keep->append(static_cast<const char*>(data), length);
  return 1;
}

// The print server's photo records, printed at `horizontal` x 720.
struct Records {
  std::string ht = (kLibDir / "libDotScreen.so").string();
  std::string mw = (kLibDir / "libRasterWriter.so").string();
  std::string tables = (kLibDir / "libScreenTables.so").string();
  char* rsc[1] = {tables.data()};
  ML_INFOSTRUCT info{1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, -1};
  PRTSTRUCT3 job{};
  HTSTRUCT3 page{};
  OPTSTRUCT options{};

  Records(int w, int h, int horizontal, std::string* keep) {
    bandfeeder_test::FillPhotoRecords(kSource, horizontal, w, h, &info, &job, &page);
    options = {ht.data(), mw.data(), rsc, 1, Take, keep};
  }
};

// One page of w x h RGB pixels into an open job, in bands of 512 lines.
int SendPage(void* job, const HTSTRUCT3& page, const std::vector<std::uint8_t>& px, int w, int h) {
  Library& lib = Lib();
  if (int r = lib.init_page(job, &page)) return r;
  for (int top = 0; top < h; top += 512) {
    const int lines = std::min(512, h - top);
    BandBitmap bitmap{w * 3, px.data() + static_cast<std::size_t>(top) * w * 3};
    BandRect band{0, top, w, top + lines}, clip{0, 0, w, lines};
    BandNumber number{static_cast<std::uint16_t>(top / 512), 0, 0, 0};
    if (int r = lib.band_out(job, &clip, &bitmap, nullptr, &band, &number)) return r;
  }
  return lib.end_page(job, nullptr);
}

// One job of one page per image; 0 or the first failing result.
int PrintPages(const std::vector<std::vector<std::uint8_t>>& images, int w, int h, int horizontal,
               std::string* keep) {
  Library& lib = Lib();
  Records rec(w, h, horizontal, keep);
  void* job = nullptr;
  if (int r = lib.init_job(&job, &rec.job, &rec.options)) return r;
  int rc = 0;
  for (const auto& px : images)
    if ((rc = SendPage(job, rec.page, px, w, h)) != 0) break;
  const int end = lib.destroy_job(job);
  return rc ? rc : end;
}

// Printer colour codes of the six planes (RasterWriter's colour numbers 1,
// 2, 3, 0, 4, 5) and their names.
struct Ink {
  std::uint8_t code;
  const char* name;
};
constexpr Ink kInks[6] = {{0x02, "cyan"}, {0x01, "magenta"}, {0x04, "yellow"},
                          {0x00, "black"}, {0x12, "light cyan"}, {0x11, "light magenta"}};

// A plane region of drop volumes, large drop 1.
struct Region {
  int w = 0, h = 0;
  std::vector<double> v;
  double Coverage() const {
    std::size_t n = 0;
    for (double x : v) n += x > 0;
    return static_cast<double>(n) / static_cast<double>(v.size());
  }
};

Region Cut(const qm_emu::DecodedPage& page, std::uint8_t code, int top, int left, int w, int h) {
  Region r{w, h, std::vector<double>(static_cast<std::size_t>(w) * h, 0)};
  auto it = page.planes.find(code);
  if (it == page.planes.end()) return r;
  const auto& weights = zel::screentables::kDropWeights;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t d = it->second.Dot(top + y, left + x);
      if (d) r.v[static_cast<std::size_t>(y) * w + x] = weights[d - 1] / static_cast<double>(weights[2]);
    }
  return r;
}

// The periodic tile of each shipped screen, by screen number.
const std::map<std::uint32_t, zel::screentables::ThresholdMatrix>& ScreenTiles() {
  static const auto tiles = [] {
    std::map<std::uint32_t, zel::screentables::ThresholdMatrix> out;
    const auto tables = zel::screentables::HalftoneTables();
    for (const auto& screen : zel::screentables::Screens()) {
      zel::screentables::ThresholdMatrix m;
      if (zel::screentables::ReadThresholdMatrixTable(tables.at(screen.id).bytes, &m))
        out[screen.id] = zel::screentables::PeriodicTile(m);
    }
    return out;
  }();
  return tiles;
}

// The screen alone at the dot mix of a printed region: the tile (from its
// origin, repeated) cut flat at the region's shares of each dot size.
Region ScreenAlone(const zel::screentables::ThresholdMatrix& tile, const Region& printed) {
  const auto& weights = zel::screentables::kDropWeights;
  double value[3], share[3] = {};
  for (int k = 0; k < 3; ++k) value[k] = weights[k] / static_cast<double>(weights[2]);
  for (double x : printed.v)
    for (int k = 0; k < 3; ++k) share[k] += x == value[k];
  // Thresholds below the cut of a size print that size or a larger one.
  double cut[3];
  double above = 0;
  for (int k = 2; k >= 0; --k) {
    above += share[k] / static_cast<double>(printed.v.size());
    cut[k] = above * zel::screentables::kFullThreshold;
  }
  Region r{printed.w, printed.h, std::vector<double>(printed.v.size(), 0)};
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const double t = tile.thresholds[static_cast<std::size_t>(y % tile.height) * tile.width + x % tile.width];
      for (int k = 2; k >= 0; --k)
        if (t < cut[k]) {
          r.v[static_cast<std::size_t>(y) * r.w + x] = value[k];
          break;
        }
    }
  return r;
}

// (a): low-frequency power below 0.1 cycles per pixel, % of white noise's.
double LowPower(const Region& r) {
  std::vector<std::uint8_t> pattern(r.v.size());
  for (std::size_t i = 0; i < r.v.size(); ++i) pattern[i] = static_cast<std::uint8_t>(std::lround(r.v[i] * 180));
  double white = 0;
  const double share = zel::screentables::LowFrequencyPowerShare(pattern, r.w, r.h, 0.1, &white);
  return white > 0 ? 100 * share / white : 0;
}

// (b): the largest normalised autocorrelation at shifts of length 16 to 255,
// over the overlap of the patch with itself shifted (zero padded FFT); -1
// for a plane without variance.
double MaxCorrelation(const Region& r, int* at_dx = nullptr, int* at_dy = nullptr) {
  double mean = 0;
  for (double x : r.v) mean += x;
  mean /= static_cast<double>(r.v.size());
  double var = 0;
  for (double x : r.v) var += (x - mean) * (x - mean);
  var /= static_cast<double>(r.v.size());
  if (var < 1e-12) return -1;
  const int W = 2 * r.w, H = 2 * r.h;
  std::vector<std::complex<double>> a(static_cast<std::size_t>(W) * H, 0), m(a.size(), 0);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      a[static_cast<std::size_t>(y) * W + x] = r.v[static_cast<std::size_t>(y) * r.w + x] - mean;
      m[static_cast<std::size_t>(y) * W + x] = 1;
    }
  zel::screentables::Fft2d(a, W, H);
  for (auto& c : a) c = std::norm(c);
  zel::screentables::Fft2d(a, W, H, true);
  const double scale = static_cast<double>(W) * H;
  double best = -1;
  for (int dy = -255; dy <= 255; ++dy)
    for (int dx = -255; dx <= 255; ++dx) {
      const int len2 = dx * dx + dy * dy;
      if (len2 < 16 * 16 || len2 > 255 * 255) continue;
      const double overlap = static_cast<double>(r.w - std::abs(dx)) * (r.h - std::abs(dy));
      const std::size_t at = static_cast<std::size_t>((dy + H) % H) * W + static_cast<std::size_t>((dx + W) % W);
      const double c = a[at].real() / scale / (overlap * var);
      if (c > best) {
        best = c;
        if (at_dx) *at_dx = dx;
        if (at_dy) *at_dy = dy;
      }
    }
  return best;
}

// (c): mean absolute deviation of the blurred coverage about its mean, the
// blur a Gaussian of sigma 1.5 (separable, 4 sigma each side; the border of
// 6 positions left out).
double Grain(const Region& r) {
  constexpr double kSigma = 1.5;
  constexpr int kRadius = 6;
  double kernel[2 * kRadius + 1], sum = 0;
  for (int i = -kRadius; i <= kRadius; ++i) sum += kernel[i + kRadius] = std::exp(-i * i / (2 * kSigma * kSigma));
  for (double& k : kernel) k /= sum;
  std::vector<double> rows(r.v.size(), 0), blurred(r.v.size(), 0);
  for (int y = 0; y < r.h; ++y)
    for (int x = kRadius; x < r.w - kRadius; ++x) {
      double s = 0;
      for (int i = -kRadius; i <= kRadius; ++i) s += kernel[i + kRadius] * r.v[static_cast<std::size_t>(y) * r.w + x + i];
      rows[static_cast<std::size_t>(y) * r.w + x] = s;
    }
  double mean = 0;
  std::size_t n = 0;
  for (int y = kRadius; y < r.h - kRadius; ++y)
    for (int x = kRadius; x < r.w - kRadius; ++x) {
      double s = 0;
      for (int i = -kRadius; i <= kRadius; ++i) s += kernel[i + kRadius] * rows[static_cast<std::size_t>(y + i) * r.w + x];
      blurred[static_cast<std::size_t>(y) * r.w + x] = s;
      mean += s;
      ++n;
    }
  mean /= static_cast<double>(n);
  double mad = 0;
  for (int y = kRadius; y < r.h - kRadius; ++y)
    for (int x = kRadius; x < r.w - kRadius; ++x) mad += std::abs(blurred[static_cast<std::size_t>(y) * r.w + x] - mean);
  return mad / static_cast<double>(n);
}

qm_emu::DecodedJob Decode(const std::string& stream, int mode) {
  zel::rstr::ModeLayout layout;
  if (zel::rstr::LoadModeLayout(kLibDir / "libScreenTables.so", mode, &layout) != 0) return {};
  return qm_emu::DecodeJobPlanes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), layout.layout);
}

// The patch and ramp figures of one resolution.
void QualityTable(int horizontal) {
  const int mode = horizontal == 720 ? 1 : 2;
  const int factor = horizontal / kSource;  // device columns per source pixel
  const int w = kPatch / factor, h = (kPatch + 2 * kTop) / 2;
  // Flat patches: primaries (one channel lowered) and grays, in steps.
  std::vector<std::vector<std::uint8_t>> images;
  for (int kind = 0; kind < 4; ++kind)
    for (int s = 4; s < 256; s += 6) {
      std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3, 255);
      for (std::size_t i = 0; i < px.size(); i += 3) {
        if (kind < 3) px[i + static_cast<std::size_t>(kind)] = static_cast<std::uint8_t>(255 - s);
        else px[i] = px[i + 1] = px[i + 2] = static_cast<std::uint8_t>(255 - s);
      }
      images.push_back(std::move(px));
    }
  std::string stream;
  if (int rc = PrintPages(images, w, h, horizontal, &stream)) {
    std::printf("printing the patches failed: %d\n", rc);
    return;
  }
  const qm_emu::DecodedJob job = Decode(stream, mode);
  if (job.pages.size() != images.size()) {
    std::printf("the patches decode to %zu pages, not %zu\n", job.pages.size(), images.size());
    return;
  }
  const int top = kTop - 12;  // decoded line 0 is raster line 12
  std::printf("\n%dx720: flat patches of %dx%d device positions (targets: low power <= %.1f %% of white noise, "
              "autocorrelation <= %.2f)\n", horizontal, kPatch, kPatch, kLowPowerTarget, kCorrelationTarget);
  const auto tile = ScreenTiles().find(horizontal == 720 ? zel::screentables::kScreen720 : zel::screentables::kScreen1440);
  if (tile == ScreenTiles().end()) {
    std::printf("the mode's screen cannot be read\n");
    return;
  }
  std::printf("%-14s %6s %9s %11s %6s %9s %10s %6s %13s %11s\n", "ink", "asked", "coverage", "low power %", "target",
              "max corr", "at shift", "target", "screen: low %", "screen corr");
  int failures = 0;
  for (const Ink& ink : kInks) {
    std::vector<Region> regions;
    for (const auto& page : job.pages) regions.push_back(Cut(page, ink.code, top, 0, kPatch, kPatch));
    for (double want : {0.05, 0.10, 0.25, 0.50, 0.75}) {
      int best = -1;
      double best_gap = 1e9;
      for (std::size_t i = 0; i < regions.size(); ++i) {
        const double gap = std::abs(regions[i].Coverage() - want);
        if (gap < best_gap) best_gap = gap, best = static_cast<int>(i);
      }
      const Region& r = regions[static_cast<std::size_t>(best)];
      const double cov = r.Coverage();
      if (best_gap > want * 0.4) {
        std::printf("%-14s %5.0f%% %8.1f%% %11s %6s %9s %10s %6s (no patch near this coverage)\n", ink.name, want * 100,
                    cov * 100, "-", "-", "-", "-", "-");
        continue;
      }
      int dx = 0, dy = 0;
      const double low = LowPower(r), corr = MaxCorrelation(r, &dx, &dy);
      char shift[24];
      std::snprintf(shift, sizeof shift, "%d,%d", dx, dy);
      const bool low_ok = low <= kLowPowerTarget, corr_ok = corr <= kCorrelationTarget;
      failures += !low_ok + !corr_ok;
      const Region alone = ScreenAlone(tile->second, r);
      std::printf("%-14s %5.0f%% %8.1f%% %11.2f %6s %9.3f %10s %6s %13.2f %11.3f\n", ink.name, want * 100, cov * 100,
                  low, low_ok ? "meets" : "misses", corr, shift, corr_ok ? "meets" : "misses", LowPower(alone),
                  MaxCorrelation(alone));
    }
  }

  // Tone ramp: 16 gray steps of 64 lines each, white to black.
  constexpr int kSteps = 16, kStepLines = 64;
  const int rh = (kSteps * kStepLines + 2 * kTop) / 2;
  std::vector<std::uint8_t> ramp(static_cast<std::size_t>(w) * rh * 3, 255);
  for (int y = 0; y < rh; ++y) {
    const int line = 2 * y - kTop;
    if (line < 0 || line >= kSteps * kStepLines) continue;
    const auto g = static_cast<std::uint8_t>(255 - (line / kStepLines) * 255 / (kSteps - 1));
    std::fill_n(ramp.begin() + static_cast<std::ptrdiff_t>(y) * w * 3, w * 3, g);
  }
  std::string ramp_stream;
  if (int rc = PrintPages({ramp}, w, rh, horizontal, &ramp_stream)) {
    std::printf("printing the ramp failed: %d\n", rc);
    return;
  }
  const qm_emu::DecodedJob ramp_job = Decode(ramp_stream, mode);
  if (ramp_job.pages.size() != 1) return;
  std::printf("%dx720: gray ramp of %d steps, grain after a 1.5-px blur averaged over the steps (target <= %.4f)\n",
              horizontal, kSteps, kGrainTarget);
  double all = 0, all_alone = 0;
  int inks = 0;
  for (const Ink& ink : kInks) {
    double sum = 0, sum_alone = 0;
    int counted = 0;
    for (int s = 0; s < kSteps; ++s) {
      const Region r = Cut(ramp_job.pages[0], ink.code, top + s * kStepLines + 8, 0, kPatch, kStepLines - 16);
      if (r.Coverage() == 0) continue;
      sum += Grain(r);
      sum_alone += Grain(ScreenAlone(tile->second, r));
      ++counted;
    }
    if (counted == 0) continue;
    const double mean = sum / counted;
    all += mean;
    all_alone += sum_alone / counted;
    ++inks;
    std::printf("%-14s grain %.4f over %2d inked steps %-6s (the screen alone %.4f)\n", ink.name, mean, counted,
                mean <= kGrainTarget ? "meets" : "misses", sum_alone / counted);
  }
  if (inks)
    std::printf("%-14s grain %.4f %-6s (the screen alone %.4f)\n", "all inks", all / inks,
                all / inks <= kGrainTarget ? "meets" : "misses", all_alone / inks);
  std::printf("%dx720: %d patch figures miss their targets\n\n", horizontal, failures);
}

// (d) Device positions per second: 6x4-inch photo-like pages through the
// road of one job, the stream kept by nobody. Arg: horizontal resolution.
void BM_RoadPositions(benchmark::State& state) {
  if (!Lib().Ready()) {
    state.SkipWithError(("libraries: " + zel::LastModuleError()).c_str());
    return;
  }
  const int horizontal = static_cast<int>(state.range(0));
  const int w = 6 * kSource, h = 4 * kSource;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t seed = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      for (int c = 0; c < 3; ++c)
        px[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
            static_cast<std::uint8_t>((x * (c + 1) / 17 + y * (3 - c) / 11 + static_cast<int>(seed >> 29)) % 256);
    }
  // The job is set up once (libraries, tables, screen compilation); the
  // pages are timed.
  Records rec(w, h, horizontal, nullptr);
  void* job = nullptr;
  if (Lib().init_job(&job, &rec.job, &rec.options) != 0) {
    state.SkipWithError("InitJob failed");
    return;
  }
  // Per core: the processor time of the process besides the wall time, so
  // that a machine busy with other work does not count against the road.
  auto cpu_seconds = [] {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  const double cpu_start = cpu_seconds();
  for (auto _ : state) {
    if (int rc = SendPage(job, rec.page, px, w, h)) {
      state.SkipWithError(("printing failed: " + std::to_string(rc)).c_str());
      break;
    }
  }
  const double cpu_used = cpu_seconds() - cpu_start;
  Lib().destroy_job(job);
  const double positions = static_cast<double>(w) * (horizontal / kSource) * h * 2;
  state.counters["positions/s"] = benchmark::Counter(positions, benchmark::Counter::kIsIterationInvariantRate);
  if (cpu_used > 0)
    state.counters["positions/cpu-s"] = positions * static_cast<double>(state.iterations()) / cpu_used;
  if (horizontal == 1440) state.counters["target"] = kSpeedTarget;
}
BENCHMARK(BM_RoadPositions)->Arg(720)->Arg(1440)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Lib().Ready()) {
    std::printf("libraries: %s\n", zel::LastModuleError().c_str());
    return 1;
  }
  QualityTable(720);
  QualityTable(1440);
  std::printf("\n");
  std::fflush(stdout);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
