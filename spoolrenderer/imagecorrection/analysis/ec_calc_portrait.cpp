// Portrait tone curve: a luminance lift and colour curves that move the
// faces' colour toward the preset skin target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

int32_t Limit255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }
// EC_ISqrt takes 32 bits, so larger values are capped first; zero and negatives give 0.
int32_t ISqrt(int64_t v) { return v <= 0 ? 0 : EC_ISqrt(static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX))); }
int32_t Luma(int32_t r, int32_t g, int32_t b) { return (38 * r + 76 * g + 14 * b) >> 7; }

struct Hsb {
  // A hue of -1 marks a colour without hue; callers test hue() before they rely on the angle.
  int32_t h = -1, s = 0;
  bool hue() const { return h >= 0; }
};

Hsb ToHsb(int32_t r, int32_t g, int32_t b) {
  Hsb out;
  int32_t v = 0;
  // Limiting comes before the comparison, so 300, 260, 255 becomes three times 255 and counts as
  // having no hue.
  r = Limit255(r), g = Limit255(g), b = Limit255(b);
  // Equal components carry no hue.
  if (r == g && g == b) return Hsb{-1, 0};
  if (ECColor_ConvertOne(r, g, b, &out.h, &out.s, &v) != 0) return Hsb{};
  return out;
}

// Hue is the angle and saturation the radius of a point, so hues of 359 and 1 lie close together.
// A colour without hue has saturation 0.
int32_t Distance(const Hsb& a, const Hsb& b) {
  int32_t ax, ay, bx, by;
  EC_PolarToXY(std::max(a.h, 0), a.s, &ax, &ay);
  EC_PolarToXY(std::max(b.h, 0), b.s, &bx, &by);
  const int64_t dx = ax - bx, dy = ay - by;
  return ISqrt(dx * dx + dy * dy);
}

// Blends the slope ahead, a, with the slope behind, b, both scaled by 256, into the rise over ten
// input tones. Equal slopes continue the line: 256 and 256 give 10.
int32_t Step(int64_t a, int64_t b) {
  const int64_t den = b + 5 * a;
  if (den == 0) return 0;
  return static_cast<int32_t>(((a * (7 * b - a) / den) * 5) >> 7);
}

struct Curve {
  int32_t n = 0;
  int32_t in[10] = {}, out[10] = {};
  // The count comes from x alone, so both lists must have the same length, at most ten.
  void Set(std::initializer_list<int32_t> x, std::initializer_list<int32_t> y) {
    n = static_cast<int32_t>(x.size());
    std::copy(x.begin(), x.end(), in);
    std::copy(y.begin(), y.end(), out);
  }
  // Five points rising from the anchor: the shape of the luminance curve.
  void Lift(int32_t i, int32_t first) {
    // The divisions need i above 0 and below 245, which the anchor range of 20 to 200 ensures.
    // Anchor 100 lifted to 120 gives n2 = 120 + 11 = 131 and n3 = 131 + 10 = 141, easing off
    // toward white.
    const int32_t l = 255 - i, m = 245 - i;
    const int32_t n2 = first + Step(static_cast<int64_t>(255 - first) * 256 / l, static_cast<int64_t>(first) * 256 / i);
    const int32_t n3 = n2 + Step(static_cast<int64_t>(255 - n2) * 256 / m, static_cast<int64_t>(n2 - first) * 256 / 10);
    Set({0, i, i + 10, i + 20, 255}, {0, first, n2, n3, 255});
  }
  int32_t At(int32_t x) const {
    double z[EC_SPLINE_MAX_POINTS];
    // With fewer than three points, or when the setup fails, the curve acts as the identity.
    if (n < 3 || EC_SplineSetup(in, out, z, n) != 0) return Limit255(x);
    return Limit255(EC_SplineEval(in, out, z, n, Limit255(x)));
  }
};

struct Curves {
  Curve c[4];  // Y, R, G, B
};

struct Face {
  int32_t rgb[3];
  int32_t y;
};

// The curves for a luminance lift y and a colour lift c.
Curves Build(int32_t anchor, int32_t y, int32_t c, int32_t h, const Face& ref, const int32_t* target, int32_t yt) {
  Curves out;
  const int32_t i = anchor, l = 255 - anchor;
  if (y < 4) out.c[0].Set({0, i, 255}, {0, i + y, 255});
  else out.c[0].Lift(i, i + y);
  for (int k = 0; k < 3; ++k) {
    const int32_t f = ref.rgb[k], t = target[k];
    // Compares the channel's distance from luminance in the target and in the face, scaled by h /
    // 255. With target 200 at luminance 170, face 150 at 140 and h 100, it is 100 * (30 - 10) /
    // 255 = 7.
    const int32_t o = h * (t - yt - f + ref.y) / 255;
    const int32_t p = i + c + o;
    Curve& cv = out.c[1 + k];
    if (f < 128 && f < t && c + o > 15) {
      cv.Lift(i, p);
    } else if (f > 128 && t < f) {
      // Puts a second point in the shadows, shifted by the same amount as the anchor. Anchor 200,
      // c 10 and o -20 give the points 65 to 55 and 200 to 190.
      const int32_t x = l - c - o;
      // Both points would have the same input here, so one point with their mean output replaces
      // them.
      if (x == i) cv.Set({0, i, 255}, {0, (l + p) / 2, 255});
      else cv.Set({0, x, i, 255}, {0, l, p, 255});
    } else {
      cv.Set({0, i, 255}, {0, p, 255});
    }
  }
  return out;
}

// Trapezoid of a class's distance break points, read at x.
int32_t Trapezoid(const int32_t* p, int32_t k, int32_t x) {
  // A negative coefficient gives -1 at any distance. Otherwise, break points 10, 20, 40, 60 with k
  // 100 give 50 at x = 15, 100 at 30 and 50 again at 50.
  if (k < 0) return -1;
  if (x < p[0] || x >= p[3]) return 0;
  if (x < p[1]) return p[1] > p[0] ? k * (x - p[0]) / (p[1] - p[0]) : k;
  if (x < p[2]) return k;
  return p[3] > p[2] ? k - k * (x - p[2]) / (p[3] - p[2]) : 0;
}

}  // namespace

extern "C" {

int ECCalc_PortraitCurve(ECCalcContext* c, int32_t* counts, int32_t* inputs, int32_t* outputs) {
  if (!c || !c->summary || !c->preset || !c->control || !counts || !inputs || !outputs) return EC_CALC_BAD_ARG;
  // Cleared ahead of the early exits, so a return of 0 with zero counts means that no curve
  // applies.
  std::fill(counts, counts + 4, 0);
  std::fill(inputs, inputs + 40, 0);
  std::fill(outputs, outputs + 40, 0);
  const ECCalcSummary& s = *c->summary;
  const ECCalcPreset& p = *c->preset;
  const int32_t level = c->control->level;
  const int32_t faces = std::min(s.confident_faces, s.face_count);
  if (s.classes[EC_CLASS_PORTRAIT] == 0 || !s.faces || faces < 1) return 0;

  // 1. The faces taken, their size and colour.
  std::vector<int32_t> chosen;
  int64_t b = 0;
  int32_t colour[3];
  if (faces == 1) {
    chosen.push_back(0);
    b = s.faces[0].size;
    for (int k = 0; k < 3; ++k) colour[k] = s.faces[0].color[1 + k];
  } else {
    const int32_t* t0 = p.face_rgb_target[0];
    const Hsb target = ToHsb(t0[0], t0[1], t0[2]);
    int32_t best = 0, best_d = INT32_MAX;
    for (int32_t i = 0; i < faces; ++i) {
      const int32_t* q = s.faces[i].color;
      const int32_t d = Distance(ToHsb(q[1], q[2], q[3]), target);
      if (d < best_d) best_d = d, best = i;
    }
    const int32_t* bq = s.faces[best].color;
    const Hsb base = ToHsb(bq[1], bq[2], bq[3]);
    for (int32_t i = 0; i < faces; ++i) {
      const int32_t* q = s.faces[i].color;
      // Keeps the face nearest to the first target and those within 40 of it, so differently
      // coloured faces don't blur the mean.
      if (i == best || Distance(ToHsb(q[1], q[2], q[3]), base) <= 40) chosen.push_back(i);
    }
    for (int32_t i : chosen) b += s.faces[i].size;
    if (b < 1) return 0;
    for (int k = 0; k < 3; ++k) {
      int64_t sum = 0;
      // Weighted by face size, each term cut on its own: sizes 300 and 100 with values 200 and 161
      // give 150 + 40 = 190.
      for (int32_t i : chosen) sum += static_cast<int64_t>(s.faces[i].size) * s.faces[i].color[1 + k] / b;
      colour[k] = Limit255(sum);
    }
  }
  // 2. Skin classes nearest to the face colour.
  const Hsb fc = ToHsb(colour[0], colour[1], colour[2]);
  if (!fc.hue()) return 0;
  int32_t dist[6];
  for (int k = 0; k < 6; ++k) dist[k] = Distance(fc, Hsb{p.face_hsl_base[k][0], p.face_hsl_base[k][1]});
  int32_t sorted[6];
  std::copy(dist, dist + 6, sorted);
  std::sort(sorted, sorted + 6);
  const int32_t d1 = sorted[0], d2 = sorted[1];
  int32_t c1 = 0, c2 = -1;
  for (int k = 0; k < 6; ++k)
    if (dist[k] == d1) c1 = k;
  // Skips c1, so two classes at the same distance still give two different ones.
  for (int k = 0; k < 6; ++k)
    if (k != c1 && dist[k] == d2) c2 = k;
  if (c2 < 0) c2 = c1;
  // 3. Target colour.
  const int32_t* target = p.face_rgb_target[c1];
  const int32_t yt = Luma(target[0], target[1], target[2]);
  // 4. Reference face.
  Face ref{};
  int32_t pick = chosen[0];
  if (chosen.size() > 1) {
    int32_t best_y = -1;
    for (int32_t i : chosen) {
      const int32_t* q = s.faces[i].color;
      const int32_t y = Luma(Limit255(q[1]), Limit255(q[2]), Limit255(q[3]));
      // The brightest chosen face becomes the reference, the first one on a tie, so the lift is
      // measured on the face with the least headroom.
      if (y > best_y) best_y = y, pick = i;
    }
  }
  for (int k = 0; k < 3; ++k) ref.rgb[k] = Limit255(s.faces[pick].color[1 + k]);
  ref.y = Luma(ref.rgb[0], ref.rgb[1], ref.rgb[2]);
  const int32_t gap = yt - ref.y;
  // 5. Brightness coefficient.
  int64_t bright = 0;
  if (gap > 0) {
    const int64_t cc = static_cast<int64_t>(p.face_brightness_coefficient) * level / 5;
    const int32_t lo = p.face_brightness_min, hi = p.face_brightness_max;
    if (c->control->portrait_mode == 2 || b >= hi) {
      bright = cc;
    } else if (b >= lo) {
      const int32_t r = lo < 0 ? -ISqrt(-static_cast<int64_t>(lo)) : ISqrt(lo);
      const int32_t span = ISqrt(hi) - r;
      // The ramp runs over square roots, so it follows face width more than area: limits 100 and
      // 900 with b 400 give (20 - 10) / (30 - 10), half of cc.
      bright = span != 0 ? (ISqrt(b) - r) * cc / span : cc;
    }
  }
  // 6. Chroma weight.
  const Hsb rh = ToHsb(ref.rgb[0], ref.rgb[1], ref.rgb[2]);
  if (!rh.hue()) return 0;
  const Hsb th = ToHsb(target[0], target[1], target[2]);
  int64_t weight = -1;
  if (th.hue()) {
    const int32_t g = std::min(Distance(rh, th), 255);
    const int64_t total = static_cast<int64_t>(d1) + d2;
    weight = 0;
    if (total != 0) {
      const int32_t classes[2] = {c1, c2};
      for (int32_t cl : classes) {
        const int64_t w = Trapezoid(p.face_rgb_dist[cl], p.face_rgb_coefficient[cl], g);
        // The nearer class weighs more. Distances 10 and 30 with values 100 and 60 give 75 + 15 =
        // 90.
        weight += (((total - dist[cl]) * w) << 8) / total >> 8;
      }
    }
    weight = std::clamp<int64_t>(weight, 0, 255);
  }
  // 7. Chroma strength.
  int64_t e = 0;
  if (b >= p.face_cb_min) {
    e = weight * level / 5;
    if (b < p.face_cb_max) {
      const int32_t span = ISqrt(p.face_cb_max) - ISqrt(p.face_cb_min);
      if (span != 0) e = e * (ISqrt(b) - ISqrt(p.face_cb_min)) / span;
    }
  }
  // 8. Luminance lift and chroma gain.
  const int32_t t0 = static_cast<int32_t>(bright * gap / 255);
  int64_t h = 0;
  if (t0 >= 145) {
    h = 0;
  } else if (t0 != 0 || gap == 0) {
    // The factor falls from 1 at no lift to 0 at 144. Larger lifts are caught above, because a
    // negative base has no real power of 0.3.
    h = static_cast<int64_t>(std::pow((144.0 - t0) / 144.0, 0.3) * static_cast<double>(e));
  } else {
    const int32_t d = gap >= 1 ? gap : ref.y - yt;
    if (d < 31) h = (80 - d) * e / 80;
    else if (ref.rgb[0] > p.face_white[1] || ref.rgb[1] > p.face_white[2] || ref.rgb[2] > p.face_white[3]) h = 0;
    else h = e * p.face_cb_low_coefficient / 255;
  }
  if (ref.y < 25 || ref.rgb[0] > 235) h = 0;
  if (s.classes[EC_CLASS_SCENERY] != 0) h = h * 204 / 255;
  // 9.-10. The split of the lift between luminance and colour.
  const int32_t anchor = std::clamp(ref.y, 20, 200);
  const auto hh = static_cast<int32_t>(h);
  int32_t g = t0;
  if (t0 >= 1) {
    int64_t best_u = 268435455;
    // Here n is the part of the lift given to colour and t0 - n the part for luminance; a lift of
    // 5 tries 5, 3 and 1.
    for (int32_t n = t0; n > 0; n -= 2) {
      const Curves cv = Build(anchor, t0 - n, n, hh, ref, target, yt);
      const int32_t y1 = cv.c[0].At(ref.y);
      const int32_t r1 = ref.rgb[0] + y1 - ref.y, b1 = ref.rgb[2] + y1 - ref.y;
      // Solves the luminance formula for green, so that the three shifted channels still match y1:
      // 129 and 47 are the red and blue weights over green's, times 256.
      const int32_t g1 = y1 - ((129 * ref.rgb[0] + 47 * ref.rgb[2] - 176 * ref.y) >> 8);
      const Hsb out = ToHsb(cv.c[1].At(r1), cv.c[2].At(g1), cv.c[3].At(b1));
      // Law of cosines: u is the squared distance between result and target in the hue and
      // saturation plane.
      const double cross = 2.0 * out.s * th.s * std::cos((out.h - th.h) * 3.14159265358 / 180.0);
      const int64_t u = static_cast<int64_t>(out.s) * out.s + static_cast<int64_t>(th.s) * th.s -
                        static_cast<int64_t>(cross);
      if (ref.y > 30 && u < best_u) best_u = u, g = n;
    }
  }
  // 11. Final split.
  int32_t n = t0;
  // Slides from all colour at 30 and below to the best split above 129. With t0 20, g 10 and ref.y
  // 80, n is 20 - 50 * 10 / 100 = 15.
  if (ref.y > 29) n = ref.y > 129 ? g : t0 - (ref.y - 30) * (t0 - g) / 100;
  const Curves final_curves = Build(anchor, t0 - n, n, hh, ref, target, yt);
  // 12. Output.
  for (int k = 0; k < 4; ++k) {
    const Curve& cv = final_curves.c[k];
    counts[k] = cv.n;
    for (int32_t j = 0; j < cv.n; ++j) {
      // Ten slots per channel, unused ones staying 0. Points are limited here because the colour
      // offsets can push them out of 0 to 255.
      inputs[10 * k + j] = Limit255(cv.in[j]);
      outputs[10 * k + j] = Limit255(cv.out[j]);
    }
  }
  return 0;
}

}  // extern "C"
