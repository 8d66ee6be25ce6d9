#include "testsupport/scansim/scan_model.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scansim {
namespace {

constexpr double kMmPerInch = 25.4;

struct Frame {
  double ratio_x, ratio_y;  // scan pixels per page pixel
  double cos_a, sin_a;
  double off_x, off_y;  // page pixels
  double period;        // scan pixels along the bed
};

Frame MakeFrame(const ScanModel& m, double page_dpi, ScanDpi scan_dpi) {
  Frame f{};
  f.ratio_x = scan_dpi.x / page_dpi;
  f.ratio_y = scan_dpi.y / page_dpi;
  const double a = m.skew_deg * std::numbers::pi / 180.0;
  f.cos_a = std::cos(a);
  f.sin_a = std::sin(a);
  f.off_x = m.offset_x_mm * page_dpi / kMmPerInch;
  f.off_y = m.offset_y_mm * page_dpi / kMmPerInch;
  f.period = m.travel_period_mm * scan_dpi.y / kMmPerInch;
  return f;
}

double Travel(const ScanModel& m, const Frame& f, double qy) {
  if (m.travel_amplitude == 0 || f.period <= 0) return 0;
  return m.travel_amplitude * std::sin(2 * std::numbers::pi * qy / f.period);
}

// Solves qy * scaleY + travel(qy) = sy by Newton steps (the travel is kept
// small against its period, so the map is monotone).
double SolveY(const ScanModel& m, const Frame& f, double sy) {
  double qy = sy / m.scale_y;
  if (m.travel_amplitude == 0 || f.period <= 0) return qy;
  const double k = 2 * std::numbers::pi / f.period;
  for (int i = 0; i < 8; ++i) {
    const double g = qy * m.scale_y + m.travel_amplitude * std::sin(k * qy) - sy;
    const double d = m.scale_y + m.travel_amplitude * k * std::cos(k * qy);
    if (std::fabs(d) < 1e-9) break;
    qy -= g / d;
  }
  return qy;
}

// The normal distribution's ziggurat (Marsaglia and Tsang; the layer form
// of Doornik, "An improved ziggurat method", 2005): 128 layers of equal
// area below the density, the base layer carrying the tail beyond R. A
// sample takes one generator step and no library call in 99 % of the draws,
// where Box-Muller took a logarithm, a root, a sine and a cosine a pair.
constexpr int kZigLayers = 128;
constexpr double kZigR = 3.442619855899;            // start of the tail
constexpr double kZigArea = 9.91256303526217e-3;    // area of each layer

struct Ziggurat {
  double x[kZigLayers + 1];  // layer edges, x[1] = R, x[128] = 0
  double ratio[kZigLayers];  // x[i + 1] / x[i]: inside it a draw is taken at once
  Ziggurat() {
    const auto density = [](double v) { return std::exp(-0.5 * v * v); };
    x[0] = kZigArea / density(kZigR);
    x[1] = kZigR;
    x[kZigLayers] = 0;
    for (int i = 2; i < kZigLayers; ++i) x[i] = std::sqrt(-2 * std::log(kZigArea / x[i - 1] + density(x[i - 1])));
    for (int i = 0; i < kZigLayers; ++i) ratio[i] = x[i + 1] / x[i];
  }
};
const Ziggurat kZig;

// Deterministic generator (splitmix64), the same on every platform.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in (0, 1], for logarithms.
  double Positive() { return (double(Next() >> 11) + 1) * (1.0 / 9007199254740992.0); }
  // A standard normal value: the draw inside a layer's rectangle inline,
  // the rest (about one draw in a hundred) out of line.
  double Gauss() {
    // One draw gives the layer (low 7 bits) and a uniform of (-1, 1) (high
    // 53 bits).
    const std::uint64_t bits = Next();
    const int i = int(bits & (kZigLayers - 1));
    const double u = double(bits >> 11) * (2.0 / 9007199254740992.0) - 1;
    if (std::fabs(u) < kZig.ratio[i]) [[likely]]
      return u * kZig.x[i];
    const Beyond b = GaussBeyond(*this, i, u);
    state = b.state;
    return b.value;
  }

  // The value and the generator after it: the generator goes out of line
  // by value, so that a caller's one stays in a register.
  struct Beyond {
    double value;
    std::uint64_t state;
  };
  // Gauss() after a draw of layer i outside its rectangle.
#if defined(__GNUC__)
  __attribute__((noinline))
#endif
  static Beyond GaussBeyond(Random r, int i, double u) {
    for (;;) {
      if (i == 0) {
        // The tail beyond R (Marsaglia's method).
        double t, y;
        do {
          t = std::log(r.Positive()) / kZigR;
          y = std::log(r.Positive());
        } while (-2 * y < t * t);
        return {u < 0 ? t - kZigR : kZigR - t, r.state};
      }
      // The wedge of the layer outside the next one's rectangle.
      const double v = u * kZig.x[i];
      const double f0 = std::exp(-0.5 * (kZig.x[i] * kZig.x[i] - v * v));
      const double f1 = std::exp(-0.5 * (kZig.x[i + 1] * kZig.x[i + 1] - v * v));
      if (f1 + r.Uniform() * (f0 - f1) < 1.0) return {v, r.state};
      const std::uint64_t bits = r.Next();
      i = int(bits & (kZigLayers - 1));
      u = double(bits >> 11) * (2.0 / 9007199254740992.0) - 1;
      if (std::fabs(u) < kZig.ratio[i]) return {u * kZig.x[i], r.state};
    }
  }
};

// floor without a library call (the coordinates stay far inside 64 bits).
inline std::int64_t FloorInt(double v) {
  const std::int64_t t = std::int64_t(v);
  return double(t) > v ? t - 1 : t;
}

// A grey level of [0, 255] rounded half up.
// Clamped without branches where the instructions allow it: noise on white
// paper crosses 255 at random.
inline std::uint8_t Level(double v) {
#if defined(__SSE2__)
  const __m128d clamped = _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(255.0));
  return std::uint8_t(_mm_cvttsd_si32(_mm_add_sd(clamped, _mm_set_sd(0.5))));
#else
  return std::uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int(v + 0.5));
#endif
}

// Bilinear between pixel centres (fx, fy: the point less half a pixel, ix,
// iy: their floors) where a neighbour lies off the page; white outside.
std::uint8_t SampleEdge(const GreyPage& page, double fx, double fy, std::int64_t ix, std::int64_t iy) {
  const double ax = fx - double(ix), ay = fy - double(iy);
  const auto at = [&](std::int64_t x, std::int64_t y) -> double {
    if (x < 0 || y < 0 || x >= std::int64_t(page.width) || y >= std::int64_t(page.height)) return 255;
    return page.At(std::uint32_t(x), std::uint32_t(y));
  };
  if (ax == 0 && ay == 0) return std::uint8_t(at(ix, iy));
  return Level((1 - ax) * (1 - ay) * at(ix, iy) + ax * (1 - ay) * at(ix + 1, iy) + (1 - ax) * ay * at(ix, iy + 1) +
               ax * ay * at(ix + 1, iy + 1));
}

// The page sampled at px0 + x * dpx, py0 + x * dpy for x of [0, w).
void SampleRow(const GreyPage& page, double px0, double py0, double dpx, double dpy, std::int64_t w,
               std::uint8_t* row) {
  const std::uint8_t* pixels = page.pixels.data();
  const std::int64_t pw = page.width, ph = page.height;
  // The point of pixel x less half a pixel.
  const auto point = [&](std::int64_t x, double* fx, double* fy) {
    *fx = (px0 + double(x) * dpx) - 0.5;
    *fy = (py0 + double(x) * dpy) - 0.5;
    return std::fabs(*fx) < 1e15 && std::fabs(*fy) < 1e15;
  };
  // Whether all four neighbours of pixel x lie on the page.
  const auto inside = [&](std::int64_t x) {
    double fx = 0, fy = 0;
    if (!point(x, &fx, &fy)) return false;
    const std::int64_t ix = FloorInt(fx), iy = FloorInt(fy);
    return ix >= 0 && iy >= 0 && ix + 1 < pw && iy + 1 < ph;
  };
  const auto edge = [&](std::int64_t x) {
    double fx = 0, fy = 0;
    if (!point(x, &fx, &fy)) return std::uint8_t(255);
    return SampleEdge(page, fx, fy, FloorInt(fx), FloorInt(fy));
  };
  // Both coordinates move monotonically along the row (each rounding step
  // keeps the order), so the pixels whose neighbours all lie on the page
  // form one run: the pixels before and after it are sampled at the edge.
  std::int64_t begin = 0, end = w;
  for (; begin < end && !inside(begin); ++begin) row[begin] = edge(begin);
  for (; end > begin && !inside(end - 1); --end) row[end - 1] = edge(end - 1);
  for (std::int64_t x = begin; x < end; ++x) {
    const double fx = (px0 + double(x) * dpx) - 0.5, fy = (py0 + double(x) * dpy) - 0.5;
    // Both are at least 0 here: their floors are their integer parts.
    const auto ix = std::int64_t(fx), iy = std::int64_t(fy);
    const std::uint8_t* p = pixels + (iy * pw + ix);
    // Four equal neighbours (paper, solid patches): the weights sum to 1
    // within a few ulps, and the level is theirs.
    if (p[0] == p[1] && p[0] == p[pw] && p[0] == p[pw + 1]) {
      row[x] = p[0];
      continue;
    }
    const double ax = fx - double(ix), ay = fy - double(iy);
    if (ax == 0 && ay == 0) {
      row[x] = p[0];
      continue;
    }
    row[x] = Level((1 - ax) * (1 - ay) * p[0] + ax * (1 - ay) * p[1] + (1 - ax) * ay * p[pw] + ax * ay * p[pw + 1]);
  }
}

// The lamp's light and the sensor's noise on a sampled row.
template <bool kShaded, bool kNoisy>
void ExposeRow(const double* lamp, double sigma, Random& rng, std::int64_t w, std::uint8_t* row) {
  // The generator in a local: the byte stores would otherwise make it
  // reload and store its state per pixel.
  Random local = rng;
  for (std::int64_t x = 0; x < w; ++x) {
    double v = row[x];
    if constexpr (kShaded) v *= lamp[x];
    if constexpr (kNoisy) v += sigma * local.Gauss();
    row[x] = Level(v);
  }
  rng = local;
}

}  // namespace

bool ScanModel::IsIdentity() const {
  return skew_deg == 0 && scale_x == 1 && scale_y == 1 && offset_x_mm == 0 && offset_y_mm == 0 &&
         travel_amplitude == 0 && lamp_shading == 0 && noise_sigma == 0 && dust_count == 0;
}

Point ForwardMap(const ScanModel& m, double page_dpi, ScanDpi scan_dpi, const ScanArea& area, Point p) {
  const Frame f = MakeFrame(m, page_dpi, scan_dpi);
  const double qx = (f.cos_a * p.x - f.sin_a * p.y + f.off_x) * f.ratio_x;
  const double qy = (f.sin_a * p.x + f.cos_a * p.y + f.off_y) * f.ratio_y;
  return {qx * m.scale_x - area.left, qy * m.scale_y + Travel(m, f, qy) - area.top};
}

namespace {

Point Inverse(const ScanModel& m, const Frame& f, const ScanArea& area, Point s) {
  const double bx = (s.x + area.left) / m.scale_x / f.ratio_x - f.off_x;
  const double by = SolveY(m, f, s.y + area.top) / f.ratio_y - f.off_y;
  return {f.cos_a * bx + f.sin_a * by, -f.sin_a * bx + f.cos_a * by};
}

}  // namespace

Point InverseMap(const ScanModel& m, double page_dpi, ScanDpi scan_dpi, const ScanArea& area, Point s) {
  return Inverse(m, MakeFrame(m, page_dpi, scan_dpi), area, s);
}

bool ScanPageInto(const GreyPage& page, const ScanModel& m, ScanDpi scan_dpi, const ScanArea& area, std::uint8_t* rows,
                  std::ptrdiff_t row_step, RowProgress progress, void* context) {
  const std::int64_t w = std::int64_t(area.right) - area.left;
  const std::int64_t h = std::int64_t(area.bottom) - area.top;
  if (w <= 0 || h <= 0 || page.dpi <= 0 || scan_dpi.x <= 0 || scan_dpi.y <= 0 || m.scale_x == 0 || m.scale_y == 0)
    return false;
  const auto row_at = [&](std::int64_t y) { return rows + std::ptrdiff_t(y) * row_step; };
  Random rng{m.seed};
  const Frame frame = MakeFrame(m, page.dpi, scan_dpi);
  const double bed_px = m.bed_width_mm * scan_dpi.x / kMmPerInch;
  std::uint32_t reported = 0;
  // False when the caller stops the scan.
  const auto report = [&](std::int64_t y) {
    if (!progress) return true;
    const auto percent = std::uint32_t((y + 1) * 100 / h);
    if (percent == reported && y + 1 != h) return true;
    reported = percent;
    return progress(context, percent);
  };
  // The lamp's light depends on the column only.
  const bool shaded = m.lamp_shading != 0 && bed_px > 0;
  std::vector<double> lamp(shaded ? std::size_t(w) : 0);
  for (std::size_t x = 0; x < lamp.size(); ++x) {
    const double t = 2 * (double(x) + area.left + 0.5) / bed_px - 1;
    lamp[x] = 1 - m.lamp_shading * t * t;
  }
  // The identity at the page's resolution is a cut-out of the page.
  const bool copy = m.IsIdentity() && page.dpi == scan_dpi.x && page.dpi == scan_dpi.y;
  for (std::int64_t y = 0; y < h; ++y) {
    if (copy) {
      std::uint8_t* row = row_at(y);
      const std::int64_t py = y + area.top;
      for (std::int64_t x = 0; x < w; ++x) {
        const std::int64_t px = x + area.left;
        row[x] = py >= 0 && py < page.height && px >= 0 && px < page.width
                     ? page.pixels[std::size_t(py) * page.width + std::size_t(px)]
                     : 255;
      }
      if (!report(y)) return false;
      continue;
    }
    std::uint8_t* row = row_at(y);
    // The travel depends on the row only: solved once per row.
    const double by = SolveY(m, frame, y + 0.5 + area.top) / frame.ratio_y - frame.off_y;
    // Across the row the page point moves by a fixed step.
    const double step = 1 / (m.scale_x * frame.ratio_x);
    const double bx0 = (0.5 + area.left) * step - frame.off_x;
    const double px0 = frame.cos_a * bx0 + frame.sin_a * by, py0 = -frame.sin_a * bx0 + frame.cos_a * by;
    const double dpx = frame.cos_a * step, dpy = -frame.sin_a * step;
    SampleRow(page, px0, py0, dpx, dpy, w, row);
    if (shaded && m.noise_sigma != 0)
      ExposeRow<true, true>(lamp.data(), m.noise_sigma, rng, w, row);
    else if (shaded)
      ExposeRow<true, false>(lamp.data(), m.noise_sigma, rng, w, row);
    else if (m.noise_sigma != 0)
      ExposeRow<false, true>(lamp.data(), m.noise_sigma, rng, w, row);
    if (!report(y)) return false;
  }
  // Dust specks: dark discs at seeded places of the area.
  for (std::uint32_t i = 0; i < m.dust_count; ++i) {
    const double cx = rng.Uniform() * double(w), cy = rng.Uniform() * double(h);
    const double r = m.dust_radius_px;
    for (std::int64_t y = std::int64_t(cy - r); y <= std::int64_t(cy + r); ++y) {
      for (std::int64_t x = std::int64_t(cx - r); x <= std::int64_t(cx + r); ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) row_at(y)[x] = 20;
      }
    }
  }
  return true;
}

std::vector<std::uint8_t> ScanPage(const GreyPage& page, const ScanModel& m, ScanDpi scan_dpi, const ScanArea& area,
                                   RowProgress progress, void* context) {
  const std::int64_t w = std::int64_t(area.right) - area.left;
  const std::int64_t h = std::int64_t(area.bottom) - area.top;
  if (w <= 0 || h <= 0) return {};
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
  if (!ScanPageInto(page, m, scan_dpi, area, out.data(), std::ptrdiff_t(w), progress, context)) return {};
  return out;
}

std::string TruthText(const ScanModel& m, double page_dpi, ScanDpi scan_dpi, const ScanArea& area) {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "page_dpi=%.17g\nscan_dpi_x=%.17g\nscan_dpi_y=%.17g\narea=%d,%d,%d,%d\nskew_deg=%.17g\nscale_x=%.17g\n"
                "scale_y=%.17g\noffset_x_mm=%.17g\noffset_y_mm=%.17g\ntravel_amplitude=%.17g\n"
                "travel_period_mm=%.17g\nlamp_shading=%.17g\nbed_width_mm=%.17g\nnoise_sigma=%.17g\n"
                "dust_count=%u\ndust_radius_px=%.17g\nseed=%u\n",
                page_dpi, scan_dpi.x, scan_dpi.y, area.left, area.top, area.right, area.bottom, m.skew_deg, m.scale_x, m.scale_y,
                m.offset_x_mm, m.offset_y_mm, m.travel_amplitude, m.travel_period_mm, m.lamp_shading,
                m.bed_width_mm, m.noise_sigma, m.dust_count, m.dust_radius_px, m.seed);
  return buf;
}

}  // namespace scansim
