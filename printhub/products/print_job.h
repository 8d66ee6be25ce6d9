#pragma once
// The print job of a printer unit, as far as the product road needs it so
// far: its thread takes the next product of the unit's queue (which marks
// it printing) and has the unit's image monitor take in the product's
// pages. It keeps to that product while the product owner holds it; the
// pre-print check, rendering and the handling after printing come later.
#include <condition_variable>
#include <mutex>
#include <string>

class CPrinterUnitCtrl;

class CPrintJob {
 public:
  CPrintJob() = default;
  virtual ~CPrintJob();
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  // The thread procedure: -1004 for a null unit, else 0 after Stop.
  virtual int DoPrinting(CPrinterUnitCtrl* unit);
  // Wakes the thread. 0, or -1999.
  virtual int Run();
  virtual void SetWakeFlag();
  // Ends DoPrinting at its next wake-up (the unit's shut-down).
  void Stop();

 private:
  // Takes up the next product when the present one is gone.
  void TakeNextProduct(CPrinterUnitCtrl* unit);
  bool IsStopped();

  std::condition_variable_any m_Condition;
  std::recursive_mutex m_JobLock;
  bool m_bWake = false;
  bool m_bStop = false;
  std::u16string m_strProductID;  // the product being printed
};
