// The image correction engine's whole chain as a page's picture correction
// drives it, through the despooler's calls: settings, passes, handle,
// process, sampling strip by strip, the strips fed, the corrected strips
// written, free and close. The photo is a 12 MP picture (a test photo
// enlarged, with grain) spooled in strips of the page's band height: a
// 10 x 7.5 inch print at 300 and 720 dpi (no enlargement), and a 100 dpi
// photo on a 300 dpi (x2) and a 720 dpi (x3) page whose output is 12 MP.
//
// Counters, milliseconds per output megapixel on one core (run it under
// taskset): ms_per_MP the whole job; analysis (sampling and calculation,
// up to the chain), output (the corrected strips), and the output split by
// stage: reader, noise, tone, sharpen, enlarge, writer (each stage's own
// time, its producers' taken off). heap_peak_MB: the highest heap use of
// the job above what was in use before it (every malloc, calloc, realloc
// and free of the process counted by its usable size), the photo and the
// strip buffer being allocated beforehand; chain_heap_MB the same from the
// end of the analysis on (the chain built, fed, written and closed).
// band_rows: the page's lines per band, strip_rows the photo's rows in one
// band; noise_level the level the noise stage ran at.
//
// Beside them in the same run, on the same photo: the strips copied with
// memcpy (reader and writer); LittleCMS cmsDoTransform through a 17-point
// device link (tone and colour); OpenCV's bilateral filter with d 5 and 9
// (noise reduction; the chain with method 1 levels 1, 3, 5 and method 2
// levels 1 to 5 forced into its noise stage); Gaussian blur with
// addWeighted (sharpening); cubic resize to the enlarged size (x2, x3).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/image_correction_bench.h"
#include "spoolrenderer/device/dspl_device.h"
#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/ec_despool_api.h"
#include "spoolrenderer/imagecorrection/ec_stage_correct.h"
#include "spoolrenderer/imagecorrection/tests/ec_sampling_test_support.h"

// The heap in use and its highest value, over every allocation of the
// process.
namespace heap {
std::atomic<int64_t> live{0}, peak{0};

void Add(void* p) {
  if (!p) return;
  const int64_t now = live.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                      static_cast<int64_t>(malloc_usable_size(p));
  int64_t high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
}
void Remove(void* p) {
  if (p) live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}
// Starts a measure: the peak falls back to what is in use now.
int64_t Start() {
  const int64_t now = live.load();
  peak.store(now);
  return now;
}
}  // namespace heap

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) noexcept {
  void* p = __libc_malloc(size);
  heap::Add(p);
  return p;
}
void* calloc(size_t count, size_t size) noexcept {
  void* p = __libc_calloc(count, size);
  heap::Add(p);
  return p;
}
void* realloc(void* p, size_t size) noexcept {
  const int64_t before = p ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, size);
  if (q || size == 0) {
    heap::live.fetch_sub(before);
    heap::Add(q);
  }
  return q;
}
void free(void* p) noexcept {
  heap::Remove(p);
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
  void* p = __libc_memalign(alignment, size);
  heap::Add(p);
  return p;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) noexcept { return memalign(4096, size); }
void* pvalloc(size_t size) noexcept { return memalign(4096, (size + 4095) / 4096 * 4096); }
}

namespace {

using Clock = std::chrono::steady_clock;

int64_t Ns(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

struct Size {
  int32_t width, height;
};

// The prints: photo size, resolution, device size of the photo (borderless
// on its page), the enlargement the engine chooses and its output size.
struct Print {
  const char* name;
  Size photo;
  int32_t dpi;
  Size device;
  int32_t factor;
  Size output;
};

constexpr Print kPrints[] = {
    {"10x7.5in", {4000, 3000}, 300, {3000, 2250}, 1, {4000, 3000}},
    {"10x7.5in", {4000, 3000}, 720, {7200, 5400}, 1, {4000, 3000}},
    {"100dpi_x2", {2122, 1415}, 300, {6366, 4245}, 2, {4243, 2829}},
    {"100dpi_x3", {1414, 943}, 720, {10181, 6789}, 3, {4242, 2829}},
};

// Lines per band of the page, as the band device's page start makes them.
int32_t BandRows(const Print& print) {
  const Size page = print.device;
  const int32_t bands = zel::dspl::BandCount(page.width, page.height);
  if (bands <= 0) return 64;
  const int32_t lines = page.height / bands;
  return lines < 64 ? 64 : (lines + 63) / 64 * 64;
}

// The photo's rows in one band: the height of the strips it is spooled in.
int32_t StripRows(const Print& print) {
  return std::max<int32_t>(1, BandRows(print) * print.photo.height / print.device.height);
}

// A test photo enlarged to `size` (bilinear) with grain: photo content, which
// the analysis accepts (synthetic gradients it refuses, and the chain then has
// no correction stages).
const std::vector<uint8_t>& Photo(Size size) {
  static std::vector<std::pair<std::pair<int32_t, int32_t>, std::vector<uint8_t>>> photos;
  for (auto& p : photos)
    if (p.first == std::make_pair(size.width, size.height)) return p.second;
  static const smptest::Rgb source = [] {
    smptest::Rgb img;
    if (!smptest::ReadPng(std::string(ZEL_SKIMAGE_DATA) + "/coffee.png", &img)) img = smptest::Rgb{};
    return img;
  }();
  std::vector<uint8_t> v;
  if (source.width >= 2 && source.height >= 2) {
    v.resize(static_cast<size_t>(size.width) * size.height * 3);
    uint32_t seed = 7;
    for (int32_t y = 0; y < size.height; ++y) {
      const double fy = (y + 0.5) * source.height / size.height - 0.5;
      const int32_t y0 = std::clamp(static_cast<int32_t>(fy), 0, source.height - 2);
      const double wy = std::clamp(fy - y0, 0.0, 1.0);
      for (int32_t x = 0; x < size.width; ++x) {
        const double fx = (x + 0.5) * source.width / size.width - 0.5;
        const int32_t x0 = std::clamp(static_cast<int32_t>(fx), 0, source.width - 2);
        const double wx = std::clamp(fx - x0, 0.0, 1.0);
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 29) - 4;
        for (int c = 0; c < 3; ++c) {
          auto at = [&](int32_t xx, int32_t yy) {
            return static_cast<double>(source.data[(static_cast<size_t>(yy) * source.width + xx) * 3 + c]);
          };
          const double s = (1 - wy) * ((1 - wx) * at(x0, y0) + wx * at(x0 + 1, y0)) +
                           wy * ((1 - wx) * at(x0, y0 + 1) + wx * at(x0 + 1, y0 + 1));
          v[(static_cast<size_t>(y) * size.width + x) * 3 + c] =
              static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(s)) + grain, 0, 255));
        }
      }
    }
  }
  photos.emplace_back(std::make_pair(size.width, size.height), std::move(v));
  return photos.back().second;
}

ECImageDesc Rgb(int32_t w, int32_t h) { return ECImageDesc{w, h, 24, 1, w * 3, {0, 0, 0}}; }

// Stage names by link: the correction stages as they are created, the reader
// by the handle's band list; any other stage is an enlargement.
enum Role { kReader, kNoise, kTone, kSharpen, kEnlarge, kWriter, kRoles };
constexpr const char* kRoleNames[kRoles] = {"reader", "noise", "tone", "sharpen", "enlarge", "writer"};

struct Created {
  void* stage;
  Role role;
};
std::vector<Created> g_created;
int32_t g_forced_level = 0;  // 0: the level the engine chooses

// Replaces the noise buffers of the handle's tables with those of the forced
// level (the old ones go with the scratch tables).
void ForceNoiseLevel(ECHandle* handle) {
  auto* work = static_cast<ECColorWork*>(handle->color_work);
  if (!work || !handle->context) return;
  const int32_t method = handle->context->settings.nr_method;
  zelbench::CorrectionTables forced(work->capacity, handle->source.height, method == 1 ? g_forced_level : 0,
                                    method == 2 ? g_forced_level : 0, 0);
  if (forced.rc != 0) return;
  ECCorrectionTables& a = work->tables;
  ECCorrectionTables& b = forced.t;
  if (method == 1) {
    std::swap(a.noise_level, b.noise_level);
    std::swap(a.nr_geometry, b.nr_geometry);
    std::swap(a.nr_sets, b.nr_sets);
    std::swap(a.nr_lines, b.nr_lines);
  } else {
    std::swap(a.f2_level, b.f2_level);
    std::swap(a.f2_window, b.f2_window);
    std::swap(a.f2_half, b.f2_half);
    std::swap(a.f2_steps, b.f2_steps);
    std::swap(a.f2_sizes, b.f2_sizes);
    std::swap(a.f2_sets, b.f2_sets);
    std::swap(a.f2_lines, b.f2_lines);
  }
  std::swap(a.filter_state, b.filter_state);
}

int CreateStage(ECHandle* handle, int kind, int32_t lines, int32_t want_int, void** stage, ECStageOps* ops,
                int32_t* producer_lines, int32_t* producer_int) {
  if (kind == EC_STAGE_NOISE && g_forced_level > 0) ForceNoiseLevel(handle);
  const int rc = ECStage_CreateCorrection(handle, kind, lines, want_int, stage, ops, producer_lines, producer_int);
  if (rc == EC_OK && stage && *stage)
    g_created.push_back({*stage, kind == EC_STAGE_NOISE ? kNoise : kind == EC_STAGE_TONE ? kTone : kSharpen});
  return rc;
}

int NoiseLevels(const ECHandle* handle, int32_t* level1, int32_t* level2) {
  const int rc = ECApi_DefaultEngineSteps().noise_levels(handle, level1, level2);
  if (g_forced_level > 0) *level1 = *level2 = g_forced_level;
  return rc;
}

// Each link of the chain, from the writer's side to the reader, with the time
// spent in its calls (its producers' calls included).
struct Link {
  ECStageOps real;
  Role role;
  int64_t ns;
};
constexpr int kMaxLinks = 8;
Link g_links[kMaxLinks];
int g_link_count = 0;

template <int I>
int TimedRegion(void* s, int x0, int y0, int x1, int y1) {
  const auto t = Clock::now();
  const int rc = g_links[I].real.set_region(s, x0, y0, x1, y1);
  g_links[I].ns += Ns(t, Clock::now());
  return rc;
}
template <int I>
int TimedFirst(void* s, uint8_t** line, int32_t** int_line) {
  const auto t = Clock::now();
  const int rc = g_links[I].real.first_line(s, line, int_line);
  g_links[I].ns += Ns(t, Clock::now());
  return rc;
}
template <int I>
int TimedNext(void* s, uint8_t** line, int32_t** int_line) {
  const auto t = Clock::now();
  const int rc = g_links[I].real.next_line(s, line, int_line);
  g_links[I].ns += Ns(t, Clock::now());
  return rc;
}
template <int I>
ECStageOps TimedOps() {
  ECStageOps o = g_links[I].real;
  if (o.set_region) o.set_region = TimedRegion<I>;
  if (o.first_line) o.first_line = TimedFirst<I>;
  if (o.next_line) o.next_line = TimedNext<I>;
  return o;
}
template <int... I>
ECStageOps TimedOpsOf(int i, std::integer_sequence<int, I...>) {
  ECStageOps o{};
  ((i == I ? (o = TimedOps<I>(), 0) : 0), ...);
  return o;
}

// Puts the timed operations between the links of the handle's chain (every
// stage object starts with its head, which holds its producer's operations).
void TimeTheChain(ECHandle* handle) {
  g_link_count = 0;
  ECChain* chain = handle->chain;
  void* stage = chain->first_stage;
  ECStageOps* slot = &chain->first_ops;
  while (stage && g_link_count < kMaxLinks) {
    Role role = stage == handle->band_list ? kReader : kEnlarge;
    for (const Created& c : g_created)
      if (c.stage == stage) role = c.role;
    const int i = g_link_count++;
    g_links[i] = Link{*slot, role, 0};
    *slot = TimedOpsOf(i, std::make_integer_sequence<int, kMaxLinks>{});
    if (role == kReader) break;
    auto* head = static_cast<ECStageHead*>(stage);
    stage = head->producer;
    slot = &head->producer_ops;
  }
}

struct JobTimes {
  int64_t analysis = 0, output = 0, heap_peak = 0, chain_heap_peak = 0;
  int64_t role[kRoles] = {};
  int32_t noise_level = 0;
  bool corrected = false;
  std::string error;
};

// Scene 6, sharpening strength 10, the given noise reduction method.
ECCorrectionParams Params(int32_t nr_method) {
  ECCorrectionParams p{};
  p.settings = ECSettings{56, 0, 6, 0, 10, nr_method, {0, 0, 0, 1, 0, 0}};
  return p;
}

// One photo through the despooler's calls; false on an engine error (the
// call and its result in times->error).
bool RunJob(const Print& print, int32_t nr_method, const std::vector<uint8_t>& photo, std::vector<uint8_t>& strip,
            JobTimes* times) {
  const int64_t heap_before = heap::Start();
  g_created.clear();
  g_link_count = 0;
  const auto t0 = Clock::now();
  const ECCorrectionParams params = Params(nr_method);
  const char* step = "";
  int rc = 0;
  auto call = [&](const char* name, int result) {
    step = name;
    rc = result;
    return result == 0;
  };
  void* settings = nullptr;
  int32_t kind = 0, request = 0, a = 0, b = 0, c = 0;
  ECHandle* handle = nullptr;
  bool ok = call("ECApi_CreateSettings", ECApi_CreateSettings(1, 1, &params, nullptr, &settings)) &&
            call("ECApi_SetPasses", ECApi_SetPasses(&kind, &request, &a, &b, &c, 0, 1, &params.settings, 1)) &&
            call("ECApi_Create", ECApi_Create(static_cast<ECContext*>(settings), &params.settings, &handle));
  const Size photo_size = print.photo;
  const int32_t strip_rows = StripRows(print);
  const ECImageDesc source = Rgb(photo_size.width, photo_size.height);
  ECImageDesc target = Rgb(print.device.width, print.device.height);
  int32_t resolution = print.dpi << 16, l = 0, t = 0, r = 0, bm = 0, factor = 1;
  ok = ok && call("ECApi_Process",
                  ECApi_Process(handle, 1, &source, &target, &resolution, 0, &l, &t, &r, &bm, &factor, 0, 0));
  ok = ok && call("enlargement", factor == print.factor && target.width == print.output.width &&
                                         target.height == print.output.height
                                     ? 0
                                     : factor);
  for (int32_t y = 0; ok && y < photo_size.height; y += strip_rows) {
    const ECImageDesc piece = Rgb(photo_size.width, std::min(strip_rows, photo_size.height - y));
    ok = call("ECApi_SampleImage", ECApi_SampleImage(handle, 0, y, &piece,
                                                     photo.data() + static_cast<size_t>(y) * source.bytes_per_line, 0));
  }
  ok = ok && call("ECApi_SampleImage", ECApi_SampleImage(handle, 0, 0, nullptr, nullptr, 1)) &&
       call("chain", handle->chain ? 0 : -1);
  const auto t1 = Clock::now();
  // From here on the chain's own peak.
  const int64_t analysis_peak = heap::peak.load();
  heap::Start();
  if (ok) {
    times->corrected = handle->correction_on != 0;
    auto* work = static_cast<const ECColorWork*>(handle->color_work);
    times->noise_level = !work ? 0 : nr_method == 1 ? work->tables.noise_level : work->tables.f2_level;
    TimeTheChain(handle);
  }
  for (int32_t y = 0; ok && y < photo_size.height; y += strip_rows) {
    const ECImageDesc piece = Rgb(photo_size.width, std::min(strip_rows, photo_size.height - y));
    ok = call("ECApi_FeedRegion",
              ECApi_FeedRegion(handle, 0, y, &piece, photo.data() + static_cast<size_t>(y) * source.bytes_per_line));
  }
  // The corrected strips, each the strip's rows enlarged.
  int64_t output = 0;
  const int32_t out_rows = strip_rows * factor;
  for (int32_t y = 0; ok && y < target.height; y += out_rows) {
    ECImageDesc piece = Rgb(target.width, std::min(out_rows, target.height - y));
    const auto s = Clock::now();
    ok = call("ECApi_CorrectRegion", ECApi_CorrectRegion(handle->chain, &piece, strip.data(), 0, y));
    output += Ns(s, Clock::now());
  }
  if (settings) ECApi_FreeContext(settings);
  if (handle && ECApi_Close(handle) != 0 && ok) ok = call("ECApi_Close", -1);
  if (!ok) {
    times->error = std::string(step) + " answered " + std::to_string(rc);
    return false;
  }
  const int64_t chain_peak = heap::peak.load();
  times->heap_peak = std::max(times->heap_peak, std::max(analysis_peak, chain_peak) - heap_before);
  times->chain_heap_peak = std::max(times->chain_heap_peak, chain_peak - heap_before);
  times->analysis += Ns(t0, t1);
  times->output += output;
  // Own time of each link: its calls less its producer's.
  int64_t below = 0;
  for (int i = g_link_count - 1; i >= 0; --i) {
    times->role[g_links[i].role] += g_links[i].ns - below;
    below = g_links[i].ns;
  }
  times->role[kWriter] += output - (g_link_count > 0 ? g_links[0].ns : 0);
  return true;
}

// Args: print (index into kPrints), noise method, forced noise level (0: the
// engine's own).
void BM_Chain(benchmark::State& state) {
  const Print& print = kPrints[state.range(0)];
  const int32_t method = static_cast<int32_t>(state.range(1));
  g_forced_level = static_cast<int32_t>(state.range(2));
  const std::vector<uint8_t>& photo = Photo(print.photo);
  if (photo.empty()) {
    state.SkipWithError("no test photo (python3-skimage's coffee.png)");
    return;
  }
  ECEngineSteps steps = ECApi_DefaultEngineSteps();
  steps.create_stage = CreateStage;
  steps.noise_levels = NoiseLevels;
  const ECEngineSteps before = ECApi_SetEngineSteps(&steps);
  const Size out = print.output;
  std::vector<uint8_t> strip(static_cast<size_t>(out.width) * 3 * StripRows(print) * print.factor, 1);
  JobTimes times;
  bool ok = true;
  for (auto _ : state) {
    ok = RunJob(print, method, photo, strip, &times);
    if (!ok) break;
    benchmark::DoNotOptimize(strip.data());
  }
  ECApi_SetEngineSteps(&before);
  g_forced_level = 0;
  if (!ok) {
    state.SkipWithError(times.error.c_str());
    return;
  }
  if (!times.corrected) {
    state.SkipWithError("the analysis switched correction off");
    return;
  }
  const double mp = static_cast<double>(out.width) * out.height / 1e6;
  const double runs = static_cast<double>(state.iterations());
  auto ms = [&](int64_t ns) { return static_cast<double>(ns) / 1e6 / runs / mp; };
  zelbench::MsPerMP(state, mp * 1e6);
  state.counters["analysis"] = ms(times.analysis);
  state.counters["output"] = ms(times.output);
  for (int p = 0; p < kRoles; ++p)
    if (times.role[p] != 0) state.counters[kRoleNames[p]] = ms(times.role[p]);
  state.counters["heap_peak_MB"] = static_cast<double>(times.heap_peak) / (1024.0 * 1024.0);
  state.counters["chain_heap_MB"] = static_cast<double>(times.chain_heap_peak) / (1024.0 * 1024.0);
  state.counters["band_rows"] = BandRows(print);
  state.counters["strip_rows"] = StripRows(print);
  state.counters["noise_level"] = times.noise_level;
  state.SetLabel(std::string(print.name) + " " + std::to_string(print.dpi) + "dpi");
}
BENCHMARK(BM_Chain)
    ->ArgNames({"print", "method", "level"})
    // The engine's own levels, both methods.
    ->Args({0, 2, 0})->Args({1, 2, 0})->Args({0, 1, 0})->Args({1, 1, 0})
    // Enlargement x2 and x3, with noise reduction and without.
    ->Args({2, 2, 0})->Args({3, 2, 0})->Args({2, 0, 0})->Args({3, 0, 0})
    // Method 1 levels 1, 3, 5 and method 2 levels 1 to 5, at both resolutions.
    ->Args({0, 1, 1})->Args({0, 1, 3})->Args({0, 1, 5})
    ->Args({0, 2, 1})->Args({0, 2, 2})->Args({0, 2, 3})->Args({0, 2, 4})->Args({0, 2, 5})
    ->Args({1, 1, 1})->Args({1, 1, 3})->Args({1, 1, 5})
    ->Args({1, 2, 1})->Args({1, 2, 2})->Args({1, 2, 3})->Args({1, 2, 4})->Args({1, 2, 5})
    ->Unit(benchmark::kMillisecond);

// The references, on the 12 MP photo of the prints.
const std::vector<uint8_t>& Photo12() { return Photo(kPrints[0].photo); }

void BM_Memcpy(benchmark::State& state) {
  const Print& print = kPrints[state.range(0)];
  const std::vector<uint8_t>& photo = Photo12();
  const int32_t rows = StripRows(print);
  const size_t line = static_cast<size_t>(print.photo.width) * 3;
  std::vector<uint8_t> band(line * rows);
  // In and out: the reader's copy and the writer's.
  for (auto _ : state) {
    zelbench::CopyInBands(photo.data(), line, print.photo.height, rows, band.data());
    zelbench::CopyInBands(photo.data(), line, print.photo.height, rows, band.data());
  }
  zelbench::MsPerMP(state, static_cast<double>(print.photo.width) * print.photo.height);
  state.counters["strip_rows"] = rows;
}
BENCHMARK(BM_Memcpy)->ArgName("print")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LittleCmsTransform(benchmark::State& state) {
  const std::vector<uint8_t>& photo = Photo12();
  const Size size = kPrints[0].photo;
  zelbench::LittleCmsLink link;
  cmsHTRANSFORM transform = link.Build();
  std::vector<uint8_t> out(static_cast<size_t>(size.width) * 3);
  for (auto _ : state) {
    for (int32_t y = 0; y < size.height; ++y)
      cmsDoTransform(transform, photo.data() + static_cast<size_t>(y) * size.width * 3, out.data(),
                     static_cast<cmsUInt32Number>(size.width));
    benchmark::DoNotOptimize(out.data());
  }
  zelbench::MsPerMP(state, static_cast<double>(size.width) * size.height);
}
BENCHMARK(BM_LittleCmsTransform)->Unit(benchmark::kMillisecond);

#ifdef ZEL_BENCH_OPENCV
cv::Mat Mat12() {
  const Size size = kPrints[0].photo;
  return cv::Mat(size.height, size.width, CV_8UC3, const_cast<uint8_t*>(Photo12().data()));
}

void BM_OpenCvBilateral(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in = Mat12();
  cv::Mat out;
  for (auto _ : state) {
    zelbench::OpenCvBilateral(in, out, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(out.data);
  }
  zelbench::MsPerMP(state, static_cast<double>(in.total()));
}
BENCHMARK(BM_OpenCvBilateral)->ArgName("d")->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_OpenCvUnsharp(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat in = Mat12();
  cv::Mat blur, out;
  for (auto _ : state) {
    zelbench::OpenCvUnsharp(in, blur, out);
    benchmark::DoNotOptimize(out.data);
  }
  zelbench::MsPerMP(state, static_cast<double>(in.total()));
}
BENCHMARK(BM_OpenCvUnsharp)->Unit(benchmark::kMillisecond);

void BM_OpenCvCubic(benchmark::State& state) {
  cv::setNumThreads(1);
  const int factor = static_cast<int>(state.range(0));
  const Size source = kPrints[factor].photo;  // 2: the x2 print, 3: the x3 print
  const std::vector<uint8_t>& photo = Photo(source);
  const cv::Mat in(source.height, source.width, CV_8UC3, const_cast<uint8_t*>(photo.data()));
  const int w = factor == 2 ? 2 * source.width - 1 : 3 * source.width;
  const int h = factor == 2 ? 2 * source.height - 1 : 3 * source.height;
  cv::Mat out;
  for (auto _ : state) {
    zelbench::OpenCvCubic(in, out, w, h);
    benchmark::DoNotOptimize(out.data);
  }
  zelbench::MsPerMP(state, static_cast<double>(w) * h);
}
BENCHMARK(BM_OpenCvCubic)->ArgName("factor")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
