// Throughput of the image scaler on 8-bit RGB: a 24-megapixel photo fitted to
// 6x4-inch and 8x10-inch pages at 360 and 720 dpi, down and up, with and
// without rotation, the way the page image data calls it (method 5, pull
// mode, whole lines into one buffer). When libvips is there, each case also
// runs through vips_resize with its cubic kernel and through a box shrink
// plus a 4x4-tap bicubic affine, on one thread; the ratios come at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printhub/imaging/image_resize.h"

#ifdef ZEL_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

struct Case {
  const char* name;
  int source_width, source_height;
  int page_width, page_height;  // the destination before rotation
  int angle;
};

const Case kCases[] = {
    {"6x4_360dpi_down", 6000, 4000, 2160, 1440, 0},
    {"4x6_360dpi_down_rot90", 6000, 4000, 2160, 1440, 90},
    {"6x4_360dpi_down_rot180", 6000, 4000, 2160, 1440, 180},
    {"10x8_360dpi_down", 6000, 4000, 3600, 2880, 0},
    {"8x10_360dpi_down_rot90", 6000, 4000, 3600, 2880, 90},
    {"6x4_720dpi_down", 6000, 4000, 4320, 2880, 0},
    {"4x6_720dpi_down_rot270", 6000, 4000, 4320, 2880, 270},
    {"10x8_720dpi_up", 6000, 4000, 7200, 5760, 0},
    {"8x10_720dpi_up_rot90", 6000, 4000, 7200, 5760, 90},
};

// A photo-like test image: smooth gradients with fine texture.
const std::vector<std::uint8_t>& Photo(int w, int h) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> photos;
  auto& img = photos[{w, h}];
  if (img.empty()) {
    img.resize(static_cast<std::size_t>(w) * h * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        std::uint8_t* p = &img[(static_cast<std::size_t>(y) * w + x) * 3];
        p[0] = static_cast<std::uint8_t>(std::clamp((x * 255) / w + noise, 0, 255));
        p[1] = static_cast<std::uint8_t>(std::clamp((y * 255) / h + noise, 0, 255));
        p[2] = static_cast<std::uint8_t>(std::clamp(((x + y) * 127) / (w + h) + 64 + noise, 0, 255));
      }
  }
  return img;
}

// The output page, allocated and touched once: both libraries write into it,
// so that neither pays the kernel for fresh pages while being timed.
std::vector<std::uint8_t>& PageBuffer(std::size_t bytes) {
  static std::vector<std::uint8_t> page;
  if (page.size() < bytes) page.assign(bytes, 0);
  return page;
}

bool Turned(const Case& c) { return c.angle == 90 || c.angle == 270; }

void SetCounters(benchmark::State& state, const Case& c) {
  const double out = static_cast<double>(c.page_width) * c.page_height;
  const double in = static_cast<double>(c.source_width) * c.source_height;
  state.counters["out_MP/s"] = benchmark::Counter(out / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["in_MP/s"] = benchmark::Counter(in / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void RunScaler(benchmark::State& state, const Case& c) {
  const auto& photo = Photo(c.source_width, c.source_height);
  const int line_pixels = Turned(c) ? c.page_height : c.page_width;
  const int lines = Turned(c) ? c.page_width : c.page_height;
  const std::size_t line_bytes = static_cast<std::size_t>(line_pixels) * 3;
  std::vector<std::uint8_t>& out = PageBuffer(line_bytes * lines);
  for (auto _ : state) {
    ResizeContext* ctx = nullptr;
    ResizeSize src{c.source_width, c.source_height, c.source_width * 3};
    ResizeSize dst{c.page_width, c.page_height, c.page_width * 3};
    int rc = ResizeCreate(&ctx);
    if (rc == 0) rc = ResizeStart(&src, &dst, kResizeFormatRgb8, kResizeReduceBicubic, ctx);
    if (rc == 0) rc = ResizeSetRotation(photo.data(), c.angle, ctx);
    for (int j = 0; rc == 0 && j < lines; ++j) rc = ResizeGetLine(out.data() + j * line_bytes, ctx);
    ResizeDestroy(ctx);
    if (rc != 0) {
      state.SkipWithError("scaler failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, c);
}

#ifdef ZEL_BENCH_VIPS
int BoxFactor(int source, int destination) {
  if (source <= destination) return 1;
  return std::clamp((source - 1) / destination, 1, 16);
}

// resize: vips_resize with its cubic kernel, the library's own way to scale
// (it widens the kernel with the reduction). affine: the same structure as
// ours, an integer box shrink where ours pre-reduces and then the bicubic
// interpolator with 4 x 4 taps. A rotation runs on the scaled image in memory.
enum class VipsPath { kResize, kAffine };

void RunVips(benchmark::State& state, const Case& c, VipsPath path) {
  const auto& photo = Photo(c.source_width, c.source_height);
  const int hf = BoxFactor(c.source_width, c.page_width);
  const int vf = BoxFactor(c.source_height, c.page_height);
  VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
  // The scaled size may come out one pixel larger; the buffers hold either.
  const std::size_t bytes = static_cast<std::size_t>(c.page_width + 1) * (c.page_height + 1) * 3;
  std::vector<std::uint8_t>& out = PageBuffer(bytes);
  static std::vector<std::uint8_t> unturned;
  if (c.angle != 0 && unturned.size() < bytes) unturned.assign(bytes, 0);
  const VipsAngle angle = c.angle == 90    ? VIPS_ANGLE_D90
                          : c.angle == 180 ? VIPS_ANGLE_D180
                          : c.angle == 270 ? VIPS_ANGLE_D270
                                           : VIPS_ANGLE_D0;
  for (auto _ : state) {
    std::vector<VipsImage*> held;
    auto keep = [&](VipsImage* im) {
      if (im) held.push_back(im);
      return im != nullptr;
    };
    VipsImage* in = vips_image_new_from_memory(photo.data(), photo.size(), c.source_width,
                                               c.source_height, 3, VIPS_FORMAT_UCHAR);
    bool ok = keep(in);
    VipsImage* scaled = nullptr;
    if (ok && path == VipsPath::kResize) {
      ok = vips_resize(in, &scaled, static_cast<double>(c.page_width) / c.source_width, "vscale",
                       static_cast<double>(c.page_height) / c.source_height, "kernel",
                       VIPS_KERNEL_CUBIC, nullptr) == 0 && keep(scaled);
    } else if (ok) {
      VipsImage* shrunk = in;
      if (vf > 1) ok = vips_shrinkv(shrunk, &shrunk, vf, nullptr) == 0 && keep(shrunk);
      if (ok && hf > 1) ok = vips_shrinkh(shrunk, &shrunk, hf, nullptr) == 0 && keep(shrunk);
      if (ok) {
        VipsArrayInt* area = vips_array_int_newv(4, 0, 0, c.page_width, c.page_height);
        ok = vips_affine(shrunk, &scaled, static_cast<double>(c.page_width) / shrunk->Xsize, 0.0, 0.0,
                         static_cast<double>(c.page_height) / shrunk->Ysize, "interpolate", bicubic,
                         "oarea", area, nullptr) == 0 && keep(scaled);
        vips_area_unref(VIPS_AREA(area));
      }
    }
    VipsImage* result = scaled;
    if (ok && angle != VIPS_ANGLE_D0) {
      VipsImage* mem = vips_image_new_from_memory(unturned.data(), unturned.size(), scaled->Xsize,
                                                  scaled->Ysize, 3, VIPS_FORMAT_UCHAR);
      ok = keep(mem) && vips_image_write(scaled, mem) == 0 && vips_rot(mem, &result, angle, nullptr) == 0 &&
           keep(result);
    }
    if (ok) {
      VipsImage* target = vips_image_new_from_memory(out.data(), out.size(), result->Xsize,
                                                     result->Ysize, 3, VIPS_FORMAT_UCHAR);
      ok = keep(target) && vips_image_write(result, target) == 0;
    }
    benchmark::DoNotOptimize(out.data());
    for (auto it = held.rbegin(); it != held.rend(); ++it) g_object_unref(*it);
    if (!ok) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
  }
  g_object_unref(bicubic);
  SetCounters(state, c);
}
#endif

// Console output as usual, then one line per case with both throughputs and
// their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      const auto slash = name.find('/');
      const auto it = r.counters.find("out_MP/s");
      if (slash == std::string::npos || it == r.counters.end()) continue;
      const std::string who = name.substr(0, slash);
      std::string what = name.substr(slash + 1);
      const auto tail = what.find('/');
      if (tail != std::string::npos) what.resize(tail);
      // The best of the repetitions: a busy machine only slows runs down.
      double& rate = rates_[what][who];
      rate = std::max(rate, it->second.value);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nOutput megapixels per second on one core, best of the repetitions.\n"
        "zel: this scaler (method 5); vips_resize: vips_resize, cubic kernel; vips_affine:\n"
        "libvips box shrink by the same factor + bicubic affine (4x4 taps). Rotations\n"
        "turn the scaled image in memory. ratio = zel / the faster libvips way.\n");
    std::printf("%-26s %10s %12s %12s %8s\n", "case", "zel", "vips_resize", "vips_affine", "ratio");
    double lowest = 0;
    for (const Case& c : kCases) {
      auto& m = rates_[c.name];
      const double zel = m["zel"], resize = m["vips_resize"], affine = m["vips_affine"];
      const double best = std::max(resize, affine);
      if (best > 0) {
        std::printf("%-26s %10.1f %12.1f %12.1f %8.2f\n", c.name, zel, resize, affine, zel / best);
        lowest = lowest == 0 ? zel / best : std::min(lowest, zel / best);
      } else {
        std::printf("%-26s %10.1f %12s %12s %8s\n", c.name, zel, "-", "-", "-");
      }
    }
    if (lowest > 0) std::printf("lowest ratio: %.2f\n", lowest);
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef ZEL_BENCH_VIPS
  if (VIPS_INIT(argv[0])) {
    std::fprintf(stderr, "libvips did not start: %s\n", vips_error_buffer());
    return 1;
  }
  vips_concurrency_set(1);
  vips_cache_set_max(0);
#endif
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("zel/") + c.name).c_str(), RunScaler, c)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#ifdef ZEL_BENCH_VIPS
    benchmark::RegisterBenchmark((std::string("vips_resize/") + c.name).c_str(), RunVips, c,
                                 VipsPath::kResize)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("vips_affine/") + c.name).c_str(), RunVips, c,
                                 VipsPath::kAffine)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
#ifdef ZEL_BENCH_VIPS
  vips_shutdown();
#endif
  return 0;
}
