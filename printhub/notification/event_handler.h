#pragma once
// Turns one status reading of a printer into the events that are present:
// error, warning, service and ink-cartridge (Tarn) events as 48-byte event
// records with their handling flags from the error control table. It
// compares them with the events the unit holds, hands the new ones to the
// unit and has it notify them, and answers the events that have cleared.
// The PRN-file printing variant never reports a paper end as such.
#include <cstdint>
#include <vector>

#include "mechdriver/mc_printer_info.h"
#include "printhub/service/print_server_records.h"

class CPrinterUnitCtrl;

// Handling bits of an event record.
enum : std::uint32_t {
  ZELEventType_InvalidAutoRetry = 0x01,
  ZELEventType_AutoRecovery = 0x02,
  ZELEventType_ReplyNotice = 0x04,
  ZELEventType_KeepOn = 0x08,
  ZELEventType_SorterUp = 0x10,
  ZELEventType_ForRequester = 0x20,
};

// Event IDs the print server itself treats specially.
enum : std::int32_t {
  ZELEvent_PaperEndUpper = 2111,
  ZELEvent_PaperEndLower = 2112,
  ZELEvent_TarnError = 2350,
  ZELEvent_TarnErrorConfirm = 2351,
  ZELEvent_AIDError = 4021,
  ZELEvent_PrinterLost = 5001,
  ZELEvent_NetworkError = 5002,
};

// Fills the record: the ID, its flags from the error control table (none
// when the table has no entry) and the present time; the rest 0.
void MakeEventRecord(std::int32_t event_id, PSEventRecord* record);

// Number of leading records whose ID is not 0 (at most 32).
std::int32_t CountEventRecords(const PSEventRecord* records);

class CEventHandler {
 public:
  using Records = std::vector<PSEventRecord>;

  CEventHandler() = default;
  virtual ~CEventHandler();
  CEventHandler(const CEventHandler&) = delete;
  CEventHandler& operator=(const CEventHandler&) = delete;

  // status, ink, aux (the paper reply) and cover (the cover-code reply, at
  // least 3 bytes) may each be null. present: the unit's 32 event records,
  // updated in place. With a null unit only the list is worked out.
  int CollectEvents(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                    const SZELMCPaperInfo* aux, const std::uint8_t* cover, PSEventRecord* present,
                    std::uint32_t requester);
  void EnableCoverOpenResetCheck(bool enable) { m_bCoverOpenResetCheck = enable; }
  bool IsCoverOpenResetCheck() const { return m_bCoverOpenResetCheck; }
  static bool IsAwaitingReply(std::int32_t event_id);

  // The events one reading reports (no comparison, no unit calls except
  // the warning-49 check and the Tarn error control).
  Records BuildEvents(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                      const SZELMCPaperInfo* aux, const std::uint8_t* cover);

 protected:
  virtual void AddServiceEvent(const SZELMCStatusInfo* status, Records& records);
  virtual void AddEventForStatusCode(std::int32_t code, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                                     const SZELMCPaperInfo* aux, Records& records);
  virtual void AddTarnEvent(const SZELMCInkInfo* ink, Records& records, bool replaced);
  virtual void AddWarningEvent(std::int32_t code, Records& records);
  virtual void AddEvent(std::int32_t code, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                        const SZELMCPaperInfo* aux, Records& records);

  // Appends one record of the event unless the list is full.
  static void Append(std::int32_t event_id, Records& records);
  void CheckToResetCoverOpenError(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status,
                                  const std::uint8_t* cover, const Records& records);

 private:
  bool m_bCoverOpenResetCheck = true;
  std::int32_t m_nNotResetCount = 0;
  // The paper ends the last reading reported: one answered while the
  // printer still reports it is not raised again (once per fault).
  std::vector<std::int32_t> m_PaperEndsReported;
};

class CPrnFilePrintingEventHandler : public CEventHandler {
 protected:
  void AddEventForStatusCode(std::int32_t code, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                             const SZELMCPaperInfo* aux, Records& records) override;
};
