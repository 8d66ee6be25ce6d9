/*
 * Lowers correction tables so that the predicted ink total over a colour grid moves towards a
 * percentage limit. Each grid point is sent through the tables and the dot amount rows to get a
 * sum over the channels; points over the limit share out their excess by amount, and each channel
 * keeps the strongest reduction per level. These sparse reductions, which are 0 or negative, are
 * spread, bridged and smoothed before they are added to the tables. GridTotals gives the same
 * prediction without changing anything.
 */
#include "calibration/calibbuilder/ink_limit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace calib {

namespace {

constexpr int kLevels = 256;
constexpr int kFullScale = 4080;
// Divided by 4, the weights are full up to two levels from the centre, then 3/4, 1/2 and 1/4. A
// lone -400 at level 100 gives -400 at 98 to 102, -300 at 103 and -100 at 105.
constexpr double kSpreadKernel[11] = {1, 2, 3, 4, 4, 4, 4, 4, 3, 2, 1};
// The weights add up to 256, so dividing by 256 leaves a constant stretch unchanged.
constexpr double kSmoothKernel[11] = {1, 4, 14, 30, 50, 58, 50, 30, 14, 4, 1};

// Values compare in thousandths, truncated toward 0.
long Milli(double v) { return static_cast<long>(std::trunc(v * 1000.0)); }

// The 256 values with `pad` copies of the first before and of the last after.
std::vector<double> Padded(const double* values, int pad) {
  std::vector<double> p(static_cast<std::size_t>(kLevels + 2 * pad));
  std::fill(p.begin(), p.begin() + pad, values[0]);
  std::copy(values, values + kLevels, p.begin() + pad);
  std::fill(p.begin() + pad + kLevels, p.end(), values[kLevels - 1]);
  return p;
}

// Index of the smallest of n values (starting from 1.0, ties keep the first).
int Smallest(const double* w, int n, double* value) {
  // Reductions are 0 or below and thus always beat 1.0; -1 means that no value of the window did.
  double best = 1.0;
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (Milli(w[i]) < Milli(best)) {
      best = w[i];
      at = i;
    }
  }
  *value = best;
  return at;
}

// The corrected level of level t through table T (256 entries), in levels.
double Corrected(const std::uint16_t* table, double t) {
  // Table entries are sixteenths of a level, 4080 being 255. For t = 127.5 between entries 2000
  // and 2032 the mix is 2016, level 126. At t = 255 the fraction is 0 and no entry past the table
  // is read.
  const int f = static_cast<int>(std::floor(t));
  const double frac = t - f;
  double v = (f + 1 - t) * table[f];
  if (f < kLevels - 1 && frac != 0) v += frac * table[f + 1];
  return v / 16.0;
}

double Amount(const std::vector<double>& row, double h) {
  const int f = static_cast<int>(std::floor(h));
  const double frac = h - f;
  double v = (1 - frac) * row[static_cast<std::size_t>(f)];
  if (f < kLevels - 1 && frac != 0) v += frac * row[static_cast<std::size_t>(f + 1)];
  return v;
}

// The input level of grid byte v for an input scale of s percent.
double InputLevel(int v, int s) {
  if (s == 100) return v;
  return std::min(v * static_cast<double>(s) / 100.0, 255.0);
}

// Checks the sizes that the raw pointer and index arithmetic below relies on; the bound of 16 also
// matches the callers' amounts[16].
bool Usable(const CBWorkRecord& w, int count) {
  if (count < 1 || count > 16 || w.color_grid.out_dim != count) return false;
  if (w.color_grid.values.size() != static_cast<std::size_t>(CBColorGrid::kPoints) * CBColorGrid::kBytesPerPoint)
    return false;
  if (w.dot_amounts.ink_count < count || w.dot_amounts.rows.size() < static_cast<std::size_t>(count)) return false;
  for (int i = 0; i < count; ++i)
    if (w.dot_amounts.rows[static_cast<std::size_t>(i)].size() != kLevels) return false;
  return true;
}

// The amounts of every channel at one grid point; their sum.
double PointAmounts(const CBWorkRecord& w, const std::uint16_t* tables, int count, int point, double* amounts) {
  const std::uint8_t* bytes = w.color_grid.values.data() + static_cast<std::size_t>(point) * CBColorGrid::kBytesPerPoint;
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const double t = InputLevel(bytes[i], w.lut_input_scale);
    const double h = std::clamp(Corrected(tables + i * kLevels, t), 0.0, 255.0);
    amounts[i] = Amount(w.dot_amounts.rows[static_cast<std::size_t>(i)], h);
    sum += amounts[i];
  }
  return sum;
}

}  // namespace

std::vector<double> GridTotals(const CBWorkRecord& w, const std::uint16_t* tables, int count) {
  if (tables == nullptr || !Usable(w, count)) return {};
  std::vector<double> totals(CBColorGrid::kPoints);
  double amounts[16];
  for (int p = 0; p < CBColorGrid::kPoints; ++p)
    totals[static_cast<std::size_t>(p)] = PointAmounts(w, tables, count, p, amounts) * 100.0 / kFullScale;
  return totals;
}

void SpreadReduction(double* values) {
  // The windows read this copy, so values already rewritten do not feed into their neighbours.
  const std::vector<double> p = Padded(values, 5);
  for (int n = 0; n < kLevels; ++n) {
    const double* w = p.data() + n;
    double smallest = 0;
    const int at = Smallest(w, 11, &smallest);
    const double e = at < 0 ? smallest : smallest * kSpreadKernel[at] / 4.0;
    // A level that already has a stronger reduction keeps it: with -100 five levels away the
    // candidate is -25, and a centre of -60 stays.
    if (Milli(w[5]) >= Milli(e)) values[n] = e;
  }
}

// Deepens a level that is weaker than the strongest reduction among the h levels on each side,
// placing it on the straight line between those two. With h = 4, -400 three levels before and -200
// one level after, the centre becomes (1 * -400 + 3 * -200) / 4 = -250.
void FillValleys(double* values, int h) {
  const std::vector<double> p = Padded(values, h);
  for (int n = 0; n < kLevels; ++n) {
    const double* w = p.data() + n;
    double left = 0, right = 0;
    const int l = Smallest(w, h, &left);
    const int r0 = Smallest(w + h + 1, h, &right);
    if (l < 0 || r0 < 0) continue;
    const int r = r0 + h + 1;
    if (Milli(left) < Milli(w[h]) && Milli(right) < Milli(w[h]))
      values[n] = ((r - h) * left + right * (h - l)) / static_cast<double>(r - l);
  }
}

void SmoothReduction(double* values) {
  const std::vector<double> p = Padded(values, 5);
  for (int n = 0; n < kLevels; ++n) {
    double s = 0;
    for (int k = 0; k < 11; ++k) s += kSmoothKernel[k] * p[static_cast<std::size_t>(n + k)];
    values[n] = s / 256.0;
  }
}

int ApplyTotalInkLimit(const CBWorkRecord& w, std::uint16_t* tables, int count) {
  if (tables == nullptr || !Usable(w, count)) return -1;
  try {
    const double limit = w.total_ink_limit;
    // Raw reduction per channel and level: the most negative share over the
    // grid points whose output of that channel is the level.
    std::vector<double> raw(static_cast<std::size_t>(count) * kLevels, 0.0);
    double amounts[16];
    // This loop ends before any table is written, so all channels are judged by the same
    // unmodified tables.
    for (int p = 0; p < CBColorGrid::kPoints; ++p) {
      const double sum = PointAmounts(w, tables, count, p, amounts);
      const double total = sum * 100.0 / kFullScale;
      if (!(total > limit)) continue;
      const std::uint8_t* bytes = w.color_grid.values.data() + static_cast<std::size_t>(p) * CBColorGrid::kBytesPerPoint;
      for (int i = 0; i < count; ++i) {
        // With a limit of 300 and a total of 400, a channel holding a quarter of the sum gets -25
        // percent, which becomes -1020 in table units below.
        const double reduction = (limit - total) * amounts[i] / sum;
        double& slot = raw[static_cast<std::size_t>(i) * kLevels + bytes[i]];
        slot = std::min(slot, reduction);
      }
    }
    for (double& v : raw) v = v * kFullScale / 100.0;
    std::vector<double> smooth = raw;
    for (int i = 0; i < count; ++i) {
      double* s = smooth.data() + static_cast<std::size_t>(i) * kLevels;
      // The order matters: spreading widens lone dips, filling then joins those close together,
      // and smoothing rounds the steps that both leave.
      SpreadReduction(s);
      FillValleys(s, 8);
      FillValleys(s, 4);
      SmoothReduction(s);
      const double* r = raw.data() + static_cast<std::size_t>(i) * kLevels;
      std::uint16_t* t = tables + i * kLevels;
      int entry[kLevels];
      for (int n = 0; n < kLevels; ++n) {
        // Smoothing flattens peaks, a lone -400 ending near -380, so the raw value is kept
        // wherever it is the stronger one.
        const double reduction = std::min(s[n], r[n]);
        // Clamped before the conversion: weights far out of scale give
        // reductions beyond any integer.
        const double v = std::trunc(t[n] + reduction);
        entry[n] = v >= 0 ? static_cast<int>(std::min(v, static_cast<double>(kFullScale))) : 0;
      }
      // Non-decreasing from the top; never below 0.
      for (int n = kLevels - 2; n >= 0; --n)
        if (entry[n + 1] < entry[n]) entry[n] = std::max(entry[n + 1] - 1, 0);
      // The downward pass turns 4000, 3990, 3995 into 3989, 3990, 3995. It only lowers entries, so
      // it takes back none of the reduction.
      for (int n = 0; n < kLevels; ++n) t[n] = static_cast<std::uint16_t>(entry[n]);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace calib
