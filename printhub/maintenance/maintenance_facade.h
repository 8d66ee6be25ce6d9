#pragma once
// The maintenance facade: the print server's facade for everything but
// product printing. It starts the print-server core (notifier, printer
// units, versions) and serves checkups, maintenance orders, time, printer
// status, magazine list, firmware versions, discovery, communication
// errors and universal orders.
#include <atomic>
#include <cstdint>

#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/maintenance/universal_analyze.h"
#include "printhub/service/unserved_facade.h"

class CZELVariant;
class IPrinterUnitFacade;

// Universal order that aborts a running maintenance, and its record's tag.
inline constexpr std::int32_t ZELUniversalRequestID_AbortMaintenance = 0x20000003;
inline constexpr std::uint32_t ZELTag_Universal_MaintenanceAbortInfo = 10001;

class CMaintenanceFacade : public CUnservedFacade {
 public:
  CMaintenanceFacade();
  ~CMaintenanceFacade() override;

  std::int32_t PSC_ExecuteCheckup(std::int32_t printer, const PSRequester* requester, std::int32_t item) override;
  std::int32_t PSC_ExecuteMaintenance(const PSRequester* requester, const std::uint8_t* data,
                                      std::uint32_t length) override;
  std::int32_t PSC_GetControlPcInfo(PSControlPcRecord* info) override;
  std::int32_t PSC_GetMagazineList(std::int32_t printer, const PSRequester* requester, PSMagazineList* list) override;
  std::int32_t PSC_GetPrinterStatus(std::int32_t printer, const PSRequester* requester, PSPrinterStatus* status,
                                    PSStatusKind kind) override;
  std::int32_t PSC_Unused(std::int32_t, std::int32_t) override;
  std::int32_t PSC_GetFirmwareVersionInfo(std::int32_t printer, const PSRequester* requester,
                                          PSFirmwareVersion* version) override;
  std::int32_t PSC_GetTime(std::int64_t* time) override;
  std::int32_t PSC_Initialize() override;
  std::int32_t PSC_RebootPrinter(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_SetTime(const std::int64_t* time) override;
  std::int32_t PSC_StartCheckup(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_StartMaintenance(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_TerminateCheckup(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_TerminateMaintenance(std::int32_t printer, const PSRequester* requester) override;
  std::int32_t PSC_DiscoveryServer(const PSRequester* requester) override;
  std::int32_t PSC_CommunicationErrorOccurred(const PSRequester* requester) override;
  std::int32_t PSC_ExecuteUniversalOrder(std::uint32_t client_ip, std::int32_t client_version, std::int32_t order_id,
                                         const std::uint8_t* data, std::uint32_t length) override;

  // Powers the control PC off; failures are only traced.
  virtual void StartShutdown();
  // The control-PC information of the printer information file; -1002
  // when the file is missing.
  virtual std::int32_t ReadPrinterInfo(PSControlPcRecord* info);
  // The facade's own part of a universal order: the abort order aborts.
  virtual std::int32_t ExecuteUniversalOrderOnFacade(std::int32_t order_id, std::uint32_t client_ip,
                                                     const CZELVariant* request);
  virtual std::int32_t AbortMaintenance(std::uint32_t client_ip, const CZELVariant* request);

  // Running maintenance orders (the newest last).
  CMaintenanceAnalyze& MaintenanceObjects() { return m_oMaintenance; }

 private:
  std::atomic<bool> m_bStopAtExit{false};
  CMaintenanceAnalyze m_oMaintenance;
  CUniversalAnalyze m_oUniversal;
};

// Whether a client's software version may send universal orders.
bool ZELCheckSoftVersionInfoVersion(std::int32_t client_version);
