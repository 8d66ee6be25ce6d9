#pragma once
// Watches one maintenance order on a thread of its own: polls the printer
// unit's status record every 2 seconds, decides per maintenance ID when the
// order is over and tells the ordering client through the notifier; any
// failure ends the watch with one error notice.
#include <chrono>
#include <cstdint>

#include "printhub/unit/object_monitor_base.h"
#include "printhub/service/print_server_records.h"

class CMaintenanceObj;

class CMaintenanceEndMonitor : public CObjectMonitorBase {
 public:
  CMaintenanceEndMonitor() = default;
  ~CMaintenanceEndMonitor() override;

  // The polling loop; context is the CMaintenanceObj. 0 when the order
  // completed (its notice sent) or the monitor was stopped, else the code
  // the error notice carried.
  int DoMonitoring(IPrinterUnitFacade* unit, void* context) override;
  // Sends the completion notice with the result at once.
  int DoNotifyComplete(IPrinterUnitFacade* unit, int result, CMaintenanceObj* maintenance);

  // One poll of a regular maintenance ID; sets done when the order is over.
  int WaitingCompleteNormalMaintenance(std::int32_t maintenance_id, IPrinterUnitFacade* unit,
                                       CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // -8012 when an event of the record allows no automatic retry, -8013 for
  // a splice-paper state, else 0; some IDs always pass.
  static int CheckMaintenanceErrorEvents(std::int32_t maintenance_id, const PSPrinterStatus& record);

  // Time between polls (tests shorten it).
  static void SetPollInterval(std::chrono::milliseconds interval);

 private:
  void NotifyError(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                   int code);

  // Inner state seen at the previous poll; -1: nothing seen yet.
  std::int32_t m_nLastInnerState = -1;
};
