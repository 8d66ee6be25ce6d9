#pragma once
// A clock for machine control's waits on an emulated printer: time passes
// at once while the printer has settled, and at the real rate while
// anything is under way. A settled printer changes its status only on a
// command, so a wait that ends on a time-out or a round count ends as it
// would on the steady clock, only sooner; a wait on an operation or a page
// lasts as long as the printer takes. What "settled" means is the deriving
// class's.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "mechdriver/wait_clock.h"

namespace qm_emu {

class SettledWaitClock : public IWaitClock {
 public:
  Clock::time_point Now() override {
    std::lock_guard lk(mutex_);
    return Clock::now() + skipped_;
  }

  void Sleep(std::chrono::milliseconds duration) override {
    auto left = std::chrono::duration_cast<Clock::duration>(duration);
    while (left > Clock::duration::zero()) {
      if (Settled()) {
        std::lock_guard lk(mutex_);
        skipped_ += left;
        return;
      }
      const auto step = std::min<Clock::duration>(left, kLook);
      std::this_thread::sleep_for(step);
      left -= step;
    }
  }

  // True when time may pass at once.
  virtual bool Settled() const = 0;

 private:
  static constexpr std::chrono::milliseconds kLook{10};

  std::mutex mutex_;
  Clock::duration skipped_{};
};

}  // namespace qm_emu
