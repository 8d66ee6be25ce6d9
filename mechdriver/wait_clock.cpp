#include "mechdriver/wait_clock.h"

#include <thread>

namespace {

class SteadyWaitClock : public IWaitClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

IWaitClock& IWaitClock::Steady() {
  static SteadyWaitClock clock;
  return clock;
}
