#include "printhub/notification/event_reply_waiter.h"

#include <chrono>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/notification/event_handler.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/tarn_error_ctrl.h"

namespace {

constexpr auto kSlice = std::chrono::milliseconds(200);
constexpr std::uint32_t kRequestWakeUp = 0x10007;  // ZEL_MC_REQ_OP_WAKEUP
constexpr std::int32_t kStateIdle = 0;
constexpr std::int32_t kStatePrinting = 1;
constexpr std::int32_t kStateSleep1 = 224;
constexpr std::int32_t kStateSleep2 = 225;

bool Asleep(std::int32_t state) { return state == kStateSleep1 || state == kStateSleep2; }

// Hands event 2350 to the unit and notifies it to the requester.
void RaiseNotice(CPrinterUnitCtrl* unit, std::uint32_t requester, bool for_requester) {
  PSEventRecord list[2] = {};
  MakeEventRecord(ZELEvent_TarnError, &list[0]);
  if (for_requester) {
    list[0].nFlags |= ZELEventType_ForRequester;
    list[0].nRequester = requester;
  }
  unit->SetEventOccurred(list);
  unit->NotifyEventToClient(requester, false);
}

}  // namespace

CEventReplyWaiter::~CEventReplyWaiter() { Stop(); }

void CEventReplyWaiter::Stop() {
  std::lock_guard lk(m_Lock);
  m_bStop = true;
  m_Condition.notify_all();
}

bool CEventReplyWaiter::Pause(std::unique_lock<std::mutex>& lk) {
  m_Condition.wait_for(lk, kSlice, [&] { return m_bStop; });
  return !m_bStop;
}

int CEventReplyWaiter::WaitEventReply(CPrinterUnitCtrl* unit, std::uint32_t requester) {
  static constexpr const char* kMethod = "CEventReplyWaiter::WaitEventReply";
  ZEL_TRACE_IN(kMethod);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(unit != nullptr && m_pMaintenance != nullptr, zel::ZELERROR_PARAMETER);
    CTarnErrorCtrl* tarn = unit->GetTarnErrorCtrl();
    ZEL_CHECK(tarn != nullptr, zel::ZELERROR_PARAMETER);
    RaiseNotice(unit, requester, false);
    std::unique_lock lk(m_Lock);
    // As long as the error control reports the error, the operator has not answered.
    for (;;) {
      if (m_bStop) return static_cast<int>(zel::ZELERROR_STATE);
      std::int32_t error_state = 0;
      const std::int32_t error = tarn->GetErrorDetail(&error_state);
      if (error != 0) {
        if (!Pause(lk)) return static_cast<int>(zel::ZELERROR_STATE);
        continue;
      }
      if (error_state != CTarnErrorCtrl::kFlagsOn) break;
      lk.unlock();
      RaiseNotice(unit, requester, true);
      lk.lock();
    }
    ZEL_TRACE_MSG(kMethod, "Complete Waiting");
    if (Asleep(unit->GetPrinterInnerStatus(false))) {
      ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_OP_WAKEUP");
      if (IMachineCtrlIF* mc = unit->GetMachineCtrl()) {
        CZELVariant in, out;
        mc->Request(kRequestWakeUp, &in, &out);
      }
    }
    for (;;) {
      const std::int32_t state = unit->GetPrinterInnerStatus(false);
      if (state == kStateIdle || state == kStatePrinting || Asleep(state)) break;
      if (!Pause(lk)) return static_cast<int>(zel::ZELERROR_STATE);
    }
    if (!Pause(lk)) return static_cast<int>(zel::ZELERROR_STATE);
    ZEL_TRACE_MSG(kMethod, "Waiting no error...");
    ZEL_TRACE_MSG(kMethod, "Complete Waiting for Wake Up");
    lk.unlock();  // Stop must not wait for the maintenance
    bool wait = false;
    const int nResult = m_pMaintenance->DoMaintenance(&wait);
    if (nResult != zel::ZELERROR_NO_ERROR) {
      m_pMaintenance->AsyncNotifyCompleteMaintenance(nResult);
    } else if (wait) {
      m_pMaintenance->WaitCompleteMaintenance();
    } else {
      m_pMaintenance->AsyncNotifyCompleteMaintenance(zel::ZELERROR_NO_ERROR);
    }
    return static_cast<int>(zel::ZELERROR_NO_ERROR);
  });
}
