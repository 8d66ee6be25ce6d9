#pragma once
// A shorter settle period for the files a test changes, given back when
// the object goes: a file left alone for Past() counts as settled.
#include <chrono>

#include "platform/file_stamp.h"

namespace zel::test {

class ShortSettle {
 public:
  explicit ShortSettle(std::chrono::milliseconds period = std::chrono::milliseconds(200))
      : before_(zel::SettlePeriod()), period_(period) {
    zel::SetSettlePeriod(period);
  }
  ~ShortSettle() { zel::SetSettlePeriod(before_); }
  ShortSettle(const ShortSettle&) = delete;
  ShortSettle& operator=(const ShortSettle&) = delete;

  // Well past the period.
  std::chrono::milliseconds Past() const { return period_ + period_ / 2; }

 private:
  std::chrono::nanoseconds before_;
  std::chrono::milliseconds period_;
};

}  // namespace zel::test
