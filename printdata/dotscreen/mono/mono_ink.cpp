/*
 * Turns a packed ink resource into a table of ink amounts per gray level and bends that table to
 * the job's tone settings. ParseInkResource fills the record and a setup structure, and
 * BuildToneCurve then works on the record in place: it checks the tone values, resamples the rows
 * through a 256-point curve, scales inks by the toning factors and brings row totals down towards
 * the ink limit. ScaleInkTable is a separate last step for the caller. The record's work array is
 * scratch space shared by the resampling and limit steps. Parsing has to come first, because the
 * later steps need its counts, codes, gamma base and amount maximum.
 */
#include "printdata/dotscreen/mono/mono_ink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/byte_view.h"

namespace zel::dotscreen::mono {
namespace {

// Indexed by the resource's max_code, which ReadGrayTable holds to 0 to 3. InkLimit uses the
// chosen value to bring the ink limit into table units.
constexpr std::uint32_t kAmountMax[4] = {4080, 4095, 255, 65280};

// Version 5000 keeps the limit at a fixed place. Version 5100 has a count, that many kind bytes,
// then as many 16-bit values in the same order; the first entry of kind 20 is the limit. With
// count 3 and kind 20 second, the value is at block + 6 + 3 + 2 = block + 11. A list without kind
// 20 is an error.
int ReadInkLimit(const ByteView& b, std::size_t block, bool v5100, MonoInkSetup* setup) {
  std::uint32_t limit = 0;
  if (!v5100) {
    if (!b.U16(block + 26, &limit)) return kInkResourceBad;
    setup->ink_limit = limit;
    return 0;
  }
  std::uint32_t count = 0;
  if (!b.U8(block + 5, &count) || count == 0) return kInkResourceBad;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t kind = 0;
    if (!b.U8(block + 6 + i, &kind)) return kInkResourceBad;
    if (kind == 20) {
      if (!b.U16(block + 6 + count + 2 * i, &limit)) return kInkResourceBad;
      setup->ink_limit = limit;
      return 0;
    }
  }
  return kInkResourceBad;
}

int ReadGrayTable(const ByteView& b, std::size_t block, MonoInkRecord* record, MonoInkSetup* setup) {
  std::uint32_t n = 0, levels = 0, gamma = 0, max_code = 0;
  if (!b.U8(block + 5, &n) || !b.U16(block + 7, &levels) || !b.U16(block + 9, &gamma) || !b.U8(block + 12, &max_code))
    return kInkResourceBad;
  // These bounds protect the fixed arrays of the record and kAmountMax. A gamma base of at least 1
  // also keeps Gamma's division valid.
  if (n > kMaxInks || levels > kMaxLevels || gamma < 1 || max_code > 3) return kInkResourceBad;
  record->ink_count = n;
  record->level_count = levels;
  setup->gamma_base = gamma;
  setup->amount_max = kAmountMax[max_code];
  for (std::uint32_t k = 0; k < n; ++k)
    if (!b.U8(block + 15 + k, &record->codes[k])) return kInkResourceBad;
  // The amounts follow the n ink codes and one skipped byte per level: with 5 inks and 256 levels
  // they start at block + 276.
  const std::size_t amounts = block + 15 + n + levels;
  // Checking the whole range once is what lets the loop below ignore the result of each U16.
  if (!b.Has(amounts, static_cast<std::size_t>(levels) * n * 2)) return kInkResourceBad;
  for (std::uint32_t row = 0; row < levels; ++row)
    for (std::uint32_t k = 0; k < n; ++k) b.U16(amounts + 2 * (row * n + k), &record->table[row][k]);
  return 0;
}

// The block holds m ink codes, three pairs of range maximum and minimum, then 8 bytes of positions
// and 12 bytes of values per ink. With m = 3 the ranges start at block + 11, the positions at
// block + 23 and the values at block + 47.
int ReadToning(const ByteView& b, std::size_t block, MonoInkSetup* setup) {
  std::uint32_t m = 0, four = 0, unit = 0;
  if (!b.U8(block + 4, &m) || !b.U8(block + 6, &four) || !b.U8(block + 7, &unit)) return kInkResourceBad;
  if (m > kMaxInks || four != 4) return kInkResourceBad;
  ToningTable& toning = setup->toning;
  toning.unit = static_cast<std::int32_t>(unit);
  std::size_t at = block + 8 + m;
  for (int r = 0; r < 3; ++r, at += 4) {
    std::int32_t hi = 0, lo = 0;
    if (!b.S16(at, &hi) || !b.S16(at + 2, &lo)) return kInkResourceBad;
    if (hi > 75 || lo < -75 || lo > hi) return kInkResourceBad;
    toning.range_max[r] = hi;
    toning.range_min[r] = lo;
  }
  const std::size_t positions = at;
  const std::size_t values = positions + 8 * m;
  if (!b.Has(positions, 8 * m + 12 * m)) return kInkResourceBad;
  for (std::uint32_t i = 0; i < m; ++i) {
    std::uint32_t code = 0;
    b.U8(block + 8 + i, &code);
    // These codes are accepted but their data is not kept; only 3, 4 and 5 have an entry, and any
    // other code rejects the resource.
    if (code == 0 || code == 1 || code == 2 || code == 7 || code == 11 || code == 14 || code == 15) continue;
    if (code < 3 || code > 5) return kInkResourceBad;
    ToningEntry& entry = toning.entries[code - 3];
    for (int j = 0; j < 4; ++j) {
      std::int32_t p = 0;
      b.S16(positions + 8 * i + 2 * j, &p);
      if (p < -75 || p > 75) return kInkResourceBad;
      entry.positions[j] = static_cast<std::int16_t>(p);
    }
    for (int j = 0; j < 6; ++j) {
      std::int32_t v = 0;
      b.S16(values + 12 * i + 2 * j, &v);
      entry.values[j] = static_cast<std::int16_t>(v);
    }
    // values[2] belongs to positions[0]; a zero there makes the toning factor exactly 1 at that
    // position.
    if ((unit == 1 || unit == 2) && entry.values[2] != 0) return kInkResourceBad;
    // Set only after the whole entry has passed, since ToningFactor refuses an entry that is not
    // present.
    entry.present = true;
  }
  return 0;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Moves each point towards a two-piece cubic target by p/25 of the distance, so 25 or -25 lands on
// the target. For v = 0.5 the brighter target is about 0.850, and p = 10 gives about 0.640.
// Returns false when nothing was touched, which BuildCurve passes on.
bool Brightness(int p, double c[256]) {
  if (p == 0) return false;
  for (int i = 0; i < 256; ++i) {
    const double v = c[i];
    double t;
    if (p > 0) {
      t = v <= 0.502 ? ((0.3422 - 1.5101 * v) * v + 1.9059) * v : ((1.3267 * v - 3.7487) * v + 3.6008) * v - 0.1787;
      c[i] = Clamp01(v + (t - v) * p / 25.0);
    } else {
      t = v <= 0.502 ? ((1.5101 * v - 0.3422) * v + 0.0941) * v : ((3.7487 - 1.3267 * v) * v - 1.6008) * v + 0.1787;
      c[i] = Clamp01(v + (t - v) * p / -25.0);
    }
  }
  return true;
}

bool Contrast(int p, double c[256]) {
  if (p == 0) return false;
  for (int i = 0; i < 256; ++i) {
    const double v = c[i];
    if (p > 0) {
      const double u = 1 - v;
      const double t = v <= 0.5 ? ((2.9941 * v + 0.3343) * v + 0.0833) * v : 0.9167 + 0.0833 * v - (2.9941 * u + 0.3343) * u * u;
      c[i] = Clamp01(v + (t - v) * p / 25.0);
      continue;
    }
    // Negative contrast aims at a line of half the slope, while the two end points stay pinned at
    // 0 and 1.
    const double g = v < 0.000001 ? 0.0 : v > 0.999999 ? 1.0 : 0.5 * v + 0.251;
    const double w = v + (g - v) * p / -25.0;
    double out = w;
    // Near the ends the flattened line would miss 0 and 1, so it is faded in: s runs from 1 at v =
    // 0 to 0 at v = 0.2. For v = 0.1 and p = -25, w is 0.301, s is 1/3 and the result is about
    // 0.268. The branch above 0.8 mirrors this towards 1.
    if (v > 0.000001 && v < 0.2) {
      const double s = 2 * std::asin(1 - 5 * v) / std::numbers::pi;
      out = (1 - s * s) * w;
    } else if (v > 0.8 && v < 0.999999) {
      const double s = 2 * std::asin(5 * v - 4) / std::numbers::pi;
      out = s * s + (1 - s * s) * w;
    }
    c[i] = std::max(std::min(out, 1.0), 0.0);
  }
  return true;
}

// Bends only the leading points below 60/255, stretched to 0 to 1 for the cubic and then scaled
// back. The clamp before scaling back keeps them from crossing the edge. On an untouched curve
// these are points 0 to 59.
bool Shadow(int p, double c[256]) {
  if (p == 0) return false;
  constexpr double kEdge = 60.0 / 255.0;
  int end = 0;
  while (end < 256 && c[end] < kEdge) ++end;
  for (int i = 0; i < end; ++i) {
    double u = c[i] / kEdge;
    if (p > 0)
      u = u + (((0.9631 * u - 1.8606) * u + 1.8977) * u - u) * p / 25.0;
    else
      u = u + (((1.8544 - 0.9551 * u) * u + 0.1006) * u - u) * p / -25.0;
    c[i] = Clamp01(u) * kEdge;
  }
  return true;
}

// Bends everything from the first point above 192/255 to the end, stretched to 0 to 1 over the
// remaining 63/255. The clamp keeps results between 192/255 and 1.
bool Highlight(int p, double c[256]) {
  if (p == 0) return false;
  constexpr double kEdge = 192.0 / 255.0;
  constexpr double kSpan = 63.0 / 255.0;
  int start = 0;
  while (start < 256 && !(c[start] > kEdge)) ++start;
  for (int i = start; i < 256; ++i) {
    const double u = (c[i] - kEdge) / kSpan;
    double t;
    double out;
    if (p > 0) {
      t = u <= 0.6349 ? ((0.9372 - 1.0175 * u) * u + 1.1909) * u : ((4.3528 * u - 11.956) * u + 11.02) * u - 2.4163;
      out = u + (t - u) * p / 25.0;
    } else {
      t = u <= 0.6349 ? ((0.9806 * u - 0.8906) * u + 0.8059) * u : ((16.601 - 6.2314 * u) * u - 12.807) * u + 3.4372;
      out = u + (t - u) * p / -25.0;
    }
    c[i] = Clamp01(out) * kSpan + kEdge;
  }
  return true;
}

// Works for negative values only and lifts the dark end most: at v = 0 the target is 0.7232, so p
// = -25 gives 0.3616.
bool Fade(int p, double c[256]) {
  if (p >= 0) return false;
  for (int i = 0; i < 256; ++i) {
    const double v = c[i];
    const double t = ((0.3291 - 0.0824 * v) * v + 0.0303) * v + 0.7232;
    c[i] = Clamp01(v + (t - v) * p / -50.0);
  }
  return true;
}

// Raises each point to numerator / base: 200 over 100 turns 0.5 into 0.25. Equal values mean power
// 1 and report no change. Points at or next to 0 are skipped because of the logarithm.
bool Gamma(std::int32_t numerator, std::uint32_t base, double c[256]) {
  if (static_cast<std::int64_t>(numerator) == static_cast<std::int64_t>(base) || base == 0) return false;
  const double power = static_cast<double>(numerator) / base;
  for (int i = 0; i < 256; ++i)
    if (c[i] > 0.000001) c[i] = std::min(std::exp(std::log(c[i]) * power), 1.0);
  return true;
}

void Resample(MonoInkRecord* r, const double c[256]) {
  const std::uint32_t levels = std::min<std::uint32_t>(r->level_count, kMaxLevels);
  for (std::uint32_t i = 0; i < levels; ++i) {
    const double x = c[i] * 255;
    const int j = std::clamp(static_cast<int>(x), 0, 255);
    const int j1 = std::min(j + 1, 255);
    for (std::uint32_t k = 0; k < r->ink_count; ++k) {
      const double a = r->table[j][k];
      const double b = r->table[j1][k];
      r->work[i][k] = j == j1 ? r->table[j][k] : static_cast<std::uint32_t>(a + (b - a) * (x - j));
    }
  }
  for (std::uint32_t i = 0; i < levels; ++i)
    std::memcpy(r->table[i], r->work[i], sizeof(r->table[i]));
}

// Gives the column of an ink code, the first one if a code occurs twice, or -1.
int InkIndex(const MonoInkRecord* r, std::uint32_t code) {
  for (std::uint32_t k = 0; k < r->ink_count; ++k)
    if (r->codes[k] == code) return static_cast<int>(k);
  return -1;
}

// The factor of one toning distance on its six-point polyline.
int ToningFactor(const ToningTable& t, int which, double d, double* factor) {
  static constexpr int kEntry[3] = {1, 2, 0};  // d0: code 4, d1: code 5, d2: code 3
  const ToningEntry& e = t.entries[kEntry[which]];
  if (!e.present) return kInkResourceBad;
  if (d < t.range_min[which] || d > t.range_max[which]) return kToningOutside;
  struct Point {
    double position;
    double value;
  };
  // Four inner points pair positions[0] to [3] with values[2] to [5]; the two range ends take
  // values[1] at the minimum and values[0] at the maximum.
  Point points[6] = {{double(e.positions[2]), double(e.values[4])}, {double(e.positions[0]), double(e.values[2])},
                     {double(e.positions[3]), double(e.values[5])}, {double(e.positions[1]), double(e.values[3])},
                     {double(t.range_min[which]), double(e.values[1])},
                     {double(t.range_max[which]), double(e.values[0])}};
  // The positions come in no guaranteed order. A stable sort keeps points at equal positions in
  // the order listed above, so the result is repeatable.
  std::stable_sort(std::begin(points), std::end(points),
                   [](const Point& a, const Point& b) { return a.position < b.position; });
  double f = points[5].value;
  // The range ends are among the points and d lies within them, so some segment always reaches d.
  // Between (-75, -20) and (-25, 0), d = -50 gives -10, which is a factor of 0.9 in hundredths.
  // Two points at one position would divide by zero, so the right-hand value is taken.
  for (int i = 0; i < 5; ++i) {
    if (points[i + 1].position >= d) {
      const double span = points[i + 1].position - points[i].position;
      f = span > 0 ? points[i].value + (points[i + 1].value - points[i].value) * (d - points[i].position) / span
                   : points[i + 1].value;
      break;
    }
  }
  if (t.unit == 1)
    f = 1 + f * 0.01;
  else if (t.unit == 2)
    f = 1 + f * 0.001;
  else
    return kInkResourceBad;
  if (f < 0) return kToningOutside;
  *factor = f;
  return 0;
}

int Toning(MonoInkRecord* r, const MonoInkSetup& setup, const ToneParameters& tone) {
  // A neutral point returns before the toning entries are looked at, so such a job needs no toning
  // data in the resource.
  if (tone.tone_a == 0 && tone.tone_b == 0) return 0;
  double d[3];
  ToningDistances(tone.tone_a, tone.tone_b, d);
  double f[3];
  // All three factors are worked out before the table is touched, so an error here leaves the
  // amounts as they were.
  for (int i = 0; i < 3; ++i)
    if (int rc = ToningFactor(setup.toning, i, d[i], &f[i]); rc != 0) return rc;
  int index[6];
  for (std::uint32_t code = 1; code <= 5; ++code)
    if ((index[code] = InkIndex(r, code)) < 0) return kInkResourceBad;
  // Codes 1 and 4 share the first factor, 2 and 5 the second, and 3 has the third.
  const std::pair<int, double> scale[5] = {{index[1], f[0]}, {index[4], f[0]}, {index[2], f[1]}, {index[5], f[1]},
                                           {index[3], f[2]}};
  for (std::uint32_t row = 0; row < r->level_count; ++row)
    for (const auto& [k, factor] : scale) r->table[row][k] = static_cast<std::uint32_t>(r->table[row][k] * factor);
  return 0;
}

// Lowers the table until its largest row total fits the limit. Inks 1 to 5 must all be present,
// even when no row exceeds it.
int InkLimit(MonoInkRecord* r, const MonoInkSetup& setup) {
  int index[6];
  for (std::uint32_t code = 1; code <= 5; ++code)
    if ((index[code] = InkIndex(r, code)) < 0) return kInkResourceBad;
  // Converts the limit from 255ths to table units: 510 with an amount maximum of 4080 gives 8160.
  const double limit = std::trunc(static_cast<double>(setup.ink_limit) * setup.amount_max / 255.0);
  for (int round = 0; round < 100000; ++round) {
    std::uint64_t largest = 0;
    std::uint32_t at = 0;
    for (std::uint32_t row = 0; row < r->level_count; ++row) {
      std::uint64_t sum = 0;
      for (std::uint32_t k = 0; k < r->ink_count; ++k) sum += r->table[row][k];
      // The strict comparison keeps the first row among equal totals.
      if (sum > largest) {
        largest = sum;
        at = row;
      }
    }
    if (static_cast<double>(largest) <= limit) return 0;
    const double e = static_cast<double>(largest) - limit;
    // Ink k is to lose its share of the excess in the fullest row. With an excess of 700, a share
    // of 3/7 is 300, so an amount of 3000 gives a factor of 0.9. An amount of 0 gives factor 0 and
    // avoids the division.
    auto factor = [&](double share, int k) {
      const double a = r->table[at][k];
      return a > 0 ? std::max(0.0, 1 - share * e / a) : 0.0;
    };
    const double f0 = factor(3.0 / 7.0, index[4]);
    const double f1 = factor(3.0 / 7.0, index[5]);
    const double f2 = factor(1.0 / 7.0, index[3]);
    bool same = true;
    // The factors come from one row but apply to every row, which keeps the levels in proportion.
    // Inks outside codes 1 to 5 keep factor 1.
    for (std::uint32_t row = 0; row < r->level_count; ++row) {
      for (std::uint32_t k = 0; k < r->ink_count; ++k) {
        const int ik = static_cast<int>(k);
        double f = 1;
        if (ik == index[1] || ik == index[4]) f = f0;
        if (ik == index[2] || ik == index[5]) f = f1;
        if (ik == index[3]) f = f2;
        r->work[row][k] = static_cast<std::uint32_t>(r->table[row][k] * f);
        same = same && r->work[row][k] == r->table[row][k];
      }
    }
    // A round that changes nothing would repeat until the round cap, for example when the rest of
    // the excess sits in inks that are not scaled.
    if (same) return 0;
    for (std::uint32_t row = 0; row < r->level_count; ++row)
      std::memcpy(r->table[row], r->work[row], sizeof(r->table[row]));
  }
  return 0;
}

}  // namespace

int ParseInkResource(const std::uint8_t* data, std::size_t size, MonoInkRecord* record, MonoInkSetup* setup) {
  if (!data || !record || !setup) return kInkResourceBad;
  const ByteView b(data, size);
  // The version and entry count are read straight after this, and memcmp goes past ByteView's own
  // checks.
  if (!b.Has(16, 8)) return kInkResourceBad;
  const bool v5000 = std::memcmp(data + 16, "5000", 4) == 0;
  const bool v5100 = std::memcmp(data + 16, "5100", 4) == 0;
  if (!v5000 && !v5100) return kInkResourceBad;
  std::uint32_t entries = 0;
  b.U32(20, &entries);
  if (!b.Has(24, static_cast<std::size_t>(entries) * 8)) return kInkResourceBad;
  // Each 8-byte entry is a four-character tag and a 32-bit block offset. Unknown tags are passed
  // over, a repeated tag overwrites the earlier values, and an absent one leaves its fields as the
  // caller set them, so pass zeroed structures.
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint8_t* tag = data + 24 + 8 * i;
    std::uint32_t offset = 0;
    b.U32(24 + 8 * i + 4, &offset);
    int rc = 0;
    if (std::memcmp(tag, "inkd", 4) == 0)
      rc = ReadInkLimit(b, offset, v5100, setup);
    else if (std::memcmp(tag, "gtnp", 4) == 0)
      rc = ReadGrayTable(b, offset, record, setup);
    else if (std::memcmp(tag, "ctcn", 4) == 0)
      rc = ReadToning(b, offset, setup);
    if (rc != 0) return rc;
  }
  return 0;
}

int ReadInkResource(MonoInkRecord* record, MonoInkSetup* setup, std::uint32_t resource_id, TableSource* source) {
  int error = 0;
  std::size_t size = 0;
  const std::uint8_t* data = GetTable(source, resource_id, &error, &size);
  // A null table without an error code still has to be reported as a failure.
  if (!data) return error != 0 ? error : kInkResourceBad;
  const int rc = ParseInkResource(data, size, record, setup);
  if (rc != 0) return rc;
  return ReleaseTable(source);
}

ToneParameters JobTone(const std::int32_t v[9], std::uint32_t gamma_base) {
  if (std::all_of(v, v + 9, [](std::int32_t x) { return x == 0; })) {
    // The base is unsigned, so it is capped before the conversion to a signed numerator.
    const auto ratio_one = static_cast<std::int32_t>(std::min<std::uint32_t>(gamma_base, INT32_MAX));
    return ToneParameters{0, 0, ratio_one, 0, 0, 0, 0, 0, 0};
  }
  return ToneParameters{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

int CheckToneParameters(const ToneParameters& t) {
  // The toning point must lie within radius 75, since 75 * 75 = 5625: (45, 60) just passes and
  // (46, 60) fails. The 64-bit products keep large inputs from overflowing.
  const std::int64_t radius = static_cast<std::int64_t>(t.tone_a) * t.tone_a + static_cast<std::int64_t>(t.tone_b) * t.tone_b;
  auto within = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; };
  if (radius > 5625 || t.gamma_numerator < 1 || !within(t.brightness, -25, 25) || !within(t.contrast, -25, 25) ||
      !within(t.shadow, -25, 25) || !within(t.highlight, -25, 25) || !within(t.fade, -50, 0) || !within(t.dim, 0, 1))
    return kToneOutOfRange;
  return 0;
}

// Starts from the identity, and each step works on the result of the one before, so their order
// matters. The |= operator does not short-circuit, so every step runs even after one has reported
// a change.
bool BuildCurve(const ToneParameters& tone, std::uint32_t gamma_base, double c[256]) {
  for (int i = 0; i < 256; ++i) c[i] = i / 255.0;
  bool changed = false;
  changed |= Brightness(tone.brightness, c);
  changed |= Contrast(tone.contrast, c);
  changed |= Shadow(tone.shadow, c);
  changed |= Highlight(tone.highlight, c);
  changed |= Fade(tone.fade, c);
  if (tone.dim != 0) {
    for (int i = 0; i < 256; ++i) c[i] *= 0.9608;
    changed = true;
  }
  changed |= Gamma(tone.gamma_numerator, gamma_base, c);
  return changed;
}

// The point (0, 0) gives three zeros; (0, 75) gives -37.5, -37.5 and 75.
void ToningDistances(std::int32_t a, std::int32_t b, double d[3]) {
  const double root3 = std::numbers::sqrt3;
  d[0] = std::abs(b + root3 * a - 150) / 2 - 75;
  d[1] = std::abs(150 + root3 * a - b) / 2 - 75;
  d[2] = std::abs(b + 75.0) - 75;
  for (int i = 0; i < 3; ++i) d[i] = std::clamp(d[i], -75.0, 75.0);
}

int BuildToneCurve(MonoInkRecord* record, const MonoInkSetup& setup, const ToneParameters& tone) {
  if (!record) return kToningOutside;
  if (int rc = CheckToneParameters(tone); rc != 0) return rc;
  if (record->ink_count > kMaxInks || record->level_count > kMaxLevels) return kInkResourceBad;
  double curve[256];
  // A neutral curve skips the resampling and leaves the amounts untouched. The ink limit comes
  // last because toning can raise amounts.
  if (BuildCurve(tone, setup.gamma_base, curve)) Resample(record, curve);
  if (int rc = Toning(record, setup, tone); rc != 0) return rc;
  return InkLimit(record, setup);
}

void ScaleInkTable(MonoInkRecord* record, std::int32_t factor) {
  // A negative factor must leave here, as the unsigned multiplication below would turn it into a
  // huge one.
  if (!record || factor == 1024 || factor < 0) return;
  for (std::uint32_t row = 0; row < std::min<std::uint32_t>(record->level_count, kMaxLevels); ++row)
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(record->ink_count, kMaxInks); ++k) {
      // 1024 stands for 1 and 512 rounds to nearest: 1000 with factor 1536 becomes 1500.
      const std::uint64_t v = (static_cast<std::uint64_t>(record->table[row][k]) * factor + 512) >> 10;
      record->table[row][k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 65280));
    }
}

}  // namespace zel::dotscreen::mono
