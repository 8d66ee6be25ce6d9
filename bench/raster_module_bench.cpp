// The rasterising module QmRaster64 (loaded and bound by ordinal as the
// despooler binds it) beside Cairo's image surfaces, aliased, in the same
// run: a filled polygon, a 10-pixel dashed stroke and a copy of a 24-bit
// photo, in megapixels per second on one core; a stroke of a pen far
// wider than the page with two thousand round joins; and the peak memory of an
// 8 x 10 inch page at 720 dpi in page mode 3 and in page mode 2.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/outside/raster_module.h"

#if ZEL_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

// The lib member has to stay first: members are initialised in the order they are declared, and
// each lookup below reads it.
struct Module {
  zel::LoadedModule lib{std::string(ZEL_BENCH_LIB_DIR) + "/libQmRaster64.so"};
  RasterCreate create = lib.Function<RasterCreate>(1000);
  RasterEndDoc end_doc = lib.Function<RasterEndDoc>(1001);
  RasterStartPage start_page = lib.Function<RasterStartPage>(1100);
  RasterEndPage end_page = lib.Function<RasterEndPage>(1101);
  RasterNextBand next_band = lib.Function<RasterNextBand>(1103);
  RasterMoveTo move_to = lib.Function<RasterMoveTo>(1201);
  RasterLineTo line_to = lib.Function<RasterLineTo>(1203);
  RasterCloseFigure close = lib.Function<RasterCloseFigure>(1210);
  RasterRectangle rectangle = lib.Function<RasterRectangle>(1211);
  RasterPenWidth pen_width = lib.Function<RasterPenWidth>(1300);
  RasterDashes dashes = lib.Function<RasterDashes>(1301);
  RasterCap cap = lib.Function<RasterCap>(1302);
  RasterColor color = lib.Function<RasterColor>(1305);
  RasterRop rop = lib.Function<RasterRop>(1308);
  RasterStrokePath stroke = lib.Function<RasterStrokePath>(1600);
  RasterFillPath fill = lib.Function<RasterFillPath>(1601);
  RasterImage image = lib.Function<RasterImage>(1700);
};

Module& M() {
  static Module m;
  return m;
}

// Returns at once without looking at the band, so the figures hold the rasterising and not the
// handling of its output.
int Discard(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*, const RasterArea*) { return 1; }

RasterInstance Instance(int w, int h) {
  RasterCallbackBlock cb;
  // Fields that are not set below stay zero.
  std::memset(&cb, 0, sizeof cb);
  cb.callback = &Discard;
  cb.bytes_per_pixel = 4;
  cb.options = 0x203F | 0x40000;
  cb.x_resolution = 720;
  const RasterPageBlock page{w, h, 64};
  return M().create(&cb, &page);
}

// Side of the square page in dots. The Cairo surfaces use it too, so the rates can be compared.
constexpr int kSide = 2000;

// A 7-pointed star over most of the page; about half its box is inside.
std::vector<std::int32_t> Star() {
  std::vector<std::int32_t> xy;
  for (int i = 0; i < 7; ++i) {
    // Each step turns three sevenths of a circle, so the edges cross and form a star. The first
    // point, at t = 0, is (1000, 1000 - 960) = (1000, 40).
    const double t = i * 3 * 2 * M_PI / 7;
    xy.push_back(static_cast<std::int32_t>(kSide / 2 + 0.48 * kSide * std::sin(t)));
    xy.push_back(static_cast<std::int32_t>(kSide / 2 - 0.48 * kSide * std::cos(t)));
  }
  return xy;
}

std::vector<std::int32_t> Zigzag() {
  std::vector<std::int32_t> xy;
  for (int i = 0; i <= 40; ++i) {
    // The 41 points lie 49 dots apart and alternate between the top and bottom margins: (20, 20),
    // (69, 1980), (118, 20) and so on up to x = 1980.
    xy.push_back(20 + i * (kSide - 40) / 40);
    xy.push_back(i % 2 ? kSide - 20 : 20);
  }
  return xy;
}

// Must follow the shape made by Zigzag: 40 segments of hypot(49, 1960), about 1960.6 dots each, or
// some 78,400 dots.
double ZigzagLength() {
  const double dx = (kSide - 40) / 40.0, dy = kSide - 40;
  return 40 * std::hypot(dx, dy);
}

// Takes the pixels of one pass. The counter multiplies them by the passes, and kIsRate divides the
// total by the elapsed time.
void Rate(benchmark::State& state, double pixels) {
  state.counters["Mpixels/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ModuleFilledPolygon(benchmark::State& state) {
  RasterInstance in = Instance(kSide, kSide);
  M().start_page(3, in);
  const auto star = Star();
  for (auto _ : state) {
    M().move_to(star[0], star[1], in);
    // The first pair already went to move_to, so the pointer skips two values and the other six
    // points follow.
    M().line_to(star.data() + 2, 6, in);
    M().close(in);
    if (M().fill(0, in) != 0) state.SkipWithError("fill failed");
  }
  // Credits the whole page and not only the star's inside. BM_CairoFilledPolygon counts the same
  // way, so the two rates keep their proportion.
  Rate(state, double(kSide) * kSide);
  M().end_page(in);
  M().end_doc(in);
}
BENCHMARK(BM_ModuleFilledPolygon)->Unit(benchmark::kMillisecond);

void BM_ModuleDashedStroke(benchmark::State& state) {
  RasterInstance in = Instance(kSide, kSide);
  M().start_page(3, in);
  const auto zig = Zigzag();
  const std::int32_t dash[] = {30, 10};
  M().pen_width(10, in);
  M().cap(0, in);
  M().dashes(dash, 2, 0, in);
  for (auto _ : state) {
    M().move_to(zig[0], zig[1], in);
    // 41 points are 82 values, so 82 / 2 - 1 = 40 points follow the starting one.
    M().line_to(zig.data() + 2, static_cast<std::int32_t>(zig.size() / 2 - 1), in);
    M().stroke(in);
  }
  // Length times pen width times the inked share, which is 30 / (30 + 10) = 0.75 for these dashes.
  // That makes about 588,000 pixels a pass; overlap at the corners is not taken off. A change of
  // dash or pen has to be carried over here.
  Rate(state, ZigzagLength() * 10 * 0.75);
  M().end_page(in);
  M().end_doc(in);
}
BENCHMARK(BM_ModuleDashedStroke)->Unit(benchmark::kMillisecond);

// A pen far wider than the page, round joined: every join's circle holds
// the whole band, in strokes per second.
void BM_ModuleWidePenZigzag(benchmark::State& state) {
  RasterInstance in = Instance(kSide, kSide);
  M().start_page(3, in);
  std::vector<std::int32_t> zig;
  for (int i = 0; i < 2000; ++i) {
    // The points stay within x 997 to 1003 and y 1000 to 1004, tiny beside the pen. As x changes
    // at every step, no segment has zero length.
    zig.push_back(kSide / 2 + (i % 2 ? 3 : -3));
    zig.push_back(kSide / 2 + (i % 3) * 2);
  }
  // The argument is the pen width: 20000 is ten times the page's side and 200000 a hundred times.
  M().pen_width(static_cast<std::int32_t>(state.range(0)), in);
  for (auto _ : state) {
    M().move_to(zig[0], zig[1], in);
    M().line_to(zig.data() + 2, static_cast<std::int32_t>(zig.size() / 2 - 1), in);
    if (M().stroke(in) != 0) state.SkipWithError("stroke failed");
  }
  M().end_page(in);
  M().end_doc(in);
}
BENCHMARK(BM_ModuleWidePenZigzag)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> Photo(int w, int h, int bytes) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * bytes);
  // The value depends on the index alone, so the module and Cairo copy the same picture. The
  // product is formed first and its bits 24 to 31 are kept: i = 1 gives 0x9E.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  return px;
}

void BM_ModulePhotoCopy(benchmark::State& state) {
  RasterInstance in = Instance(kSide, kSide);
  M().start_page(3, in);
  const auto photo = Photo(kSide, kSide, 4);
  M().rop(0xCC, in);
  for (auto _ : state) M().image(photo.data(), kSide, kSide, kSide * 4, 24, 0, 0, kSide, kSide, in);
  Rate(state, double(kSide) * kSide);
  M().end_page(in);
  M().end_doc(in);
}
BENCHMARK(BM_ModulePhotoCopy)->Unit(benchmark::kMillisecond);

#if ZEL_BENCH_CAIRO
void BM_CairoFilledPolygon(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The star's edges cross, so its middle is wound more than once. The winding rule fills it,
  // where even-odd would leave holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const auto star = Star();
  for (auto _ : state) {
    cairo_move_to(cr, star[0], star[1]);
    for (std::size_t i = 2; i < star.size(); i += 2) cairo_line_to(cr, star[i], star[i + 1]);
    cairo_close_path(cr);
    cairo_fill(cr);
    // cairo_fill also clears the path, which is why each pass builds it again. The flush completes
    // any pending drawing while the clock still runs.
    cairo_surface_flush(s);
  }
  Rate(state, double(kSide) * kSide);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoFilledPolygon)->Unit(benchmark::kMillisecond);

void BM_CairoDashedStroke(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 10);
  // Butt caps keep a dash at 30. Square caps would add 5 at each end of it and close the gaps of
  // 10.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const double dash[] = {30, 10};
  cairo_set_dash(cr, dash, 2, 0);
  const auto zig = Zigzag();
  for (auto _ : state) {
    cairo_move_to(cr, zig[0], zig[1]);
    for (std::size_t i = 2; i < zig.size(); i += 2) cairo_line_to(cr, zig[i], zig[i + 1]);
    cairo_stroke(cr);
    cairo_surface_flush(s);
  }
  Rate(state, ZigzagLength() * 10 * 0.75);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoDashedStroke)->Unit(benchmark::kMillisecond);

void BM_CairoPhotoCopy(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  auto photo = Photo(kSide, kSide, 4);
  // The surface uses the photo's bytes in place, so the vector has to outlive it.
  cairo_surface_t* src =
      cairo_image_surface_create_for_data(photo.data(), CAIRO_FORMAT_RGB24, kSide, kSide, kSide * 4);
  cairo_t* cr = cairo_create(s);
  // Replaces the target's pixels instead of blending over them, which makes the paint a plain
  // copy.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_surface_flush(s);
  }
  Rate(state, double(kSide) * kSide);
  cairo_destroy(cr);
  cairo_surface_destroy(src);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoPhotoCopy)->Unit(benchmark::kMillisecond);
#endif

// Peak resident memory of a child that renders one 8 x 10 inch page at 720
// dpi (a fill over the whole page) in the given page mode.
void BM_PagePeakMemory(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int w = 8 * 720, h = 10 * 720;
  // Band height the despooler picks for this width: 1398101 / w rounded
  // down to whole units.
  const int band_units = std::max(1, 1398101 / w / 64);
  long peak_kb = 0;
  for (auto _ : state) {
    // Loads and binds the module in the parent, so the child starts with it in place.
    M();
    // Peak memory is a high-water mark that does not go down within a process, so each measurement
    // needs a process of its own.
    const pid_t pid = fork();
    if (pid == 0) {
      RasterInstance in = Instance(w, h);
      M().start_page(mode, in);
      if (mode == 3) {
        M().rectangle(0, 0, w, h, in);
        M().fill(0, in);
      } else {
        // The drawing is repeated for each band. The 7200 lines take 38 bands, the last of which
        // starts at 7104 and reaches past the page's end.
        for (int row = 0; row < h; row += band_units * 64) {
          M().next_band(band_units, in);
          M().rectangle(0, 0, w, h, in);
          M().fill(0, in);
        }
      }
      // Leaves without running the exit handlers or flushing the streams inherited from the
      // parent, whose buffered output could otherwise appear twice.
      _exit(M().end_page(in) == 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    // Gives the usage of this child alone. A total over all children would keep the larger peak of
    // an earlier mode.
    wait4(pid, &status, 0, &usage);
    peak_kb = usage.ru_maxrss;
  }
  // Linux reports ru_maxrss in kilobytes.
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024;
  state.counters["band_units"] = mode == 2 ? band_units : 0;
}
BENCHMARK(BM_PagePeakMemory)->Arg(3)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
