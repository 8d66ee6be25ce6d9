#include "printhub/maintenance_facade.h"

#include "common/errors.h"
#include "platform/eventlog.h"
#include "printhub/notify_status.h"
#include "printhub/printer_info_file.h"
#include "printhub/printer_unit_owner.h"

std::int32_t CMaintenanceFacade::PSC_Initialize() {
  int nErrCode = CNotifyStatus::get().Initialize();
  if (nErrCode != zel::ZELERROR_NO_ERROR) {
    zel::ReportEvent("PrintHub", zel::EventType::Error, static_cast<unsigned short>(nErrCode), 1,
                     "CNotifyStatus::get()->Initialize()");
    return nErrCode;
  }
  PSControlPcRecord pc_info{};
  CPrinterInfoFile().GetControlPcInfo(&pc_info);
  return CPrinterUnitOwner::get().CreatePrinter(&pc_info);
}

std::int32_t CMaintenanceFacade::PSC_Unused(std::int32_t, std::int32_t) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_GetTime(std::int64_t*) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_RebootPrinter(std::int32_t, const PSRequester*) {
  return zel::ZELERROR_IMPLEMENTATION;
}
