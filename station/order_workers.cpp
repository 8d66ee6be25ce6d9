/*
 * Counts each worker from before its thread exists until its function has returned or thrown;
 * g_mutex guards the count, and g_idle wakes the waiters when it reaches zero.
 */
#include "station/order_workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex g_mutex;
std::condition_variable g_idle;
int g_running = 0;

}  // namespace

bool StartOrderWorker(std::function<void()> f) {
  {
    std::lock_guard lk(g_mutex);
    ++g_running;
  }
  try {
    std::thread([f = std::move(f)] {
      // An exception leaving a thread's function would end the process, so it is dropped here.
      try {
        f();
      } catch (...) {
      }
      std::lock_guard lk(g_mutex);
      if (--g_running == 0) g_idle.notify_all();
    }).detach();
    return true;
  } catch (...) {
    std::lock_guard lk(g_mutex);
    if (--g_running == 0) g_idle.notify_all();
    return false;
  }
}

void WaitOrderWorkers() {
  std::unique_lock lk(g_mutex);
  g_idle.wait(lk, [] { return g_running == 0; });
}
