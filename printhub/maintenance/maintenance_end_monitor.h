#pragma once
// Watches one maintenance order on a thread of its own: polls the printer
// unit's status record every 2 seconds (on the maintenance clock), decides
// per maintenance ID when the order is over and tells the ordering client
// through the notifier; any failure ends the watch with one error notice.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "printhub/service/print_server_records.h"
#include "printhub/unit/object_monitor_base.h"

class CMaintenanceObj;
class CZELVariant;
class CNotifyStatus;
class CWorkingRecordFile;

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
  // Waits 2 seconds, then reads the printer's state: detected when idle.
  virtual int DetectWaitStatus(CMaintenanceObj* maintenance, bool* detected);
  // -8012 when an event of the record allows no automatic retry, -8013 for
  // a splice-paper state, else 0; some IDs always pass.
  static int CheckMaintenanceErrorEvents(std::int32_t maintenance_id, const PSPrinterStatus& record);
  // Answers the first splice-paper event (2106, 2107) as the operator would.
  static int ResetSplicePaperEvent(IPrinterUnitFacade* unit, const PSPrinterStatus& record);
  // Event 1012 (take the printed paper) into the working record and to the
  // client.
  static int NotifyRemovePrintedPaper(std::uint32_t client_ip, std::int32_t printer, CNotifyStatus* notifier,
                                      CWorkingRecordFile* record);
  // -8016 when the printer reports an AID fail warning.
  static int CheckAIDFailWarning(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance);
  // Adds the printed pattern's length to the page counters of its source.
  static int UpdateCounter(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance);
  // The client is gone while the unit closes its work: shut the printer
  // down and end the maintenance for it.
  static int SelfShutdown(CMaintenanceObj* maintenance, IPrinterUnitFacade* unit, const PSPrinterStatus& record);
  static int SelfTerminateMaintenance(CMaintenanceObj* maintenance, std::int32_t printer, PSRequester client,
                                      bool shutdown);

  // The reboot wait: complete once the printer is idle after its soft
  // reset (or 20 seconds idle without one seen).
  int WaitingCompleteSSReboot(std::int32_t maintenance_id, IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                              const PSPrinterStatus& record, bool* done);
  // The power cycle with a data step, one step per poll: mechanism off,
  // system off (at 242), the order's data step (at 240), clock and
  // start-up (at 240), completion once idle. The data step's error is
  // reported once the printer is up again.
  int WaitingCompleteSSRebootWithDataSet(std::int32_t maintenance_id, IPrinterUnitFacade* unit,
                                         CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);

  // One poll of a service-support ID: the wait of the ID.
  int WaitingCompleteServiceSupport(std::int32_t maintenance_id, IPrinterUnitFacade* unit,
                                    CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // After a service-support order ended with an error: the printer's
  // normal settings back (the door sensor on after a cleaning step, unless
  // the cartridge did not match).
  int RecoverServiceSupportState(std::int32_t maintenance_id, CMaintenanceObj* maintenance);

  // The update steps of the update orders.
  // The updater's path and arguments for the controller folder update.
  int PrepareSoftwareUpdate(const std::u16string& update_folder, std::u16string* updater,
                            std::vector<std::string>* arguments);
  // Replaces the installed Tools and Misc folders by those of the update,
  // the log-monitor service stopped first.
  int UpdateMiscellaneousFiles(const std::u16string& update_folder);
  // Copies the update's driver files over their installed copies when the
  // first differing one is older, with the spooler stopped meanwhile.
  int UpdateDriver(IPrinterUnitFacade* unit);

 private:
  void NotifyError(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record, int code);
  int WaitPrint(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int PollPrint(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // A print wait's common steps: the page is known printed from the
  // printer's page count when the poll missed the printing state; a print
  // not over within the bound ends the order with the print error.
  void DetectPagePrinted(CMaintenanceObj* maintenance, int inner, const char* method, const char* line);
  int PrintWaitBound(int result, bool done, const char* method);
  int WaitHeadCleaning(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                       bool* done);
  int WaitNozzle(std::int32_t id, IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                 const PSPrinterStatus& record, bool* done);
  int WaitPaperRemain(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int WaitWorkingRecordFile(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                            bool* done);
  int Notify(CMaintenanceObj* maintenance, const PSPrinterStatus& record, const CZELVariant* reply, int result);
  int SoftwareUpdate(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                     bool* done);
  int ExtractUpdateArchive(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // After an error or an end from outside in a power cycle: the order's
  // clean-up, the printer powered on again when it was left off, the status
  // polling back to normal, the steps cleared.
  void AbandonDataSet(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance);
  // The service-support waits.
  int NotifyCompletion(CMaintenanceObj* maintenance, const PSPrinterStatus& record);
  int WaitStepThenComplete(std::int32_t id, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                           bool* done);
  // The input check and the head information: the body fills the reply.
  int WaitReplyFilling(std::int32_t id, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // The motor measurement of the ID: -5511 when its verdict is not OK.
  int WaitMotorMeasure(std::int32_t id, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  // The calibration chart starts: the nozzle check over, judged by the
  // printer's AID flags.
  int WaitCalibrationStart(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                           bool* done);
  // The adjustment pattern prints: complete once the print is over.
  int WaitChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                       bool* done);
  int PollChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                       bool* done);
  // The calibration charts (printed by the operator PC): complete once the
  // chart product has printed and the printer has rested three polls.
  int WaitCalibrationChartPrinted(std::int32_t id, IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                  const PSPrinterStatus& record, bool* done);
  // The gray chart: the paper-removal notice once the chart product is
  // over, complete once the printer waits again.
  int WaitGrayChartPrinted(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                           bool* done);
  // The calibration data: the power cycle with the flash step when the
  // request asks for it, else complete at once.
  int WaitCalibrationSetData(std::int32_t id, IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                             const PSPrinterStatus& record, bool* done);
  // The output checks: sensor entries, motor entries, the nozzle check.
  int WaitOutputCheck(std::int32_t id, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int WaitCleanStart(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int WaitCleanStep(bool first_filling, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int WaitDetectDoing(std::int32_t id, CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  int WaitHeadMaintenanceAbort(CMaintenanceObj* maintenance, const PSPrinterStatus& record, bool* done);
  bool InDataSet() const { return m_bMechanismOff || m_bSystemOff || m_bDataSetDone || m_bPowerOn; }

  // Inner state seen at the previous poll; -1: nothing seen yet.
  std::int32_t m_nLastInnerState = -1;
  std::int32_t m_nResultCode = 0;
  bool m_bPrintingSeen = false;
  bool m_bErrorSeen = false;
  bool m_bCancelSent = false;
  bool m_bCleaningSeen = false;
  bool m_bDoingSeenCleaning = false;
  bool m_bPrintCompleted = false;
  // Start of a print wait on the maintenance clock; -1: not started.
  std::chrono::milliseconds m_PrintWaitStart{-1};
  // Service-support waits.
  bool m_bDoingSeen = false;
  int m_nIdleCount = 0;
  bool m_bCartridgeChecked = false;
  bool m_bSSExecuteHMAbort = false;
  // Reboot wait.
  bool m_bSoftResetSeen = false;
  bool m_bRebootTimerStarted = false;
  std::chrono::milliseconds m_RebootStart{0};
  // Power cycle with a data step.
  bool m_bMechanismOff = false;
  bool m_bSystemOff = false;
  bool m_bPowerOn = false;
  bool m_bDataSetDone = false;
  int m_nSSRetOnTiny = 0;
  int m_nSSRetOnPrinterError = 0;
  // Chart waits: the product the chart is, the rested polls after it.
  std::u16string m_strChartProductID;
  int m_nCalibrationIdleCount = 0;
};
