#include "station/station_clock.h"

#include <atomic>
#include <thread>

namespace {

class SteadyClock final : public IStationClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds duration,
               const std::function<bool()>& ready) override {
    return cv.wait_for(lk, duration, ready);
  }
};

std::atomic<IStationClock*> g_clock{nullptr};

}  // namespace

IStationClock& IStationClock::Steady() {
  static SteadyClock clock;
  return clock;
}

IStationClock& StationClock() {
  IStationClock* c = g_clock.load();
  return c ? *c : IStationClock::Steady();
}

void SetStationClock(IStationClock* clock) { g_clock.store(clock); }
