#include "printhub/maintenance/maintenance_obj.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_facade.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;

static_assert(int{ZELERROR_PS_ORDER_NOT_BUILT} == int{zel::ZELERROR_NO_UNIT});

namespace {

// Printer inner states the state check tells apart.
constexpr int kInnerError = 2;
constexpr int kInnerSplicePaper = 14;

bool In(std::int32_t id, std::initializer_list<std::int32_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool InRange(std::int32_t id, std::int32_t low, std::int32_t high) { return id >= low && id <= high; }

// The lists whose end monitors must end before the printer units go at
// process exit. Made after the units' owner, so it is destroyed first.
class CMaintenanceExitGuard {
 public:
  static CMaintenanceExitGuard& Get() {
    static CMaintenanceExitGuard guard;
    return guard;
  }
  void Add(CMaintenanceAnalyze* list) {
    std::lock_guard lk(m_Lock);
    m_Lists.push_back(list);
  }
  static void Remove(CMaintenanceAnalyze* list) {
    if (s_bGone || !s_bMade) return;
    CMaintenanceExitGuard& guard = Get();
    std::lock_guard lk(guard.m_Lock);
    std::erase(guard.m_Lists, list);
  }
  ~CMaintenanceExitGuard() {
    std::vector<CMaintenanceAnalyze*> lists;
    {
      std::lock_guard lk(m_Lock);
      lists.swap(m_Lists);
    }
    for (CMaintenanceAnalyze* list : lists) list->StopAll();
    s_bGone = true;
  }

 private:
  CMaintenanceExitGuard() { s_bMade = true; }

  static inline bool s_bMade = false;
  static inline bool s_bGone = false;
  std::mutex m_Lock;
  std::vector<CMaintenanceAnalyze*> m_Lists;
};

}  // namespace

CMaintenanceObj::CMaintenanceObj() = default;

CMaintenanceObj::~CMaintenanceObj() {
  m_spEndMonitorThread.reset();
  m_spEndMonitor.reset();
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
  if (m_spEndMonitor) m_spEndMonitor->RequestStop();
}

void CMaintenanceObj::Release() {
  if (m_spEndMonitorThread && m_spEndMonitorThread->joinable()) m_spEndMonitorThread->join();
  m_VariantRef.reset();
}

bool CMaintenanceObj::PreMaintenanceCheck() {
  // Orders are held back only while an ink-cartridge error waits for the
  // operator; without that wait every order runs at once.
  return false;
}

template <typename Body>
void CMaintenanceObj::StartEndMonitor(Body&& body) {
  auto monitor = std::shared_ptr<CMaintenanceEndMonitor>(new (std::nothrow) CMaintenanceEndMonitor());
  if (!monitor) {
    ZEL_TRACE_MSG("CMaintenanceObj::WaitCompleteMaintenance", "Error new CMaintenanceEndMonitor");
    return;
  }
  try {
    m_spEndMonitorThread = std::make_shared<std::thread>(
        [monitor, this, body = std::forward<Body>(body)]() mutable { body(*monitor, m_pPrinterUnit, this); });
  } catch (...) {
    ZEL_TRACE_MSG("CMaintenanceObj::WaitCompleteMaintenance", "Error new boost::thread()");
    return;
  }
  m_spEndMonitor = monitor;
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

CMaintenanceAnalyze::~CMaintenanceAnalyze() {
  CMaintenanceExitGuard::Remove(this);
  DeleteMaintenanceObjects();
}

void CMaintenanceAnalyze::StopAtExit() { CMaintenanceExitGuard::Get().Add(this); }

void CMaintenanceAnalyze::StopAll() {
  {
    std::lock_guard lk(m_Lock);
    for (auto& object : m_queMaintenance) object->StopEndMonitor();
  }
  DeleteMaintenanceObjects();
}

bool CMaintenanceAnalyze::Builds(std::int32_t maintenance_id) { return CMaintenanceBody::Serves(maintenance_id); }

int CMaintenanceAnalyze::CreateMaintenanceObject(IPrinterUnitFacade* unit, std::int32_t id,
                                                 const CZELVariant* request, CNotifyStatus* notifier,
                                                 CMaintenanceFacade* facade, CMaintenanceObj** out) {
  if (out) *out = nullptr;
  return zel::ZelGuard([&]() -> int {
    // An ID without an operation of this engine is no order it can run.
    ZEL_CHECK(CMaintenanceBody::Serves(id), ZELERROR_PS_ORDER_NOT_BUILT);
    std::unique_ptr<CMaintenanceObj> object(new (std::nothrow) CMaintenanceBody());
    ZEL_CHECK(NULL != object, zel::ZELERROR_MEMORY);
    ZEL_CHECK_OK(object->Init(unit, id, request, notifier, facade));
    std::lock_guard lk(m_Lock);
    m_queMaintenance.push_back(std::move(object));
    if (out) *out = m_queMaintenance.back().get();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CMaintenanceAnalyze::DeleteMaintenanceObjects() {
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
