// Colour and detail calculators: saturation, channel mix, the four memory
// colours, hue points for sky and green, face-based dodging and sharpness.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

// The argument is 64-bit so that callers can widen a product first; clamping after a 32-bit
// product would come too late to catch an overflow.
int32_t Clamp8(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -128, 127)); }
int32_t Limit255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }
// Zero and negative input give 0. The point formulas below rely on this to drop a correction whose
// difference has the wrong sign.
int32_t ISqrt(int64_t v) { return v <= 0 ? 0 : EC_ISqrt(static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX))); }
// Takes the root of the magnitude and puts the sign back, so a difference of -49 gives minus the
// root of 49.
int32_t SignedRoot(int64_t v) { return v < 0 ? -ISqrt(-v) : ISqrt(v); }
// The weights add up to 128, so the shift by 7 normalises them and a grey of value v gives v. The
// pointer must be at R; callers holding {Y, R, G, B} pass the address plus one.
int32_t Luma(const int32_t* rgb) { return (38 * rgb[0] + 76 * rgb[1] + 14 * rgb[2]) >> 7; }

// Leaves root out of the check, since the code here reads only the four records.
bool Valid(const ECCalcContext* c) { return c && c->summary && c->preset && c->control && c->image; }
bool Portrait(const ECCalcSummary& s) { return s.classes[EC_CLASS_PORTRAIT] != 0; }
// Portrait is not counted. With no class set at all, both this and Portrait are false, and the
// calculators that test them return zeros.
bool Active(const ECCalcSummary& s) {
  return s.classes[EC_CLASS_NORMAL] != 0 || s.classes[EC_CLASS_SCENERY] != 0 || s.classes[EC_CLASS_NIGHT] != 0;
}

struct Hsb {
  // A hue of -1 marks a colour that could not be converted; ECCalc_SkinWeight turns it into weight
  // 0.
  int32_t h = -1, s = 0, b = 0;
};

Hsb ToHsb(int32_t r, int32_t g, int32_t b) {
  Hsb out;
  // The whole result is reset on failure, so a partly written conversion cannot leave a usable hue
  // behind.
  if (ECColor_ConvertOne(Limit255(r), Limit255(g), Limit255(b), &out.h, &out.s, &out.b) != 0) out = Hsb{};
  return out;
}

// Spline through the points as a 256-entry table; false when it fails.
bool Curve(const int32_t* x, const int32_t* y, int32_t n, int32_t* table) {
  // The work array has a fixed size, so n must not exceed EC_SPLINE_MAX_POINTS.
  double z[EC_SPLINE_MAX_POINTS];
  if (EC_SplineSetup(x, y, z, n) != 0) return false;
  // A spline can overshoot between its points; limiting each entry keeps the table within 0..255.
  for (int32_t i = 0; i < 256; ++i) table[i] = Limit255(EC_SplineEval(x, y, z, n, i));
  return true;
}

// One memory colour from the spline through (0, 0), (m, t), (255, 255).
int MemoryColour(const ECCalcContext* c, int memory, int preset, int32_t on, int32_t min_share, int32_t x0,
                 bool film, int32_t* out) {
  // Zeroing comes before the early return, so a result of 0 with all zeros means no correction.
  // Slot 0 stays 0 in every case.
  std::fill(out, out + 4, 0);
  const ECCalcSummary& s = *c->summary;
  const ECCalcPreset& p = *c->preset;
  if (on == 0 || Portrait(s) || !Active(s) || s.share[memory] < min_share) return 0;
  for (int k = 1; k <= 3; ++k) {
    const int32_t x[3] = {0, s.memory[memory][k], 255};
    const int32_t y[3] = {0, p.standard[preset][k], 255};
    double z[3];
    // Channels finished before the failing one keep their values in out, so the output counts only
    // when 0 is returned.
    if (EC_SplineSetup(x, y, z, 3) != 0) return EC_CALC_FAILED;
    const int64_t at = EC_SplineEval(x, y, z, 3, x0);
    // The spline's distance from the identity at x0 is scaled in turn by the coefficient in
    // percent and the level in fifths, each division truncating. With x0 = 64, a spline value of
    // 84, coefficient 50 and level 5, this is 20 * 50 / 100 = 10, then 10 * 5 / 5 = 10.
    int64_t v = (at - x0) * p.coefficient[preset] / 100 * c->control->level / 5;
    if (film) v += p.film[preset][k];
    out[k] = Clamp8(v);
  }
  return 0;
}

// Hue point of memory colour `memory` from base points first..first+2.
void HuePoint(const ECCalcContext* c, bool sky, ECCalcHuePoint* point) {
  // The base point nearest to the measured colour selects the target, the coefficients and one of
  // three formulas. The result is then offset, reduced for scenery and completed with the colour
  // area's limits.
  const ECCalcSummary& s = *c->summary;
  const ECCalcPreset& p = *c->preset;
  const int memory = sky ? 2 : 1;
  const int first = sky ? 10 : 6;
  const Hsb colour = ToHsb(s.memory[memory][1], s.memory[memory][2], s.memory[memory][3]);
  int best = first;
  int64_t best_d = INT64_MAX;
  for (int k = first; k < first + 3; ++k) {
    const int64_t dh = colour.h - p.attr_base[k][0], ds = colour.s - p.attr_base[k][1], db = colour.b - p.attr_base[k][2];
    // Brightness counts twice as much as hue or saturation. The strict comparison below lets the
    // first of equally near points win.
    const int64_t d = dh * dh / 2 + ds * ds / 2 + db * db;
    if (d < best_d) best_d = d, best = k;
  }
  const int32_t* t = p.attr_target[best];
  int32_t dh = t[0] - colour.h;
  // Takes the short way round the hue circle: from 350 to a target of 10 the difference is -340,
  // which becomes 20.
  if (dh > 180) dh -= 360;
  if (dh < -180) dh += 360;
  const int32_t ds = t[1] - colour.s;
  const int32_t ch = p.hsb_coefficient[0][best], cs = p.hsb_coefficient[1][best], cb = p.hsb_coefficient[2][best];
  const int which = best - first;
  int32_t hue = 0, sat = 0, bri = 0;
  if (sky) {
    if (which == 0) {
      // The plain root gives 0 for a negative difference, so this case only raises hue and
      // saturation. With dh = 25 and ch = 50, the hue is 10 * 50 * 10 / 100 = 50.
      hue = ISqrt(4 * static_cast<int64_t>(dh)) * ch * 10 / 100;
      sat = ISqrt(2 * static_cast<int64_t>(ds)) * cs * 10 / 255;
    } else if (which == 1) {
      // Here the hue may move either way, while saturation can still only rise.
      hue = SignedRoot(dh) * ch * 10 / 100;
      sat = ISqrt(ds) * cs * 10 / 255;
    } else {
      // A rise uses the root of four times the difference, a fall that of twice it, so equal
      // distances move the hue further up than down. Saturation gets only the fixed 6 added below.
      hue = (dh > 0 ? ISqrt(4 * static_cast<int64_t>(dh)) : SignedRoot(2 * static_cast<int64_t>(dh))) * ch * 10 / 100;
    }
    sat += 6;
  } else {
    // The middle base point changes hue alone, the last saturation alone and in both directions,
    // and the first raises both.
    if (which == 1) {
      hue = ISqrt(4 * static_cast<int64_t>(dh)) * ch * 10 / 255;
    } else if (which == 2) {
      sat = SignedRoot(2 * static_cast<int64_t>(ds)) * cs * 10 / 255;
    } else {
      hue = ISqrt(4 * static_cast<int64_t>(dh)) * ch * 10 / 255;
      sat = ISqrt(ds) * cs * 10 / 255;
    }
    // Green is only ever darkened. With a target of 40, a colour brightness of 90 and cb = 51, the
    // root of 100 gives -10, then -10 * 51 * 10 / 255 - 15 = -35.
    const int32_t darker = t[2] < colour.b ? -ISqrt(2 * static_cast<int64_t>(colour.b - t[2])) : 0;
    bri = darker * cb * 10 / 255 - 15;
    hue += 3;
  }
  // The reduction comes after the fixed offsets and so shrinks them too; a brightness of -35
  // becomes -23.
  if (s.classes[EC_CLASS_SCENERY] != 0) {
    hue = hue * 2 / 3;
    sat = sat * 2 / 3;
    bri = bri * 2 / 3;
  }
  const int32_t* area = p.color_area[sky ? 1 : 0];
  *point = ECCalcHuePoint{};
  point->hue = hue;
  point->saturation = sat;
  point->brightness = bri;
  // Hue limits are copied unchanged, while saturation and brightness limits go from 0..255 to
  // percent: 128 becomes 50.
  point->min_h = area[0];
  point->max_h = area[1];
  point->min_s = area[2] * 100 / 255;
  point->max_s = area[3] * 100 / 255;
  point->min_b = area[4] * 100 / 255;
  // The upper brightness limit stops at 95 percent, so an area end of 255 gives 95 and not 100.
  point->max_b = std::min(area[5] * 100 / 255, 95);
  // The first row is for green, the second for sky. The last column becomes the attribute, 1 or 2,
  // which tells the two points apart in a list.
  const int32_t sizes[2][7] = {{30, 70, 20, 20, 20, 5, 1}, {50, 50, 20, 20, 20, 5, 2}};
  const int32_t* z = sizes[sky ? 1 : 0];
  point->inf_h1 = z[0];
  point->inf_h2 = z[1];
  point->inf_s1 = z[2];
  point->inf_s2 = z[3];
  point->inf_b1 = z[4];
  point->inf_b2 = z[5];
  point->attribute = z[6];
}

// Limits every point of a dodging curve to 0..255.
void LimitCurve(int32_t* in, int32_t* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    in[i] = Limit255(in[i]);
    out[i] = Limit255(out[i]);
  }
}

}  // namespace

extern "C" {

int EC_PolarToXY(int32_t hue, int32_t radius, int32_t* x, int32_t* y) {
  if (!x || !y) return EC_CALC_BAD_ARG;
  // Converts degrees to radians. The casts below truncate toward zero, so hue 45 with radius 100
  // gives (70, 70).
  const double a = hue * 0.017453292519888888;
  *x = static_cast<int32_t>(std::cos(a) * radius);
  *y = static_cast<int32_t>(std::sin(a) * radius);
  return 0;
}

int32_t ECCalc_SkinWeight(int32_t hue, int32_t saturation) {
  if (hue < 0) return 0;
  int32_t k = 0;
  // Full weight runs from 330 through 0 up to 59, with a ramp of 30 degrees on either side and 0
  // from 90 to 299. Hue 75 gives 50.
  if (hue < 60 || hue >= 330) k = 100;
  else if (hue < 90) k = (90 - hue) * 100 / 30;
  else if (hue >= 300) k = (hue - 300) * 100 / 30;
  // Weak colours have an unreliable hue, so the weight fades to 0 with saturation: 50 at
  // saturation 10 becomes 20.
  if (saturation < 25) k = k * saturation / 25;
  return k;
}

int ECCalc_Saturation(ECCalcContext* c, int32_t* out) {
  if (!Valid(c) || !out) return EC_CALC_BAD_ARG;
  std::fill(out, out + 4, 0);
  const ECCalcSummary& s = *c->summary;
  if (c->control->saturation == 0 || Portrait(s) || !Active(s)) return 0;
  const int32_t sat = s.entry5_saturation;
  if (sat < 64) return 0;
  // Half the gap to the preset value, never negative, so saturation is raised or left alone. A
  // preset of 120 and a measured 80 give 20, which level 3 turns into 12.
  const int32_t d = std::clamp((c->preset->satu_std - sat) / 2, 0, 50);
  const int32_t e = Clamp8(static_cast<int64_t>(c->control->level) * d / 5);
  std::fill(out, out + 4, e);
  if (c->control->custom_scene == 10) out[1] = e + 2 * c->control->level;
  return 0;
}

// Mixes from the grey deviation of one memory colour, picked by custom scene or by largest share.
// Slot 0 of mix stays 0.
int ECCalc_ChannelMix(ECCalcContext* c, int32_t* mix) {
  if (!Valid(c) || !mix) return EC_CALC_BAD_ARG;
  std::fill(mix, mix + 4, 0);
  const ECCalcSummary& s = *c->summary;
  if (Portrait(s) || !Active(s) || c->control->color_info == 0) return 0;
  const int32_t cs = c->control->custom_scene;
  int32_t v[3] = {0, 0, 0};
  const auto deviation = [&](int memory, int32_t* d) {
    const int32_t* m = s.memory[memory];
    const int32_t mean = (m[1] + m[2] + m[3]) / 3;
    // Each value is what would bring the channel to the colour's mean: {90, 120, 60} has mean 90
    // and gives {0, -30, 30}.
    for (int k = 0; k < 3; ++k) d[k] = mean - m[1 + k];
  };
  if (cs == 0) {
    // Nothing to mix.
  } else if (cs == 2) {
    deviation(3, v);
    for (int32_t& x : v) x *= 2;
  } else {
    int32_t green[3], sky[3], red[3];
    deviation(1, green);
    deviation(2, sky);
    deviation(4, red);
    // Red is halved here and, outside custom scene 3, halved again when it is applied.
    for (int32_t& x : red) x /= 2;
    const int32_t s1 = s.share[1], s2 = s.share[2], s4 = s.share[4];
    const int32_t* chosen = nullptr;
    int32_t factor = 1;
    // The share must be strictly the largest. A tie for first place leaves chosen null and the mix
    // at zero.
    if (s2 > s1 && s2 > s4) chosen = sky, factor = cs == 3 ? 4 : 1;
    else if (s4 > s1 && s4 > s2) chosen = red;
    else if (s1 > s2 && s1 > s4) chosen = green;
    if (chosen)
      for (int k = 0; k < 3; ++k) v[k] = cs == 3 ? chosen[k] * factor : chosen[k] / 2;
  }
  if (cs != 1 && s.classes[EC_CLASS_NORMAL] != 0)
    for (int32_t& x : v) x = 4 * x / 3;
  // For example, a sky deviation of 30 in custom scene 4 is halved to 15, raised to 20 for the
  // normal class, and gives 10 at level 5.
  for (int k = 0; k < 3; ++k) mix[1 + k] = Clamp8(static_cast<int64_t>(v[k]) * c->control->level / 10);
  return 0;
}

int ECCalc_MemGreen(ECCalcContext* c, int32_t* out) {
  if (!Valid(c) || !out) return EC_CALC_BAD_ARG;
  // Memory entry 1 pairs with preset row 0; the sky and skin calls keep the same shift by one.
  // Green is read at tone 64, the other two at 192.
  return MemoryColour(c, 1, 0, c->control->mem_green, 2, 64, true, out);
}

int ECCalc_MemSky(ECCalcContext* c, int32_t* out) {
  if (!Valid(c) || !out) return EC_CALC_BAD_ARG;
  return MemoryColour(c, 2, 1, c->control->mem_sky, 2, 192, true, out);
}

int ECCalc_MemSkin(ECCalcContext* c, int32_t* out) {
  if (!Valid(c) || !out) return EC_CALC_BAD_ARG;
  // Skin takes no film offset, and its minimum share of 0 lets even an absent share through to the
  // spline.
  return MemoryColour(c, 3, 2, c->control->mem_skin, 0, 192, false, out);
}

int ECCalc_MemRed(ECCalcContext* c, int32_t* out) {
  if (!Valid(c) || !out) return EC_CALC_BAD_ARG;
  std::fill(out, out + 4, 0);
  const ECCalcSummary& s = *c->summary;
  if (c->control->mem_red == 0 || Portrait(s) || !Active(s) || s.share[4] < 2) return 0;
  const int32_t* film = c->preset->film[3];
  // Red uses no spline, coefficient or level: fixed steps are added to the film row, so a film row
  // of zeros gives 16, -8, -8.
  out[1] = Clamp8(film[1] + 16);
  out[2] = Clamp8(film[2] - 8);
  out[3] = Clamp8(film[3] - 8);
  return 0;
}

int ECCalc_SkyPoint(ECCalcContext* c, ECCalcHuePoint* point) {
  if (!Valid(c) || !point) return EC_CALC_BAD_ARG;
  // Neither class nor share is tested here; ECCalc_HuePoints does that before calling.
  HuePoint(c, true, point);
  return 0;
}

int ECCalc_GreenPoint(ECCalcContext* c, ECCalcHuePoint* point) {
  if (!Valid(c) || !point) return EC_CALC_BAD_ARG;
  HuePoint(c, false, point);
  return 0;
}

int ECCalc_HuePoints(ECCalcContext* c, int32_t* count, ECCalcHuePoint* points) {
  if (!Valid(c) || !count || !points) return EC_CALC_BAD_ARG;
  count[0] = count[1] = count[2] = 0;
  const ECCalcSummary& s = *c->summary;
  if (Portrait(s) || (s.classes[EC_CLASS_SCENERY] == 0 && c->control->custom_scene != 3)) return 0;
  int32_t n = 0;
  // Points are packed with sky first. If only green qualifies it lands in points[0], so callers
  // must tell them apart by attribute, not by position.
  if (s.share[2] >= 2) ECCalc_SkyPoint(c, &points[n++]);
  if (s.share[1] > 1) ECCalc_GreenPoint(c, &points[n++]);
  count[0] = n;
  return 0;
}

// Derives the curves from the face tone and a reference tone. green, sky and red are updated in
// place and must be initialised by the caller: an early return leaves them untouched, and red is
// only clamped.
int ECCalc_Dodging(ECCalcContext* c, ECCalcDodging* d, int32_t* green, int32_t* sky, int32_t* red) {
  if (!Valid(c) || !d || !green || !sky || !red) return EC_CALC_BAD_ARG;
  *d = ECCalcDodging{};
  const ECCalcSummary& s = *c->summary;
  // Only the first entries of the array are read, so the confident faces must stand at its front.
  const int32_t faces = std::min(s.confident_faces, s.face_count);
  if (!Portrait(s) || !s.faces || faces < 1) return 0;
  // Face colour: CalcSize-weighted mean of the confident faces.
  int32_t face[4];
  if (faces == 1) {
    std::memcpy(face, s.faces[0].color, sizeof face);
  } else {
    int64_t sum[4] = {0, 0, 0, 0}, weight = 0;
    for (int32_t i = 0; i < faces; ++i) {
      // Faces smaller than 256 weigh nothing; if no face has weight, the first one's colour is
      // used. Sizes 512 and 1024 weigh 2 and 4, so tones 90 and 120 average to 110.
      const int64_t w = s.faces[i].size / 256;
      weight += w;
      for (int k = 0; k < 4; ++k) sum[k] += w * s.faces[i].color[k];
    }
    for (int k = 0; k < 4; ++k) face[k] = weight > 0 ? static_cast<int32_t>(sum[k] / weight) : s.faces[0].color[k];
  }
  for (int32_t& v : face) v = Limit255(v);
  const Hsb fh = ToHsb(face[1], face[2], face[3]);
  const int32_t k = ECCalc_SkinWeight(fh.h, fh.s);
  const int32_t s1 = s.share[1], s2 = s.share[2];
  const int32_t y1 = Luma(s.memory[1] + 1), y2 = Luma(s.memory[2] + 1);
  int32_t o;
  // The reference tone is the share-weighted luma of green and sky when both reach 5, that of the
  // one that does, or else the key tone.
  if (s1 >= 5 && s2 >= 5) o = (y2 * s2 + y1 * s1) / (s1 + s2);
  else if (s1 >= 5) o = y1;
  else if (s2 >= 5) o = y2;
  else o = ECCalc_KeyToneWide(c);
  const int32_t u = face[0];
  // Keeping v within 32..64 also keeps v and 255 - v above zero for the divisions below.
  const int32_t v = std::clamp(u, 32, 64);
  // The lift starts at 50 for a black face, is about 33 at tone 64 and ends at 128.
  int64_t w = u < 64 ? 50 - 50 * static_cast<int64_t>(u) * u / 12288 : u < 128 ? (128 - u) * 100 / 192 : 0;
  // The lift also depends on how much brighter the reference is: none if it is darker, two thirds
  // at a difference of 75, where both formulas meet, and all of it from 150.
  const int64_t dd = o - u;
  if (dd < 0) w = 0;
  else if (dd < 75) w = 2 * w * dd / 225;
  else if (dd < 150) w = w - w * (150 - dd) * (150 - dd) / 16875;
  const int32_t D = static_cast<int32_t>(k * w / 100);
  int32_t G = 9 * (D + v) / 4;
  if (G >= 256) G = 255;
  if (s.extrema) {
    const ECCalcExtrema& e = s.extrema[0];
    for (int32_t i = 0; i < e.min_count && i < EC_CALC_MAX_EXTREMA; ++i)
      if (e.min_tone[i] >= G - 20 && e.min_tone[i] < G) {
        G = e.min_tone[i];
        break;
      }
  }
  d->rotation[0] = 45;
  d->rotation[1] = -35;
  d->rotation[2] = 0;
  d->radius_xb = 100;
  d->radius_xt = G * 1774 / 1024;
  d->radius_yb = d->radius_yt = d->radius_z = 180;
  d->counts[0] = 3;
  const int32_t in0[3] = {0, v, 255}, out0[3] = {0, v, 255};
  std::copy(in0, in0 + 3, d->input[0]);
  std::copy(out0, out0 + 3, d->output[0]);
  // A small lift needs only one raised knot; a larger one gets two more points to shape the curve
  // above it.
  if (D < 16 || v / 3 >= D) {
    d->counts[1] = 3;
    const int32_t in1[3] = {0, v, 255}, out1[3] = {0, v + D, 255};
    std::copy(in1, in1 + 3, d->input[1]);
    std::copy(out1, out1 + 3, d->output[1]);
  } else {
    // L and M are the slopes below and above the raised knot in 256ths; bend turns them into the
    // rise over the next ten tones.
    const int64_t L = static_cast<int64_t>(v + D) * 256 / v;
    const int64_t M = static_cast<int64_t>(255 - v - D) * 256 / (255 - v);
    const int32_t K = v + 3 * (G - v) / 5;
    const int64_t bend = L + M != 0 ? 10 * M * (3 * L - M) / (L + M) : 0;
    d->counts[1] = 5;
    // For face tone 40, reference 120 and full skin weight, D is 32 and G is 162 without a
    // matching minimum. The inputs are then 0, 40, 50, 113, 255 and the outputs 0, 72, 86, 135,
    // 255.
    const int32_t in1[5] = {0, v, v + 10, K, 255};
    const int32_t out1[5] = {0, v + D, v + D + static_cast<int32_t>(std::floor(bend / 256.0)), K + 10 * (255 - K) / 64,
                             255};
    std::copy(in1, in1 + 5, d->input[1]);
    std::copy(out1, out1 + 5, d->output[1]);
  }
  for (int i = 0; i < 2; ++i) LimitCurve(d->input[i], d->output[i], d->counts[i]);
  // At D = 20 the ramp reaches 50 percent of the skin weight, the same value used from 21 on, so
  // there is no jump.
  const int32_t m = D < 21 ? k * (2 * D + 10) / 100 : k * 50 / 100;
  if (s.share[1] >= 2) {
    green[1] = -m;
    green[2] = -(m / 2);
    green[3] = -m;
  }
  if (s.share[2] >= 2) {
    sky[1] = -m;
    sky[2] = -(2 * m) / 3;
    sky[3] = m / 4;
  }
  for (int i = 1; i < 4; ++i) {
    green[i] = Clamp8(green[i]);
    sky[i] = Clamp8(sky[i]);
    red[i] = Clamp8(red[i]);
  }
  return 0;
}

int ECCalc_ApplyDodging(ECCalcContext* c, const ECCalcDodging* d) {
  if (!Valid(c) || !d) return EC_CALC_BAD_ARG;
  ECCalcSummary& s = *c->summary;
  if (!s.faces) return 0;
  int32_t curve[2][256];
  bool use[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    // A record left zeroed by ECCalc_Dodging has counts of 0, so both curves are skipped and the
    // faces keep their colours.
    if (d->counts[i] <= 2) continue;
    // Both tables are built before the first face is touched, so a failure leaves the summary
    // unchanged.
    if (!Curve(d->input[i], d->output[i], d->counts[i], curve[i])) return EC_CALC_FAILED;
    use[i] = true;
  }
  const int32_t* target = c->preset->face_rgb_target[0];
  for (int32_t n = 0; n < s.face_count; ++n) {
    int32_t* q = s.faces[n].color;  // Y, R, G, B
    const int32_t old[4] = {q[0], q[1], q[2], q[3]};
    int32_t nv[4] = {q[0], q[1], q[2], q[3]};
    if (use[0]) {
      const int32_t y = curve[0][Limit255(nv[0])];
      const int32_t f = (38 * nv[1] + 76 * nv[2] + 14 * nv[3]) >> 7;
      // Carries over the gap between the stored Y and the computed luma, so an identity curve
      // leaves R and B as they were.
      const int32_t g = y + f - nv[0];
      const int32_t r = g + (nv[1] - f);
      // Green follows from the luma weights: 38/76 and 14/76 are about 128 and 47 in 256ths. For a
      // grey the term is 0.
      const int32_t gg = g - ((129 * nv[1] + 47 * nv[3] - 176 * f) >> 8);
      const int32_t b = g + (nv[3] - f);
      nv[0] = y;
      nv[1] = r;
      nv[2] = gg;
      nv[3] = b;
    }
    if (use[1])
      for (int32_t& x : nv) x = curve[1][Limit255(x)];
    for (int32_t& x : nv) x = Limit255(x);
    int64_t share = 135;
    for (int k = 1; k <= 3; ++k) {
      const int64_t rise = nv[k] - old[k];
      // The limit is 90 percent of the target. Going from 100 to 140 with target 150 leaves room
      // for 35, so the share drops to 87 and the result is 134; with target 200 the share stays
      // 135 and gives 154.
      const int64_t room = target[k - 1] * 9 / 10 - old[k];
      if (rise <= 0 || room <= 0) share = 100;
      else if (room < share * rise / 100) share = room * 100 / rise;
    }
    // One share serves all four values, so Y moves in step with the colour channels.
    for (int k = 0; k < 4; ++k) q[k] = static_cast<int32_t>(old[k] + share * (nv[k] - old[k]) / 100);
  }
  return 0;
}

int ECCalc_Sharpness(ECCalcContext* c, int32_t* sharpness, int32_t* threshold) {
  if (!Valid(c) || !sharpness || !threshold) return EC_CALC_BAD_ARG;
  *sharpness = *threshold = 0;
  const ECCalcSummary& s = *c->summary;
  if (c->control->sharpness == 0 || Portrait(s) || !Active(s)) return 0;
  // Megapixels scaled by the preset; the cast to double comes first because the pixel count could
  // overflow 32 bits.
  const double x = static_cast<double>(c->image->org_width) * c->image->org_height / 1000000.0 *
                   c->preset->sharpness_level_std / 150.0;
  // Grows with x but stays below 18: x = 10 gives 14. Outside pure scenery this becomes 7 * 14 /
  // 10 = 9.
  const int32_t b = x > 0 ? static_cast<int32_t>((1.0 - 12.0 / (5.0 * x + 12.0)) * 18.0) : 0;
  const bool only_scenery = s.classes[EC_CLASS_SCENERY] != 0 && s.classes[EC_CLASS_NORMAL] == 0 &&
                            s.classes[EC_CLASS_NIGHT] == 0;
  const int32_t cc = only_scenery ? b : 7 * b / 10;
  *sharpness = Clamp8(static_cast<int64_t>(cc) * c->control->level / 5);
  return 0;
}

}  // extern "C"
