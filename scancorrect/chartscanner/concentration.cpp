/*
 * Turns a rectangle of an image into one mean grey level per row and reworks such a profile.
 * CollectConcent does the reading and, given dust settings, drops outlying pixels from a row or
 * gives up when too many are affected. CollectAverageConcent runs it on a temporary profile and
 * smooths the outcome, and the ReviseSlant overloads then adjust stored values around the mean of
 * a chosen raster span. Values are stored from index 0, but callers address them by image row,
 * with first_ as the offset between the two.
 */
#include "scancorrect/chartscanner/concentration.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "scancorrect/common/bmp_file.h"
#include "scancorrect/common/log.h"

namespace scancorrect {
namespace {

constexpr int kInvalid = 203;
constexpr int kNoMemory = 12;

// Covers NaN as well as the infinity that Value returns for a raster outside the profile.
bool Missing(double v) { return !std::isfinite(v); }

// Uses d.log unchecked, so callers test it first. Ink, band and raster are counted from 0 in the
// code and from 1 in the log.
void DustEntries(const DustSettings& d, int code, const char* group, std::uint32_t y) {
  d.log->WriteOpeLog("CollectConcent", code, "  Details : %s : %d", "Pattern No.", int(d.ink + 1));
  d.log->WriteOpeLog("CollectConcent", code, "  Details : %s : %d", "Band No.", int(d.band + 1));
  d.log->WriteOpeLog("CollectConcent", code, "  Details : %s : %s", "Part", group);
  d.log->WriteOpeLog("CollectConcent", code, "  Details : %s : %d", "Raster No.", int(y + 1));
}

}  // namespace

int CConcentration::CollectConcent(const CBmpFile* image, std::uint32_t bgnX, std::uint32_t endX,
                                   std::uint32_t bgnY, std::uint32_t rasters, const DustSettings* dust) {
  // The column order guarantees at least one pixel per row, so the mean never divides by zero, and
  // the row sum is taken in 64 bits so that it can't wrap. Dust groups are chosen by image row,
  // hence the image must be as high as the pattern. A rejected call leaves the old profile in
  // place; later failures leave it empty.
  if (image == nullptr || image->GetPixelHead() == nullptr || bgnX > endX || endX >= image->GetWidth() ||
      std::uint64_t(bgnY) + rasters > std::uint64_t(std::max<std::int32_t>(image->GetHeight(), 0)) ||
      (dust != nullptr && std::uint32_t(image->GetHeight()) != dust->pattern_rasters))
    return kInvalid;
  Clear();
  std::unique_ptr<double[]> values(new (std::nothrow) double[rasters]());
  if (!values && rasters != 0) return kNoMemory;
  const std::uint32_t n = endX - bgnX + 1;
  const std::uint32_t step = image->GetBytesPerPixel();
  for (std::uint32_t r = 0; r < rasters; ++r) {
    const std::uint32_t y = bgnY + r;
    const std::uint8_t* row = image->GetPixelAddress(bgnX, y);
    std::uint64_t sum = 0;
    std::uint32_t lo_px = 255, hi_px = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      // Reads only the first byte of each pixel, stepping over the others.
      const std::uint32_t v = row[std::size_t(k) * step];
      sum += v;
      lo_px = std::min(lo_px, v);
      hi_px = std::max(hi_px, v);
    }
    double value = double(sum) / n;
    if (dust != nullptr) {
      const DustSettings& d = *dust;
      const char* group = "NotUsed";
      std::uint32_t limit = 255;
      // Rows in the unused margins keep the limit of 255, which no spread of bytes can exceed, so
      // dust is not looked for there. The upper and lower counts include their margin: with 1000
      // rasters, margins of 10 and both counts at 100, rows 10-99 are Upper, 100-899 Normal and
      // 900-989 Lower. Signed 64-bit subtraction keeps a large count from wrapping.
      if (y < d.not_used_rasters) {
      } else if (y < d.upper_rasters) {
        group = "Upper";
        limit = d.upper_limit;
      } else if (std::int64_t(y) < std::int64_t(d.pattern_rasters) - d.lower_rasters) {
        group = "Normal";
        limit = d.normal_limit;
      } else if (std::int64_t(y) < std::int64_t(d.pattern_rasters) - d.not_used_rasters) {
        group = "Lower";
        limit = d.lower_limit;
      }
      if (hi_px - lo_px > limit) {
        const std::uint32_t mid = (hi_px + lo_px + 1) / 2;
        // Bounds of the two candidate sets. For pixels from 100 to 200 and a limit of 30, mid is
        // 150, the high set is above 170 and the low set below 130.
        const std::int64_t hi = std::int64_t(hi_px) - limit, lo = std::int64_t(lo_px) + limit;
        std::int64_t balance = 0;
        std::uint64_t sum_h = 0, sum_l = 0;
        std::uint32_t n_h = 0, n_l = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
          const std::uint32_t v = row[std::size_t(k) * step];
          if (v > mid) ++balance;
          if (v < mid) --balance;
          if (std::int64_t(v) > hi) {
            sum_h += v;
            ++n_h;
          }
          if (std::int64_t(v) < lo) {
            sum_l += v;
            ++n_l;
          }
        }
        // The side of the midpoint with more pixels is taken as the true level; a tie goes to the
        // low side.
        const bool keep_high = balance > 0;
        const std::uint32_t kept = keep_high ? n_h : n_l;
        const std::uint64_t kept_sum = keep_high ? sum_h : sum_l;
        // Percentage of dropped pixels, rounded half up in integers: 3 of 200 is 1.5 % and gives
        // (600 + 200) / 400 = 2.
        const std::uint64_t excluded = (std::uint64_t(n - kept) * 200 + n) / (2 * std::uint64_t(n));
        if (excluded >= d.per_raster_max) {
          if (d.log) {
            d.log->WriteOpeLog("CollectConcent", kConcentDustError, "  Details : %s", "== DETECT DUST ERROR ==");
            d.log->WriteOpeLog("CollectConcent", kConcentDustError, "  Details : %s",
                               "QSCN_STS_DETECT_DUST_ERR occured.");
            DustEntries(d, kConcentDustError, group, y);
          }
          return kConcentDustError;
        }
        // Below the minimum share the plain mean of the whole row stands. With a limit of 0
        // nothing lies strictly beyond the bound, so kept can be 0 and must not become a divisor.
        if (excluded >= d.per_raster_min && kept != 0) {
          value = double(kept_sum) / kept;
          if (d.log) {
            d.log->WriteOpeLog("CollectConcent", 0, "  Details : %s", "== DETECT DUST WARNING ==");
            d.log->WriteOpeLog("CollectConcent", 0, "  Details : %s",
                               "The Dust pixel is excluded to collect concentration.");
            DustEntries(d, 0, group, y);
          }
        }
      }
    }
    values[r] = value;
  }
  // The profile is taken over only after every row succeeded, so a dust error never leaves a
  // partial one.
  values_ = std::move(values);
  first_ = bgnY;
  count_ = rasters;
  return 0;
}

int CConcentration::CollectAverageConcent(const CBmpFile* image, std::uint32_t bgnX, std::uint32_t endX,
                                          std::uint32_t bgnY, std::uint32_t count, std::uint32_t average,
                                          const DustSettings* dust) {
  // Each result needs average rows from its own position on, so average - 1 extra rows are read: 3
  // values over 4 rows take 6. The 64-bit sum keeps that total within 32 bits.
  if (average == 0 || std::uint64_t(count) + average - 1 > 0xFFFFFFFFu) return kInvalid;
  CConcentration temp;
  // Dust is judged on single rows before averaging. Because a temporary is filled, a failure here
  // leaves this object's own profile untouched.
  if (int rc = temp.CollectConcent(image, bgnX, endX, bgnY, count + average - 1, dust)) return rc;
  Clear();
  std::unique_ptr<double[]> values(new (std::nothrow) double[count]());
  if (!values && count != 0) return kNoMemory;
  for (std::uint32_t k = 0; k < count; ++k) {
    double sum = 0;
    for (std::uint32_t j = 0; j < average; ++j) sum += temp.Value(bgnY + k + j);
    values[k] = sum / average;
  }
  values_ = std::move(values);
  first_ = bgnY;
  count_ = count;
  return 0;
}

int CConcentration::ReviseSlant(std::uint32_t begin, std::uint32_t end) {
  if (!values_ || begin < first_ || end >= std::uint64_t(first_) + count_ || begin > end) return kInvalid;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (std::uint32_t i = begin; i <= end; ++i) {
    const double v = Value(i);
    if (Missing(v)) return kInvalid;
    sx += i;
    sy += v;
    sxy += double(i) * v;
    sxx += double(i) * i;
  }
  const double m = double(end) - begin + 1;
  const double mean = sy / m;
  const double d = m * sxx - sx * sx;
  double a = 0, b = mean;
  // A single raster gives no slope and makes d zero; a stays 0 and b the mean, so the values keep
  // their level.
  if (d != 0) {
    a = (m * sxy - sx * sy) / d;
    b = (sy * sxx - sx * sxy) / d;
  }
  if (!std::isfinite(a) || !std::isfinite(b)) return kInvalid;
  for (std::uint32_t k = 0; k < count_; ++k) {
    const double v = values_[k];
    if (Missing(v)) return kInvalid;
    values_[k] = std::clamp(v + mean - (a * k + b), 0.0, 255.0);
  }
  return 0;
}

int CConcentration::ReviseSlant(std::uint32_t begin, std::uint32_t end, std::uint32_t w) {
  if (!values_ || begin < first_ || end >= std::uint64_t(first_) + count_ || begin > end) return kInvalid;
  double sum_all = 0;
  for (std::uint32_t i = begin; i <= end; ++i) {
    if (Missing(Value(i))) return kInvalid;
    sum_all += Value(i);
  }
  const double mean = sum_all / (double(end) - begin + 1);
  // Corrected values go to a second buffer because the windows of later rasters must still read
  // the uncorrected ones. It also means a failure leaves the profile as it was.
  std::unique_ptr<double[]> work(new (std::nothrow) double[count_]);
  if (!work) return kNoMemory;
  const std::int64_t last = std::int64_t(first_) + count_;
  for (std::uint32_t k = 0; k < count_; ++k) {
    const std::int64_t i = std::int64_t(first_) + k;
    // The window centre is held inside begin..end, so rasters outside the span take the correction
    // of its nearest edge. With a span of 10..50 and w = 2, raster 30 averages 28..32 and raster 3
    // averages 8..12, cut where the profile ends.
    const std::int64_t c = std::clamp<std::int64_t>(i, begin, end);
    double sum = 0;
    std::uint32_t number = 0;
    for (std::int64_t j = c - w; j <= c + std::int64_t(w) && j < last; ++j) {
      if (j < first_) continue;
      const double v = values_[j - first_];
      if (Missing(v)) continue;
      sum += v;
      ++number;
    }
    const double corr = number != 0 ? mean - sum / number : 0.0;
    const double v = values_[k];
    if (Missing(v)) return kInvalid;
    work[k] = v + corr;
  }
  for (std::uint32_t k = 0; k < count_; ++k) values_[k] = work[k];
  return 0;
}

}  // namespace scancorrect
