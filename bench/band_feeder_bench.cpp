// Render time per page through the real BandFeeder, DotScreen and
// RasterWriter: a 6x4-inch and an 8x10-inch photo page at 360 dpi, printed
// at 720 x 720 dpi with six inks of two bits (the print server's photo
// records), handed over in bands of 512 lines into an output callback that
// takes the bytes and keeps nothing (no printer time). Per page: the time,
// pages per minute, the halftoning and raster-writing shares (measured in
// a pass-through library that clocks every call) and BandFeeder's own share
// (line preparation, job stream, output writer). Besides: the job set-up
// (libraries, print parameters, raster job) and the print parameters alone.
//
// The printer's own time per page, for comparison, comes from the pass
// schedule: the carriage strokes the decoded job stream holds for one page
// (head positions, times the strokes a position takes when its dots are
// split over several), times a stroke time of
//   2 x ((print width + 1 inch) x pass resolution / firing frequency
//        + turn-around time)
// for unidirectional printing (the job asks for it: ESC "U" 1; the carriage
// goes back without printing), with a firing frequency of 28.8 kHz and a
// turn-around of 0.1 s. The resources hold neither value: 28.8 kHz is a
// usual firing rate of piezo photo heads (40 inches a second at 720 columns
// per inch), the inch added covers the width of the nozzle rows and the
// carriage's run-up, and 0.1 s is a usual carriage stop and reverse.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "emulator/job_decoder.h"
#include "platform/module_loader.h"
#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/print_parameters.h"
#include "printdata/bandfeeder/resource_libraries.h"
#include "printdata/bandfeeder/tests/photo_job_records.h"
#include "printdata/rasterwriter/mode_layout.h"

namespace fs = std::filesystem;

namespace {

constexpr int kResolution = 360;
constexpr int kBandHeight = 512;
constexpr double kFiringHz = 28800.0;
constexpr double kTurnAroundS = 0.1;
constexpr double kExtraInches = 1.0;

const fs::path kLibDir = ZEL_BENCH_LIB_DIR;

struct Library {
  Library() {
    ::setenv("STAGE_CLOCK_DOTSCREEN", (kLibDir / "libDotScreen.so").c_str(), 1);
    ::setenv("STAGE_CLOCK_RASTERWRITER", (kLibDir / "libRasterWriter.so").c_str(), 1);
    clock = zel::LoadedModule(kLibDir / "libStageClock.so");
    read_clock = clock.Function<void (*)(std::int64_t*)>("StageClockRead");
  }
  zel::LoadedModule module{kLibDir / "libBandFeeder.so"};
  BandInitJobFn init_job = module.Function<BandInitJobFn>(kBandInitJobName);
  BandInitPageFn init_page = module.Function<BandInitPageFn>(kBandInitPageName);
  BandOutFn band_out = module.Function<BandOutFn>(kBandOutName);
  BandTerminatePageFn end_page = module.Function<BandTerminatePageFn>(kBandTerminatePageName);
  BandDestroyJobFn destroy_job = module.Function<BandDestroyJobFn>(kBandDestroyJobName);
  zel::LoadedModule clock;
  void (*read_clock)(std::int64_t*) = nullptr;
  bool Ready() const { return init_job && init_page && band_out && end_page && destroy_job && read_clock; }
};

Library& Lib() {
  static Library lib;
  return lib;
}

struct Sink {
  std::uint64_t bytes = 0;
  std::string* keep = nullptr;
};

std::uint8_t Take(void* param, const void* data, std::uint32_t length) {
  auto* sink = static_cast<Sink*>(param);
  sink->bytes += length;
  if (sink->keep) sink->keep->append(static_cast<const char*>(data), length);
  return 1;
}

// The print server's job and page records for a photo page of w x h pixels.
struct Records {
  std::string clock = (kLibDir / "libStageClock.so").string();
  std::string tables = (kLibDir / "libScreenTables.so").string();
  char* rsc[1] = {tables.data()};
  ML_INFOSTRUCT info{1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, -1};
  PRTSTRUCT3 job{};
  HTSTRUCT3 page{};
  OPTSTRUCT options{};
  Sink sink;

  Records(int w, int h) {
    bandfeeder_test::FillPhotoRecords(kResolution, 720, w, h, &info, &job, &page);
    options = {clock.data(), clock.data(), rsc, 1, Take, &sink};
  }
};

// A photo-like page: smooth gradients with some texture.
std::vector<std::uint8_t> PhotoPage(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t seed = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      for (int c = 0; c < 3; ++c) {
        const int v = (x * (c + 1) / 17 + y * (3 - c) / 11 + static_cast<int>(seed >> 29)) % 256;
        px[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return px;
}

int SendPage(void* job, const std::vector<std::uint8_t>& px, int w, int h) {
  Library& lib = Lib();
  HTSTRUCT3 page{};
  page.version = 100;
  page.color_correction = 6;
  page.halftone_type = 3;
  page.gamma = 220;
  if (int r = lib.init_page(job, &page)) return r;
  for (int top = 0; top < h; top += kBandHeight) {
    const int lines = std::min(kBandHeight, h - top);
    BandBitmap bitmap{w * 3, px.data() + static_cast<std::size_t>(top) * w * 3};
    BandRect band{0, top, w, top + lines}, clip{0, 0, w, lines};
    BandNumber number{static_cast<std::uint16_t>(top / kBandHeight), 0, 0, 0};
    if (int r = lib.band_out(job, &clip, &bitmap, nullptr, &band, &number)) return r;
  }
  return lib.end_page(job, nullptr);
}

// Carriage strokes of one page as the decoded job stream holds them.
std::size_t StrokesPerPage(int w, int h, const std::vector<std::uint8_t>& px, int* pass_resolution) {
  Records rec(w, h);
  std::string stream;
  rec.sink.keep = &stream;
  void* job = nullptr;
  if (Lib().init_job(&job, &rec.job, &rec.options) != 0) return 0;
  const int r = SendPage(job, px, w, h);
  Lib().destroy_job(job);
  if (r != 0) return 0;
  zel::rstr::ModeLayout layout;
  if (zel::rstr::LoadModeLayout(kLibDir / "libScreenTables.so", 1, &layout) != 0) return 0;
  *pass_resolution = layout.pass_resolution;
  const auto decoded = qm_emu::DecodeJobPlanes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                                               layout.layout);
  if (decoded.pages.empty()) return 0;
  // A head position printed in several strokes holds a colour's block once
  // per stroke.
  std::size_t strokes = 0;
  for (const qm_emu::DecodedPass& pass : decoded.pages[0].passes) {
    std::map<std::uint8_t, std::size_t> blocks;
    std::size_t most = 0;
    for (std::uint8_t colour : pass.colours) most = std::max(most, ++blocks[colour]);
    strokes += most;
  }
  return strokes;
}

// Args: width and height in inches.
void BM_RenderPage(benchmark::State& state) {
  Library& lib = Lib();
  if (!lib.Ready()) {
    state.SkipWithError(("libraries: " + zel::LastModuleError()).c_str());
    return;
  }
  const int inches_w = static_cast<int>(state.range(0)), inches_h = static_cast<int>(state.range(1));
  const int w = inches_w * kResolution, h = inches_h * kResolution;
  const std::vector<std::uint8_t> px = PhotoPage(w, h);
  Records rec(w, h);
  void* job = nullptr;
  if (lib.init_job(&job, &rec.job, &rec.options) != 0) {
    state.SkipWithError("InitJob failed");
    return;
  }
  // The first page starts the halftoning; it is left out of the figures.
  if (SendPage(job, px, w, h) != 0) {
    state.SkipWithError("first page failed");
    lib.destroy_job(job);
    return;
  }
  std::int64_t sums[4];
  lib.read_clock(sums);
  rec.sink.bytes = 0;
  std::int64_t halftone_ns = 0, raster_ns = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (SendPage(job, px, w, h) != 0) {
      state.SkipWithError("page failed");
      break;
    }
    lib.read_clock(sums);
    halftone_ns += sums[0] + sums[1];
    raster_ns += sums[3];
  }
  const double total_ns = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  lib.destroy_job(job);
  const double pages = static_cast<double>(state.iterations());
  const double page_ms = total_ns / 1e6 / pages;
  int pass_resolution = 0;
  const std::size_t strokes = StrokesPerPage(w, h, px, &pass_resolution);
  const double stroke_s =
      pass_resolution > 0 ? 2.0 * ((inches_w + kExtraInches) * pass_resolution / kFiringHz + kTurnAroundS) : 0.0;
  const double halftone_ms = static_cast<double>(halftone_ns) / 1e6 / pages;
  const double raster_ms = static_cast<double>(raster_ns) / 1e6 / pages;
  state.counters["page_ms"] = page_ms;
  state.counters["pages_per_min"] = 60e3 / page_ms;
  state.counters["halftone_ms"] = halftone_ms;
  state.counters["raster_ms"] = raster_ms;
  state.counters["feeder_ms"] = page_ms - halftone_ms - raster_ms;
  state.counters["stream_MB"] = static_cast<double>(rec.sink.bytes) / 1e6 / pages;
  state.counters["strokes"] = static_cast<double>(strokes);
  state.counters["pass_res"] = pass_resolution;
  state.counters["stroke_s"] = stroke_s;
  state.counters["printer_s"] = static_cast<double>(strokes) * stroke_s;
}
BENCHMARK(BM_RenderPage)->Args({6, 4})->Args({8, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

// InitJob and DestroyJob: the libraries loaded and bound, the print
// parameters read, the raster job started, the job start written.
void BM_JobSetUp(benchmark::State& state) {
  Library& lib = Lib();
  if (!lib.Ready()) {
    state.SkipWithError("libraries");
    return;
  }
  Records rec(6 * kResolution, 4 * kResolution);
  std::int64_t sums[4];
  lib.read_clock(sums);
  for (auto _ : state) {
    void* job = nullptr;
    if (lib.init_job(&job, &rec.job, &rec.options) != 0) {
      state.SkipWithError("InitJob failed");
      break;
    }
    lib.destroy_job(job);
  }
  lib.read_clock(sums);
  state.counters["raster_start_us"] = static_cast<double>(sums[2]) / 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_JobSetUp)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The print parameters alone: the chains of ScreenTables walked for the
// photo job.
void BM_PrintParameters(benchmark::State& state) {
  zel::bandfeeder::ResourceLibraries libraries;
  libraries.Load({(kLibDir / "libScreenTables.so").string()});
  Records rec(6 * kResolution, 4 * kResolution);
  for (auto _ : state) {
    zel::bandfeeder::ParameterReader reader(libraries, rec.job);
    benchmark::DoNotOptimize(reader.Read());
  }
}
BENCHMARK(BM_PrintParameters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
