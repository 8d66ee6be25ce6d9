// HSB point windows and weights; dodging curves and the radial profile.
#include <algorithm>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Maps percent to a signed byte-like scale with different factors by sign: 100 becomes 255, 50
// becomes 127 and -100 becomes -256.
int32_t ScaleShift(int32_t s) { return s >= 0 ? s * 255 / 100 : s * 256 / 100; }

int Fail(ECCorrectionTables* t) {
  EC_FreeCorrectionTables(t);
  return EC_CORR_NO_MEMORY;
}

// Fills a 256-entry curve from point set k. A point count outside 2 to EC_DODGE_SLOTS gives the
// identity line, two points a straight line, and more a spline.
int BuildDodgeCurve(const ECManualParams* m, int k, uint8_t* out) {
  int32_t x[EC_DODGE_SLOTS], y[EC_DODGE_SLOTS];
  int32_t n = m->dodge_counts[k];
  int32_t cnt = 2;
  if (n >= 2 && n <= EC_DODGE_SLOTS) {
    for (int32_t i = 0; i < n; ++i) {
      x[i] = m->dodge_in[EC_DODGE_SLOTS * k + i];
      y[i] = m->dodge_out[EC_DODGE_SLOTS * k + i];
    }
    cnt = EC_SortCurvePoints(x, y, n);
  } else {
    x[0] = 0;
    y[0] = 0;
    x[1] = 255;
    y[1] = 255;
  }
  if (cnt == 2) {
    const int64_t x0 = x[0], y0 = y[0], x1 = x[1], y1 = y[1];
    for (int64_t j = 0; j < 256; ++j) {
      // Both divisions truncate on their own. Points (50, 0) and (200, 255) give 212 - 85 = 127 at
      // j = 125.
      out[j] = static_cast<uint8_t>(Clamp(j * (y1 - y0) / (x1 - x0) + y0 - (y1 - y0) * x0 / (x1 - x0), 0, 255));
    }
    return 0;
  }
  double z[EC_DODGE_SLOTS];
  if (cnt < 2 || EC_SplineSetup(x, y, z, cnt) != 0) return EC_CORR_NO_MEMORY;
  for (int32_t j = 0; j < 256; ++j) out[j] = static_cast<uint8_t>(Clamp(EC_SplineEval(x, y, z, cnt, j), 0, 255));
  return 0;
}

// Turns percentages into four corners: start of rise, start and end of full weight, end of fall.
// 20 to 80 with edges of 10 gives 25, 51, 204, 229. Corners may lie outside 0 to 255; the ramp is
// then cut off by the table's ends.
void Window(int32_t lo, int32_t hi, int32_t edge_lo, int32_t edge_hi, int32_t* w) {
  w[0] = (lo - edge_lo) * 255 / 100;
  w[1] = lo * 255 / 100;
  w[2] = hi * 255 / 100;
  w[3] = (hi + edge_hi) * 255 / 100;
}

// Full weight is 128. With corners 25, 51, 204, 229, level 38 gets 64 and level 210 gets 97. Where
// two corners coincide the ramp's branch is never taken, so its division by zero cannot happen.
void LevelWeights(const int32_t* w, int32_t count, int32_t* out) {
  const int32_t s = w[0], m = w[1], e = w[2], t = w[3];
  for (int32_t v = 0; v < count; ++v) {
    int32_t r = 0;
    if (v < s) r = 0;
    else if (v < m) r = (((v - s) * 256) / (m - s)) >> 1;
    else if (v <= e) r = 128;
    else if (v <= t) r = ((((e - v) * 256) / (t - e)) + 256) >> 1;
    out[v] = r;
  }
}

// Full weight is 256 here, and each part of the window may pass through 0 degrees. A rise from 350
// to 10 spans 20 degrees, so hue 355 gets 64 and hue 5 gets 192.
void HueWeights(const int32_t* w, int32_t* out) {
  const int32_t s = w[0], m = w[1], e = w[2], t = w[3];
  for (int32_t l = 0; l < 360; ++l) {
    int32_t rise = 0, fall = 0;
    if (m < s) {
      if (l < m) rise = (l - s + 360) * 256 / (m - s + 360);
      else if (l >= s) rise = (l - s) * 256 / (m - s + 360);
    } else if (l >= s && l < m) {
      rise = (l - s) * 256 / (m - s);
    }
    if (t < e) {
      if (l > t) fall = l > e ? ((t - l + 360) * 256) / (t - e + 360) : 0;
      else fall = ((t - l) * 256) / (t - e + 360);
    } else if (l > e && l <= t) {
      fall = ((t - l) * 256) / (t - e);
    }
    // If the end lies below the start, the full range runs through 0 and a hue needs to meet only
    // one of the two bounds.
    const bool full = e < m ? (l >= m || l <= e) : (l >= m && l <= e);
    out[l] = full ? 256 : std::max(rise, fall);
  }
  // The table needs 361 entries; the last one carries no weight.
  out[360] = 0;
}

}  // namespace

extern "C" {

int EC_BuildDodgeTables(const ECGridOptions* options, const ECManualParams* m, ECCorrectionTables* t) {
  if (!options || !m || !t) return EC_CORR_MISSING;
  t->dodge_c1 = static_cast<uint8_t*>(ECMem_GlobalAlloc(256, 1));
  t->dodge_c2 = static_cast<uint8_t*>(ECMem_GlobalAlloc(256, 1));
  t->profile = static_cast<int32_t*>(ECMem_GlobalAlloc(1024, 1));
  if (!t->dodge_c1 || !t->dodge_c2 || !t->profile) return Fail(t);
  if (BuildDodgeCurve(m, 0, t->dodge_c1) != 0 || BuildDodgeCurve(m, 1, t->dodge_c2) != 0) return Fail(t);
  for (int64_t i = 0; i < 255; ++i) {
    const int64_t a = (i * 1774) / 1024 + m->dodge_offset_x;
    // The two sides of the centre have their own radius, chosen by the sign of the distance a.
    const int64_t r = a < 0 ? m->radius_xb : m->radius_xt;
    int64_t c = 0;
    // One minus (a / r) squared, with 1 held as 2 to the power 20, so the root peaks at 1024. For
    // r = 200 and a = 100 this is 1048576 - 10000 * 26 = 788576, and the profile gets 888. Beyond
    // the radius, or for a radius of 0 or less, it is 0.
    if (r > 0) c = (1LL << 20) - a * a * ((1LL << 20) / (r * r));
    t->profile[i] = c > 0 ? EC_ISqrt(static_cast<int32_t>(std::min<int64_t>(c, INT32_MAX))) : 0;
  }
  t->profile[255] = 0;
  t->offset_x = m->dodge_offset_x;
  t->offset_y = m->dodge_offset_y;
  t->grey_scale = 590;
  t->radius_yb = m->radius_yb;
  t->radius_yt = m->radius_yt;
  t->radius_z = m->radius_z;
  return 0;
}

int EC_BuildHSBTables(const ECCorrectionImage*, const ECManualParams* m, ECCorrectionTables* t) {
  if (!m || !t) return 0;
  static const int32_t kFirst[3] = {0, 8, 17};
  int32_t counts[3];
  EC_HSBGroupCounts(m, counts);
  int32_t built = 0;
  t->point_mask = 0;
  for (int g = 0; g < 3; ++g) {
    for (int32_t k = 0; k < counts[g]; ++k) {
      const ECHSBPoint& p = m->hsb[kFirst[g] + k];
      // A point without any shift takes no output slot, so i runs on without gaps.
      if (p.hue == 0 && p.saturation == 0 && p.brightness == 0) continue;
      const int32_t i = built++;
      t->dH[i] = p.hue;
      t->dS[i] = ScaleShift(p.saturation);
      t->dV[i] = ScaleShift(p.brightness);
      int32_t* hw = t->hue_win[i];
      hw[0] = p.min_h - p.inf_h1;
      // Hues are brought back into one turn: a minimum of 10 with an edge of 20 gives -10, stored
      // as 350.
      if (hw[0] < 0) hw[0] += 360;
      hw[1] = p.min_h < 0 ? p.min_h + 360 : p.min_h;
      hw[2] = p.max_h > 360 ? p.max_h - 360 : p.max_h;
      hw[3] = p.max_h + p.inf_h2;
      if (hw[3] > 360) hw[3] -= 360;
      Window(p.min_s, p.max_s, p.inf_s1, p.inf_s2, t->sat_win[i]);
      Window(p.min_b, p.max_b, p.inf_b1, p.inf_b2, t->bri_win[i]);
      // Windows are stored for each point kept, but weights only as far as weight tables were
      // allocated.
      if (i < t->allocated_points) {
        HueWeights(hw, t->hue_w[i]);
        LevelWeights(t->sat_win[i], 257, t->sat_w[i]);
        LevelWeights(t->bri_win[i], 256, t->bri_w[i]);
      }
      if (i < 8) {
        // The enable bit is looked up by the point's place k in its group, while the mask uses the
        // packed index i. If points 0 and 1 were skipped, point 2 tests bit 2 and sets bit 0.
        // Groups 1 and 2 need no enable bit.
        const bool on = g > 0 || (m->hsb_enable >> k) & 1;
        if (on) t->point_mask |= static_cast<uint8_t>(1u << i);
      }
      t->attribute[i] = (g == 0 && i < 8) ? (1 << i) : -1;
    }
  }
  t->point_count = counts[0] + counts[1] + counts[2];
  return 0;
}

}  // extern "C"
