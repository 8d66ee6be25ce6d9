/*
 * Sets flags and the interval under their own locks, then notifies each waiter so a changed value
 * is noticed without waiting out the old interval.
 */
#include "printhub/object_monitor_base.h"

CObjectMonitorBase::~CObjectMonitorBase() = default;

void CObjectMonitorBase::RequestStop() {
  std::lock_guard lk(m_WaitLock);
  m_bStop = true;
  m_Condition.notify_all();
}

void CObjectMonitorBase::SetInterval(int seconds) {
  {
    std::lock_guard lk(m_IntervalLock);
    m_nInterval = seconds;
  }
  // Called once the interval lock is released, so the two locks are not nested.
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
