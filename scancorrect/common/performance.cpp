/*
 * Takes two steady clock readings and logs the time between them, split into units. Start and then
 * Stop should run before Elapsed or Output; with Start alone the difference is negative, which
 * Split reports as zero.
 */
#include "scancorrect/common/performance.h"

#include <cstdio>

#include "scancorrect/common/log.h"

namespace scancorrect {

void CPerformance::Start() { start_ = std::chrono::steady_clock::now(); }
void CPerformance::Stop() { end_ = std::chrono::steady_clock::now(); }

ElapsedTime CPerformance::Split(std::chrono::milliseconds elapsed) {
  ElapsedTime t;
  if (elapsed.count() < 0) return t;
  // 3723004 ms splits into 1 h, 2 min, 3 s and 4 ms. Hours wrap at 24, so 25 hours show as 1.
  const long long ms = elapsed.count();
  t.milliseconds = static_cast<std::uint16_t>(ms % 1000);
  t.seconds = static_cast<std::uint16_t>(ms / 1000 % 60);
  t.minutes = static_cast<std::uint16_t>(ms / 60000 % 60);
  t.hours = static_cast<std::uint16_t>(ms / 3600000 % 24);
  return t;
}

ElapsedTime CPerformance::Elapsed() const {
  return Split(std::chrono::duration_cast<std::chrono::milliseconds>(end_ - start_));
}

int CPerformance::Output(const char* label, CLog& log) const {
  const ElapsedTime t = Elapsed();
  char text[CLog::kLineSize];
  std::snprintf(text, sizeof text, "Performance(%s): %2dh%.2dm%.2ds%.3dms", label != nullptr ? label : "",
                t.hours, t.minutes, t.seconds, t.milliseconds);
  // The log's 0 for success is turned into this method's 1.
  return log.WriteOpeLog("OutputPerformanceLog", 0, "  Details : %s", text) == 0 ? 1 : 0;
}

}  // namespace scancorrect
