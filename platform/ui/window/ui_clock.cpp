/*
 * Holds the process's current clock and lets sleepers and one listener learn that time has moved.
 * Setting or advancing a clock ends in NotifyClockMoved, which wakes UiSleep and then calls the
 * listener. No clock's own mutex is held during that call, since UiSleep takes the two locks in
 * the opposite order.
 */
#include "platform/ui/window/ui_clock.h"

#include <thread>

namespace zel::ui {
namespace {

struct ClockState {
  std::mutex m;
  std::shared_ptr<UiClock> clock = std::make_shared<SteadyClock>();
  std::function<void()> listener;
  std::condition_variable moved;
  std::uint64_t generation = 0;
};

ClockState& State() {
  static auto* s = new ClockState();
  return *s;
}

}  // namespace

std::uint64_t SteadyClock::NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> lock(m_);
  return now_;
}

void ManualClock::Advance(std::uint64_t ms) {
  {
    std::lock_guard<std::mutex> lock(m_);
    now_ += ms;
  }
  NotifyClockMoved();
}

void ManualClock::Set(std::uint64_t ms) {
  {
    std::lock_guard<std::mutex> lock(m_);
    now_ = ms;
  }
  NotifyClockMoved();
}

void SetUiClock(std::shared_ptr<UiClock> clock) {
  {
    std::lock_guard<std::mutex> lock(State().m);
    State().clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
  }
  NotifyClockMoved();
}

std::shared_ptr<UiClock> GetUiClock() {
  std::lock_guard<std::mutex> lock(State().m);
  return State().clock;
}

std::uint64_t UiNowMs() { return GetUiClock()->NowMs(); }

void SetClockListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(State().m);
  State().listener = std::move(listener);
}

void NotifyClockMoved() {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(State().m);
    ++State().generation;
    listener = State().listener;
  }
  State().moved.notify_all();
  // Called on a copy with the lock released, so the listener may read the clock or replace itself.
  if (listener) listener();
}

void UiSleep(std::uint64_t ms) {
  const std::shared_ptr<UiClock> clock = GetUiClock();
  const std::uint64_t end = clock->NowMs() + ms;
  std::unique_lock<std::mutex> lock(State().m);
  for (;;) {
    const std::uint64_t now = clock->NowMs();
    // Replacing the clock ends the sleep early, because end was computed on the old clock's scale.
    if (now >= end || State().clock != clock) return;
    State().moved.wait_for(lock, clock->RealWait(end - now));
  }
}

// The cast wraps to 0 after 2^32 ms, about 49.7 days.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(UiNowMs()); }

}  // namespace zel::ui
