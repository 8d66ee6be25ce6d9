// Adaptive colour grid and the correction pipeline run over its nodes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// Weights in 128ths, from full effect at the centre of the dodge region to none at its rim;
// EC_DodgeWeight picks the entry and Dodge shifts the product by 7.
constexpr uint8_t kFalloff[128] = {
    128, 127, 126, 125, 123, 122, 121, 119, 118, 116, 116, 114, 113, 112, 110, 109, 107, 106, 104, 103, 102, 100,
    99,  98,  97,  96,  95,  92,  91,  90,  88,  87,  86,  84,  82,  81,  80,  78,  77,  77,  76,  74,  73,  72,
    70,  69,  68,  68,  66,  65,  64,  62,  62,  61,  60,  58,  58,  57,  56,  54,  54,  53,  52,  50,  50,  49,
    48,  48,  46,  45,  44,  44,  42,  41,  41,  40,  38,  38,  37,  37,  36,  34,  34,  33,  32,  32,  30,  30,
    29,  28,  28,  26,  26,  25,  24,  24,  22,  22,  21,  20,  20,  18,  18,  17,  17,  16,  16,  14,  13,  13,
    12,  12,  10,  10,  9,   9,   8,   8,   6,   6,   5,   5,   4,   4,   2,   2,   1,   0};

constexpr int32_t kListSize = 260;  // 0, up to 255 walked nodes, 255

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Rounds towards minus infinity, where plain division rounds towards zero: -1 / 1024 gives -1
// here. This keeps steps even across zero for signed chroma.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Rounds to nearest, halves away from zero, for a positive d: 3 / 2 gives 2 and -3 / 2 gives -2.
int32_t RoundDiv(int64_t num, int64_t d) {
  return static_cast<int32_t>((num + (num < 0 ? -d / 2 : d / 2)) / d);
}

// Node positions of one axis (exactly n of them).
int32_t AxisNodes(const int32_t* tone, const uint8_t* c2, const ECManualParams* m, int32_t axis, int32_t n,
                  double threshold, int32_t* nodes) {
  // Nodes go where the curve bends: s holds its slope and w the change of slope. Tone values run
  // to 1020, four per level, so an identity curve has a slope of 4 * 256 = 1024.
  int64_t s[256], w[256];
  auto curve = [c2](int32_t i) { return c2 ? c2[i] : i; };
  for (int i = 0; i < 255; ++i) s[i] = 256LL * (tone[curve(i + 1)] - tone[curve(i)]);
  s[255] = s[254];
  int32_t lo = 0, hi = 255;
  // Both scans run outwards from the middle to find where the curve reaches its floor and ceiling.
  // Beyond lo and hi it is taken as clipped, and the walk below places no nodes there.
  for (int i = 127; i >= 0; --i) {
    if (tone[i] <= 0) {
      lo = i;
      break;
    }
  }
  for (int i = 128; i <= 255; ++i) {
    if (tone[i] >= 1020) {
      hi = i;
      break;
    }
  }
  int32_t start = lo + 1;
  if (lo + 1 < hi - 6) {
    // Replaces each slope by the mean of itself and the next seven, so single-level jitter does
    // not attract nodes. Working upwards in place is sound because only entries not yet replaced
    // are read.
    for (int32_t j = lo + 1; j <= hi - 7; ++j) {
      int64_t sum = 0;
      for (int32_t q = 0; q < 8; ++q) sum += s[j + q];
      s[j] = sum / 8;
    }
    start = hi - 6;
  }
  // hi is at least 128, so the index stays valid. Spreading one slope over the upper end removes
  // the bend that the unsmoothed rest would show.
  const int64_t tail = s[hi - 8];
  for (int32_t k = std::max(start - 1, 0); k <= 255; ++k) s[k] = tail;
  int64_t total = 0;
  for (int i = 1; i < 256; ++i) w[i] = std::llabs(s[i] - s[i - 1]);
  w[0] = w[1];
  for (int64_t v : w) total += v;

  int32_t count = 0;
  nodes[count++] = 0;
  // Each node stands for an equal share of the total bend, but not less than the threshold, so an
  // almost straight curve gets few nodes. The default 0.4 gives 409, or 0.4 of the identity slope.
  const int64_t step = std::max<int64_t>(total / n, static_cast<int64_t>(threshold * 1024));
  int64_t acc = 0;
  for (int32_t i = lo; i < hi; ++i) {
    acc += w[i];
    // The limit leaves one slot for the closing 255.
    if (acc > step && count < kListSize - 1) {
      nodes[count++] = i;
      acc = 0;
    }
  }
  nodes[count++] = 255;
  count = EC_SortNodes(count, nodes);
  for (int32_t i = 0; i + 2 < count; ++i) {
    // A node within 2 of its predecessor becomes a duplicate, which the next sort removes. The
    // loop stops before the last pair, so 255 survives.
    if (nodes[i + 1] - nodes[i] <= 2) nodes[i + 1] = nodes[i];
  }
  count = EC_SortNodes(count, nodes);
  const int32_t pc = EC_PortraitCount(m, axis + 1);
  for (int32_t i = 0; i < pc; ++i) {
    // Portrait points displace a walked node closer than 5, and are appended only while the list
    // has fewer than n nodes.
    count = EC_AddNode(count, nodes, m->portrait_in[EC_PORTRAIT_SLOTS * (axis + 1) + i], 5, n);
  }
  count = EC_AddNode(count, nodes, lo, 1, n);
  count = EC_AddNode(count, nodes, hi, 1, n);
  count = EC_SortNodes(count, nodes);
  for (int32_t i = 0; i + 1 < count;) {
    // Halves gaps above 64 and stays at the same i to test the lower half again. Starting from 0
    // and 255 alone, this ends with 0, 63, 127, 191, 255.
    if (nodes[i + 1] - nodes[i] > 64 && count < kListSize) {
      nodes[count++] = (nodes[i] + nodes[i + 1]) / 2;
      count = EC_SortNodes(count, nodes);
    } else {
      ++i;
    }
  }
  count = EC_SortNodes(count, nodes);
  int32_t d = 1;
  // Thins the list to n by merging the first pair closer than d, and widens d only when no such
  // pair is left, so the tightest gaps go first.
  while (count > n) {
    int32_t found = -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
      if (nodes[i + 1] - nodes[i] < d) {
        found = i;
        break;
      }
    }
    if (found < 0) {
      ++d;
      continue;
    }
    nodes[found + 1] = nodes[found];
    count = EC_SortNodes(count, nodes);
  }
  // The merge may have removed the top node, and the grid must still reach 255.
  nodes[count - 1] = 255;
  // Fills up to n by splitting the widest gap. With n at most 255 there is still a gap of 2 or
  // more while nodes are lacking, so the midpoint is new and the list stays ascending.
  while (count < n) {
    int32_t widest = 1;
    for (int32_t i = 1; i < count; ++i) {
      if (nodes[i] - nodes[i - 1] > nodes[widest] - nodes[widest - 1]) widest = i;
    }
    for (int32_t k = count; k > widest; --k) nodes[k] = nodes[k - 1];
    nodes[widest] = (nodes[widest - 1] + nodes[widest + 1]) / 2;
    ++count;
  }
  return count;
}

void MemoryColors(const ECCorrectionTables* t, int32_t& R, int32_t& G, int32_t& B) {
  const int32_t in[3] = {R, G, B};
  int32_t x[3] = {4 * R, 4 * G, 4 * B};
  // Each group adds its shift relative to the unchanged input, so the groups add up and their
  // order does not matter.
  int32_t change[3] = {0, 0, 0};
  auto table = [t](int group, int c) { return t->tables[group * 4 + 1 + c]; };
  const uint32_t f = t->memory_flags;
  if (f & EC_MEM_GREEN) {
    const int32_t a = G != 0 ? 2 * G - B - R : 0;
    if (a >= 1) {
      // The weight is the excess of green over the other two, full from 256 on. For (100, 150,
      // 100) it is 300 - 200 = 100, so the table contributes 100/256.
      const int32_t w = std::min(a, 256);
      for (int c = 0; c < 3; ++c) change[c] += (((256 - w) * x[c] + w * table(EC_TG_GREEN, c)[in[c]]) >> 8) - x[c];
    }
  }
  if (f & EC_MEM_SKY) {
    const int32_t a = B != 0 ? 2 * B - G - R : 0;
    if (a >= 1) {
      const int32_t w = std::min(a, 256);
      for (int c = 0; c < 3; ++c) change[c] += (((256 - w) * x[c] + w * table(EC_TG_SKY, c)[in[c]]) >> 8) - x[c];
    }
  }
  if (f & EC_MEM_SKIN) {
    const int32_t a = 2 * R - B - G;
    if (a >= 1 && a <= 255) {
      // w is the share of the original colour here: the table acts fully at a = 128 and fades out
      // towards 1 and 255.
      const int32_t w = std::abs(128 - a);
      for (int c = 0; c < 3; ++c) change[c] += ((w * x[c] + (128 - w) * table(EC_TG_SKIN, c)[in[c]]) >> 7) - x[c];
    }
  }
  if (f & EC_MEM_RED) {
    const int32_t a = R != 0 ? 2 * R - B - G : 0;
    if (a >= 1) {
      // The excess is at most 2 * 255 = 510, so the weight stays below 512 without a cap.
      for (int c = 0; c < 3; ++c) change[c] += (((512 - a) * x[c] + a * table(EC_TG_RED, c)[in[c]]) >> 9) - x[c];
    }
  }
  int32_t* out[3] = {&R, &G, &B};
  for (int c = 0; c < 3; ++c) *out[c] = (Clamp(x[c] + change[c], 0, 1020) + 2) >> 2;
}

void Dodge(const ECCorrectionTables* t, int32_t& R, int32_t& G, int32_t& B) {
  const int32_t k = EC_DodgeWeight(R, G, B, t);
  // Outside the region nothing moves (the luminance split is not lossless).
  if (k == 0) return;
  // The luma weights add up to 128, so a grey keeps its value exactly.
  const int32_t Y = (38 * R + 76 * G + 14 * B) >> 7;
  const int32_t c1 = t->dodge_c1 ? t->dodge_c1[Y] : Y;
  const int32_t Yn = Y + (((c1 - Y) * k) >> 7);
  const int32_t r = Clamp(R - Y + Yn, 0, 255);
  const int32_t b = Clamp(B - Y + Yn, 0, 255);
  // Green is solved from the new luma and the two kept differences; 129/256 and 47/256 approximate
  // 38/76 and 14/76.
  const int32_t g = Clamp(Yn - ((129 * (R - Y) + 47 * (B - Y)) >> 8), 0, 255);
  int32_t v[3] = {r, g, b};
  for (int32_t& x : v) {
    const int32_t c2 = t->dodge_c2 ? t->dodge_c2[x] : x;
    x = Clamp(x + (((c2 - x) * k) >> 7), 0, 255);
  }
  R = v[0];
  G = v[1];
  B = v[2];
}

void Master(const int32_t* master, int32_t& R, int32_t& G, int32_t& B) {
  const int32_t Y = (38 * R + 76 * G + 14 * B) >> 7;
  // The master table answers on the 0..1020 scale and is rounded back to 0..255.
  const int32_t M = Clamp((master[Y] + 2) >> 2, 0, 255);
  if (M == Y) return;  // luminance kept: the colour stays as it is
  const int32_t r = Clamp(R - Y + M, 0, 255), b = Clamp(B - Y + M, 0, 255);
  const int32_t g = Clamp(M - ((129 * (R - Y) + 47 * (B - Y)) >> 8), 0, 255);
  R = r;
  G = g;
  B = b;
}

void Hsb(const ECCorrectionTables* t, int32_t& R, int32_t& G, int32_t& B) {
  // The smaller count bounds the loops, so weight tables beyond the allocated points are not read.
  const int32_t n = std::min(t->point_count, t->allocated_points);
  const int32_t V0 = std::max({R, G, B}), m = std::min({R, G, B});
  if (V0 == 0 || V0 == m) {
    // grey
    int32_t V = V0;
    const int32_t i = (V + 2) >> 2;
    int64_t sum = 0;
    for (int32_t p = 0; p < n; ++p) {
      const int64_t wp = static_cast<int64_t>(t->bri_w[p][i]) * t->sat_w[p][0];
      // Grey has no hue, so the hue weight is left out and the shift is 12 instead of 20. Only
      // brightness can move, and the pixel stays grey.
      V += static_cast<int32_t>((wp * t->dV[p]) >> 12);
      sum += wp;
    }
    if (sum != 0) R = G = B = Clamp(V, 0, 1020);
    return;
  }
  const int32_t d = V0 - m;
  int32_t S = (V0 / 2 + d * 1020) / V0;
  int32_t H;
  // Hue has 240 steps per sixth of a turn: yellow, with R = G and B lowest, gives 240. Green and
  // blue maxima start at 480 and 960.
  if (R == V0) H = RoundDiv(static_cast<int64_t>(G - B) * 240, d);
  else if (G == V0) H = RoundDiv(static_cast<int64_t>(B - R) * 240, d) + 480;
  else H = RoundDiv(static_cast<int64_t>(R - G) * 240, d) + 960;
  if (H < 0) H += 1440;
  if (H >= 1440) H -= 1440;
  int32_t V = V0;
  const int32_t h0 = H >> 2, s0 = S >> 2, v0 = V >> 2;
  int64_t sum = 0;
  for (int32_t p = 0; p < n; ++p) {
    // Weights are looked up at the original colour, so one point's shift does not change how
    // strongly the next one acts.
    const int64_t wp = static_cast<int64_t>(t->hue_w[p][h0]) * t->sat_w[p][s0] * t->bri_w[p][v0];
    H += static_cast<int32_t>((wp * t->dH[p]) >> 20);
    S += static_cast<int32_t>((wp * t->dS[p]) >> 20);
    V += static_cast<int32_t>((wp * t->dV[p]) >> 20);
    sum += wp;
  }
  // A colour that no point reaches leaves unchanged, avoiding the rounding of a trip through HSB.
  if (sum == 0) return;
  if (H < 0) H += 1440;
  else if (H >= 1440) H -= 1440;
  H = Clamp(H, 0, 1439);  // a shift beyond one turn stays in range
  S = Clamp(S, 0, 1024);
  V = Clamp(V, 0, 1020);
  if (S == 0) {
    R = G = B = V;
    return;
  }
  // Splits the hue into a sector and the position f of 0..1439 within it: H = 300 gives q = 1800,
  // sector 1 and f = 360. The 720 and 512 below round the two divisions.
  const int32_t q = 6 * H, sector = q / 1440, f = q - 1440 * sector;
  const int32_t pp = ((1024 - S) * V + 512) >> 10;
  const int32_t u = ((1024 - (f * S + 720) / 1440) * V + 512) >> 10;
  const int32_t tt = ((1024 - ((1440 - f) * S + 720) / 1440) * V + 512) >> 10;
  switch (sector) {
    case 0: R = V; G = tt; B = pp; break;
    case 1: R = u; G = V; B = pp; break;
    case 2: R = pp; G = V; B = tt; break;
    case 3: R = pp; G = u; B = V; break;
    case 4: R = tt; G = pp; B = V; break;
    default: R = V; G = pp; B = u; break;
  }
}

}  // namespace

extern "C" {

// Selection sort that also removes duplicates: a repeat of the current smallest value becomes 256
// and sinks to the end. {5, 3, 5, 0} becomes {0, 3, 5, 256} and returns 3; entries past the
// returned count are not nodes.
int32_t EC_SortNodes(int32_t n, int32_t* v) {
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j) {
      if (v[j] < v[best]) best = j;
      else if (v[j] == v[best]) v[j] = 256;
    }
    std::swap(v[i], v[best]);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (v[i] <= 255) ++kept;
  }
  return kept;
}

// Ignores x closer than d to 0 or 255, which protects the end nodes. A near node is moved to x;
// otherwise x is appended unsorted if there is room, so the caller must sort afterwards.
int32_t EC_AddNode(int32_t n, int32_t* v, int32_t x, int32_t d, int32_t limit) {
  if (x > 255 - d || x < d) return n;
  for (int32_t i = 0; i < n; ++i) {
    if (std::abs(v[i] - x) < d) {
      v[i] = x;
      return n;
    }
  }
  if (n < limit) v[n++] = x;
  return n;
}

const uint8_t* EC_GridNodes(const ECCorrectionTables* t, int32_t c) {
  if (!t || !t->node_block || c < 0 || c > 2) return nullptr;
  uint8_t* p = nullptr;
  // The block is raw bytes starting with three 8-byte slots for pointers, hence the copy. The
  // returned list belongs to the table set.
  std::memcpy(&p, t->node_block + 8 * c, sizeof(p));
  return p;
}

int32_t EC_DodgeWeight(int32_t R, int32_t G, int32_t B, const ECCorrectionTables* t) {
  if (!t || !t->profile) return 0;
  const int64_t u = FloorDiv(static_cast<int64_t>(G - R) * 724, 1024) + t->offset_y;
  // Brightness index into the profile, which sets the region's size at that level. White gives
  // 254.
  const int32_t i = Clamp(FloorDiv(FloorDiv((static_cast<int64_t>(R) + G) * 593 + B * 587LL, 1024) * 590, 1024), 0, 255);
  const int64_t v = FloorDiv(B * 839LL - (static_cast<int64_t>(R) + G) * 415, 1024);
  const int64_t g = t->profile[i];
  const int64_t hy = FloorDiv(g * (u < 0 ? t->radius_yb : t->radius_yt), 1024);
  const int64_t hz = FloorDiv(g * t->radius_z, 1024);
  // Tests whether (u, v) lies in an ellipse with half-axes hy and hz; cross-multiplying avoids
  // dividing by a radius that may be 0.
  const int64_t a = std::llabs(u * hz), b = std::llabs(v * hy), c = hy * hz;
  // A common divisor brings the terms below 256 and 1024 before squaring, so the squares stay
  // small while the ratio is nearly kept.
  const int64_t m = std::max({(a >> 8) + 1, (b >> 8) + 1, (c >> 10) + 1});
  if (m <= 0) return 0;
  const int64_t e = (a / m) * (a / m) + (b / m) * (b / m), l = (c / m) * (c / m);
  if (e < l && l != 0) return kFalloff[std::min<int64_t>(e * 127 / l, 127)];
  return 0;
}

int EC_CorrectPixels(const ECPixelRun* run, const ECGridOptions* options, ECCorrectionTables* t, const uint8_t* src,
                     uint8_t* dst) {
  if (!run || !options || !t || !src || !dst) return 0;
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(run->format, &bytes, pos);
  if (bytes == 0) return 0;
  // The call counter alternates the dither row, so the pattern is two-dimensional when each call
  // carries one image row. It is written on each run, which makes a table set stateful.
  const int32_t calls = t->calls++;
  const int32_t row_phase = (calls % 2 == 0) ? 2 : 0;
  static const int32_t kDither[4] = {0, 2, 3, 1};
  const int32_t* master = t->tables[EC_TG_TONE * 4];
  const int32_t* tone[3] = {t->tables[1], t->tables[2], t->tables[3]};
  for (int32_t k = 0; k < run->count; ++k) {
    const uint8_t* s = src + static_cast<size_t>(k) * bytes;
    int32_t R = s[pos[0]], G = s[pos[1]], B = s[pos[2]];
    if (t->memory_flags) MemoryColors(t, R, G, B);
    if (t->profile) Dodge(t, R, G, B);
    if (master) Master(master, R, G, B);
    if (options->flags & EC_GRID_MONOCHROME) {
      const int32_t v = Clamp((R * t->mix[1] + G * t->mix[2] + B * t->mix[3]) >> 7, 0, 255);
      R = G = B = v;
    }
    // From here on values run from 0 to 1020. Without a full set of tone tables, multiplying by 4
    // gives the same scale.
    if (tone[0] && tone[1] && tone[2]) {
      R = tone[0][R];
      G = tone[1][G];
      B = tone[2][B];
    } else {
      R *= 4;
      G *= 4;
      B *= 4;
    }
    const int32_t mean = (R + G + B) / 3;
    // The gain, in 128ths, is added on top of the colour, so 0 changes nothing. With R = 600, a
    // mean of 500 and a gain of 64, R becomes 650.
    R = Clamp(R + (((R - mean) * t->sat_gain[1] + 64) >> 7), 0, 1020);
    G = Clamp(G + (((G - mean) * t->sat_gain[2] + 64) >> 7), 0, 1020);
    B = Clamp(B + (((B - mean) * t->sat_gain[3] + 64) >> 7), 0, 1020);
    if (options->flags & EC_GRID_HSB) Hsb(t, R, G, B);
    const int32_t dither = kDither[row_phase + (k & 1)];
    uint8_t* o = dst + static_cast<size_t>(k) * bytes;
    // The dither of 0 to 3 turns the two dropped bits into a pattern: 501, or 125.25, becomes 126
    // in one of four positions and 125 in the others.
    o[pos[0]] = static_cast<uint8_t>(Clamp((R + dither) >> 2, 0, 255));
    o[pos[1]] = static_cast<uint8_t>(Clamp((G + dither) >> 2, 0, 255));
    o[pos[2]] = static_cast<uint8_t>(Clamp((B + dither) >> 2, 0, 255));
  }
  return 0;
}

int EC_BuildColorGrid(const ECGridOptions* options, const ECManualParams* m, ECCorrectionTables* t) {
  if (!options || !m || !t) return EC_CORR_BAD_ARGUMENT;
  // Zero or less means 17 nodes. The upper limit of 255 lets AxisNodes find distinct byte
  // positions for all of them.
  const int32_t n = std::clamp(options->nodes <= 0 ? 17 : options->nodes, 2, 255);
  const double threshold = options->threshold == 0.0 ? 0.4 : options->threshold;
  int32_t lists[3][kListSize + 2];
  for (int c = 0; c < 3; ++c) {
    const int32_t* tone = t->tables[EC_TG_TONE * 4 + 1 + c];
    if (!tone) {
      // On failure the whole table set is released, not just the grid, so the caller must not go
      // on using it.
      EC_FreeCorrectionTables(t);
      return EC_CORR_NO_MEMORY;
    }
    AxisNodes(tone, t->dodge_c2, m, c, n, threshold, lists[c]);
  }
  // Three 8-byte pointer slots followed by three lists of n bytes: 75 bytes for 17 nodes.
  t->node_block = static_cast<uint8_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(24 + 3 * n), 1));
  const uint64_t cells = static_cast<uint64_t>(n) * n * n;
  t->grid = static_cast<uint8_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(cells * 3), 1));
  if (!t->node_block || !t->grid) {
    EC_FreeCorrectionTables(t);
    return EC_CORR_NO_MEMORY;
  }
  for (int c = 0; c < 3; ++c) {
    uint8_t* list = t->node_block + 24 + c * n;
    std::memcpy(t->node_block + 8 * c, &list, sizeof(list));
    for (int32_t i = 0; i < n; ++i) list[i] = static_cast<uint8_t>(lists[c][i]);
  }
  // Red varies slowest and blue fastest, so node (r, g, b) starts at 3 * ((r * n + g) * n + b).
  // The grid first holds the uncorrected node colours.
  uint8_t* p = t->grid;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t g = 0; g < n; ++g) {
      for (int32_t b = 0; b < n; ++b) {
        *p++ = static_cast<uint8_t>(lists[0][r]);
        *p++ = static_cast<uint8_t>(lists[1][g]);
        *p++ = static_cast<uint8_t>(lists[2][b]);
      }
    }
  }
  const ECPixelRun run{8, 0, static_cast<int32_t>(cells)};
  // Corrects the nodes in place, which works because a pixel is read before it is written. The
  // grid then holds the outputs, while node_block keeps the input positions needed to look them
  // up.
  EC_CorrectPixels(&run, options, t, t->grid, t->grid);
  t->nodes_r = t->nodes_g = t->nodes_b = n;
  return 0;
}

}  // extern "C"
