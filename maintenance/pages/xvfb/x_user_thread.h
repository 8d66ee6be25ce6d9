#pragma once
// A user at the X server for the pages' Xvfb tests. Include it last: Xlib's
// macros would break the headers before it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/xvfb/x_user.h"

namespace pagetest {

namespace ui = zel::ui;

// The user at the X server, on a thread of its own: the test hands it one
// action after the other; each ends with the action counted as done.
class XUser {
 public:
  explicit XUser(ui::HWND hwnd) {
    thread_ = std::thread([this, hwnd] {
      Display* d = nullptr;
      Window x = 0;
      failed_ = ui::OpenAndWaitForShown(hwnd, &d, &x);
      while (failed_ == 0) {
        std::function<void(Display*, Window)> action;
        {
          std::unique_lock<std::mutex> lock(m_);
          cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
          if (stop_) break;
          action = std::move(queue_.front());
          queue_.pop_front();
        }
        // The window as the screen shows it now: the presenter makes a new X
        // window for a window that was hidden and shown again.
        Window now = 0;
        if (ui::WaitFor([&] { return (now = ui::PresentedWindow(hwnd)) != 0; }, std::chrono::seconds(10))) x = now;
        action(d, x);
        ++done_;
      }
      if (d) XCloseDisplay(d);
    });
  }
  ~XUser() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Queues the action; the number of actions done once it has run.
  int Do(std::function<void(Display*, Window)> action) {
    std::lock_guard<std::mutex> lock(m_);
    queue_.push_back(std::move(action));
    cv_.notify_all();
    return ++queued_;
  }
  int Done() const { return done_; }
  int Failed() const { return failed_; }

 private:
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void(Display*, Window)>> queue_;
  bool stop_ = false;
  int queued_ = 0;
  std::atomic<int> done_{0};
  std::atomic<int> failed_{0};
};

}  // namespace pagetest
