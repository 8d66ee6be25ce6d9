// Tone calculators: levels, contrast, brightness, colour balance, tone-curve
// shift and gamma, each followed by its update of the scene summary.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

int32_t Clamp8(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -128, 127)); }
int32_t Limit255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }
// Zero and negative values give 0, and large ones are capped before the narrowing to 32 bits, so
// callers can pass a plain difference.
int32_t ISqrt(int64_t v) { return v <= 0 ? 0 : EC_ISqrt(static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX))); }

bool Valid(const ECCalcContext* c) { return c && c->summary && c->preset && c->control && c->image; }

bool Portrait(const ECCalcSummary& s) { return s.classes[EC_CLASS_PORTRAIT] != 0; }
// Portrait is left out on purpose of this test: several calculators treat it separately, and
// AnyClass joins the two.
bool Active(const ECCalcSummary& s) {
  return s.classes[EC_CLASS_NORMAL] != 0 || s.classes[EC_CLASS_SCENERY] != 0 || s.classes[EC_CLASS_NIGHT] != 0;
}
bool AnyClass(const ECCalcSummary& s) { return Active(s) || Portrait(s); }
// When this holds, ECCalc_Level leaves the highlight alone and ECCalc_Brightness drops a positive
// result; darkening is still allowed.
bool WhiteShare(const ECCalcContext* c) {
  return c->control->white_mode == 1 && c->summary->share[7] >= 1 && c->summary->share[7] <= 50;
}

// Calls f(component) for every component selected by mask (bit k: component
// k of {Y, R, G, B}) of every summary colour.
template <typename F>
void EachColour(ECCalcSummary& s, unsigned mask, F f) {
  auto quad = [&](int32_t* q) {
    for (int k = 0; k < 4; ++k)
      if (mask & (1u << k)) q[k] = f(q[k]);
  };
  quad(s.highlight);
  quad(s.shadow);
  for (auto& q : s.area_mean) quad(q);
  for (auto& q : s.area_median) quad(q);
  for (auto& q : s.memory) quad(q);
  // The face list is optional, so a null pointer is tolerated even with a positive count.
  for (int32_t i = 0; i < s.face_count && s.faces; ++i) quad(s.faces[i].color);
}

// Curve through points as a 256-entry table; false when the spline fails.
bool Curve(const int32_t* x, const int32_t* y, int32_t n, int32_t* table) {
  // The work array is fixed, so n must not exceed EC_SPLINE_MAX_POINTS; the callers here pass 3 or
  // 4 points.
  double z[EC_SPLINE_MAX_POINTS];
  if (EC_SplineSetup(x, y, z, n) != 0) return false;
  for (int32_t i = 0; i < 256; ++i) table[i] = Limit255(EC_SplineEval(x, y, z, n, i));
  return true;
}

int ApplyTable(ECCalcSummary& s, const int32_t* table, unsigned mask) {
  // The index is limited first, because summary colours are plain ints and the table has just 256
  // entries.
  EachColour(s, mask, [&](int32_t v) { return table[Limit255(v)]; });
  return 0;
}

// Weighted mean of the area luminances that lie close to a reference h. Areas equal to h weigh 3,
// near ones 1 or 2, and distant ones are ignored, so a few outliers do not move the tone.
int32_t WeightedKeyTone(const ECCalcContext* c, bool wide) {
  const ECCalcSummary& s = *c->summary;
  auto a = [&](int i) { return s.area_mean[i][0]; };
  // A fifth of the tonal range sets what counts as near. With highlight 230 and shadow 30, t is
  // 40: a centre area then counts within 80 of h and a corner blend within 40.
  const int32_t t = (s.highlight[0] - s.shadow[0]) / 5;
  int64_t sum = 0, weight = 0;
  auto take = [&](int32_t v, int32_t w) {
    sum += static_cast<int64_t>(v) * w;
    weight += w;
  };
  static const int kCentre[9] = {6, 7, 8, 11, 12, 13, 16, 17, 18};
  if (!wide) {
    // Each corner blend mixes five areas with weights 1, 2, 2, 2 and 1, which add up to 8, hence
    // the shift by 3.
    const int32_t corners[4] = {(a(2) + 2 * a(0) + 2 * a(1) + 2 * a(5) + a(10)) >> 3,
                                (a(14) + 2 * a(3) + 2 * a(4) + 2 * a(9) + a(2)) >> 3,
                                (a(22) + 2 * a(15) + 2 * a(20) + 2 * a(21) + a(10)) >> 3,
                                (a(22) + 2 * a(19) + 2 * a(23) + 2 * a(24) + a(14)) >> 3};
    // The reference is the darkest of three middle areas, taken down the image when it is taller
    // than wide and across it otherwise. It is itself a centre area, so the total weight is at
    // least 3.
    const int32_t h = c->image->width < c->image->height ? std::min({a(7), a(12), a(17)})
                                                         : std::min({a(11), a(12), a(13)});
    for (int i : kCentre) {
      const int32_t v = a(i);
      if (v == h) take(v, 3);
      else if (std::abs(v - h) < 2 * t) take(v, 2);
    }
    for (int32_t v : corners) {
      if (v == h) take(v, 3);
      else if (std::abs(v - h) < t) take(v, 1);
    }
  } else {
    static const int kBorder[16] = {0, 1, 2, 3, 4, 9, 14, 19, 24, 23, 22, 21, 20, 15, 10, 5};
    // The wide form turns the roles round: the reference is the brightest border area, and the
    // border gets the wider limit and larger weight.
    int32_t h = 0;
    for (int i : kBorder) h = std::max(h, a(i));
    for (int i : kCentre) {
      const int32_t v = a(i);
      if (v == h) take(v, 3);
      else if (std::abs(v - h) < t) take(v, 1);
    }
    for (int i : kBorder) {
      const int32_t v = a(i);
      if (v == h) take(v, 3);
      else if (std::abs(v - h) < 2 * t) take(v, 2);
    }
  }
  return weight == 0 ? c->preset->high_low : static_cast<int32_t>(sum / weight);
}

}  // namespace

extern "C" {

// An invalid context gives 0, which looks the same as a very dark image, so callers check the
// context first.
int32_t ECCalc_KeyTone(const ECCalcContext* c) { return Valid(c) ? WeightedKeyTone(c, false) : 0; }
int32_t ECCalc_KeyToneWide(const ECCalcContext* c) { return Valid(c) ? WeightedKeyTone(c, true) : 0; }

// Folds the channel extremes into slot 0, then forces the highlight up to its limit and the shadow
// down to its own. ECCalc_Level reads slot 0, so these steps bound how far it can stretch.
int ECCalc_PrepareLevels(ECCalcContext* c) {
  if (!Valid(c)) return EC_CALC_BAD_ARG;
  ECCalcSummary& s = *c->summary;
  s.highlight[0] = std::max({s.highlight[0], s.highlight[1], s.highlight[2], s.highlight[3]});
  s.shadow[0] = std::min({s.shadow[0], s.shadow[1], s.shadow[2], s.shadow[3]});
  int32_t limit = c->preset->y_max_limit;
  // With y_max_limit 220, a night scene that is not also a portrait may keep a highlight of 205,
  // while other scenes are raised to 220.
  if (!Portrait(s) && s.classes[EC_CLASS_NIGHT] != 0) limit -= 20;
  if (s.shadow[0] > c->preset->y_min_limit) s.shadow[0] = c->preset->y_min_limit;
  if (s.highlight[0] < limit) s.highlight[0] = limit;
  return 0;
}

// Gives the amounts to cut from both ends of the range, where level 5 means the full distance.
// Highlight 235 and shadow 20 give 20 and 20 at level 5, and 12 and 12 at level 3.
int ECCalc_Level(ECCalcContext* c, int32_t* shadow, int32_t* highlight) {
  if (!Valid(c) || !shadow || !highlight) return EC_CALC_BAD_ARG;
  const ECCalcSummary& s = *c->summary;
  const int32_t level = c->control->level;
  std::fill(shadow, shadow + 4, 0);
  std::fill(highlight, highlight + 4, 0);
  if (c->control->contrast == 0 || !AnyClass(s)) return 0;
  highlight[0] = WhiteShare(c) ? 0 : Clamp8(static_cast<int64_t>(255 - s.highlight[0]) * level / 5);
  // A negative shadow lifts black instead of cutting it: with no highlight cut, ECCalc_ApplyLevel
  // moves 0 to 4.
  shadow[0] = c->control->custom_scene == 2 ? -5 : Clamp8(static_cast<int64_t>(s.shadow[0]) * level / 5);
  return 0;
}

// Stretches lo..255 - hi to 0..255. With 20 at both ends the range is 215, the gain a is 302 (in
// 255ths) and e is -23, so 20 maps to 0 and 235 to 255.
int ECCalc_ApplyLevel(ECCalcContext* c, const int32_t* shadow, const int32_t* highlight) {
  if (!Valid(c) || !shadow || !highlight) return EC_CALC_BAD_ARG;
  ECCalcSummary& s = *c->summary;
  const int32_t lo = shadow[0], hi = highlight[0];
  const int32_t range = 255 - hi - lo;
  if (range <= 0) return 0;
  const int64_t a = 65025 / range;
  const int64_t e = -(lo * a) / 255;
  EachColour(s, 0xF, [&](int32_t x) { return Limit255(e + a * x / 255); });
  // Spread and saturation are scaled by the gain alone; the offset e moves positions, not
  // distances.
  s.y_deviation = Limit255(a * s.y_deviation / 255);
  s.entry5_saturation = Limit255(a * s.entry5_saturation / 255);
  return 0;
}

// The flatter the image, the stronger the result, growing with the square root of the gap. Limit
// 60, deviation 44 and s_curve 8 give 4 * 8 / 4 = 8 at level 5; a deviation at the limit or above
// gives 0.
int ECCalc_Contrast(ECCalcContext* c, int32_t* contrast) {
  if (!Valid(c) || !contrast) return EC_CALC_BAD_ARG;
  *contrast = 0;
  const ECCalcSummary& s = *c->summary;
  if (c->control->contrast == 0 || Portrait(s) || !Active(s)) return 0;
  const int32_t d = s.y_deviation, limit = c->preset->ystd_limit;
  const int64_t v = d < limit ? static_cast<int64_t>(ISqrt(limit - d)) * c->preset->s_curve / 4 : 0;
  *contrast = Clamp8(v * c->control->level / 5);
  return 0;
}

int ECCalc_ApplyContrast(ECCalcContext* c, int32_t contrast) {
  if (!Valid(c)) return EC_CALC_BAD_ARG;
  if (contrast == 0) return 0;
  const int32_t x[4] = {0, 64, 192, 255};
  // A positive contrast makes an S-curve: 10 moves 64 to 54 and 192 to 202, while both ends stay
  // fixed.
  const int32_t y[4] = {0, 64 - contrast, 192 + contrast, 255};
  int32_t table[256];
  if (!Curve(x, y, 4, table)) return EC_CALC_FAILED;
  return ApplyTable(*c->summary, table, 0xF);
}

int ECCalc_Brightness(ECCalcContext* c, int32_t* brightness) {
  if (!Valid(c) || !brightness) return EC_CALC_BAD_ARG;
  *brightness = 0;
  const ECCalcSummary& s = *c->summary;
  if (c->control->brightness == 0 || Portrait(s) ||
      (s.classes[EC_CLASS_NORMAL] == 0 && s.classes[EC_CLASS_SCENERY] == 0))
    return 0;
  // The key tone comes from the current summary, so an Apply call made beforehand changes this
  // result.
  const int64_t a = static_cast<int64_t>(c->preset->high_low) - ECCalc_KeyTone(c);
  // Brightening is twice as strong as darkening: 36 below the target gives 12, 36 above it gives
  // -6.
  int64_t b = a < 1 ? -static_cast<int64_t>(ISqrt(-a)) : ISqrt(4 * a);
  // A low deviation enlarges the shift and a high one reduces it; zero skips the step to avoid
  // dividing by it.
  if (s.y_deviation != 0) b = b * c->preset->ystd_limit / s.y_deviation;
  int64_t e = b * c->control->level / 5;
  const double x = c->control->exposure;
  // An exposure setting of either sign weakens the correction, by half for each unit: 12 at
  // exposure -1 becomes 6.
  if (x != 0.0) e = static_cast<int64_t>(std::trunc(static_cast<double>(e) / std::pow(2.0, std::fabs(x)) + 0.5));
  if (e > 0 && WhiteShare(c)) e = 0;
  *brightness = Clamp8(e);
  return 0;
}

int ECCalc_ApplyBrightness(ECCalcContext* c, int32_t b) {
  if (!Valid(c)) return EC_CALC_BAD_ARG;
  if (b == 0) return 0;
  // Brightening bends the curve at 64 and darkening at 192, so 20 moves 64 to 84 and -20 moves 192
  // to 172.
  const int32_t x[3] = {0, b > 0 ? 64 : 192, 255};
  const int32_t y[3] = {0, (b > 0 ? 64 : 192) + b, 255};
  int32_t table[256];
  if (!Curve(x, y, 3, table)) return EC_CALC_FAILED;
  return ApplyTable(*c->summary, table, 0xF);
}

// Writes slots 1 to 3 and leaves slot 0 as it was, so the array may already carry the level's
// highlight there.
int ECCalc_ColorBalance(ECCalcContext* c, int32_t* highlight) {
  if (!Valid(c) || !highlight) return EC_CALC_BAD_ARG;
  for (int k = 1; k < 4; ++k) highlight[k] = 0;
  const ECCalcSummary& s = *c->summary;
  if (c->control->color_balance == 0 || !Portrait(s)) return 0;
  const int32_t* h = s.highlight;
  // Nothing is corrected when green is the lowest channel or ties for it.
  if (h[1] >= h[2] && h[3] >= h[2]) return 0;
  for (int k = 1; k < 4; ++k)
    highlight[k] = Clamp8(static_cast<int64_t>(c->control->level) * (h[0] - h[k]) * c->preset->wb_coefficient / 1275);
  return 0;
}

int ECCalc_ApplyColorBalance(ECCalcContext* c, const int32_t* highlight) {
  if (!Valid(c) || !highlight) return EC_CALC_BAD_ARG;
  for (int k = 1; k < 4; ++k) {
    const int32_t v = highlight[k];
    if (255 - v <= 0) continue;
    // The gain takes 255 - v to 255: for v = 30 it is 289, and 225 * 289 / 255 = 255.
    const int64_t a = 65025 / (255 - v);
    EachColour(*c->summary, 1u << k, [&](int32_t x) { return Limit255(a * x / 255); });
  }
  return 0;
}

int ECCalc_ToneShift(ECCalcContext* c, int32_t* shift, int32_t* offset, int32_t* work) {
  if (!Valid(c) || !shift || !offset) return EC_CALC_BAD_ARG;
  std::fill(shift, shift + 4, 0);
  std::fill(offset, offset + 4, 0);
  if (work) std::fill(work, work + 4, 0);
  const ECCalcSummary& s = *c->summary;
  auto set = [](int32_t* v, int32_t r, int32_t g, int32_t b) {
    v[1] = r;
    v[2] = g;
    v[3] = b;
  };
  // These fixed settings return before the scene is looked at, so they also apply to portraits;
  // setting 1 means no shift at all.
  switch (c->control->color_info) {
    case 1: return 0;
    case 2: set(shift, 25, 0, -25); return 0;
    case 3: set(offset, 25, 0, -25); return 0;
    case 4: set(shift, -6, 0, 6); return 0;
    case 5: set(shift, 4, -1, -3); return 0;
    default: break;
  }
  const int32_t* h = s.highlight;
  const int32_t cb = c->control->color_balance;
  // ECCalc_ColorBalance acts on portraits alone, so a scene never gets both that correction and
  // the measured shift. Equal channel highlights show no cast to remove.
  if (cb == 0 || Portrait(s) || s.classes[EC_CLASS_NORMAL] == 0 || (h[1] == h[2] && h[2] == h[3])) return 0;
  // Recomputed from the channels because slot 0 may have been raised by ECCalc_PrepareLevels. The
  // weights add up to 128.
  const int32_t yh = (38 * h[1] + 76 * h[2] + 14 * h[3]) >> 7;
  int64_t v[4] = {0, 0, 0, 0};
  // Moves each channel half-way to the common luminance. Highlights 240, 220, 200 give yh 223 and,
  // with coefficient and level 5, shifts of -8, 1 and 11.
  for (int k = 1; k < 4; ++k)
    v[k] = static_cast<int64_t>((yh - h[k]) / 2) * c->preset->cb_coefficient / 5 * c->control->level / 5;
  if (cb == 1) {
    v[1] = 4;
    v[3] = -2;
  } else if (cb == 5) {
    v[2] = 10;
  }
  for (int k = 1; k < 4; ++k) shift[k] = Clamp8(v[k]);
  return 0;
}

int ECCalc_ApplyToneShift(ECCalcContext* c, const int32_t* shift, const int32_t* offset) {
  if (!Valid(c) || !shift || !offset) return EC_CALC_BAD_ARG;
  for (int k = 0; k < 4; ++k) {
    const int32_t v = shift[k];
    // A zero shift would be the straight line, so its curve is not built. If a later curve fails,
    // the components before it stay mapped.
    if (v == 0) continue;
    const int32_t x[3] = {0, 192, 255};
    const int32_t y[3] = {0, 192 + v, 255};
    int32_t table[256];
    if (!Curve(x, y, 3, table)) return EC_CALC_FAILED;
    ApplyTable(*c->summary, table, 1u << k);
  }
  return 0;
}

int ECCalc_Gamma(ECCalcContext* c, int32_t* gamma) {
  if (!Valid(c) || !gamma) return EC_CALC_BAD_ARG;
  *gamma = 0;
  const ECCalcSummary& s = *c->summary;
  if (c->control->custom_scene != 1 || Portrait(s) || s.classes[EC_CLASS_NORMAL] == 0) return 0;
  const int64_t k = ECCalc_KeyTone(c);
  const int64_t b = static_cast<int64_t>(c->preset->high_low) * 6 / 5;
  if (b <= 0) return 0;
  const int64_t d = std::min<int64_t>(b, 255);
  const int64_t level = c->preset->gamma_level;
  int64_t g = 0;
  // Full strength below half of d, then a straight fall to 0 at d. With high_low 100, d is 120:
  // key tone 50 gets the whole level, 90 half of it and 120 nothing.
  if (k < d / 2) g = level;
  else if (k < d) g = (d - k) * level * 2 / d;
  *gamma = Clamp8(g);
  return 0;
}

int ECCalc_ApplyGamma(ECCalcContext* c, int32_t gamma) {
  if (!Valid(c)) return EC_CALC_BAD_ARG;
  if (gamma == 0) return 0;
  int32_t table[256];
  // The argument is a factor in units of 1/2048: gamma 0 would be 2048, and 10 gives 2252.
  if (EC_BuildGammaTable(((gamma + 100) << 11) / 100, table) != 0) return EC_CALC_FAILED;
  for (auto& v : table) v = Limit255(v);
  return ApplyTable(*c->summary, table, 0xF);
}

}  // extern "C"
