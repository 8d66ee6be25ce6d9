#pragma once
// The print service's three worker threads: the request monitor, the
// page-data sender and the notifier. Each walks the printer rack once per
// wake-up; they differ only in what a round does.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CZELCPSPrinterRack;

class CZELCPSASyncWorker {
 public:
  static constexpr std::int32_t kIdleWaitMs = 3000;

  CZELCPSASyncWorker() = default;
  virtual ~CZELCPSASyncWorker() = default;
  CZELCPSASyncWorker(const CZELCPSASyncWorker&) = delete;
  CZELCPSASyncWorker& operator=(const CZELCPSASyncWorker&) = delete;

  // The thread body: waits, runs a round, until stopped.
  virtual void RunThread(CZELCPSPrinterRack* rack);
  // The next wait lasts this long; a wait under way keeps its length.
  virtual void SetWaitTime(std::int32_t ms);
  virtual std::int32_t GetWaitTime();
  // The wait after a round without work (kIdleWaitMs unless set).
  void SetIdleWaitTime(std::int32_t ms);
  // Ends the thread's wait at once and its loop after the current round.
  virtual void Stop();
  virtual bool IsStopped();

  // Rounds run so far (tests).
  std::uint64_t Rounds();

 protected:
  // One walk over the rack; true when it found work.
  virtual bool RunRound(CZELCPSPrinterRack* rack) = 0;
  virtual const char* EndTrace() const = 0;
  virtual const char* ErrorTrace() const = 0;

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::int32_t wait_ms_ = kIdleWaitMs;
  std::int32_t idle_wait_ms_ = kIdleWaitMs;
  std::uint64_t rounds_ = 0;
};

// Sends spooled requests, checks the SDK clients and retries filed event
// replies and cancels.
class CZELCPSASyncMonitor : public CZELCPSASyncWorker {
 protected:
  bool RunRound(CZELCPSPrinterRack* rack) override;
  const char* EndTrace() const override { return "PSC$ Thread End...(Request Monitor)"; }
  const char* ErrorTrace() const override { return "PSC$ !!!! Monitor Thread Error Exit..."; }
};

// Hands queued page data to the client module.
class CZELCPSASyncSender : public CZELCPSASyncWorker {
 protected:
  bool RunRound(CZELCPSPrinterRack* rack) override;
  const char* EndTrace() const override { return "PSC$ Thread End...(PageDataSender)"; }
  const char* ErrorTrace() const override { return "PSC$ !!!! Sender Thread Error Exit..."; }
};

// Completes finished tasks.
class CZELCPSASyncNotifier : public CZELCPSASyncWorker {
 protected:
  bool RunRound(CZELCPSPrinterRack* rack) override;
  const char* EndTrace() const override { return nullptr; }
  const char* ErrorTrace() const override { return "PSC$ !!!! Notifier Thread Error Exit..."; }
};
