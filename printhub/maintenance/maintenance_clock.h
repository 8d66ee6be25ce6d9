#pragma once
// The one clock of the maintenance engine's waits: the end monitor's polls,
// the printer wake-up, the wait-state check and the input check's pace.
// Durations are given as the printer needs them; a test speeds the clock up
// so that they pass sooner.
#include <chrono>

class CMaintenanceClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Time on this clock: real time multiplied by the speed.
  static std::chrono::milliseconds Now();
  // The real time a wait of the given length takes.
  static std::chrono::milliseconds Real(std::chrono::milliseconds duration);
  // Sleeps for the duration on this clock.
  static void Sleep(std::chrono::milliseconds duration);
  // 1 is real time; 20 makes a two-second poll last 100 ms.
  static void SetSpeed(int speed);
  static int GetSpeed();
};
