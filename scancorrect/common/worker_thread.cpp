/*
 * Runs one body at a time on an owned thread and tracks its start and end with two flags under a
 * mutex, signalled through one condition variable. Start returns once the identifier is set,
 * WaitEnd watches for the end, and Join reclaims the thread.
 */
#include "scancorrect/common/worker_thread.h"

#include <chrono>
#include <system_error>

#include "platform/ui/window/messages.h"

namespace scancorrect {

CWorkerThread::~CWorkerThread() { Join(); }

bool CWorkerThread::Start(std::function<void()> body) {
  // Waits for an earlier body first, because assigning to a std::thread that is still joinable
  // terminates the program.
  Join();
  {
    std::lock_guard lock(mutex_);
    ready_ = false;
    ended_ = false;
    id_ = 0;
  }
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      const std::uint32_t id = zel::ui::GetCurrentThreadId();
      {
        std::lock_guard lock(mutex_);
        id_ = id;
        ready_ = true;
      }
      cv_.notify_all();
      try {
        body();
      } catch (...) {
        // An operation reports through the status block, never by throwing.
      }
      {
        std::lock_guard lock(mutex_);
        ended_ = true;
      }
      cv_.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return ready_; });
  return true;
}

bool CWorkerThread::WaitEnd(std::int64_t timeout_ms) {
  std::unique_lock lock(mutex_);
  // Covers a failed Start too, where ended_ is false but no thread exists to set it.
  if (!thread_.joinable()) return true;
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return ended_; });
}

void CWorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
  id_ = 0;
}

}  // namespace scancorrect
