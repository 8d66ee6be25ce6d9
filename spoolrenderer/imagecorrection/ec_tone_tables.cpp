// Tone curves, gamma table, memory-colour tables and portrait curves of the
// correction record (10-bit tables, quarter steps).
#include <algorithm>
#include <cmath>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_spline.h"

namespace {

constexpr int32_t kPrimes[97] = {2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,
                                 61,  67,  71,  73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139,
                                 149, 151, 157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233,
                                 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311, 313, 317, 331, 337,
                                 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433, 439,
                                 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509};

int32_t PrimeLog(int32_t p) {
  static int32_t logs[97];
  static const bool ready = [] {
    for (int i = 0; i < 97; ++i) logs[i] = static_cast<int32_t>(std::floor(5000.0 * std::log(kPrimes[i]) + 0.5));
    return true;
  }();
  (void)ready;
  const int32_t* it = std::lower_bound(kPrimes, kPrimes + 97, p);
  return (it != kPrimes + 97 && *it == p) ? logs[it - kPrimes] : 0;
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// A spline set up over n points; value() evaluates it.
struct Spline {
  int32_t x[EC_SPLINE_MAX_POINTS];
  int32_t y[EC_SPLINE_MAX_POINTS];
  double z[EC_SPLINE_MAX_POINTS];
  int32_t n = 0;
  void add(int32_t px, int32_t py) {
    x[n] = px;
    y[n] = py;
    ++n;
  }
  bool setup() { return EC_SplineSetup(x, y, z, n) == 0; }
  int32_t value(int32_t a) const { return EC_SplineEval(x, y, z, n, a); }
};

int32_t ThroughSpline(bool& ok, int32_t kx, int32_t ky, int32_t a) {
  Spline s;
  s.add(0, 0);
  s.add(kx, ky);
  s.add(255, 255);
  if (!s.setup()) {
    ok = false;
    return a;
  }
  return s.value(a);
}

void InsertionSort(int32_t* x, int32_t* y, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = i; j > 0 && x[j] < x[j - 1]; --j) {
      std::swap(x[j], x[j - 1]);
      std::swap(y[j], y[j - 1]);
    }
  }
}

}  // namespace

extern "C" {

// Sorts (x, y) pairs by x; equal inputs after the first found become 256.
// Returns the number of points left with inputs up to 255.
int32_t EC_SortCurvePoints(int32_t* x, int32_t* y, int32_t n) {
  InsertionSort(x, y, n);
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = i + 1; j < n && x[j] == x[i] && x[i] <= 255; ++j) {
      x[j] = 256;
      y[j] = 256;
    }
  }
  InsertionSort(x, y, n);  // dropped points go to the end
  int32_t m = 0;
  while (m < n && x[m] <= 255) ++m;
  return m;
}


int32_t EC_IntLog(int32_t n) {
  if (n <= 1) return 0;
  int32_t sum = 0;
  static const int32_t kSmall[9] = {2, 3, 5, 7, 11, 13, 17, 19, 23};
  for (int32_t p : kSmall) {
    while (n % p == 0) {
      sum += PrimeLog(p);
      n /= p;
    }
  }
  if (n > 1) sum += PrimeLog(n);
  return sum;
}

int EC_BuildGammaTable(int32_t g, int32_t* t) {
  if (!t) return EC_CORR_BAD_ARGUMENT;
  t[0] = 0;
  t[255] = 255;
  int64_t d = 1;
  for (int32_t i = 1; i <= 254; ++i) {
    const int64_t right = static_cast<int64_t>(g) * EC_IntLog(i);
    // d stays below 1023 (t[i] <= 511) even for odd exponents
    while (d < 1023 && 2048LL * EC_IntLog(static_cast<int32_t>(d)) + 27706LL * g - 63855256LL <= right) d += 2;
    t[i] = static_cast<int32_t>(d / 2);
  }
  return 0;
}

int EC_ExpandCurve10(const int32_t* p, int32_t* table) {
  if (!p || !table) return EC_CORR_BAD_ARGUMENT;
  int32_t f = 0, l = 0;
  for (int i = 1; i <= 254; ++i) {
    if (p[i] == p[0]) ++f;
    if (p[i] == p[255]) ++l;
  }
  f = std::min(f, 127);
  l = std::min(l, 126);
  const int32_t e = 255 - l;
  Spline s;
  s.add(f, 4 * p[0]);
  if (f < 64) s.add(64, 4 * p[64]);
  s.add(128, 4 * p[128]);
  if (e > 192) s.add(192, 4 * p[192]);
  s.add(e, 4 * p[255]);
  if (!s.setup()) return EC_CORR_NO_MEMORY;
  for (int k = 0; k < 256; ++k) table[k] = Clamp(s.value(k), 0, 1020);
  return 0;
}

int EC_BuildToneCurves(const ECManualParams* m, ECCorrectionTables* t) {
  for (int c = 1; c <= 3; ++c) {
    const int32_t s = Clamp(static_cast<int64_t>(m->shadow[0]) + m->shadow[c], -128, 127);
    const int32_t h = Clamp(static_cast<int64_t>(m->highlight[0]) + m->highlight[c], -128, 127);
    const int32_t d = std::max(255 - h - s, 1);
    const int64_t step = 16711680 / d;
    const int64_t start = -16711680LL * s / d;
    int32_t level[256];
    for (int k = 0; k < 256; ++k) level[k] = Clamp((start + k * step) / 65536, 0, 255);
    if (h == 0) level[255] = 255;

    int32_t anchor[3] = {64, 128, 192};
    bool ok = true;
    if (m->contrast != 0) {
      Spline sp;
      sp.add(0, 0);
      sp.add(64, 64 - m->contrast);
      sp.add(192, 192 + m->contrast);
      sp.add(255, 255);
      if (!sp.setup()) return EC_CORR_NO_MEMORY;
      for (int i = 0; i < 3; ++i) anchor[i] = sp.value(64 * (i + 1));
    }
    if (m->brightness != 0) {
      const int32_t b = m->brightness;
      for (auto& a : anchor) a = b > 0 ? ThroughSpline(ok, 64, 64 + b, a) : ThroughSpline(ok, 192, 192 + b, a);
    }
    if (m->tone_shift[c] != 0) {
      for (auto& a : anchor) a = ThroughSpline(ok, 192, 192 + m->tone_shift[c], a);
    }
    if (!ok) return EC_CORR_NO_MEMORY;
    if (m->gamma != 0) {
      EC_BuildGammaTable(((m->gamma + 100) * 2048) / 100, t->gamma);
      for (auto& a : anchor) a = t->gamma[Clamp(a, 0, 255)];
    }
    Spline fin;
    fin.add(0, 0);
    fin.add(64, anchor[0]);
    fin.add(128, anchor[1]);
    fin.add(192, anchor[2]);
    fin.add(255, 255);
    if (!fin.setup()) return EC_CORR_NO_MEMORY;
    for (auto& v : level) v = Clamp(fin.value(v), 0, 255);
    int32_t* table = t->tables[EC_TG_TONE * 4 + c];
    if (EC_ExpandCurve10(level, table) != 0) return EC_CORR_NO_MEMORY;
    if (const int32_t o = m->tone_offset[c]; o != 0) {
      for (int k = 0; k < 256; ++k) table[k] = Clamp(static_cast<int64_t>(table[k]) + 4LL * o, 0, 1020);
    }
  }
  return 0;
}

int EC_BuildMemoryColors(const ECManualParams* m, ECCorrectionTables* t) {
  struct Group {
    const int32_t* values;
    int group;
    uint32_t flag;
    int32_t knot_x, knot_y;
  };
  const Group groups[4] = {{m->skin, EC_TG_SKIN, EC_MEM_SKIN, 192, 768},
                           {m->green, EC_TG_GREEN, EC_MEM_GREEN, 64, 256},
                           {m->sky, EC_TG_SKY, EC_MEM_SKY, 192, 768},
                           {m->red, EC_TG_RED, EC_MEM_RED, 128, 512}};
  for (const Group& g : groups) {
    if (g.values[1] == 0 && g.values[2] == 0 && g.values[3] == 0) continue;
    for (int c = 1; c <= 3; ++c) {
      Spline s;
      s.add(0, 0);
      s.add(g.knot_x, g.knot_y + 4 * g.values[c]);
      s.add(255, 1020);
      if (!s.setup()) return EC_CORR_NO_MEMORY;
      const int32_t* tone = t->tables[EC_TG_TONE * 4 + c];
      int32_t* out = t->tables[g.group * 4 + c];
      for (int i = 0; i < 256; ++i) out[i] = Clamp(s.value((tone[i] + 2) / 4), 0, 1020);
    }
    t->memory_flags |= g.flag;
  }
  return 0;
}

int EC_ApplyPortraitCurves(const ECCorrectionImage*, const ECManualParams* m, ECCorrectionTables* t) {
  for (int k = 0; k < 4; ++k) {
    const int32_t n = EC_PortraitCount(m, k);
    if (n <= 0) continue;
    int32_t x[EC_PORTRAIT_SLOTS + 2], y[EC_PORTRAIT_SLOTS + 2];
    for (int32_t i = 0; i < n; ++i) {
      x[i] = m->portrait_in[EC_PORTRAIT_SLOTS * k + i];
      y[i] = m->portrait_out[EC_PORTRAIT_SLOTS * k + i];
    }
    int32_t cnt = EC_SortCurvePoints(x, y, n);
    Spline s;
    if (cnt == 0 || x[0] != 0) s.add(0, 0);
    for (int32_t i = 0; i < cnt; ++i) s.add(x[i], 4 * y[i]);
    if (s.x[s.n - 1] != 255) s.add(255, 1020);
    int32_t* table = t->tables[EC_TG_TONE * 4 + k];
    if (s.n == 2) {
      const int64_t x0 = s.x[0], y0 = s.y[0], x1 = s.x[1], y1 = s.y[1];
      for (int64_t i = 0; i < 256; ++i) {
        table[i] = Clamp(table[i] + y0 + i * (y1 - y0) / (x1 - x0) - x0 * (y1 - y0) / (x1 - x0) - 4 * i, 0, 1020);
      }
      continue;
    }
    if (!s.setup()) return EC_CORR_NO_MEMORY;
    for (int i = 0; i < 256; ++i) table[i] = Clamp(s.value(table[i] / 4), 0, 1020);
  }
  return 0;
}

}  // extern "C"
