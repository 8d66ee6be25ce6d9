/*
 * Lets other threads stop, wake or re-time a monitor thread that sleeps on one condition. The stop
 * and wake flags change under the wait lock, so a signal sent just before the sleep is still found
 * by its predicate.
 */
#include "printhub/unit/object_monitor_base.h"

CObjectMonitorBase::~CObjectMonitorBase() = default;

void CObjectMonitorBase::RequestStop() {
  std::lock_guard lk(m_WaitLock);
  m_bStop = true;
  m_Condition.notify_all();
}

void CObjectMonitorBase::SetInterval(int seconds) {
  {
    // This lock is released before Wake takes the wait lock, so the two are not nested.
    std::lock_guard lk(m_IntervalLock);
    m_nInterval = seconds;
  }
  Wake();
}

int CObjectMonitorBase::GetInterval() {
  std::lock_guard lk(m_IntervalLock);
  return m_nInterval;
}

void CObjectMonitorBase::Wake() {
  std::lock_guard lk(m_WaitLock);
  m_bWoken = true;
  m_Condition.notify_all();
}

CObjectMonitorBase::WaitResult CObjectMonitorBase::SleepFor(std::chrono::milliseconds time) {
  std::unique_lock lk(m_WaitLock);
  const bool woken = m_Condition.wait_for(lk, time, [&] { return m_bStop || m_bWoken; });
  // Uses up the wake-up, so it ends one sleep only; the stop flag stays set and outranks it.
  m_bWoken = false;
  if (m_bStop) return WaitResult::kStopped;
  return woken ? WaitResult::kWoken : WaitResult::kTimeUp;
}

void CObjectMonitorBase::StoreInterval(int seconds) {
  std::lock_guard lk(m_IntervalLock);
  m_nInterval = seconds;
}

bool CObjectMonitorBase::IsStopRequested() {
  std::lock_guard lk(m_WaitLock);
  return m_bStop;
}
