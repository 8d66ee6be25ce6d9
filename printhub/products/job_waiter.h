#pragma once
// The waits of a print job and its page rendering: timed waits that a wake-up
// (Run) ends early, sleeps that only the stop ends, and the untimed wait for
// the next product. A wake-up that comes before the wait is kept and the
// wait it ends consumes it; Stop ends every wait for good (JobStopped is
// thrown from the wait). Nominal durations pass through the wait function,
// which tests replace to shorten them.
#include <chrono>
#include <condition_variable>
#include <mutex>

// Thrown by a wait once the job is stopped; the thread procedure catches it.
struct JobStopped {};

class CJobWaiter {
 public:
  using WaitFunction = std::chrono::milliseconds (*)(std::chrono::milliseconds nominal);
  // Replaces the mapping of nominal to real durations (null: unchanged).
  static void SetWaitFunction(WaitFunction function);

  // A timed wait; true when a wake-up ended it.
  bool Wait(std::chrono::milliseconds nominal);
  // The end of a wait of the nominal duration begun now.
  std::chrono::steady_clock::time_point Deadline(std::chrono::milliseconds nominal);
  // A timed wait up to the time; true when a wake-up ended it.
  bool WaitUntil(std::chrono::steady_clock::time_point end);
  // Until a wake-up.
  void WaitForWake();
  // A plain sleep: only Stop ends it early.
  void Sleep(std::chrono::milliseconds nominal);
  void Wake();
  void Stop();
  bool IsStopped();
  // Throws JobStopped once stopped.
  void CheckStopped();

 private:
  std::mutex m_Lock;
  std::condition_variable m_Condition;
  bool m_bWakePending = false;
  bool m_bStop = false;
};
