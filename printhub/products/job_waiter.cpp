/*
 * All the waits share one mutex, one condition variable and two flags: a pending wake-up, cleared
 * by the wait it ends, and a stop, which stays set. Each wait tests the stop first after waking,
 * so it wins over a wake-up that is also pending. The mapping of durations is shared by all
 * waiters and atomic, so it can be replaced while other threads wait.
 */
#include "printhub/products/job_waiter.h"

#include <atomic>

namespace {

std::chrono::milliseconds Nominal(std::chrono::milliseconds d) { return d; }

std::atomic<CJobWaiter::WaitFunction> g_wait{&Nominal};

}  // namespace

void CJobWaiter::SetWaitFunction(WaitFunction function) {
  if (function) g_wait = function;
}

bool CJobWaiter::Wait(std::chrono::milliseconds nominal) {
  std::unique_lock lk(m_Lock);
  // The predicate keeps a spurious wake-up from ending the wait early.
  bool woken = m_Condition.wait_for(lk, g_wait.load()(nominal), [&] { return m_bWakePending || m_bStop; });
  if (m_bStop) throw JobStopped{};
  if (woken) m_bWakePending = false;
  return woken;
}

std::chrono::steady_clock::time_point CJobWaiter::Deadline(std::chrono::milliseconds nominal) {
  return std::chrono::steady_clock::now() + g_wait.load()(nominal);
}

// The end is used as it stands; Deadline has already mapped it, so several waits can share one
// limit.
bool CJobWaiter::WaitUntil(std::chrono::steady_clock::time_point end) {
  std::unique_lock lk(m_Lock);
  bool woken = m_Condition.wait_until(lk, end, [&] { return m_bWakePending || m_bStop; });
  if (m_bStop) throw JobStopped{};
  if (woken) m_bWakePending = false;
  return woken;
}

void CJobWaiter::WaitForWake() {
  std::unique_lock lk(m_Lock);
  m_Condition.wait(lk, [&] { return m_bWakePending || m_bStop; });
  if (m_bStop) throw JobStopped{};
  m_bWakePending = false;
}

void CJobWaiter::Sleep(std::chrono::milliseconds nominal) {
  std::unique_lock lk(m_Lock);
  // A wake-up during the sleep stays pending and ends the next Wait at once.
  m_Condition.wait_for(lk, g_wait.load()(nominal), [&] { return m_bStop; });
  if (m_bStop) throw JobStopped{};
}

void CJobWaiter::Wake() {
  std::lock_guard lk(m_Lock);
  // A flag, not a count: two wake-ups before a wait end only one wait.
  m_bWakePending = true;
  m_Condition.notify_all();
}

void CJobWaiter::Stop() {
  std::lock_guard lk(m_Lock);
  m_bStop = true;
  m_Condition.notify_all();
}

bool CJobWaiter::IsStopped() {
  std::lock_guard lk(m_Lock);
  return m_bStop;
}

void CJobWaiter::CheckStopped() {
  if (IsStopped()) throw JobStopped{};
}
