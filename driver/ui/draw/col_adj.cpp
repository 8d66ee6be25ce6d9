/*
 * Recolours bitmap pixels through a 256-entry tone table and converts between circle points and
 * colour shifts. ColAdjPrepare records the bitmap's description and the source pointer in a work
 * block; ColAdjExecute checks its arguments against that block, builds the table from brightness,
 * contrast and gamma, and hands it to one of two renderers by mode. The source pixels are not
 * copied, so they must stay valid and unmoved until the last execute. With a separate destination
 * each run starts from the untouched source, so adjustments do not add up. The circle position is
 * range-checked, but the pixels depend on the three shifts alone.
 */
#include "driver/ui/draw/col_adj.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "platform/global_memory.h"

namespace {

constexpr std::int32_t kCallerFlag = 0x80000;

// Bytes per pixel and the offsets of R, G and B for a format, false for an
// unknown one or one whose bit count disagrees.
struct Layout {
  int bytes;
  int r;
  int g;
  int b;
};

// A null out asks for validation alone, as ColAdjPrepare does.
bool LayoutOf(const ColAdjImage& image, Layout* out) {
  if (image.width <= 0 || image.height <= 0 || image.stride <= 0) return false;
  Layout layout{};
  switch (image.format & ~kCallerFlag) {
    case 1: layout = {3, 0, 1, 2}; break;
    case 2: layout = {3, 2, 1, 0}; break;
    case 4: layout = {4, 1, 2, 3}; break;
    case 8: layout = {4, 2, 1, 0}; break;
    case 16: layout = {4, 0, 1, 2}; break;
    default: return false;
  }
  // A format and its bit count must agree, since the renderers step by layout.bytes: format 4 with
  // 24 bits is refused.
  if (image.bitsPerPixel != layout.bytes * 8) return false;
  if (out) *out = layout;
  return true;
}

// Leaves the caller's flag out of the comparison. Equal strides matter because the renderers walk
// source and destination with the one prepared stride.
bool SameGeometry(const ColAdjImage& a, const ColAdjImage& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
         (a.format & ~kCallerFlag) == (b.format & ~kCallerFlag) && a.stride == b.stride;
}

bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

using Table = double[256];

void Clamp01(Table t) {
  for (int i = 0; i < 256; ++i) {
    if (t[i] < 0) t[i] = 0;
    if (t[i] > 1) t[i] = 1;
  }
}

void Scale(Table t, double lo, double hi) {
  for (int i = 0; i < 256; ++i) {
    double v = (hi - lo) * t[i] + lo;
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    t[i] = v;
  }
}

struct Cubic {
  double c3, c2, c1, c0;
  double At(double d) const { return c3 * d * d * d + c2 * d * d + c1 * d + c0; }
};

// The brightness curves: raising and lowering, each in a part below and a
// part above the turning point.
struct CurveSet {
  Cubic raiseLower, raiseUpper, lowerLower, lowerUpper;
};

// Raising and lowering mirror each other about the straight line: the cubic, square and constant
// terms cancel and the linear ones add up to 2 (1.9059 + 0.0941). A changed coefficient needs its
// counterpart changed too.
constexpr CurveSet kBrightness{{-1.5101, 0.3422, 1.9059, 0},
                               {1.3267, -3.7487, 3.6008, -0.1787},
                               {1.5101, -0.3422, 0.0941, 0},
                               {-1.3267, 3.7487, -1.6008, 0.1787}};

// Blends from the unchanged value towards the curve by k, the share of the full range: a = 10 of
// 25 gives 0.4, and -10 of -25 gives 0.4 as well. For a = 10 and d = 0.5 the curve gives about
// 0.85, so the entry becomes about 0.64. Values outside 0 to 1 pass through unchanged.
void Segment(Table t, const CurveSet& set, double x, int a, double lo, double hi) {
  if (a == 0) return;
  const Cubic& below = a > 0 ? set.raiseLower : set.lowerLower;
  const Cubic& above = a > 0 ? set.raiseUpper : set.lowerUpper;
  const double k = a > 0 ? a / hi : a / lo;
  for (int i = 0; i < 256; ++i) {
    const double d = t[i];
    double f = d;
    if (d >= 0 && d <= x)
      f = below.At(d);
    else if (d > x && d <= 1)
      f = above.At(d);
    t[i] = d + (f - d) * k;
  }
}

// Positive values blend towards an S curve that darkens the dark half and lightens the light half.
// Negative ones flatten towards the middle, so a = -25 and v = 0.4 give 0.451.
void Contrast(Table t, int a) {
  if (a == 0) return;
  for (int i = 0; i < 256; ++i) {
    const double v = t[i];
    if (a > 0) {
      double f = v;
      if (v >= 0 && v <= 0.5) {
        f = 2.9941 * v * v * v + 0.3343 * v * v + 0.0833 * v;
      } else if (v > 0.5 && v <= 1) {
        const double e = 1 - v;
        f = 0.0833 * v - (2.9941 * e * e * e + 0.3343 * e * e) + 0.9167;
      }
      t[i] = (f - v) * a / 25 + v;
    } else {
      const double d = v - (0.5 * v + 0.251 - v) * a / 25;
      if (v < 0.2) {
        // w runs from 0 at v = 0.2 to about 1 at v = 0, which fades the lift out so that black
        // stays black while the mid-tones flatten. The branch above 0.8 does the same for white.
        const double w = std::pow(std::asin((0.2 - v) / 0.2) * 2 / 3.14159265358979, 2);
        t[i] = (1 - w) * d;
      } else if (v < 0.8) {
        t[i] = d;
      } else {
        // 1 - 0.8 as doubles give it, so that white reaches asin(1) exactly.
        const double w = std::pow(std::asin((v - 0.8) / 0.19999999999999996) * 2 / 3.14159265358979, 2);
        t[i] = w * (1 - d) + d;
      }
    }
  }
}

void ToneTable(const ColAdjParam& p, Table t) {
  for (int i = 0; i < 256; ++i) t[i] = i / 255.0;
  Segment(t, kBrightness, 0.502, p.brightness, -25, 25);
  // Contrast needs values in 0 to 1: beyond that its asin argument would exceed 1 and give NaN.
  // The raising curve does overshoot slightly, to 1.0001 at d = 1.
  Clamp01(t);
  Contrast(t, p.contrast);
  Clamp01(t);
  // 180 is neutral. The exponent is gamma / 180, so 220 turns 0.5 into about 0.43 and 150 turns it
  // into about 0.56. Entries near zero are left alone because the logarithm has no value at 0.
  if (p.gamma != 180) {
    for (int i = 0; i < 256; ++i)
      if (t[i] > 1e-7) t[i] = std::exp(std::log(t[i]) * p.gamma / 180);
  }
  Scale(t, 0, 255);
}

double Clamp255(double v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Moves the two channels above the smallest one away from it by k.
void Spread(double* hi1, double* hi2, double low, double k) {
  *hi1 = ColAdjRound((*hi1 - low) * k + low);
  *hi2 = ColAdjRound((*hi2 - low) * k + low);
}

// Adds the shifts to the toned channels, then holds the smallest channel and moves the other two
// away from it. With saturation 25, channels of 200, 100 and 150 become 225, 100 and 163. When
// blue is the smallest the factor is weaker, 1.2 instead of 1.25. The fourth byte of a 32-bit
// pixel is not written.
void RenderColour(const ColAdjParam& p, const Table t, const ColAdjWork& work, const Layout& l, std::uint8_t* dst) {
  const double k = (100 + p.saturation) / 100.0;
  const double kBlue = (100 + 0.8 * p.saturation) / 100.0;
  for (std::int32_t y = 0; y < work.image.height; ++y) {
    const std::uint8_t* s = work.source + static_cast<std::ptrdiff_t>(y) * work.image.stride;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * work.image.stride;
    for (std::int32_t x = 0; x < work.image.width; ++x, s += l.bytes, d += l.bytes) {
      const std::uint8_t R = s[l.r], G = s[l.g], B = s[l.b];
      if (R == 255 && G == 255 && B == 255) {
        d[l.r] = d[l.g] = d[l.b] = 255;  // paper white is never tinted
        continue;
      }
      double r = Clamp255(p.redShift + t[R]);
      double g = Clamp255(p.greenShift + t[G]);
      double b = Clamp255(p.blueShift + t[B]);
      if (p.saturation != 0) {
        if (r <= g && r <= b)
          Spread(&g, &b, r, k);
        else if (g <= r && g <= b)
          Spread(&r, &b, g, k);
        else
          Spread(&r, &g, b, kBlue);
      }
      // Spreading can pass 255, as 250 over a low of 50 gives 300 at factor 1.25, and such a value
      // must be clamped before the cast to a byte.
      d[l.r] = static_cast<std::uint8_t>(Clamp255(r));
      d[l.g] = static_cast<std::uint8_t>(Clamp255(g));
      d[l.b] = static_cast<std::uint8_t>(Clamp255(b));
    }
  }
}

// Shifts and saturation play no part here, so one rounded byte map serves all three channels.
void RenderTone(const Table t, const ColAdjWork& work, const Layout& l, std::uint8_t* dst) {
  std::uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint8_t>(t[i] + 0.5);
  for (std::int32_t y = 0; y < work.image.height; ++y) {
    const std::uint8_t* s = work.source + static_cast<std::ptrdiff_t>(y) * work.image.stride;
    std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * work.image.stride;
    for (std::int32_t x = 0; x < work.image.width; ++x, s += l.bytes, d += l.bytes) {
      d[l.r] = map[s[l.r]];
      d[l.g] = map[s[l.g]];
      d[l.b] = map[s[l.b]];
    }
  }
}

// 2 pi / 3 as the circle's channel directions use it.
constexpr double kThird = 2.0943951023931935;

}  // namespace

int ColAdjRound(double x) { return static_cast<int>(x < 0 ? std::trunc(x - 0.5) : std::trunc(x + 0.5)); }

int ColAdjPrepare(const ColAdjImage* image, const void* source, ColAdjWork** work) {
  if (!image || !source || !work) return 13;
  if (!LayoutOf(*image, nullptr)) return 4;
  auto* record = static_cast<ColAdjWork*>(zel::GlobalAllocZeroed(sizeof(ColAdjWork)));
  if (!record) return 7;
  record->self = record;
  record->image = *image;
  record->source = static_cast<const std::uint8_t*>(source);
  *work = record;
  return 0;
}

int ColAdjExecute(const ColAdjParam* param, const ColAdjImage* image, void* destination, ColAdjWork* work) {
  if (!param || !image || !destination || !work) return 13;
  // The pixels are walked with the prepared geometry, so the destination the
  // caller sized for this description must describe the same bitmap.
  Layout layout{};
  if (!LayoutOf(*image, &layout) || !SameGeometry(*image, work->image)) return 6;
  const ColAdjParam& p = *param;
  if (!InRange(p.circleH, -75, 75) || !InRange(p.circleV, -75, 75) || !InRange(p.brightness, -25, 25) ||
      !InRange(p.contrast, -25, 25))
    return 81;
  if (p.mode != 1 && p.mode != 2) return 80;
  if (!InRange(p.redShift, -25, 25) || !InRange(p.greenShift, -25, 25) || !InRange(p.blueShift, -25, 25) ||
      !InRange(p.saturation, -25, 25))
    return 81;
  if (p.gamma != 150 && p.gamma != 180 && p.gamma != 220) return 81;
  Table t;
  ToneTable(p, t);
  auto* dst = static_cast<std::uint8_t*>(destination);
  if (p.mode == 1)
    RenderColour(p, t, *work, layout, dst);
  else
    RenderTone(t, *work, layout, dst);
  // Recorded after rendering, so a rejected call leaves the previous parameters in place.
  work->lastParam = p;
  return 0;
}

// Red is derived as the negative sum of the other two, so the three shifts add up to zero. The
// point h = 75, v = 0 gives blue 0, green -22 and red 22.
int ColAdjCircleToBalance(int h, int v, int* red, int* green, int* blue) {
  if (!green || !blue) return -1;
  const int b = ColAdjRound(-v / 75.0 * 25);
  const int g = ColAdjRound((h * std::sin(kThird) + v * std::cos(kThird)) * (-1) / 75 * 25);
  *blue = b;
  *green = g;
  if (red) *red = -b - g;
  return 0;
}

// Takes v from blue and h from the difference of red and green. Red 22, green -22, blue 0 give h =
// 76, which is pulled back to 75 on the rim and converts to the same balance.
int ColAdjBalanceToCircle(int red, int green, int blue, int* h, int* v) {
  if (!h || !v) return -1;
  int cv = -ColAdjRound(blue * 75 / 25.0);
  int ch = ColAdjRound((red * 75 / 25.0 - green * 75 / 25.0) / (std::sin(kThird) * 2));
  const double hh = static_cast<double>(ch) * ch, vv = static_cast<double>(cv) * cv;
  // 5625 is 75 squared. A point outside the circle is moved along its own direction to the rim,
  // truncating so that rounding cannot push it out again.
  if (hh + vv > 5625) {
    const int nh = static_cast<int>(std::trunc(std::sqrt(hh * 5625 / (hh + vv))));
    const int nv = static_cast<int>(std::trunc(std::sqrt(vv * 5625 / (hh + vv))));
    ch = ch < 0 ? -nh : nh;
    cv = cv < 0 ? -nv : nv;
  }
  *h = ch;
  *v = cv;
  int r = 0, g = 0, b = 0;
  ColAdjCircleToBalance(ch, cv, &r, &g, &b);
  // A balance whose shifts do not add up to about zero has no point: 10, 10, 10 comes back as -5,
  // -5, 10 and gives -1. h and v are written even then.
  return std::abs(r - red) <= 1 && std::abs(g - green) <= 1 && std::abs(b - blue) <= 1 ? 0 : -1;
}
