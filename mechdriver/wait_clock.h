#pragma once
// The clock of the waits on the printer (status changes, queue emptying):
// the steady clock, or one a test drives so that minutes pass at once.
#include <chrono>

class IWaitClock {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~IWaitClock() = default;
  virtual Clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // The process's steady clock.
  static IWaitClock& Steady();
};
