#include "printhub/maintenance/maintenance_obj.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/notification/event_reply_waiter.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_facade.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;

static_assert(int{ZELERROR_PS_ORDER_NOT_BUILT} == int{zel::ZELERROR_NO_UNIT});

namespace {

// Printer inner states the state check and the wake-up tell apart.
constexpr int kInnerError = 2;
constexpr int kInnerDoing = 11;
constexpr int kInnerSplicePaper = 14;
constexpr int kInnerSleep1 = 224;
constexpr int kInnerSleep2 = 225;

constexpr std::uint32_t kReqWakeUp = 0x10007;    // ZEL_MC_REQ_OP_WAKEUP
constexpr std::uint32_t kReqStatus = 0x2000b;    // machine-control status record
constexpr std::uint32_t kTagPrtStatus = 1000004;  // ZELTag_MCRequest_PrtStatus
constexpr auto kWakeUpPoll = std::chrono::milliseconds(4000);
constexpr auto kWakeUpLimit = std::chrono::seconds(300);

bool In(std::int32_t id, std::initializer_list<std::int32_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool InRange(std::int32_t id, std::int32_t low, std::int32_t high) { return id >= low && id <= high; }

}  // namespace

// What the reply waiter runs: this object's operation and its hand-over.
class CMaintenanceObj::ReplyWaiterTarget : public CEventReplyWaiter::Maintenance {
 public:
  explicit ReplyWaiterTarget(CMaintenanceObj* object) : m_pObject(object) {}
  int DoMaintenance(bool* wait) override { return m_pObject->DoMaintenance(wait); }
  int WaitCompleteMaintenance() override {
    m_pObject->WaitCompleteMaintenance();
    return ZELERROR_NO_ERROR;
  }
  int AsyncNotifyCompleteMaintenance(int result) override {
    m_pObject->AsyncNotifyCompleteMaintenance(result);
    return ZELERROR_NO_ERROR;
  }

 private:
  CMaintenanceObj* m_pObject;
};

CMaintenanceObj::CMaintenanceObj() = default;

CMaintenanceObj::~CMaintenanceObj() {
  m_spEndMonitorThread.reset();
  m_spEndMonitor.reset();
  m_spReplyWaitThread.reset();
  m_spReplyWaiter.reset();
}

int CMaintenanceObj::Init(IPrinterUnitFacade* unit, std::int32_t maintenance_id, const CZELVariant* request,
                          CNotifyStatus* notifier, CMaintenanceFacade* facade) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(unit != nullptr && notifier != nullptr && facade != nullptr, zel::ZELERROR_PARAMETER);
    m_pFacade = facade;
    m_pPrinterUnit = unit;
    m_nMaintenanceID = maintenance_id;
    m_VariantRef = std::make_unique<CZELVariant>();
    if (request) *m_VariantRef = *request;
    m_pNotifier = notifier;
    PSPrinterStatus record{};
    int nErrCode = unit->GetPrinterStatus(&record);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_WORD("ZELERROR_NO_ERROR == nErrCode", "bail");
      return nErrCode;
    }
    m_unClientIP = static_cast<std::uint32_t>(record.nSecondValue);
    ZEL_CHECK(0 != m_unClientIP, zel::ZELERROR_UNKNOWN);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

void CMaintenanceObj::StopEndMonitor() {
  if (m_spReplyWaiter) m_spReplyWaiter->Stop();
  std::lock_guard lk(m_MonitorLock);
  if (m_spEndMonitor) m_spEndMonitor->RequestStop();
}

void CMaintenanceObj::StopReplyWaiter() {
  if (m_spReplyWaiter) m_spReplyWaiter->Stop();
  if (m_spReplyWaitThread && m_spReplyWaitThread->joinable()) m_spReplyWaitThread->join();
}

void CMaintenanceObj::Release() {
  // The waiter would otherwise run this object after it is gone; it may
  // have started the end monitor, so that is joined after it.
  StopReplyWaiter();
  std::shared_ptr<std::thread> thread;
  {
    std::lock_guard lk(m_MonitorLock);
    thread = m_spEndMonitorThread;
  }
  if (thread && thread->joinable()) thread->join();
  m_VariantRef.reset();
}

bool CMaintenanceObj::PreMaintenanceCheck() {
  static constexpr const char* kMethod = "CMaintenanceObj::PreMaintenanceCheck";
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(m_pPrinterUnit);
  if (!IsInkUsingMaintenanceID(m_nMaintenanceID, true) || !unit) return false;
  CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
  if (!frequency || !frequency->IsNotificationDue()) return false;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    m_pReplyTarget.reset(new (std::nothrow) ReplyWaiterTarget(this));
    ZEL_CHECK(m_pReplyTarget != nullptr, zel::ZELERROR_UNKNOWN);
    m_spReplyWaiter.reset(new (std::nothrow) CEventReplyWaiter(m_pReplyTarget.get()));
    if (!m_spReplyWaiter) {
      ZEL_TRACE_CHECK("m_spReplyWaiter != false", zel::ZELERROR_UNKNOWN);
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    try {
      std::shared_ptr<CEventReplyWaiter> waiter = m_spReplyWaiter;
      const std::uint32_t client = m_unClientIP;
      m_spReplyWaitThread = std::make_shared<std::thread>([waiter, unit, client] { waiter->WaitEventReply(unit, client); });
    } catch (...) {
      m_spReplyWaiter.reset();
      ZEL_TRACE_CHECK("m_spReplyWaitThread != false", zel::ZELERROR_UNKNOWN);
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "Failed PreMaintenanceCheck: %d", nErrCode);
    return false;
  }
  return true;
}

template <typename Body>
void CMaintenanceObj::StartEndMonitor(Body&& body) {
  static constexpr const char* kMethod = "CMaintenanceObj::WaitCompleteMaintenance";
  auto monitor = std::shared_ptr<CMaintenanceEndMonitor>(new (std::nothrow) CMaintenanceEndMonitor());
  bool started = false;
  if (!monitor) {
    ZEL_TRACE_MSG(kMethod, "Error new CMaintenanceEndMonitor");
  } else {
    std::lock_guard lk(m_MonitorLock);
    try {
      m_spEndMonitorThread = std::make_shared<std::thread>(
          [monitor, this, body = std::forward<Body>(body)]() mutable { body(*monitor, m_pPrinterUnit, this); });
      m_spEndMonitor = monitor;
      started = true;
    } catch (...) {
      ZEL_TRACE_MSG(kMethod, "Error new boost::thread()");
    }
  }
  if (started || !m_pNotifier || !m_pPrinterUnit) return;
  // Without a monitor the order would never complete for the client.
  PSPrinterStatus record{};
  m_pPrinterUnit->GetPrinterStatus(&record);
  m_pNotifier->NotifyCompleteMaintenance(m_unClientIP, record.printer.nPrinterID, m_nMaintenanceID, nullptr,
                                         zel::ZELERROR_MEMORY);
}

void CMaintenanceObj::WaitCompleteMaintenance() {
  StartEndMonitor([](CMaintenanceEndMonitor& monitor, IPrinterUnitFacade* unit, CMaintenanceObj* self) {
    monitor.DoMonitoring(unit, self);
  });
}

void CMaintenanceObj::AsyncNotifyCompleteMaintenance(int result) {
  StartEndMonitor([result](CMaintenanceEndMonitor& monitor, IPrinterUnitFacade* unit, CMaintenanceObj* self) {
    monitor.DoNotifyComplete(unit, result, self);
  });
}

int CMaintenanceObj::AbortEndMonitor() {
  m_bAbort = true;
  return ZELERROR_NO_ERROR;
}

bool CMaintenanceObj::IsAbortEndMonitor() { return m_bAbort; }

int CMaintenanceObj::GetPrinterStatusRecord(std::uint8_t* record) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    CZELVariant in, out;
    ZEL_CHECK_OK(mc->Request(kReqStatus, &in, &out));
    if (out.GetTag() != kTagPrtStatus || out.GetData() == nullptr || out.GetDataSize() <= 0)
      return static_cast<int>(ZELERROR_NO_ERROR);
    const std::size_t bytes = std::min<std::size_t>(kMcStatusRecordSize, VariantDataBytes(out));
    std::memset(record, 0, kMcStatusRecordSize);
    std::memcpy(record, out.GetData(), bytes);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceObj::GetUnitValue(int* value) {
  if (!value) return zel::ZELERROR_PARAMETER;
  std::uint8_t record[kMcStatusRecordSize] = {};
  record[1] = static_cast<std::uint8_t>(*value);
  const int nErrCode = GetPrinterStatusRecord(record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *value = record[1];
  return ZELERROR_NO_ERROR;
}

int CMaintenanceObj::WakeUpPrinter() {
  static constexpr const char* kMethod = "CMaintenanceObj::WakeUpPrinter";
  return zel::ZelGuard([&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(m_pPrinterUnit);
    ZEL_CHECK(unit != nullptr && unit->GetMachineCtrl() != nullptr, zel::ZELERROR_UNKNOWN);
    int state = 0;
    ZEL_CHECK_OK(GetUnitValue(&state));
    if (state != kInnerSleep1 && state != kInnerSleep2) return static_cast<int>(ZELERROR_NO_ERROR);
    CZELVariant in, out;
    ZEL_CHECK_OK(unit->GetMachineCtrl()->Request(kReqWakeUp, &in, &out));
    const auto end = CMaintenanceClock::Now() + std::chrono::duration_cast<std::chrono::milliseconds>(kWakeUpLimit);
    for (;;) {
      ZEL_CHECK_OK(GetUnitValue(&state));
      if (state != kInnerDoing && state != kInnerSleep1 && state != kInnerSleep2)
        return static_cast<int>(ZELERROR_NO_ERROR);
      if (CMaintenanceClock::Now() >= end) {
        ZEL_TRACE_MSG(kMethod, "wake up timed out. state[%d]", state);
        return static_cast<int>(ZELERROR_PS_WAKE_UP_TIMEOUT);
      }
      CMaintenanceClock::Sleep(kWakeUpPoll);
    }
  });
}

bool CMaintenanceObj::IsInkUsingMaintenanceID(std::int32_t id, bool without_charts) {
  if (In(id, {9, 46, 1008, 1011, 1020, 1024, 1026, 1029, 1034, 1040, 1043, 1048, 1100, 1161}) ||
      InRange(id, 19, 23) || InRange(id, 1004, 1006) || InRange(id, 1014, 1018))
    return true;
  return !without_charts && In(id, {1025, 1027, 1030, 1057});
}

int CMaintenanceObj::CheckPrinterState(IPrinterUnitFacade* unit, std::int32_t id) {
  if (!unit) return zel::ZELERROR_PARAMETER;
  const int inner = unit->GetPrinterInnerStatus(false);
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  CTarnErrorCtrl* tarn = ctrl ? ctrl->GetTarnErrorCtrl() : nullptr;
  std::int32_t tarn_state = 0;
  if (tarn && tarn->GetErrorDetail(&tarn_state) != 0 && IsInkUsingMaintenanceID(id, false)) {
    ZEL_TRACE_MSG("CMaintenanceObj::CheckPrinterState", "Reject Request: MaintenanceID=%d", id);
    return ZELERROR_PS_MAINTENANCE_ERROR;
  }
  if (In(id, {2, 3, 4, 5, 6, 7, 10, 14, 15, 16, 17, 19, 25, 29, 38, 39, 40, 43, 1031, 1036, 1038, 1165}) ||
      InRange(id, 1200, 1203))
    return ZELERROR_NO_ERROR;
  if (In(id, {9, 21, 1008, 1011, 1040, 1043, 1048, 1057, 1100}) || InRange(id, 1004, 1006)) {
    if (inner >= 9 && inner <= 11) return ZELERROR_PS_MAINTENANCE_PRINTING;
  }
  if (inner == kInnerError) return ZELERROR_PS_MAINTENANCE_ERROR;
  if (inner == kInnerSplicePaper) return ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
  return ZELERROR_NO_ERROR;
}

// The object list.

CMaintenanceAnalyze::~CMaintenanceAnalyze() { StopAll(); }

void CMaintenanceAnalyze::StopAll() {
  {
    std::lock_guard lk(m_Lock);
    for (auto& object : m_queMaintenance) object->StopEndMonitor();
  }
  Release();
}

bool CMaintenanceAnalyze::Builds(std::int32_t maintenance_id) {
  return CMaintenanceBody::Serves(maintenance_id) || CServiceSupportBody::Serves(maintenance_id);
}

int CMaintenanceAnalyze::CreateMaintenanceObject(IPrinterUnitFacade* unit, std::int32_t id,
                                                 const CZELVariant* request, CNotifyStatus* notifier,
                                                 CMaintenanceFacade* facade, CMaintenanceObj** out) {
  if (out) *out = nullptr;
  return zel::ZelGuard([&]() -> int {
    // An ID without an operation of this engine is no order it can run.
    ZEL_CHECK(Builds(id), ZELERROR_PS_ORDER_NOT_BUILT);
    std::unique_ptr<CMaintenanceObj> object;
    if (CMaintenanceBody::Serves(id))
      object.reset(new (std::nothrow) CMaintenanceBody());
    else
      object.reset(new (std::nothrow) CServiceSupportBody());
    ZEL_CHECK(NULL != object, zel::ZELERROR_MEMORY);
    ZEL_CHECK_OK(object->Init(unit, id, request, notifier, facade));
    std::lock_guard lk(m_Lock);
    m_queMaintenance.push_back(std::move(object));
    if (out) *out = m_queMaintenance.back().get();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CMaintenanceAnalyze::DeleteMaintenanceObjects() {
  {
    // A watch that would never end would block the terminate for good.
    std::lock_guard lk(m_Lock);
    for (auto& object : m_queMaintenance) object->AbortEndMonitor();
  }
  return Release();
}

std::int32_t CMaintenanceAnalyze::Release() {
  std::deque<std::unique_ptr<CMaintenanceObj>> objects;
  {
    std::lock_guard lk(m_Lock);
    objects.swap(m_queMaintenance);
  }
  const std::int32_t newest = objects.empty() ? 0 : objects.back()->GetMaintenanceID();
  while (!objects.empty()) {
    objects.front()->Release();
    objects.pop_front();
  }
  return newest;
}

bool CMaintenanceAnalyze::AbortNewest(std::int32_t id) {
  std::lock_guard lk(m_Lock);
  if (m_queMaintenance.empty() || m_queMaintenance.back()->GetMaintenanceID() != id) return false;
  m_queMaintenance.back()->AbortEndMonitor();
  return true;
}

std::size_t CMaintenanceAnalyze::Count() {
  std::lock_guard lk(m_Lock);
  return m_queMaintenance.size();
}
