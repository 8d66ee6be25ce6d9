/*
 * Serves a fixed quality list in two calls: the caller asks for the count, then passes exactly
 * that count back to have the values copied out.
 */
#pragma once
// A media property reader with a fixed list of print qualities, or failing.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/media_property.h"

namespace cpstest {

class QualityReader : public CMediaProperty {
 public:
  QualityReader(std::vector<std::int32_t> qualities, int result)
      : CMediaProperty(kMediaSideOperator, u"/nonexistent"), qualities_(std::move(qualities)), result_(result) {}
  // The count is filled in even when result_ makes this call fail; GetSupportQuality does not look
  // at result_.
  int GetSupportQualityNum(std::int32_t, std::uint32_t& count) override {
    count = static_cast<std::uint32_t>(qualities_.size());
    return result_;
  }
  int GetSupportQuality(std::int32_t, std::uint32_t count, std::int32_t* out) override {
    if (count != qualities_.size()) return -1004;
    std::copy(qualities_.begin(), qualities_.end(), out);
    return 0;
  }

 private:
  std::vector<std::int32_t> qualities_;
  int result_;
};

}  // namespace cpstest
