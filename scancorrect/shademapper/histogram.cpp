/*
 * Keeps one counter for each integer of an inclusive range; SetRange has to succeed before Add
 * counts anything, and a refused SetRange leaves the earlier counters and limits in place.
 */
#include "scancorrect/shademapper/histogram.h"

#include <new>

namespace scancorrect::shademapper {

bool CHistogram::SetRange(std::int32_t low, std::int32_t high) {
  if (high < low) return false;
  // In 64 bits, because -2147483648 to 2147483647 gives 4294967296 counters, one more than 32 bits
  // hold.
  const std::int64_t n = std::int64_t(high) - low + 1;
  std::unique_ptr<std::uint32_t[]> counts(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]());
  if (!counts) return false;
  counts_ = std::move(counts);
  low_ = low;
  high_ = high;
  return true;
}

bool CHistogram::Add(std::int32_t value) {
  if (!counts_ || value < low_ || value > high_) return false;
  // The distance from low_ is the index: with low_ = -2, value 3 uses counter 5.
  ++counts_[static_cast<std::size_t>(std::int64_t(value) - low_)];
  return true;
}

std::uint32_t CHistogram::Count(std::int32_t value) const {
  if (!counts_ || value < low_ || value > high_) return 0;
  return counts_[static_cast<std::size_t>(std::int64_t(value) - low_)];
}

void CHistogram::Clear() {
  counts_.reset();
  low_ = 0;
  high_ = -1;
}

}  // namespace scancorrect::shademapper
