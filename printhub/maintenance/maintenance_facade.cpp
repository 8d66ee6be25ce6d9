#include "printhub/maintenance/maintenance_facade.h"

#include <cstring>
#include <ctime>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "platform/eventlog.h"
#include "platform/system_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_unit_facade.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/printer_unit_step.h"

using zel::ZELERROR_NO_ERROR;

using printhub_unit::UnitStep;

namespace {

constexpr std::int32_t kUniversalVersion = 0x40000;
constexpr std::uint32_t kLoopback = 0x7F000001u;
// Where the universal order's record names its printer, and where the
// abort record names the maintenance to abort.
constexpr std::size_t kOrderPrinterOffset = 8;
constexpr std::size_t kAbortMaintenanceOffset = 32;

std::uint32_t RequesterOf(const PSRequester* requester) { return requester ? requester->nClientIP : 0; }

void ReportStartFailure(int code, const char* step) {
  zel::ReportEvent("PrintHub", zel::EventType::Error, static_cast<unsigned short>(code), 1, step);
}

// A 32-bit field of a variant's data; false when the data is shorter.
bool FieldAt(const CZELVariant& v, std::size_t offset, std::int32_t* out) {
  const std::uint8_t* data = VariantDataAtLeast(&v, offset + sizeof(std::int32_t));
  if (!data) return false;
  std::memcpy(out, data + offset, sizeof *out);
  return true;
}

}  // namespace

bool ZELCheckSoftVersionInfoVersion(std::int32_t client_version) { return client_version == kUniversalVersion; }

CMaintenanceFacade::CMaintenanceFacade() = default;

CMaintenanceFacade::~CMaintenanceFacade() {
  if (m_bStopAtExit) CPrinterUnitOwner::RemoveExitStopIfAlive(this);
}

std::int32_t CMaintenanceFacade::PSC_Initialize() {
  return UnitStep(
      "CMaintenanceFacade::PSC_Initialize",
      [&]() -> int {
        int nErrCode = CNotifyStatus::get().Initialize();
        if (nErrCode != ZELERROR_NO_ERROR) {
          ReportStartFailure(nErrCode, "CNotifyStatus::get()->Initialize()");
          return nErrCode;
        }
        PSControlPcRecord pc_info{};
        ReadPrinterInfo(&pc_info);
        nErrCode = CPrinterUnitOwner::get().CreatePrinter(&pc_info);
        if (nErrCode != ZELERROR_NO_ERROR) {
          ReportStartFailure(nErrCode, "CPrinterUnitOwner::get()->CreatePrinter");
          return nErrCode;
        }
        // Running orders and universal notices end before the units go at
        // exit.
        if (!m_bStopAtExit.exchange(true))
          CPrinterUnitOwner::get().AddExitStop(this, [this] {
            m_oMaintenance.StopAll();
            m_oUniversal.StopAll();
          });
        char16_t path[kZELPathChars] = {};
        ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, 100, 1, path));
        CZELVersionFile file;
        ZEL_CHECK_OK(file.Open(path));
        SZELSystemVersionInfo system{}, controller{};
        ZEL_CHECK_OK(file.GetWholeSystemVersion(system));
        ZEL_CHECK_OK(file.GetControllerSystemVersion(controller));
        ZEL_TRACE_MSG("CMaintenanceFacade::PSC_Initialize",
                      "PssService has started. SystemVersion : %d.%d.%d ControllerSoftVersion : %d.%d.%d",
                      system.nMajor, system.nMinor, system.nRevision, controller.nMajor, controller.nMinor,
                      controller.nRevision);
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
}

std::int32_t CMaintenanceFacade::ReadPrinterInfo(PSControlPcRecord* info) {
  if (!info) return zel::ZELERROR_PARAMETER;
  return UnitStep("CMaintenanceFacade::ReadPrinterInfo", [&] { return CPrinterInfoFile().GetControlPcInfo(info); });
}

std::int32_t CMaintenanceFacade::PSC_GetControlPcInfo(PSControlPcRecord* info) { return ReadPrinterInfo(info); }

std::int32_t CMaintenanceFacade::PSC_Unused(std::int32_t, std::int32_t) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_GetTime(std::int64_t*) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_RebootPrinter(std::int32_t, const PSRequester*) {
  return zel::ZELERROR_IMPLEMENTATION;
}

std::int32_t CMaintenanceFacade::PSC_StartCheckup(std::int32_t printer, const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_StartCheckup", [&]() -> int {
    return UnitOf(printer, zel::ZELERROR_NO_UNIT)->UpdatePrinterStatus(RequesterOf(requester), PSRequest_StartCheckup);
  });
}

std::int32_t CMaintenanceFacade::PSC_TerminateCheckup(std::int32_t printer, const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_TerminateCheckup", [&]() -> int {
    return UnitOf(printer, zel::ZELERROR_NO_UNIT)
        ->UpdatePrinterStatus(RequesterOf(requester), PSRequest_TerminateCheckup);
  });
}

std::int32_t CMaintenanceFacade::PSC_StartMaintenance(std::int32_t printer, const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_StartMaintenance", [&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer, zel::ZELERROR_NO_UNIT);
    ZEL_CHECK_OK(unit->UpdatePrinterStatus(RequesterOf(requester), PSRequest_StartMaintenance));
    return unit->SuspendCoverOpenResetCheck();
  });
}

std::int32_t CMaintenanceFacade::PSC_ExecuteCheckup(std::int32_t printer, const PSRequester* requester,
                                                    std::int32_t item) {
  return UnitStep("CMaintenanceFacade::PSC_ExecuteCheckup", [&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer, zel::ZELERROR_NO_UNIT);
    ZEL_CHECK_OK(unit->UpdatePrinterStatus(RequesterOf(requester), PSRequest_ExecuteCheckup));
    CZELVariant param;
    ZEL_CHECK_OK(param.Set(ZELTag_Maintenance_MaintenanceLevel, sizeof item, 1, &item));
    CZELVariant request;
    ZEL_CHECK_OK(CZELMaintenanceParser().BuildRequestInfo(printer, ZELMaintenanceID_ExecuteCheckup, 0, &param,
                                                          &request));
    const int size = request.GetBlockSize();
    ZEL_CHECK(size > 0 && request.GetBlock() != NULL, zel::ZELERROR_MEMORY);
    return PSC_ExecuteMaintenance(requester, static_cast<const std::uint8_t*>(request.GetBlock()),
                                  static_cast<std::uint32_t>(size));
  });
}

std::int32_t CMaintenanceFacade::PSC_ExecuteMaintenance(const PSRequester* requester, const std::uint8_t* data,
                                                        std::uint32_t length) {
  return UnitStep("CMaintenanceFacade::PSC_ExecuteMaintenance", [&]() -> int {
    ZEL_CHECK(data != nullptr && length > 0 && length <= 0x7FFFFFFFu, zel::ZELERROR_PARAMETER);
    CZELVariant request;
    ZEL_CHECK_OK(request.SetFromBlock(static_cast<int>(length), data));
    ZELMaintenanceHeader header{};
    CZELVariant param;
    ZEL_CHECK_OK(CZELMaintenanceParser().ParseMaintenanceInfo(&request, &header, &param));
    IPrinterUnitFacade* unit = UnitOf(header.printer_number, zel::ZELERROR_NO_UNIT);
    const std::int32_t id = header.maintenance_id;
    // An order the engine cannot run leaves the printer's state as it is.
    ZEL_CHECK(CMaintenanceAnalyze::Builds(id), ZELERROR_PS_ORDER_NOT_BUILT);
    ZEL_CHECK_OK(CMaintenanceObj::CheckPrinterState(unit, id));
    PSRequestID state_request = PSRequest_ExecuteMaintenance;
    if (id == ZELMaintenanceID_MechanismShutDown) state_request = PSRequest_MechanismShutdown;
    if (id == ZELMaintenanceID_SystemShutDown || id == ZELMaintenanceID_SystemShutDownSS)
      state_request = PSRequest_SystemShutdown;
    ZEL_CHECK_OK(unit->UpdatePrinterStatus(RequesterOf(requester), state_request));
    CMaintenanceObj* pMaintenanceObj = nullptr;
    ZEL_CHECK_OK(m_oMaintenance.CreateMaintenanceObject(unit, id, &param, &CNotifyStatus::get(), this,
                                                        &pMaintenanceObj));
    ZEL_CHECK(NULL != pMaintenanceObj, zel::ZELERROR_MEMORY);
    return unit->ExecuteMaintenance(pMaintenanceObj);
  });
}

std::int32_t CMaintenanceFacade::PSC_GetPrinterStatus(std::int32_t printer, const PSRequester*,
                                                      PSPrinterStatus* status, PSStatusKind kind) {
  return UnitStep("CMaintenanceFacade::PSC_GetPrinterStatus", [&]() -> int {
    ZEL_CHECK(status != nullptr, zel::ZELERROR_PARAMETER);
    IPrinterUnitFacade* unit = UnitOf(printer, zel::ZELERROR_PS_NO_PRINTER);
    switch (kind) {
      case PS_STATUS_ALL:
        return unit->GetPrinterStatus(status);
      case PS_STATUS_STATE:
        status->nServerState = static_cast<std::uint32_t>(unit->GetPrinterState());
        return static_cast<int>(ZELERROR_NO_ERROR);
      case PS_STATUS_EVENTS: {
        std::int32_t count = 0;
        ZEL_CHECK_OK(unit->GetEventInfo(&count, status->events));
        status->nEventCount = count;
        return static_cast<int>(ZELERROR_NO_ERROR);
      }
      default:
        return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
  });
}

std::int32_t CMaintenanceFacade::PSC_GetMagazineList(std::int32_t printer, const PSRequester*,
                                                     PSMagazineList* list) {
  return UnitStep("CMaintenanceFacade::PSC_GetMagazineList", [&]() -> int {
    ZEL_CHECK(list != nullptr, zel::ZELERROR_PARAMETER);
    return UnitOf(printer, zel::ZELERROR_NO_UNIT)->GetMagazineList(list);
  });
}

std::int32_t CMaintenanceFacade::PSC_GetFirmwareVersionInfo(std::int32_t printer, const PSRequester*,
                                                            PSFirmwareVersion* version) {
  return UnitStep("CMaintenanceFacade::PSC_GetFirmwareVersionInfo", [&]() -> int {
    ZEL_CHECK(version != nullptr, zel::ZELERROR_PARAMETER);
    return UnitOf(printer, zel::ZELERROR_PS_NO_PRINTER)->GetFirmwareVersionInfo(version);
  });
}

std::int32_t CMaintenanceFacade::PSC_SetTime(const std::int64_t* time) {
  return UnitStep("CMaintenanceFacade::PSC_SetTime", [&]() -> int {
    ZEL_CHECK(time != nullptr, zel::ZELERROR_PARAMETER);
    const std::time_t seconds = static_cast<std::time_t>(*time);
    std::tm local{};
    const int nErr = (seconds < 0 || localtime_r(&seconds, &local) == nullptr) ? 1 : 0;
    ZEL_CHECK(nErr == 0, zel::ZELERROR_UNKNOWN);
    const int result = zel::SetSystemClock(*time);
    if (result != 0) {
      ZEL_TRACE_MSG("CMaintenanceFacade::PSC_SetTime", "SetLocalTime: %s",
                    zel::SystemControlErrorText(result).c_str());
      ZEL_CHECK(result == 0, zel::ZELERROR_UNKNOWN);
    }
    // Polling follows the new clock.
    if (IPrinterUnitFacade* unit = CPrinterUnitOwner::get().GetFirstPrinterUnit()) unit->SetNormalMonitorInterval();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CMaintenanceFacade::PSC_TerminateMaintenance(std::int32_t printer, const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_TerminateMaintenance", [&]() -> int {
    IPrinterUnitFacade* unit = UnitOf(printer, zel::ZELERROR_NO_UNIT);
    const std::uint32_t client = RequesterOf(requester);
    ZEL_CHECK_OK(unit->UpdatePrinterStatus(client, PSRequest_TerminateMaintenance));
    const std::int32_t newest = m_oMaintenance.DeleteMaintenanceObjects();
    unit->ResumeCoverOpenResetCheck(client);
    PSPrinterStatus record{};
    ZEL_CHECK_OK(unit->GetPrinterStatus(&record));
    if (CPrintServerConfig::get().m_bShutdownFlag && record.controlPc.byFlag != 0 &&
        newest == ZELMaintenanceID_SystemShutDown)
      StartShutdown();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

void CMaintenanceFacade::StartShutdown() {
  ZEL_TRACE_IN("CMaintenanceFacade::StartShutdown");
  const int result = zel::PowerOffSystem();
  if (result != 0) {
    ZEL_TRACE_MSG("CMaintenanceFacade::StartShutdown", "AdjustTokenPrivileges() : Error");
    ZEL_TRACE_MSG("CMaintenanceFacade::StartShutdown", "power off: %s",
                  zel::SystemControlErrorText(result).c_str());
  }
}

std::int32_t CMaintenanceFacade::PSC_DiscoveryServer(const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_DiscoveryServer", [&]() -> int {
    PSControlPcRecord info{};
    ZEL_CHECK_OK(ReadPrinterInfo(&info));
    if (info.nIP == kLoopback) return static_cast<int>(ZELERROR_NO_ERROR);
    return CNotifyStatus::get().NotifyControlPcInfo(requester, &info);
  });
}

std::int32_t CMaintenanceFacade::PSC_CommunicationErrorOccurred(const PSRequester* requester) {
  return UnitStep("CMaintenanceFacade::PSC_CommunicationErrorOccurred", [&]() -> int {
    IPrinterUnitFacade* pPrinterUnit = CPrinterUnitOwner::get().GetFirstPrinterUnit();
    ZEL_CHECK(NULL != pPrinterUnit, zel::ZELERROR_NO_UNIT);
    const std::uint32_t client = RequesterOf(requester);
    pPrinterUnit->SetNetworkErrorOccurred(&client);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CMaintenanceFacade::PSC_ExecuteUniversalOrder(std::uint32_t client_ip, std::int32_t client_version,
                                                           std::int32_t order_id, const std::uint8_t* data,
                                                           std::uint32_t length) {
  ZEL_TRACE_IN("CMaintenanceFacade::PSC_ExecuteUniversalOrder");
  return UnitStep("CMaintenanceFacade::PSC_ExecuteUniversalOrder", [&]() -> int {
    ZEL_CHECK(ZELCheckSoftVersionInfoVersion(client_version), -5011);
    ZEL_CHECK(data != nullptr && length > 0 && length <= 0x7FFFFFFFu, zel::ZELERROR_PARAMETER);
    CZELVariant request;
    ZEL_CHECK_OK(request.SetFromBlock(static_cast<int>(length), data));
    std::int32_t printer = 0;
    ZEL_CHECK(FieldAt(request, kOrderPrinterOffset, &printer), zel::ZELERROR_NO_UNIT);
    IPrinterUnitFacade* unit = UnitOf(printer, zel::ZELERROR_NO_UNIT);
    CUniversalObj* pUniversal = m_oUniversal.CreateUniversalObject(unit, static_cast<std::uint32_t>(order_id));
    ZEL_CHECK(NULL != pUniversal, zel::ZELERROR_MEMORY);
    int nErrCode = ExecuteUniversalOrderOnFacade(order_id, client_ip, &request);
    if (nErrCode == ZELERROR_NO_ERROR)
      nErrCode = pUniversal->DoUniversalOrder(static_cast<std::uint32_t>(order_id), client_ip, &request);
    if (nErrCode != ZELERROR_NO_ERROR) {
      // A failed order sends no notice; it leaves the queue at once.
      pUniversal->SetComplete(true);
      return nErrCode;
    }
    pUniversal->AsyncNotifyCompleteUniversal(nErrCode);
    return nErrCode;
  });
}

std::int32_t CMaintenanceFacade::ExecuteUniversalOrderOnFacade(std::int32_t order_id, std::uint32_t client_ip,
                                                               const CZELVariant* request) {
  if (order_id == ZELUniversalRequestID_AbortMaintenance) return AbortMaintenance(client_ip, request);
  return ZELERROR_NO_ERROR;
}

std::int32_t CMaintenanceFacade::AbortMaintenance(std::uint32_t, const CZELVariant* request) {
  return UnitStep("CMaintenanceFacade::AbortMaintenance", [&]() -> int {
    ZEL_CHECK(NULL != request, zel::ZELERROR_PARAMETER);
    ZEL_CHECK(ZELTag_Universal_MaintenanceAbortInfo == request->GetTag(), zel::ZELERROR_PARAMETER);
    ZEL_CHECK(NULL != request->GetData(), zel::ZELERROR_PARAMETER);
    std::int32_t printer = 0, id = 0;
    ZEL_CHECK(FieldAt(*request, kOrderPrinterOffset, &printer) && FieldAt(*request, kAbortMaintenanceOffset, &id),
              zel::ZELERROR_PARAMETER);
    UnitOf(printer, zel::ZELERROR_NO_UNIT);
    if (m_oMaintenance.AbortNewest(id))
      ZEL_TRACE_MSG("CMaintenanceFacade::AbortMaintenance", "Maintenannce EndMonitor Abort. PrterID[%d] MntID[%d]",
                    printer, id);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
