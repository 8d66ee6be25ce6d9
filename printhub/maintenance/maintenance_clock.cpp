/*
 * Scales waits by a speed factor that all threads share through one atomic, so setting it needs no
 * lock.
 */
#include "printhub/maintenance/maintenance_clock.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_speed{1};

}  // namespace

std::chrono::milliseconds CMaintenanceClock::Now() {
  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  return real * g_speed.load();
}

std::chrono::milliseconds CMaintenanceClock::Real(std::chrono::milliseconds duration) {
  const int speed = g_speed.load();
  // Integer division: 30 ms at speed 20 gives 1 ms, and 15 ms gives 0.
  return speed > 1 ? duration / speed : duration;
}

void CMaintenanceClock::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(Real(duration)); }

void CMaintenanceClock::SetSpeed(int speed) { g_speed = speed < 1 ? 1 : speed; }

int CMaintenanceClock::GetSpeed() { return g_speed.load(); }
