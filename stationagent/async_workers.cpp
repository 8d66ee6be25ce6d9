#include "stationagent/async_workers.h"

#include <chrono>

#include "common/trace.h"
#include "stationagent/cps_printer.h"
#include "stationagent/printer_rack.h"

void CZELCPSASyncWorker::RunThread(CZELCPSPrinterRack* rack) {
  if (!rack) return;
  for (;;) {
    {
      std::unique_lock lk(lock_);
      if (!stop_) wake_.wait_for(lk, std::chrono::milliseconds(wait_ms_));
      if (stop_) break;
    }
    bool found = false;
    try {
      found = RunRound(rack);
    } catch (...) {
      // A round that fails leaves the thread running: the next round
      // starts as usual.
      ZEL_TRACE_MSG("CZELCPSASyncWorker::RunThread", "%s", ErrorTrace());
    }
    std::lock_guard lk(lock_);
    if (!found) wait_ms_ = idle_wait_ms_;
    ++rounds_;
  }
  if (const char* end = EndTrace()) ZEL_TRACE_MSG("CZELCPSASyncWorker::RunThread", "%s", end);
}

void CZELCPSASyncWorker::SetWaitTime(std::int32_t ms) {
  std::lock_guard lk(lock_);
  wait_ms_ = ms;
}

void CZELCPSASyncWorker::SetIdleWaitTime(std::int32_t ms) {
  std::lock_guard lk(lock_);
  idle_wait_ms_ = ms;
}

std::int32_t CZELCPSASyncWorker::GetWaitTime() {
  std::lock_guard lk(lock_);
  return wait_ms_;
}

void CZELCPSASyncWorker::Stop() {
  std::lock_guard lk(lock_);
  stop_ = true;
  wake_.notify_all();
}

bool CZELCPSASyncWorker::IsStopped() {
  std::lock_guard lk(lock_);
  return stop_;
}

std::uint64_t CZELCPSASyncWorker::Rounds() {
  std::lock_guard lk(lock_);
  return rounds_;
}

bool CZELCPSASyncMonitor::RunRound(CZELCPSPrinterRack* rack) {
  bool found = false;
  const int count = rack->GetPrinterCount();
  for (int i = 0; i < count; ++i) {
    CZELCPSPrinter* printer = rack->GetCPSPrinterByIndex(i);
    if (!printer) continue;
    printer->CheckClientConnection();
    if (printer->GetConnectionCount() <= 0) continue;
    if (printer->HasTasks()) {
      printer->SendRequestToServer();
      found = true;
    }
    if (printer->HasEventReactionInfo()) {
      printer->SendEventReactionInfoAsync();
      found = true;
    }
    if (printer->HasCancelInfo()) {
      printer->SendCancelAsync();
      found = true;
    }
  }
  return found;
}

bool CZELCPSASyncSender::RunRound(CZELCPSPrinterRack* rack) {
  bool found = false;
  const int count = rack->GetPrinterCount();
  for (int i = 0; i < count; ++i) {
    CZELCPSPrinter* printer = rack->GetCPSPrinterByIndex(i);
    if (!printer || printer->GetConnectionCount() <= 0) continue;
    if (printer->HasSendPageDataInfo()) {
      printer->SendPageDataAsync();
      found = true;
    } else if (printer->HasTasks()) {
      found = true;
    }
  }
  return found;
}

bool CZELCPSASyncNotifier::RunRound(CZELCPSPrinterRack* rack) {
  bool found = false;
  const int count = rack->GetPrinterCount();
  for (int i = 0; i < count; ++i) {
    CZELCPSPrinter* printer = rack->GetCPSPrinterByIndex(i);
    if (!printer || printer->GetConnectionCount() <= 0) continue;
    if (printer->HasTasks()) {
      printer->DeleteCompletedTask();
      found = true;
    }
  }
  return found;
}
