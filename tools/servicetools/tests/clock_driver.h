#pragma once
// Moves the window layer's manual clock forward while a test waits on it.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/ui/window/ui_clock.h"

namespace servicetools_test {

class ClockDriver {
 public:
  explicit ClockDriver(std::uint64_t step_ms) : clock_(std::make_shared<zel::ui::ManualClock>()) {
    zel::ui::SetUiClock(clock_);
    thread_ = std::thread([this, step_ms] {
      while (!stop_) {
        clock_->Advance(step_ms);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~ClockDriver() {
    stop_ = true;
    thread_.join();
    zel::ui::SetUiClock(nullptr);
  }
  std::uint64_t Now() { return clock_->NowMs(); }

 private:
  std::shared_ptr<zel::ui::ManualClock> clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace servicetools_test
