#pragma once
// One printer's machine control: loads the command table, owns the printer
// channel and queue and the request families, and dispatches each request
// code to its family. Raw, operation, status and factory requests run one
// at a time under the request lock; job requests bypass it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "mechdriver/machine_components.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"

class CMachineController : public IMachineCtrlIF {
 public:
  CMachineController();
  ~CMachineController() override;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override;
  int Initialize(const char16_t* printer_name, int emulator) override;
  int Reinitialize(const char16_t* printer_name, int emulator) override;
  void Finalize() override;
  void SetWaitClock(IWaitClock* clock) override;
  IWaitClock* GetWaitClock() override { return EffectiveClock(); }

 private:
  int RawCommand(CZELVariant* in, CZELVariant* out);
  // The clock set from outside, else the channel library's (emulator
  // mode), else null (the steady clock).
  IWaitClock* EffectiveClock() const;

  std::u16string m_strPrinterName;
  std::unique_ptr<CMachineRequest> m_pMCJob;
  std::unique_ptr<CMachineRequest> m_pMCProperty;
  std::unique_ptr<CMachineRequest> m_pMCOperation;
  std::unique_ptr<CMachineRequest> m_pMCFA;
  std::unique_ptr<CPrinterBidi> m_pPrinterBidi;
  std::unique_ptr<CPrinterQueue> m_pPrinterQueue;
  std::recursive_mutex m_csRequest;
  std::atomic<IWaitClock*> m_pClock{nullptr};
};
