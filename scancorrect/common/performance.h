#pragma once
// Timing of one step, reported to the operation log as
// "Performance(<label>): 1h02m03s004ms". Measured on the steady clock, so a
// change of the wall clock (or midnight) does not disturb it.
#include <chrono>
#include <cstdint>

namespace scancorrect {

class CLog;

// Elapsed time split as the report shows it; whole days are not reported.
struct ElapsedTime {
  std::uint16_t hours = 0;
  std::uint16_t minutes = 0;
  std::uint16_t seconds = 0;
  std::uint16_t milliseconds = 0;
};

class CPerformance {
 public:
  void Start();
  void Stop();
  ElapsedTime Elapsed() const;
  // Writes the report through the operation log; 1 when the write gave 0.
  int Output(const char* label, CLog& log) const;

  static ElapsedTime Split(std::chrono::milliseconds elapsed);

 private:
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point end_{};
};

}  // namespace scancorrect
