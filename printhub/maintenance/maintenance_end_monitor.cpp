#include "printhub/maintenance/maintenance_end_monitor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_facade.h"

using zel::ZELERROR_NO_ERROR;

namespace {

std::atomic<long long> g_poll_ms{2000};

constexpr int kInnerIdle = 0;
constexpr int kInnerSplicePaper = 14;
constexpr int kChannelFailure = -9007;

bool AlwaysPasses(std::int32_t id) {
  static constexpr std::int32_t kIds[] = {2,  3,  5,  6,  7,  10, 14, 15,   16,   17,
                                          19, 25, 29, 38, 39, 40, 43, 1031, 1036, 1038};
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

}  // namespace

CMaintenanceEndMonitor::~CMaintenanceEndMonitor() = default;

void CMaintenanceEndMonitor::SetPollInterval(std::chrono::milliseconds interval) { g_poll_ms = interval.count(); }

int CMaintenanceEndMonitor::CheckMaintenanceErrorEvents(std::int32_t id, const PSPrinterStatus& record) {
  if (AlwaysPasses(id)) return ZELERROR_NO_ERROR;
  const int count = std::clamp<int>(record.nEventCount, 0, static_cast<int>(kPSMaxEvents));
  for (int i = 0; i < count; ++i) {
    SZELErrorControlInfo info{};
    if (CZELErrorCtrlTbl::GetInstance()->Get(record.events[i].nEventID, info) != ZELERROR_NO_ERROR) continue;
    if (info.bInvalidAutoRetry) {
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::CheckMaintenanceErrorEvents",
                    "SSS$ Detect bInvalidAutoRetry Error!!! eID[%d].", record.events[i].nEventID);
      return ZELERROR_PS_MAINTENANCE_ERROR;
    }
  }
  if (record.nInnerState == kInnerSplicePaper) return ZELERROR_PS_MAINTENANCE_PRINT_ERROR;
  return ZELERROR_NO_ERROR;
}

int CMaintenanceEndMonitor::WaitingCompleteNormalMaintenance(std::int32_t id, IPrinterUnitFacade* unit,
                                                             CMaintenanceObj* maintenance,
                                                             const PSPrinterStatus& record, bool* done) {
  if (!unit || !maintenance || !done) return zel::ZELERROR_PARAMETER;
  switch (id) {
    case ZELMaintenanceID_ExecuteCheckup: {
      const CZELVariant* request = maintenance->GetRequest();
      if (!request || request->GetTag() != ZELTag_Maintenance_MaintenanceLevel || !request->GetData() ||
          request->GetDataSize() < static_cast<int>(sizeof(std::int32_t)) || request->GetDataCount() < 1) {
        ZEL_TRACE_CHECK("ZELTag_Maintenance_MaintenanceLevel == ZEL_VariantGetTag(pRequest)", zel::ZELERROR_NO_UNIT);
        return zel::ZELERROR_NO_UNIT;
      }
      std::int32_t level = 0;
      std::memcpy(&level, request->GetData(), sizeof level);
      const int nErrCode = unit->ExecuteCheckup(level);
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
        return nErrCode == kChannelFailure ? nErrCode : ZELERROR_PS_CHECKUP_FAILED;
      }
      // The unit tells the client when the printer's start-up is over.
      *done = true;
      return ZELERROR_NO_ERROR;
    }
    case ZELMaintenanceID_AIDNozzleCheck: {
      // The first poll only arms the wait: the printer may not yet show
      // the operation it was sent.
      if (record.nInnerState != kInnerIdle || m_nLastInnerState == -1) {
        m_nLastInnerState = record.nInnerState;
        return ZELERROR_NO_ERROR;
      }
      CNotifyStatus* notifier = maintenance->GetNotifier();
      if (!notifier) return zel::ZELERROR_PARAMETER;
      CZELVariant reply;
      const int nErrCode = notifier->NotifyCompleteMaintenance(static_cast<std::uint32_t>(record.nSecondValue),
                                                               record.printer.nPrinterID, id, &reply,
                                                               ZELERROR_NO_ERROR);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      *done = true;
      m_nLastInnerState = -1;
      return ZELERROR_NO_ERROR;
    }
    default:
      return ZELERROR_NO_ERROR;  // no wait of its own: polls until aborted, stopped or off line
  }
}

int CMaintenanceEndMonitor::DoMonitoring(IPrinterUnitFacade* unit, void* context) {
  auto* maintenance = static_cast<CMaintenanceObj*>(context);
  if (!unit || !maintenance) return zel::ZELERROR_PARAMETER;
  const std::int32_t id = maintenance->GetMaintenanceID();
  PSPrinterStatus record{};
  const int result = zel::ZelGuard([&]() -> int {
    bool done = false;
    while (!done) {
      const WaitResult wait = SleepFor(std::chrono::milliseconds(g_poll_ms.load()));
      if (wait == WaitResult::kStopped) return static_cast<int>(ZELERROR_NO_ERROR);
      if (wait == WaitResult::kWoken) continue;
      ZEL_CHECK_OK(unit->GetPrinterStatus(&record));
      const int events = CheckMaintenanceErrorEvents(id, record);
      ZEL_CHECK(events == ZELERROR_NO_ERROR || events == ZELERROR_PS_MAINTENANCE_PRINT_ERROR, events);
      ZEL_CHECK(record.nServerState != 0, ZELERROR_PS_MAINTENANCE_ABORTED);  // off line
      ZEL_CHECK(!maintenance->IsAbortEndMonitor(), ZELERROR_PS_MAINTENANCE_ABORTED);
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoMonitoring", "MainteID %d, InnerState=%02xH ", id,
                    record.nInnerState);
      // Service-support IDs (1000 and up) have no wait here: they keep
      // polling until aborted, stopped or off line.
      if (id < 1000) ZEL_CHECK_OK(WaitingCompleteNormalMaintenance(id, unit, maintenance, record, &done));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (result != ZELERROR_NO_ERROR) NotifyError(unit, maintenance, record, result);
  return result;
}

void CMaintenanceEndMonitor::NotifyError(IPrinterUnitFacade*, CMaintenanceObj* maintenance,
                                         const PSPrinterStatus& record, int code) {
  CNotifyStatus* notifier = maintenance->GetNotifier();
  if (!notifier) return;
  const std::uint32_t client = maintenance->GetClientIP();
  if (notifier->IsReachable(client) == ZELERROR_NO_ERROR) {
    const int nErrCode = notifier->NotifyCompleteMaintenance(client, record.printer.nPrinterID,
                                                             maintenance->GetMaintenanceID(),
                                                             maintenance->GetRequest(), code);
    if (nErrCode != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoMonitoring", "DoMonitoring():communication error %d", nErrCode);
    return;
  }
  ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoMonitoring", "DoMonitoring():communication error %d", code);
}

int CMaintenanceEndMonitor::DoNotifyComplete(IPrinterUnitFacade* unit, int result, CMaintenanceObj* maintenance) {
  if (!unit || !maintenance || !maintenance->GetNotifier()) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    PSPrinterStatus record{};
    ZEL_CHECK_OK(unit->GetPrinterStatus(&record));
    const int nErrCode = maintenance->GetNotifier()->NotifyCompleteMaintenance(
        static_cast<std::uint32_t>(record.nSecondValue), record.printer.nPrinterID, maintenance->GetMaintenanceID(),
        maintenance->GetRequest(), result);
    if (nErrCode != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CMaintenanceEndMonitor::DoNotifyComplete", "DoNotifyComplete():error %d", nErrCode);
    return nErrCode;
  });
}
