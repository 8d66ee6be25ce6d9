#pragma once
// Before a maintenance of the kind that carries the periodic notice runs,
// the operator is shown event 2350 and the maintenance waits until the
// printer's Tarn error control no longer reports the error, then until the
// printer is awake, and then runs. Waits go in short slices and end at once
// on Stop.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPrinterUnitCtrl;

class CEventReplyWaiter {
 public:
  // What the waiter needs of the maintenance it serves.
  class Maintenance {
   public:
    virtual ~Maintenance() = default;
    // Runs the maintenance; *wait set when its end must be awaited.
    virtual int DoMaintenance(bool* wait) = 0;
    virtual int WaitCompleteMaintenance() = 0;
    virtual int AsyncNotifyCompleteMaintenance(int result) = 0;
  };

  explicit CEventReplyWaiter(Maintenance* maintenance) : m_pMaintenance(maintenance) {}
  virtual ~CEventReplyWaiter();
  CEventReplyWaiter(const CEventReplyWaiter&) = delete;
  CEventReplyWaiter& operator=(const CEventReplyWaiter&) = delete;

  // The body of the waiter's thread. 0 when the maintenance was run, -1000
  // when stopped before, -1004 without unit or maintenance.
  int WaitEventReply(CPrinterUnitCtrl* unit, std::uint32_t requester);
  // Ends the waits (the server shuts down); the maintenance is not run.
  void Stop();

 private:
  // Waits one slice; false once stopped.
  bool Pause(std::unique_lock<std::mutex>& lk);

  Maintenance* m_pMaintenance;
  std::condition_variable m_Condition;
  std::mutex m_Lock;
  bool m_bStop = false;
};
