/*
 * Applies the job's tone settings to a colour table by resampling it: each node of the new table
 * takes the old table's value at a moved position. AdjustColourTable drives this, in tone mode 2
 * with a first pass for the tone record's controls, then in every mode with a pass for saturation
 * and the curves. The curves come from BuildToneCurves, which joins brightness, contrast,
 * strengths and gamma into one curve per axis. Gamma is worked out in integer logarithms, and
 * Locate and InterpolateAt do the look-ups. A gray axis is then either resampled with a curve of
 * its own or dropped.
 */
#include "printdata/dotscreen/colour/tone_adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {
namespace {

// Used when the gamma setting is -1.
constexpr std::int32_t kDefaultGamma = 150;
constexpr std::int32_t kToneModeTwo = 2;

std::int32_t Clamp255(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// round(5000 ln p) for every prime p below 512.
const std::array<std::int32_t, 512>& PrimeLogs() {
  // Built on the first call and shared from then on; the language makes the initialization of a
  // local static happen once, even across threads.
  static const std::array<std::int32_t, 512> logs = [] {
    std::array<std::int32_t, 512> t{};
    for (int p = 2; p < 512; ++p) {
      bool prime = true;
      for (int d = 2; d * d <= p; ++d)
        if (p % d == 0) prime = false;
      // Composite numbers keep 0, which ToneLogs takes as the sign of a non-prime. 2 gets 3466 and
      // 3 gets 5493.
      if (prime) t[p] = static_cast<std::int32_t>(std::lround(5000.0 * std::log(static_cast<double>(p))));
    }
    return t;
  }();
  return logs;
}

// The sums of the prime table's logarithms over each number's factors,
// worked out once: a gamma search asks for hundreds of them per level.
const std::array<std::int32_t, 512>& ToneLogs() {
  static const std::array<std::int32_t, 512> sums = [] {
    const auto& logs = PrimeLogs();
    std::array<std::int32_t, 512> t{};
    for (std::int32_t n = 1; n < 512; ++n) {
      std::int32_t x = n, sum = 0;
      for (std::int32_t p = 2; x > 1 && p < 512; ++p) {
        // Divides each prime out as often as it fits: 12 = 2 * 2 * 3 gives 3466 + 3466 + 5493 =
        // 12425. The logarithm of a product is thus exactly the sum of its factors' logarithms,
        // and that of 1 is 0.
        while (logs[p] != 0 && x % p == 0) {
          sum += logs[p];
          x /= p;
        }
      }
      t[n] = sum;
    }
    return t;
  }();
  return sums;
}

// v^3 x scale / 6553600 with v measured from `origin`, plus origin.
std::int64_t CubicSegment(std::int64_t v, std::int64_t origin, std::int64_t scale) {
  // Below the origin d is negative, so the segment approaches the origin from underneath.
  const std::int64_t d = v - origin;
  return d * d * d * scale / 6553600 + origin;
}

struct Coordinates {
  std::int32_t x[3];
};

// Node positions of the record's three axes.
const std::uint8_t* Nodes(const ColourTableRecord& r, int axis) { return r.node_values[axis]; }

// The cell of coordinate x on an axis: the first node from 1 on whose
// position is not below x (the last node when none is).
std::int32_t CellOf(const std::uint8_t* nodes, std::int32_t count, std::int32_t x) {
  // Starts at 1 and stops at count - 1, so the nodes c - 1 and c both exist. With nodes 0, 64,
  // 128, 255 the coordinate 64 is in cell 1 and 65 in cell 2.
  std::int32_t c = 1;
  while (c < count - 1 && nodes[c] < x) ++c;
  return c;
}

std::size_t TableIndex(const ColourTableRecord& r, std::int32_t i, std::int32_t j, std::int32_t k) {
  // Outputs run fastest, then the third axis, the second and the first. With 9 nodes per axis and
  // 4 outputs, entry (1, 2, 3) starts at ((1 * 9 + 2) * 9 + 3) * 4 = 408.
  return ((static_cast<std::size_t>(i) * r.nodes[1] + j) * r.nodes[2] + k) * r.output_count;
}

// A point of the table's space: its cell (the entry of its lower corner and
// the steps to the next entry along each axis) and its place in the cell,
// the same for every output.
struct CellPoint {
  std::size_t base, step[3];
  // w is the cell's width on the first axis. The three places are all in units of that width, from
  // 0 to w, so they can be compared with each other.
  std::int64_t w, f1, f2, f3;
};

// The cell of every coordinate 0 to 255 on an axis, as CellOf finds it:
// the first node from 1 on that reaches the coordinate is the first at
// which the largest node so far does.
using AxisCells = std::array<std::int32_t, 256>;
void FillAxisCells(const std::uint8_t* nodes, std::int32_t count, AxisCells& cells) {
  std::int32_t reached = -1;
  for (std::int32_t c = 1; c < count - 1; ++c) {
    // With nodes 0, 64, 128, 255 this puts 0 to 64 in cell 1 and 65 to 128 in cell 2, and the last
    // loop puts the rest in cell 3. A node no higher than an earlier one adds nothing, as the loop
    // then has no coordinates left to fill.
    for (std::int32_t x = reached + 1; x <= nodes[c]; ++x) cells[static_cast<std::size_t>(x)] = c;
    reached = std::max<std::int32_t>(reached, nodes[c]);
  }
  for (std::int32_t x = reached + 1; x < 256; ++x) cells[static_cast<std::size_t>(x)] = count - 1;
}

// With cells, the axes' cells are looked up there.
CellPoint Locate(const ColourTableRecord& r, std::int32_t x1, std::int32_t x2, std::int32_t x3,
                 const AxisCells* cells = nullptr) {
  const std::uint8_t* n1 = Nodes(r, 0);
  const std::uint8_t* n2 = Nodes(r, 1);
  const std::uint8_t* n3 = Nodes(r, 2);
  // Coordinates outside the grid take the value at its edge and are not extrapolated. The result
  // is also a byte value, which makes it a valid index into cells.
  x1 = std::clamp<std::int32_t>(x1, n1[0], n1[r.nodes[0] - 1]);
  x2 = std::clamp<std::int32_t>(x2, n2[0], n2[r.nodes[1] - 1]);
  x3 = std::clamp<std::int32_t>(x3, n3[0], n3[r.nodes[2] - 1]);
  const std::int32_t c1 = cells ? cells[0][static_cast<std::size_t>(x1)] : CellOf(n1, r.nodes[0], x1);
  const std::int32_t c2 = cells ? cells[1][static_cast<std::size_t>(x2)] : CellOf(n2, r.nodes[1], x2);
  const std::int32_t c3 = cells ? cells[2][static_cast<std::size_t>(x3)] : CellOf(n3, r.nodes[2], x3);
  const std::int64_t w = n1[c1] - n1[c1 - 1];
  // Brings an offset in a cell of another axis to the width w: with w = 32, coordinate 96 in a
  // cell from 64 to 128 becomes 32 * 32 / 64 = 16. A cell without width gives 0, which avoids a
  // division by zero.
  const auto scaled = [w](std::int32_t x, std::int32_t lower, std::int32_t upper) -> std::int64_t {
    return upper == lower ? 0 : static_cast<std::int64_t>(x - lower) * w / (upper - lower);
  };
  CellPoint p;
  p.base = TableIndex(r, c1 - 1, c2 - 1, c3 - 1);
  // Built from the innermost axis outwards, matching the layout in TableIndex.
  p.step[2] = static_cast<std::size_t>(r.output_count);
  p.step[1] = p.step[2] * static_cast<std::size_t>(r.nodes[2]);
  p.step[0] = p.step[1] * static_cast<std::size_t>(r.nodes[1]);
  p.w = w;
  p.f1 = x1 - n1[c1 - 1];
  p.f2 = scaled(x2, n2[c2 - 1], n2[c2]);
  p.f3 = scaled(x3, n3[c3 - 1], n3[c3]);
  return p;
}

std::int32_t InterpolateAt(const ColourTableRecord& r, const CellPoint& p, std::int32_t ink) {
  const std::uint8_t* corner = r.table + p.base + static_cast<std::size_t>(ink);
  const auto at = [&](std::size_t di, std::size_t dj, std::size_t dk) -> std::int64_t {
    return corner[di * p.step[0] + dj * p.step[1] + dk * p.step[2]];
  };
  const std::int64_t w = p.w, f1 = p.f1, f2 = p.f2, f3 = p.f3;
  const std::int64_t p000 = at(0, 0, 0), p111 = at(1, 1, 1);
  // A first-axis cell without width leaves nothing to divide by, so its lower corner is taken.
  if (w <= 0) return static_cast<std::int32_t>(p000);
  std::int64_t sum;
  // Splits the cell into six tetrahedra by the order of the three places and walks from the lower
  // to the upper corner, along the axis with the largest place first. The weights add up to w:
  // places 6, 3 and 1 with w = 10 weigh the four corners 4, 3, 2 and 1. When places are equal the
  // corner that differs between two branches has weight 0, so it doesn't matter which one is
  // taken.
  if (f1 >= f2 && f2 >= f3)
    sum = (w - f1) * p000 + (f1 - f2) * at(1, 0, 0) + (f2 - f3) * at(1, 1, 0) + f3 * p111;
  else if (f1 >= f3 && f3 >= f2)
    sum = (w - f1) * p000 + (f1 - f3) * at(1, 0, 0) + (f3 - f2) * at(1, 0, 1) + f2 * p111;
  else if (f3 >= f1 && f1 >= f2)
    sum = (w - f3) * p000 + (f3 - f1) * at(0, 0, 1) + (f1 - f2) * at(1, 0, 1) + f2 * p111;
  else if (f2 >= f1 && f1 >= f3)
    sum = (w - f2) * p000 + (f2 - f1) * at(0, 1, 0) + (f1 - f3) * at(1, 1, 0) + f3 * p111;
  else if (f2 >= f3 && f3 >= f1)
    sum = (w - f2) * p000 + (f2 - f3) * at(0, 1, 0) + (f3 - f1) * at(0, 1, 1) + f1 * p111;
  else
    sum = (w - f3) * p000 + (f3 - f2) * at(0, 0, 1) + (f2 - f1) * at(0, 1, 1) + f1 * p111;
  return Clamp255(sum / w);
}

std::uint8_t* Resample(const ColourTableRecord& r, int mode, std::int32_t saturation, const ToneCurve curves[4],
                       const ToneRecord* tone, bool tone_controls, WorkMemory* memory, int* status) {
  const std::int32_t g1 = r.nodes[0], g2 = r.nodes[1], g3 = r.nodes[2], k_count = r.output_count;
  const std::size_t size = static_cast<std::size_t>(g1) * g2 * g3 * k_count;
  // The result needs memory of its own, since the old table is read until the last node is done.
  auto* table = static_cast<std::uint8_t*>(WorkAllocate(memory, size, false, status));
  if (!table) return nullptr;
  AxisCells cells[3];
  for (int a = 0; a < 3; ++a) FillAxisCells(Nodes(r, a), r.nodes[a], cells[a]);
  for (std::int32_t i = 0; i < g1; ++i) {
    for (std::int32_t j = 0; j < g2; ++j) {
      for (std::int32_t k = 0; k < g3; ++k) {
        std::int32_t x1 = Nodes(r, 0)[i], x2 = Nodes(r, 1)[j], x3 = Nodes(r, 2)[k];
        // In mode 1 the two ends of the grid's diagonal stay where they are, so saturation and
        // curves don't change the table's end points.
        const bool first = i == 0 && j == 0 && k == 0;
        const bool last = i == g1 - 1 && j == g2 - 1 && k == g3 - 1;
        if (mode == 1 && !first && !last) {
          ApplySaturation(saturation, &x1, &x2, &x3);
          // The values are valid curve indexes: nodes are bytes, and ApplySaturation keeps its
          // results within 0 to 255.
          x1 = curves[1][x1];
          x2 = curves[2][x2];
          x3 = curves[3][x3];
        } else if (mode == 2 && tone_controls) {
          // The tone controls work on the complements to 255, so the coordinates are turned over
          // before and turned back afterwards. Without tone controls a mode 2 pass looks up each
          // node at its own position.
          std::int32_t c = 255 - x1, m = 255 - x2, y = 255 - x3;
          ApplyToneControls(*tone, &c, &m, &y);
          x1 = 255 - c;
          x2 = 255 - m;
          x3 = 255 - y;
        }
        // The cell is found once for all outputs.
        const CellPoint p = Locate(r, x1, x2, x3, cells);
        for (std::int32_t ink = 0; ink < k_count; ++ink)
          table[TableIndex(r, i, j, k) + ink] = static_cast<std::uint8_t>(InterpolateAt(r, p, ink));
      }
    }
  }
  return table;
}

int ReplaceTable(ColourTableRecord* r, std::uint8_t* table, WorkMemory* memory) {
  const int freed = WorkFree(memory, r->table);
  // The new table is installed even when freeing the old one reports an error, so the record
  // doesn't keep the old pointer.
  r->table = table;
  return freed;
}

void ResampleGrayAxis(GrayAxisRecord* gray, const ToneCurve curve, std::uint32_t* out) {
  const std::int32_t n = gray->level_count, w = gray->values_per_level;
  const std::uint8_t* p = gray->levels;
  for (std::int32_t i = 0; i < n; ++i) {
    // The end levels keep their positions, as the curve could move them inward and shorten the
    // range.
    std::int32_t x = (i == 0 || i == n - 1) ? p[i] : curve[p[i]];
    x = std::clamp<std::int32_t>(x, p[0], p[n - 1]);
    std::int32_t j = 1;
    while (j < n - 1 && p[j] < x) ++j;
    // Two equal neighbouring levels give a span of 0, and the upper row is then taken instead of
    // dividing. Otherwise the rows are weighted by distance: between levels 0 and 16, position 4
    // with values 100 and 200 gives (100 * 12 + 200 * 4) / 16 = 125.
    const std::int64_t span = static_cast<std::int64_t>(p[j]) - p[j - 1];
    for (std::int32_t v = 0; v < w; ++v) {
      const std::int64_t low = gray->values[static_cast<std::size_t>(j - 1) * w + v];
      const std::int64_t high = gray->values[static_cast<std::size_t>(j) * w + v];
      out[static_cast<std::size_t>(i) * w + v] =
          span <= 0 ? static_cast<std::uint32_t>(high)
                    : static_cast<std::uint32_t>((low * (p[j] - x) + high * (x - p[j - 1])) / span);
    }
  }
}

}  // namespace

std::int32_t ToneLog(std::int32_t x) {
  // Out of range gives 0, the same as the logarithm of 1, so callers must keep x within 1 to 511
  // to tell the two apart.
  if (x < 1 || x > 511) return 0;
  return ToneLogs()[static_cast<std::size_t>(x)];
}

void ApplyBrightness(ToneCurve v, std::int32_t p) {
  if (p == 0) return;
  if (p < 0) {
    const std::int64_t a = 10000 / (p + 100);
    const std::int64_t t = ((a - 100) * 768) / (2 * a);
    const std::int64_t scale = (a * 65536) / (3 * t * t);
    for (std::int32_t i = 0; i < 256; ++i) {
      const std::int64_t x = v[i];
      v[i] = Clamp255(i < t ? x * x * x * scale / 6553600 : ((x - 256) * a + 25600) / 100);
    }
  } else {
    // The mirror case: the straight part starts at 0 and the cubic bends toward 256. For p = 50
    // the slope is 200 percent and t = 64, where the line would reach 128 and the cubic gives 129.
    const std::int64_t a = 10000 / (100 - p);
    const std::int64_t t = ((300 - a) * 256) / (2 * a);
    const std::int64_t u = t - 256;
    const std::int64_t scale = (a * 65536) / (3 * u * u);
    for (std::int32_t i = 0; i < 256; ++i) {
      const std::int64_t x = v[i];
      v[i] = Clamp255(i < t ? x * a / 100 : CubicSegment(x, 256, scale));
    }
  }
}

void ApplyContrast(ToneCurve v, std::int32_t p) {
  if (p == 0) return;
  if (p < 0) {
    // Flattens the curve around 128. With p = -50, 0 becomes 64 and 255 becomes 191.
    for (std::int32_t i = 0; i < 256; ++i)
      v[i] = Clamp255((static_cast<std::int64_t>(v[i] - 128) * (p + 100) + 12800) / 100);
    return;
  }
  // A steep line through 128 between two cubics that ease into the ends. For p = 50, a = 200, t1 =
  // 96 and t2 = 160: the line gives 64 at 96 and 192 at 160, and the lower cubic reaches 63 at 96.
  const std::int64_t a = 10000 / (100 - p);
  const std::int64_t t1 = ((a - 100) * 384) / (2 * a);
  const std::int64_t t2 = ((a + 300) * 128) / (2 * a);
  const std::int64_t u = t2 - 256;
  const std::int64_t low_scale = (a * 65536) / (3 * t1 * t1);
  const std::int64_t high_scale = (a * 65536) / (3 * u * u);
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::int64_t x = v[i];
    if (i < t1)
      v[i] = Clamp255(x * x * x * low_scale / 6553600);
    else if (i < t2)
      v[i] = Clamp255(((x - 128) * a + 12800) / 100);
    else
      v[i] = Clamp255(CubicSegment(x, 256, high_scale));
  }
}

std::int32_t GammaOfLevel(std::int32_t v, std::int32_t ratio) {
  // The ends map to themselves; 0 has no logarithm to work with.
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  // The ratio is in percent, so 100 gives s = 2048.
  const std::int64_t s = (static_cast<std::int64_t>(ratio) * 2048) / 100;
  const std::int64_t b = s * 27706 - 63855256;
  const std::int64_t target = static_cast<std::int64_t>(ToneLog(v)) * s;
  if (2048 * static_cast<std::int64_t>(ToneLog(1)) + b > target) return 0;
  // Looks for the first odd k whose logarithm passes the target and returns k / 2, so each k
  // stands for the half step above a level. For v = 128 and ratio 100 the target is 24262 * 2048 =
  // 49688576; k = 255 stays below it, k = 257 passes it, and the result is 128.
  for (std::int32_t k = 3; k <= 511; k += 2) {
    if (2048 * static_cast<std::int64_t>(ToneLog(k)) + b > target) return std::clamp(k / 2, 0, 255);
  }
  // No k passed the target, so the level is at the top.
  return 255;
}

void SmoothCurve(ToneCurve v) {
  // Works in place, so v[i - 1] is already smoothed and a change is carried upward: 0, 0, 90, 90
  // gives 30 and then (30 + 90 + 90) / 3 = 70. Entries 0, 254 and 255 are not changed.
  for (std::int32_t i = 1; i <= 253; ++i) v[i] = (v[i - 1] + v[i] + v[i + 1]) / 3;
}

bool BuildToneCurves(std::int32_t brightness, std::int32_t contrast, const std::int32_t strength[3],
                     std::int32_t gamma, std::uint32_t reference_gamma, ToneCurve curves[4]) {
  const auto in_range = [](std::int32_t x) { return x >= -50 && x <= 50; };
  // Has to come before the range check, which would refuse -1.
  if (gamma == -1) gamma = kDefaultGamma;
  if (!in_range(brightness) || !in_range(contrast) || !in_range(strength[0]) || !in_range(strength[1]) ||
      !in_range(strength[2]) || gamma < 100 || gamma > 300)
    return false;
  // Curve 0 carries the brightness and contrast shared by all axes; curves 1 to 3 start as copies
  // of it and take the per-axis strengths.
  for (std::int32_t i = 0; i < 256; ++i) curves[0][i] = i;
  ApplyBrightness(curves[0], brightness);
  ApplyContrast(curves[0], contrast);
  for (int c = 1; c <= 3; ++c) std::memcpy(curves[c], curves[0], sizeof(ToneCurve));
  for (std::int32_t i = 0; i < 256; ++i) {
    // A table without a reference gamma gets no gamma change.
    const std::int32_t d = (reference_gamma == 0 || static_cast<std::uint32_t>(gamma) == reference_gamma)
                               ? 0
                               : GammaOfLevel(i, static_cast<std::int32_t>((gamma * 100) / reference_gamma)) - i;
    for (int c = 1; c <= 3; ++c) curves[c][i] = Clamp255(static_cast<std::int64_t>(curves[c][i]) + strength[c - 1] + d);
  }
  // Smoothing comes last, so it also softens the corners left by the clamping above.
  for (int c = 1; c <= 3; ++c) SmoothCurve(curves[c]);
  return true;
}

void ApplySaturation(std::int32_t s, std::int32_t* x1, std::int32_t* x2, std::int32_t* x3) {
  // Gray points have no colour to strengthen and stay put.
  if (s == 0 || (*x1 == *x2 && *x2 == *x3)) return;
  const auto away = [](std::int32_t* x, std::int32_t from, std::int64_t factor) {
    // A saturation below -100 (the tone record's control added) turns the
    // factor negative: coordinates stay within 0 to 255 either way.
    *x = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(from + (static_cast<std::int64_t>(*x - from) * factor) / 100, 0, 255));
  };
  // The smallest coordinate is held and the other two move away from it. With s = 50, (100, 120,
  // 140) becomes (100, 130, 160).
  if (*x1 <= *x2 && *x1 <= *x3) {
    away(x2, *x1, 100 + s);
    away(x3, *x1, 100 + s);
  } else if (*x3 < *x1 && *x3 <= *x2) {
    // When the third coordinate is the smallest the setting counts for 80 percent: s = 50 gives a
    // factor of 140, so 120 over a minimum of 100 becomes 128.
    const std::int64_t factor = 100 + (static_cast<std::int64_t>(s) * 80) / 100;
    away(x1, *x3, factor);
    away(x2, *x3, factor);
  } else {
    away(x1, *x2, 100 + s);
    away(x3, *x2, 100 + s);
  }
}

void ApplyToneControls(const ToneRecord& tone, std::int32_t* c, std::int32_t* m, std::int32_t* y) {
  std::int32_t* v[3] = {c, m, y};
  if (tone.tone_curve[0] != 0xFF) {
    // The part common to all three values, taken before any of them changes.
    const std::int32_t n = std::min({*c, *m, *y});
    for (std::int32_t* x : v) {
      const std::int32_t X = *x;
      // A rounded average of the curve's value, weighted n, and X itself, weighted X - n, so a
      // gray point follows the curve fully and a pure colour not at all. X = 100, n = 40 and a
      // curve value of 120 give (50 + 4800 + 6000) / 100 = 108. X = 0 is left out, as it is the
      // divisor.
      if (X > 0 && X < 256) *x = (X / 2 + tone.tone_curve[X] * n + (X - n) * X) / X;
    }
  }
  // Density: the one value above both others moves toward the larger of them.
  for (int i = 0; i < 3; ++i) {
    // With 200, 120, 80 and density 25 the 200 drops by 80 * 25 / 100 to 180. A tie for the
    // largest changes nothing.
    const std::int32_t a = *v[(i + 1) % 3], b = *v[(i + 2) % 3];
    if (*v[i] > a && *v[i] > b) {
      *v[i] = std::max(0, *v[i] - ((*v[i] - std::max(a, b)) * tone.density[i]) / 100);
      // A density above 100 can push the value below its neighbour, which the loop would then take
      // for the largest and change as well.
      break;
    }
  }
  // Hue: the value below both others shifts one neighbour.
  const auto hue = [](std::int32_t low, std::int32_t* lower_next, std::int32_t* upper_next, std::int32_t h) {
    // d is the gap between the lowest value and the nearer of the other two. Both signs of h
    // reduce a value, each a different one: with 20 lowest, neighbours 80 and 120 and h = 25, 80
    // becomes 65; with h = -25, 120 becomes 105. The 50 rounds to nearest.
    const std::int32_t d = std::min(*lower_next, *upper_next) - low;
    if (h >= 0)
      *lower_next -= (d * h + 50) / 100;
    else
      *upper_next += (d * h - 50) / 100;
  };
  // Each case passes the neighbours in cyclic order, so a positive setting turns all three hues
  // the same way round. With a tie for the lowest no case applies.
  if (*c < *m && *c < *y)
    hue(*c, m, y, tone.hue[0]);
  else if (*m < *c && *m < *y)
    hue(*m, y, c, tone.hue[1]);
  else if (*y < *c && *y < *m)
    hue(*y, c, m, tone.hue[2]);
  for (std::int32_t* x : v) *x = std::clamp(*x, 0, 255);
}

std::int32_t InterpolateTable(const ColourTableRecord& r, std::int32_t x1, std::int32_t x2, std::int32_t x3,
                              std::int32_t ink) {
  // Without prepared cells each axis is searched, which suits single look-ups.
  return InterpolateAt(r, Locate(r, x1, x2, x3), ink);
}

int AdjustColourTable(SourceSettings* settings, ColourTableRecord* record, WorkMemory* memory) {
  if (!settings || !record) return kNvhtMissing;
  // Refers to the record itself, so after ReplaceTable the next pass reads the new table through
  // it.
  const ColourTableRecord& r = *record;
  const bool table_ok = r.table && r.output_count >= 1 && r.nodes[0] >= 2 && r.nodes[1] >= 2 && r.nodes[2] >= 2;
  std::int32_t saturation = settings->saturation;
  if (settings->document_type == kToneModeTwo) {
    if (!memory || !settings->tone_record || !table_ok) return kNvhtMissing;
    const ToneRecord& tone = *settings->tone_record;
    int status = 0;
    std::uint8_t* table = Resample(r, 2, 0, nullptr, &tone, settings->source_mode == 0, memory, &status);
    if (!table) return status;
    if (int rc = ReplaceTable(record, table, memory)) return rc;
    if (tone.colour_flag == 1 && tone.gray_table) {
      // The gray rows were stored for the nodes of the first axis, and the shortest axis can't
      // have more, so this stays inside both tables.
      const std::int32_t diagonal = std::min({r.nodes[0], r.nodes[1], r.nodes[2]});
      // Laid in after the tone pass, which would otherwise have moved the gray entries too. The
      // next pass then resamples them together with the rest.
      for (std::int32_t i = 0; i < diagonal; ++i)
        std::memcpy(record->table + TableIndex(r, i, i, i), tone.gray_table + static_cast<std::size_t>(i) * r.output_count,
                    static_cast<std::size_t>(r.output_count));
    }
    // The sum is held to 50 from above but may fall below -100; ApplySaturation clamps its results
    // for that case.
    if (settings->source_mode == 0) saturation = std::min(50, saturation + tone.chroma);
  }
  ToneCurve curves[4];
  if (!BuildToneCurves(settings->brightness, settings->contrast, settings->strength, settings->gamma, r.gamma,
                       curves))
    return kNvhtBadParams;
  if (!table_ok || !memory) return kNvhtMissing;
  int status = 0;
  std::uint8_t* table = Resample(r, 1, saturation, curves, nullptr, false, memory, &status);
  if (!table) return status;
  if (int rc = ReplaceTable(record, table, memory)) return rc;

  GrayAxisRecord* gray = record->gray_axis;
  if (!gray) return 0;
  const std::int32_t* s = settings->strength;
  // Separate strengths can pull the axes apart, while the gray axis is resampled with a single
  // curve, so it is dropped here. The values are freed first, as the pointer to them lies in the
  // record, and the null pointer makes later steps pass over the axis.
  if (settings->document_type == 4 || s[0] != 0 || s[1] != 0 || s[2] != 0) {
    const int values_freed = WorkFree(memory, gray->values);
    const int freed = WorkFree(memory, gray);
    record->gray_axis = nullptr;
    return values_freed ? values_freed : freed;
  }
  // Fewer than two levels leave no interval to interpolate in, so the axis stays as it is.
  if (!gray->values || gray->level_count < 2 || gray->values_per_level < 1) return 0;
  // Zero strengths make curves 1 to 3 identical, so curves[1] can stand for all of them. The gamma
  // is measured against the axis's own reference here, not the table's.
  const std::int32_t no_strength[3] = {0, 0, 0};
  if (!BuildToneCurves(settings->brightness, settings->contrast, no_strength, settings->gamma,
                       static_cast<std::uint32_t>(gray->parameter), curves))
    return kNvhtBadParams;
  const std::size_t count = static_cast<std::size_t>(gray->level_count) * gray->values_per_level;
  // Separate memory, because several new rows may read the same old row.
  auto* values = static_cast<std::uint32_t*>(WorkAllocate(memory, count * 4, false, &status));
  if (!values) return status;
  ResampleGrayAxis(gray, curves[1], values);
  const int freed = WorkFree(memory, gray->values);
  gray->values = values;
  return freed;
}

}  // namespace zel::dotscreen
