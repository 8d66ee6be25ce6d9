#pragma once
// A printer unit as the rest of the print server reaches it. Callers hold a
// unit as a plain pointer they do not own; units live until the process
// ends. These are the operations of the product road; the unit's other
// operations join them here.
#include <cstdint>

#include "printhub/service/print_server_records.h"

class CMaintenanceObj;

// Requests offered to a unit's state machine.
enum PSRequestID : std::int32_t {
  PSRequest_BootSystem = 0,
  PSRequest_StartCheckup = 1,
  PSRequest_ExecuteCheckup = 2,
  PSRequest_TerminateCheckup = 3,
  PSRequest_ReserveSendPrintData = 4,
  PSRequest_RequestProductPrint = 5,
  PSRequest_StartProductPrint = 6,
  PSRequest_CompleteSendPrintData = 7,
  PSRequest_CompleteProductPrint = 8,
  PSRequest_ForcePrinting = 9,
  PSRequest_CancelProductPrint = 10,
  PSRequest_CompleteCancel = 11,
  PSRequest_StartMaintenance = 12,
  PSRequest_ExecuteMaintenance = 13,
  PSRequest_MechanismShutdown = 14,
  PSRequest_SystemShutdown = 15,
  PSRequest_TerminateMaintenance = 16,
  PSRequest_EventOccurs = 17,
  PSRequest_ReplyEvent = 18,
};

// Results of a unit's own that share their values with other codes.
enum : std::int32_t {
  ZELERROR_PS_NO_EVENT_HELD = -1008,         // no event is held (the value of ZELERROR_BAD_FRAME)
  ZELERROR_PS_PRINTER_NOT_ASLEEP = -9007,    // the printer could not be put to sleep (ZELERROR_MC_CHANNEL_BUSY)
};

class IPrinterUnitFacade {
 public:
  IPrinterUnitFacade() = default;
  virtual ~IPrinterUnitFacade() = default;
  IPrinterUnitFacade(const IPrinterUnitFacade&) = delete;
  IPrinterUnitFacade& operator=(const IPrinterUnitFacade&) = delete;

  // Kind 0 cancels the whole product, any other kind the page whose image
  // file has the given name.
  virtual std::int32_t CancelProductPrint(std::int16_t kind, const char16_t* product_id,
                                          const char16_t* image_name) = 0;
  // The 28-byte printer-setting section of the status record.
  virtual std::int32_t GetSettingSection(PSPrinterOptionBlock* out) = 0;
  virtual std::int32_t GetPrinterInfo(PSPrinterBlock* out) = 0;
  // The 10-byte setting-code section of the status record.
  virtual std::int32_t GetSettingCodes(PSQualityBlock* out) = 0;
  virtual std::int32_t Initialize(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) = 0;
  // Queues a registered product and wakes or starts the print job.
  virtual std::int32_t RequestProductPrint(const char16_t* product_id) = 0;
  // Offers a request to the state machine: 0 when accepted.
  virtual std::int32_t UpdatePrinterStatus(std::uint32_t requester, std::int32_t request) = 0;
  virtual std::int32_t FeedSorter(std::int32_t order_id) = 0;
  virtual std::int32_t ReplyEvent(const PSRequester* requester, const PSReplyRecord* reply, bool self_reply) = 0;
  // The client that holds the printer.
  virtual std::uint32_t GetCurrentRequester() = 0;
  // Raises the network-error event for all (true) or clears the flag (false).
  virtual std::int32_t SetNetworkErrorFlag(bool occurred) = 0;
  // Frees the product-print working copies; stops nothing.
  virtual std::int32_t Terminate() = 0;
  // The whole printer status record for a client.
  virtual std::int32_t GetPrinterStatus(PSPrinterStatus* out) = 0;
  virtual std::int32_t GetMagazineList(PSMagazineList* out) = 0;
  virtual std::int32_t GetFirmwareVersionInfo(PSFirmwareVersion* out) = 0;
  virtual std::int32_t LoadFirmwareVersion() = 0;
  // Puts the printer to sleep; use_monitor_query asks the printer for its
  // inner status instead of taking the last one polled.
  virtual std::int32_t ShutDownPrinter(bool use_monitor_query) = 0;
  // The printer's inner status: with query, asked of the printer (-1 when
  // that fails); else as last polled.
  virtual std::int32_t GetPrinterInnerStatus(bool query) = 0;
  // Sets the printer's clock (seconds since 1970, shown in local time).
  virtual std::int32_t SetTime(const std::int64_t* time) = 0;

  // ---- Checkups and maintenance (the maintenance facade and engine) ----
  // The printer-side work of a checkup (value: the checkup level).
  virtual std::int32_t ExecuteCheckup(std::int32_t value) = 0;
  virtual std::int32_t ExecuteMaintenance(CMaintenanceObj* object) = 0;
  // The state machine's state.
  virtual std::int32_t GetPrinterState() = 0;
  // The event count and the 32 event records of the status record.
  virtual std::int32_t GetEventInfo(std::int32_t* count, PSEventRecord* out) = 0;
  // Raises the network-error event for the client (or for all with null).
  virtual std::int32_t SetNetworkErrorOccurred(const std::uint32_t* client_ip) = 0;
  virtual std::int32_t CompletedStartCheckup(std::int32_t result) = 0;
  virtual bool IsCheckupRunning() = 0;
  virtual bool IsCheckupDone() = 0;
  virtual std::int32_t InitCheckupMode() = 0;
  virtual std::int32_t InitAdjustModeAfterCheckup() = 0;
  virtual std::int32_t SetNormalMonitorInterval() = 0;
  virtual std::int32_t SuspendCoverOpenResetCheck() = 0;
  virtual std::int32_t ResumeCoverOpenResetCheck(std::uint32_t requester) = 0;
};
