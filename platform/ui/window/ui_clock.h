#pragma once
// The window layer's clock: one per process, steady by default. Timers,
// message-loop waits and the layer's sleep read it, so tests can install a
// manual clock and move time forward themselves.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace zel::ui {

class UiClock {
 public:
  virtual ~UiClock() = default;
  // Milliseconds since an arbitrary start.
  virtual std::uint64_t NowMs() = 0;
  // Real time a waiter may sleep before it looks at the clock again when
  // it waits for `ms` of this clock's time; a manual clock wakes waiters
  // itself when it moves.
  virtual std::chrono::milliseconds RealWait(std::uint64_t ms) = 0;
};

class SteadyClock : public UiClock {
 public:
  std::uint64_t NowMs() override;
  std::chrono::milliseconds RealWait(std::uint64_t ms) override { return std::chrono::milliseconds(ms); }
};

// Time moves only when Advance is called.
class ManualClock : public UiClock {
 public:
  std::uint64_t NowMs() override;
  std::chrono::milliseconds RealWait(std::uint64_t) override { return std::chrono::milliseconds(50); }
  void Advance(std::uint64_t ms);
  void Set(std::uint64_t ms);

 private:
  std::mutex m_;
  std::uint64_t now_ = 0;
};

// Installs the process's clock (nullptr: the steady clock again).
void SetUiClock(std::shared_ptr<UiClock> clock);
std::shared_ptr<UiClock> GetUiClock();
std::uint64_t UiNowMs();
// Called when a clock moves: wakes every message loop that waits.
void SetClockListener(std::function<void()> listener);
void NotifyClockMoved();
// Sleeps ms of the layer's clock.
void UiSleep(std::uint64_t ms);
// GetTickCount on the layer's clock.
std::uint32_t GetTickCount();

}  // namespace zel::ui
