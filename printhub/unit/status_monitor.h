#pragma once
// A printer unit's status-polling thread: every two seconds it asks the
// printer for its status (and, as needed, ink, paper, settings and cover
// codes), keeps its own copy of the printer-reported parts of the status
// record, collects the printer's events for the unit, and follows what
// depends on the printer's state: the end of a start-up checkup, the loss
// and return of the printer, magazine exchanges, the Tarn error dialogue,
// and in print monitoring the pages and the end of the product printing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mechdriver/mc_printer_info.h"
#include "printhub/unit/object_monitor_base.h"
#include "printhub/service/print_server_records.h"

class CEventHandler;
class CPrinterUnitCtrl;
class CProduct;

class CStatusMonitor : public CObjectMonitorBase {
 public:
  // Polling intervals: normal monitoring, print monitoring.
  static constexpr int kNormalInterval = 4;
  static constexpr int kPrintInterval = 2;
  // Bits of PollPrinterStatus's request flags.
  enum : std::uint32_t { kAskStatus = 0x1, kAskInk = 0x2, kAskPaper = 0x4, kAskSettings = 0x8 };
  // Size of the cover-code reply the event collection reads.
  static constexpr std::size_t kExtraReplySize = 12;

  explicit CStatusMonitor(CPrinterUnitCtrl* unit = nullptr);
  ~CStatusMonitor() override;

  // Copies the status record.
  void GetStatusInfo(PSPrinterStatus* out);
  // The polling interval in seconds.
  int Interval() { return GetInterval(); }
  // The time between two polls of normal and print monitoring (the print
  // server configuration's, 2 seconds unless it names another).
  void SetPollPeriod(std::chrono::milliseconds period);
  std::chrono::milliseconds PollPeriod() const { return std::chrono::milliseconds(m_nPollPeriodMs.load()); }
  // Asks the printer; -1 when that fails.
  int GetInnerStatus();
  std::u16string GetMonitoringProductID();
  // The thread procedure; the unit must be a CPrinterUnitCtrl.
  int DoMonitoring(IPrinterUnitFacade* unit, void* context) override;
  int DoMonitoring(CPrinterUnitCtrl* unit, void* context);
  int StopMonitoring();
  int SetNormalMonitoring(const std::u16string& product_id, bool clear_all);
  int SetPrintMonitoring(const std::u16string& product_id, std::int32_t start_page);
  // A joined product whose pages go in a job of their own after all: the
  // printer counts them from the first again.
  int RestartJobCount(const std::u16string& product_id);
  int SetMonitorValue(std::int32_t value);
  std::int32_t GetMonitorValue();
  bool IsMonitoringProduct(const std::u16string& product_id);
  bool IsPrinting();
  // false stops event collection (and holds polls back 500 ms).
  void EnableStatusNotify(bool enable);
  // 0 the normal event handler, 1 the PRN-file printing one.
  void SelectEventHandler(std::int32_t kind);
  int ClearMonitoring();
  // One poll: kAsk* bits. 0 or the failing request's code.
  int PollPrinterStatus(std::uint32_t flags);
  void EnableCoverOpenResetCheck(bool enable);
  std::u16string GetNextPrintingProductID();
  bool IsSendableInkChangeFlagCmd();
  bool IsAllOffInkInfo2Flag();
  bool IsAfterInitFillup();
  void SetAfterInitFillup(bool value);
  // False when the printer's ink record reports an AID warning (its second
  // ink information valid with a flag set); true also when the read fails.
  bool IsAIDWarningClear();
  // The eco setting of the setting codes, as the printer was told it.
  void SetEcoSetting(std::int16_t value);
  void CheckProductStatus(const std::u16string& product_id);

  // Conversions of the replies into the status record.
  void SetPrinterSettingInfo(const SZELMCPrtInfo* settings);
  void SetPaperInfo(const SZELMCPaperInfo* paper);
  void SetInkInfo(const SZELMCInkInfo* ink, const SZELMCStatusInfo* status);
  void SetInnerStatus(const SZELMCStatusInfo* status);
  // The inner status a reply gives the record: the code, -1 for an unknown
  // code; none when the reply carries no status.
  static std::optional<std::int32_t> ReportedInnerStatus(const SZELMCStatusInfo& status);
  // records: the two paper-source records of the status record.
  void SetPaperSourceInfo(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status, const SZELMCPaperInfo* paper,
                          PSPaperSourceEntry* records);
  void RefreshPaperSourceInfo(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status);
  // Event collection from the replies (each may be null).
  int UpdateStatusInfo(const SZELMCStatusInfo* status, const SZELMCInkInfo* ink, const SZELMCPaperInfo* paper,
                       const std::uint8_t* extra);
  int CompleteMonitoringCancelReceiveProduct();
  unsigned GetMonitoringCount();
  void AfterTarnErrorHandling(CPrinterUnitCtrl* unit, const SZELMCInkInfo* ink);
  void SetCartridgeReplaceFlag(const SZELMCStatusInfo* status, const SZELMCInkInfo* ink, std::int32_t colour_code,
                               PSCounterEntry* record);

  // The roll width class (tenths of a millimetre) of a printer-reported
  // width in 1/360 inch; 0 when none.
  static std::int32_t WidthClass(std::int16_t width);
  bool IsPrinterLost();

 private:
  std::int32_t InnerStatus();
  // The print-monitoring part of one iteration.
  void PrintMonitoringRound(bool& skip);
  // Whether the printer's page count still belongs to the job before the
  // product's own (see m_mapJobStart).
  // The next product in the queue when it goes on in the printer's job
  // of the one counted last, whose pages took the count up to firm_pages.
  bool NextOfSameJob(std::u16string* id, std::int32_t firm_pages);
  // The product begins a job of its own now: the count shown is of the job
  // before. Without may_have_begun, a count of 0 is not taken for its job's.
  void NoteJobStart(const std::u16string& id, bool may_have_begun = true);
  bool CountOfJobBefore(const std::u16string& id, std::int32_t inner, std::int32_t firm_pages);

  CPrinterUnitCtrl* m_pUnit;
  PSPrinterStatus m_stStatusInfo{};
  std::deque<std::u16string> m_queMonitoring;
  std::atomic<bool> m_bCheckup{false};
  // The checkup the printer accepted: since when (maintenance clock; -1
  // none) and whether its end was reported.
  std::int64_t m_nCheckupSince = -1;
  bool m_bCheckupAnswered = false;
  std::int32_t m_nMonitorValue = 0;
  std::atomic<bool> m_bAfterInitFillup{false};
  std::atomic<bool> m_bStandby{false};
  CEventHandler* m_pActiveHandler;
  std::unique_ptr<CEventHandler> m_spEventHandler;
  std::unique_ptr<CEventHandler> m_spPrnFileEventHandler;
  std::recursive_mutex m_StatusLock;
  std::recursive_mutex m_QueueLock;
  std::recursive_mutex m_CollectLock;
  std::recursive_mutex m_HandlerLock;
  std::recursive_mutex m_PollLock;
  std::atomic<bool> m_bPrinterLost{false};
  std::atomic<std::int64_t> m_nPollPeriodMs{2000};
  std::mutex m_NotifyGateLock;
  bool m_bStatusNotify = true;
  std::u16string m_strNextPrintingProductID;
  std::atomic<bool> m_bPrinting{false};
  // The printer counts the pages of its present job and shows the count of
  // the job before until a new job begins printing. For each product that
  // begins a job of its own: the count shown when its job was started, and
  // the pages sent before it, and whether the printer has since shown its
  // job begun.
  struct JobStart {
    std::int32_t pages_before = 0;
    std::int32_t sent_before = 0;  // pages sent before its job's
    bool begun = false;
  };
  std::map<std::u16string, JobStart> m_mapJobStart;
  // The product counted first in the queue, and the polls since at rest
  // with its pages sent while its job was not seen begun.
  std::u16string m_strCountFront;
  int m_nStaleRestPolls = 0;
  std::int32_t m_nActivePaperSource = 3;
  std::int32_t m_nLastPaperKind = -1;
  std::int32_t m_nLastWidthClass = 0;
};
