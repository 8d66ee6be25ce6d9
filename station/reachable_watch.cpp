#include "station/reachable_watch.h"

#include <exception>

#include "common/errors.h"
#include "common/trace.h"
#include "station/station_clock.h"
#include "station/status_core.h"

using namespace zel;

namespace {
constexpr int kPrinterLost = -5003;
}

CZELReachableWatch::CZELReachableWatch(std::uint32_t printer, const char* what, std::function<int(int)> abort)
    : printer_(printer), what_(what), abort_(std::move(abort)) {}

CZELReachableWatch::~CZELReachableWatch() { End(); }

void CZELReachableWatch::End() {
  try {
    std::unique_ptr<std::thread> thread;
    {
      std::lock_guard lk(thread_mutex_);
      Stop();
      thread.swap(thread_);
    }
    if (thread && thread->joinable()) thread->join();
  } catch (...) {
  }
}

int CZELReachableWatch::Start() {
  try {
    std::lock_guard lk(thread_mutex_);
    if (thread_) {
      Stop();
      if (thread_->joinable()) thread_->join();
      thread_.reset();
    }
    {
      std::lock_guard s(stop_mutex_);
      stop_ = false;
    }
    thread_ = std::make_unique<std::thread>([this] { Run(); });
    return ZELERROR_NO_ERROR;
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG("CZELReachableWatch::Start", "%s", e.what());
    return ZELERROR_UNKNOWN;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

int CZELReachableWatch::Stop() {
  try {
    {
      std::lock_guard s(stop_mutex_);
      stop_ = true;
    }
    stop_cv_.notify_all();
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

void CZELReachableWatch::Run() {
  ZEL_TRACE_MSG("CZELReachableWatch::Run", "Start reachable check thread for %s. printerID:%d", what_,
                static_cast<int>(printer_));
  int rc = ZELERROR_NO_ERROR;
  try {
    for (;;) {
      if (StatusCore_IsMonitoring(printer_)) break;
      if (!StatusCore_IsReachable(printer_)) {
        ZEL_TRACE_MSG("CZELReachableWatch::Run", "Printer %d was disconnected.", static_cast<int>(printer_));
        rc = abort_(kPrinterLost);
        if (rc != ZELERROR_NO_ERROR) break;
      }
      std::unique_lock s(stop_mutex_);
      if (stop_) break;
      if (StationClock().WaitFor(stop_cv_, s, std::chrono::seconds(3), [&] { return stop_; })) break;
    }
  } catch (...) {
    rc = ZELERROR_UNKNOWN;
  }
  ZEL_TRACE_MSG("CZELReachableWatch::Run", "End reachable check thread for %s. printerID:%d, errCode %d", what_,
                static_cast<int>(printer_), rc);
}
