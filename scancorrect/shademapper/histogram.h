#pragma once
// Counts of values within a range [low, high].
#include <cstdint>
#include <memory>

namespace scancorrect::shademapper {

class CHistogram {
 public:
  // Refused (false) when high < low; else high - low + 1 cleared counters.
  bool SetRange(std::int32_t low, std::int32_t high);
  // Counts value when inside the range; false otherwise.
  bool Add(std::int32_t value);
  // 0 outside the range or without counters.
  std::uint32_t Count(std::int32_t value) const;
  // Frees the counters and resets the range.
  void Clear();

 private:
  std::unique_ptr<std::uint32_t[]> counts_;
  std::int32_t low_ = 0;
  std::int32_t high_ = -1;
};

}  // namespace scancorrect::shademapper
