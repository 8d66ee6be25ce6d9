#pragma once
// Base of the print server's monitor threads: a stop flag, an interval that
// a monitor reads as it likes, and the condition its thread sleeps on.
// Wake-ups are remembered, so one sent while the thread is busy is seen
// when it next goes to sleep.
#include <chrono>
#include <condition_variable>
#include <mutex>

class IPrinterUnitFacade;

class CObjectMonitorBase {
 public:
  explicit CObjectMonitorBase(int interval = 0) : m_nInterval(interval) {}
  virtual ~CObjectMonitorBase();
  CObjectMonitorBase(const CObjectMonitorBase&) = delete;
  CObjectMonitorBase& operator=(const CObjectMonitorBase&) = delete;

  // The thread procedure; returns the thread's result.
  virtual int DoMonitoring(IPrinterUnitFacade* unit, void* context) = 0;
  // Sets the stop flag and wakes the thread.
  virtual void RequestStop();
  // Stores the interval and wakes the thread.
  virtual void SetInterval(int seconds);

 protected:
  int GetInterval();
  // Sleeps until woken or stopped, with before_sleep run under the wait
  // lock first; false when a stop was requested.
  template <typename F>
  bool Sleep(F&& before_sleep) {
    std::unique_lock lk(m_WaitLock);
    before_sleep();
    m_Condition.wait(lk, [&] { return m_bStop || m_bWoken; });
    m_bWoken = false;
    return !m_bStop;
  }
  void Wake();
  // Sleeps at most the time, or until woken or stopped.
  enum class WaitResult { kTimeUp, kWoken, kStopped };
  WaitResult SleepFor(std::chrono::milliseconds time);
  // Stores the interval without waking the thread.
  void StoreInterval(int seconds);
  bool IsStopRequested();

 private:
  bool m_bStop = false;
  int m_nInterval = 0;
  bool m_bWoken = false;
  std::condition_variable_any m_Condition;
  std::recursive_mutex m_WaitLock;
  std::recursive_mutex m_IntervalLock;
};
