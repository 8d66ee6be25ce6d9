#pragma once
// One configured printer's unit: its product queue, print job and image
// monitor, the requests of the product road, and the copy of the printer's
// status record they read. The unit's locks are recursive and taken in the
// order cancel, queue, status.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_facade.h"

class CImageMonitor;
class CMachineCtrlAccessor;
class CWorkingRecordFile;
class IMachineCtrlIF;
class CNotificationFrequencyControl;
class CStatusMonitor;
class CTarnErrorCtrl;
class CMagazineInfoManager;
class COperationInfoManager;
class CPrinterSettingsFile;
class PrintQualityMode;
namespace zel {
class NamedEvent;
}
class CPrinterStatusCtrl;
class CInputCheckMonitor;
class CPrintJob;
class CProduct;
class CProductQueue;
class CSorter;
class CZELPageInfo;
class CZELPrintBaseItem;
class CZELProduct;
class CZELVariant;

class CPrinterUnitCtrl : public IPrinterUnitFacade, public IPrinterUnitFlashRomFiles {
 public:
  CPrinterUnitCtrl();
  // Stops the print job and the image monitor and waits for their threads.
  ~CPrinterUnitCtrl() override;

  std::int32_t CancelProductPrint(std::int16_t kind, const char16_t* product_id, const char16_t* image_name) override;
  std::int32_t GetSettingSection(PSPrinterOptionBlock* out) override;
  std::int32_t GetPrinterInfo(PSPrinterBlock* out) override;
  std::int32_t GetSettingCodes(PSQualityBlock* out) override;
  // Keeps the records and builds the queue, the print job and the image
  // monitor, whose thread it starts; a second call keeps what was built.
  std::int32_t Initialize(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) override;
  std::int32_t RequestProductPrint(const char16_t* product_id) override;
  std::int32_t UpdatePrinterStatus(std::uint32_t requester, std::int32_t request) override;
  std::int32_t FeedSorter(std::int32_t order_id) override;
  std::int32_t ReplyEvent(const PSRequester* requester, const PSReplyRecord* reply, bool self_reply) override;
  std::uint32_t GetCurrentRequester() override;
  std::int32_t SetNetworkErrorFlag(bool occurred) override;
  std::int32_t Terminate() override;
  // Refreshes the unit's status record and copies all of it out.
  std::int32_t GetPrinterStatus(PSPrinterStatus* out) override;
  // Every magazine of the printer (128 entries, unused ones 0).
  std::int32_t GetMagazineList(PSMagazineList* out) override;
  std::int32_t GetFirmwareVersionInfo(PSFirmwareVersion* out) override;
  std::int32_t LoadFirmwareVersion() override;
  std::int32_t ShutDownPrinter(bool use_monitor_query) override;
  std::int32_t GetPrinterInnerStatus(bool query) override;
  std::int32_t SetTime(const std::int64_t* time) override;

  // The printer's machine-control object; null before start-up and after a
  // failed one. Not owned by the caller.
  IMachineCtrlIF* GetMachineCtrl();
  // A machine-control request; -8000 without a machine-control object.
  int McRequest(std::uint32_t code, CZELVariant* in, CZELVariant* out);
  // The printer's clock set, then the settings read from the printer (at
  // the end of start-up).
  std::int32_t LoadPrinterSettings();
  // The settings read from the printer again: firmware version, front roll,
  // serial, buzzer, sorter and AID modes, panel media.
  std::int32_t ReloadPrinterSettings();
  std::int32_t LoadFrontRollSetting();
  std::int32_t LoadPanelMediaInfo();
  // buffer holds 16 characters.
  std::int32_t GetPrinterSerialNoString(char16_t* buffer);
  // The media ID of a panel media entry (roll 0 or 1, entry 0 to 3); -2
  // when unknown.
  std::int32_t GetMediaID4Mc(int roll, int entry);
  CWorkingRecordFile* GetWorkingRecordFile();
  PrintQualityMode* GetPrintQualityMode();
  // How long the unit sleeps in its waits (tests shorten them).
  using SleepFunction = void (*)(std::chrono::milliseconds);
  static void SetSleepFunction(SleepFunction sleep);
  CPrinterSettingsFile* GetPrinterSettingsFile();
  COperationInfoManager* GetOperationInfoManager();
  CMagazineInfoManager* GetMagazineInfoManager();
  // Set by the status monitor once per poll; the print job waits on it.
  // One per unit (manual reset), named after the printer ID.
  zel::NamedEvent* GetSynchEvent();
  static std::string SynchEventName(std::int32_t printer_id);

  // The next item for the print job (see CProductQueue::GetPrintingProduct).
  CZELPrintBaseItem* GetPrintingProduct();
  // The same, with a share in a product taken under the queue lock, so that
  // a removal by another thread cannot delete it under the print job.
  CZELPrintBaseItem* GetPrintingProduct(std::shared_ptr<CProduct>* hold);
  std::int32_t GetPrinterID();
  bool IsNetworkErrorOccurred();
  // The last reply to a printer event.
  std::int32_t GetLastReply(PSReplyRecord* out);
  // The same with the number of replies taken so far, read together: a
  // waiter tells a new reply from an old one of the same content.
  std::int32_t GetLastReply(PSReplyRecord* out, std::uint64_t* count);
  // Whether the last reply was the server's own (the cause cleared).
  bool IsLastReplySelf();
  // The last event that stopped the printer since the print job began its
  // product: the job still reads its handling flags when the server has
  // answered it already (its cause cleared at once). False when none.
  bool GetLastStopEvent(PSEventRecord* out);
  void ClearLastStopEvent();
  // -1 is not stored.
  void SetOrderIDSorterReqAtCancel(std::int32_t order_id);
  std::int32_t GetOrderIDSorterReqAtCancel();
  CImageMonitor* GetImageMonitor();
  // The paper-source record of source 0 (upper roll) or 1 (lower roll).
  std::int32_t GetPaperSourceInfo(std::int32_t paper_source, PSPaperSourceEntry* out);
  // While set, the state machine refuses every request.
  void SetRejectAllRequests(bool reject);
  // Replaces the printer record (name, install date and the rest).
  std::int32_t SetPrinterInfo(const PSPrinterBlock* block);
  // Replaces the setting codes: byte 3 the door-open mode, the word at 4
  // the eco setting, the word at 6 the printer setting mode.
  std::int32_t SetSettingCodes(const PSQualityBlock* block);
  // The AID results of the 116-byte machine-control status record: a
  // warning code from 0x20 to 0x25 is a fail warning, 0x31 a nozzle
  // omission.
  static std::int32_t EvaluateAIDResult(const std::uint8_t* record, bool* fail_warning, bool* nozzle_omission);

  // ---- Unit operations and settings (printer_unit_operations.cpp) ----
 public:
  // The printer-side checkup: the printer asleep, its clock, modes and
  // flash data, the version file copy, then the printer's start-up.
  std::int32_t ExecuteCheckup(std::int32_t value) override;
  // Runs one maintenance order (hands it to its end monitor).
  std::int32_t ExecuteMaintenance(CMaintenanceObj* object) override;
  std::int32_t GetPrinterState() override;
  // The printer's start-up ended (0) or failed: the client is told, or the
  // checkup is abandoned.
  std::int32_t CompletedStartCheckup(std::int32_t result) override;
  // The same; shown runs once the checkup is over and before the client is
  // told (the status thread puts the printer's state in the record there).
  std::int32_t CompletedStartCheckup(std::int32_t result, const std::function<void()>& shown);
  bool IsCheckupRunning() override;
  bool IsCheckupDone() override;
  std::int32_t InitCheckupMode() override;
  std::int32_t InitAdjustModeAfterCheckup() override;
  // The status monitor polls at its normal interval again.
  std::int32_t SetNormalMonitorInterval() override;
  std::int32_t SuspendCoverOpenResetCheck() override;
  // Answers a standing AID error for the requester and switches the cover
  // check on again.
  std::int32_t ResumeCoverOpenResetCheck(std::uint32_t requester) override;
  // A checkup takes 120 from the magazine of each loaded paper source.
  void SubtractPaperRemainDuringCheckup();
  // Counts a printed page: cuts and used lengths of the operation
  // information and the magazine; the magazine manager's result.
  std::int32_t UpdateCounterPerPage(std::int32_t paper_source, std::int32_t magazine_id, std::int32_t length);
  // The cut-count ratio of the paper loaded in a source (0 or 1); 0 for
  // another source.
  std::int32_t GetCutCountRatio(std::int32_t paper_source);
  bool IsAIDErrorOccurred();
  void SetAIDErrorOccurred(bool occurred);
  std::int32_t ResetError();
  std::int32_t ResetOverstackAlert();
  std::int32_t ResetReplaceCartridgeFlag();
  void SetTclWarningOccurred(bool reply);
  // Whether the TCL warning is due again (its wait time has passed since
  // the last reply).
  bool IsNeedTclWarningNotice();
  void DisconnectOnline();
  std::int32_t ResumeOnline();
  // Whether the client can be reached (always without a control PC).
  bool CheckClientReachable(std::uint32_t client_ip);
  // The state is neither OffLine, WaitingStartWork nor StartingWork.
  bool IsWorkStarted();
  // A print job is open in the printer.
  void SetJobStarted();
  void ClearJobStarted();
  bool IsJobStarted();
  void ResetSentPageCount();
  void IncrementSentPageCount();
  std::int32_t GetSentPageCount();
  void ResetPrintedPageCount();
  void IncrementPrintedPageCount();
  std::int32_t GetPrintedPageCount();
  void SetUnprocessedSorterUp(bool sorter);
  bool IsUnprocessedSorterUp();
  void SetCBChartPrinting(bool printing);
  bool IsCBChartPrinting();
  void SetGrayChartPrinting(bool printing);
  bool IsGrayChartPrinting();
  void SetDateFormat(std::int32_t format);
  std::int32_t GetDateFormat();
  void SetPrintedByOrderID(std::int32_t order_id);
  // Whether the order was the last one printed.
  bool IsPrintedByOrderID(std::int32_t order_id);
  std::int32_t GetLastPrintProgress(PSPrintProgress* out);
  std::int32_t SetLastPrintProgress(const PSPrintProgress* progress);
  // The panel media block: MediaID4Mc, then zero bytes.
  static constexpr std::size_t kPanelMediaBlockSize = 160;
  void GetPanelMediaInfo(std::uint8_t* out);
  // Scans the text marks of a record: a for a character from ' ' to '%', b
  // for '1'.
  std::int32_t ScanPrintTextMarks(const std::uint8_t* record, bool* mark_a, bool* mark_b);
  // Keeps copies of a product record and a page record (with its
  // rotation), a 48-byte block and a flag; false when one is missing.
  bool SaveProductPrintInfo(CZELProduct* product, CZELPageInfo* page, const std::uint8_t* block, std::uint8_t flag);
  // The kept copies (owned by the unit), block and flag.
  void LoadProductPrintInfo(CZELProduct** product, CZELPageInfo** page, std::uint8_t* block, std::uint8_t* flag);

 private:
  void FreeProductPrintInfo();
  // State WaitingStartWork, no checkup running, requester 0.
  void ForceWaitingStartWork();

  std::atomic<bool> m_bCheckupRunning{false};
  std::atomic<bool> m_bCheckupDone{false};
  std::atomic<bool> m_bEventDuringCheckup{false};
  std::atomic<bool> m_bAIDErrorOccurred{false};
  std::atomic<std::int32_t> m_nFlashRomSaveResult{0};
  std::atomic<std::int64_t> m_nTclWarningReplyTime{0};

  std::atomic<bool> m_bJobStarted{false};
  std::atomic<std::int32_t> m_nSentPageCount{0};
  std::atomic<std::int32_t> m_nPrintedPageCount{0};
  std::atomic<bool> m_bUnprocessedSorterUp{false};
  std::atomic<bool> m_bCBChartPrinting{false};
  std::atomic<bool> m_bGrayChartPrinting{false};
  std::atomic<std::int32_t> m_eDateFormat{0};
  std::atomic<std::int32_t> m_nPrintedOrderID{0};
  PSPrintProgress m_stLastPrintProgress{};
  std::unique_ptr<CZELProduct> m_pProductCopy;
  std::unique_ptr<CZELPageInfo> m_pPageCopy;
  std::uint8_t m_abyProductPrintBlock[48]{};
  std::uint8_t m_byProductPrintFlag = 0;

 public:
  // ---- Flash data backup and restore (printer_unit_flash.cpp) ----
 public:
  // Names the data file of a kind (0 correction table, 1 colour base, 2
  // colour base in its flash form, 3 head shading) for a media and quality;
  // true when the media property file names one (the path may be empty).
  bool GetFlashRomFileInfo(const ZELFlashRomFileProperty& stFileProperty, ZELFlashRomFileInfo& stFileInfo) override;
  // Fetches the missing data files of every loaded media and quality from
  // the printer and backs them up; new_data is set when one was created.
  std::int32_t SaveFlashRomData(bool* new_data);
  // Deletes the correction, colour base and head-shading files of every
  // loaded media and quality.
  std::int32_t DeleteFlashRomDataFile();
  std::int32_t GetBrsData(IMachineCtrlIF* mc, std::int32_t media_id, std::vector<std::uint8_t>& out);
  std::int32_t GetCbData(IMachineCtrlIF* mc, std::int32_t media_id, std::int32_t quality,
                         std::vector<std::uint8_t>& out);
  std::int32_t GetShmData(IMachineCtrlIF* mc, std::vector<std::uint8_t>& out);
  // Copies the controller's version file into the backup folder under the
  // printer's serial number (when missing, or always with force).
  std::int32_t CopyVersionFile(bool force);
  std::int32_t BackupBrsData(std::int32_t media_id, std::int32_t quality);
  std::int32_t BackupCBData(std::int32_t media_id, std::int32_t quality);
  std::int32_t BackupShmData(std::int32_t media_id, std::int32_t quality);
  std::int32_t BackupShmData(const std::u16string& source, std::int32_t media_id, std::int32_t quality);
  std::int32_t BackupGrayData(std::int32_t media_id, std::int32_t quality);
  // Replaces a correction table file by its expanded form.
  std::int32_t ExpandBrsData(std::int32_t media_id, std::int32_t quality);
  std::int32_t ExpandBrsData(const std::u16string& path);
  std::int32_t DeleteShmData(std::int32_t media_id, std::int32_t quality);
  std::int32_t DeleteBrsData(std::int32_t media_id, std::int32_t quality);
  std::int32_t DeleteCBData(std::int32_t media_id, std::int32_t quality);
  // Create the file when it is missing; created tells whether it was.
  std::int32_t CreateBRSData(std::int32_t media_id, std::int32_t quality, bool* created);
  std::int32_t CreateCBData(std::int32_t media_id, std::int32_t quality, bool* created);
  std::int32_t CreateGrayData(std::int32_t media_id, std::int32_t quality, bool* created);
  std::int32_t CreateSHMData(std::int32_t media_id, std::int32_t quality, bool* created);
  // The path of a per-printer record file (0 NVRAM copy, 1 working record,
  // 2 operation information, 3 maintenance information), the first two
  // refreshed from the printer; empty on failure.
  std::u16string GetWorkingRecordFile(std::int32_t kind);

 private:
  int FlashFilePath(std::int32_t kind, std::int32_t media_id, std::int32_t quality, std::u16string* path);
  int CreateFlashData(std::int32_t kind, std::int32_t media_id, std::int32_t quality, bool* created);
  int BackupTo(const std::u16string& source, const std::u16string& backup, const char* text, std::int32_t media_id,
               std::int32_t quality);
  int OptionalBackup(const char* method, const std::u16string& source, std::int32_t media_id, std::int32_t quality,
                     std::int32_t file_type, const char* text);
  int DeleteFlashFile(std::int32_t kind, std::int32_t media_id, std::int32_t quality);
  // Runs the step for every media of the panel media table and every
  // quality the media supports.
  int ForEachLoadedMediaQuality(const std::function<int(std::int32_t, std::int32_t)>& step);

 private:
  // Puts the start-up records into the status record.
  void SetStartupRecords(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer);
  // The start-up steps; Initialize adds the error exit.
  int StartUp(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer);
  // Empties the printer's spooler queue before the first job.
  int ClearPrinterQueue();
  // Makes and loads the printer's settings, counters and magazines.
  int InitializeUnitFiles(const PSPrinterBlock* printer);
  template <typename T, typename Init>
  int BuildComponent(std::shared_ptr<T>& member, const char* event_text, Init&& init);
  // Starts the image monitor's thread once.
  void StartMonitorThreads();
  static void Sleep(std::chrono::milliseconds time);
  // Tells a client that a product's cancel is complete, unless a network
  // error stands; a failed notice records one.
  void NotifyCancelComplete(std::uint32_t target, const std::u16string& product_id);

  std::shared_ptr<CMachineCtrlAccessor> m_spMcAccessor;
  std::shared_ptr<CWorkingRecordFile> m_spWorkingRecord;
  std::mutex m_FirmwareLock;
  PSFirmwareVersion m_stFirmwareVersion{};
  std::int32_t MediaID4Mc[2][4];
  std::recursive_mutex m_CancelLock;
  std::recursive_mutex m_QueueLock;
  std::recursive_mutex m_StatusLock;
  std::atomic<bool> m_bInitialized{false};
  PSPrinterStatus m_stStatusInfo{};
  PSReplyRecord m_stLastReply{};
  std::uint64_t m_nReplyCount = 0;  // with m_stLastReply, under the status lock
  bool m_bLastReplySelf = false;    // likewise
  PSEventRecord m_stLastStopEvent{};  // under the event lock
  std::atomic<bool> m_bNetworkErrorOccurred{false};
  std::atomic<std::int32_t> m_nOrderIDSorterReqAtCancel{-1};
  // Made at construction, offered requests from Initialize on.
  std::unique_ptr<CPrinterStatusCtrl> m_spPrinterStatusCtrl;
  std::atomic<bool> m_bStatusCtrlReady{false};
  std::atomic<bool> m_bThreadsStarted{false};
  std::shared_ptr<PrintQualityMode> m_spPrintQualityMode;
  std::shared_ptr<CPrinterSettingsFile> m_spPrinterSettings;
  std::shared_ptr<COperationInfoManager> m_spOperationInfo;
  std::shared_ptr<CMagazineInfoManager> m_spMagazineInfo;
  std::unique_ptr<zel::NamedEvent> m_spSynchEvent;
  std::unique_ptr<CProductQueue> m_spProductQue;
  std::shared_ptr<CPrintJob> m_spPrintJob;
  std::shared_ptr<std::thread> m_spPrintJobThread;
  std::atomic<int> m_nPrintJobResult{0};  // code the last print-job thread ended with
  std::unique_ptr<CImageMonitor> m_spImageMonitor;
  std::shared_ptr<std::thread> m_spImageThread;

  // ---- Events, replies and status monitoring (printer_unit_events.cpp) ----
 public:
  // The event section of the status record: the count and 32 records.
  std::int32_t GetEventInfo(std::int32_t* count, PSEventRecord* out);
  // Replaces the event section; the count is the number of leading records
  // whose ID is not 0.
  std::int32_t SetEventInfo(const PSEventRecord* records);
  // The held event that matters most; -1008 when none is held.
  std::int32_t GetEventOccurred(PSEventRecord* out);
  // Stores reported events (the list ends at an ID of 0, at most 32).
  std::int32_t SetEventOccurred(const PSEventRecord* list);
  // Sends the new events: those for the requester to it, the others to
  // every operator PC; warnings other than 2106 and 2107 are left out, and
  // with omit_paper_end also 2111 and 2112. True when one was sent.
  bool NotifyEventToClient(std::uint32_t client_ip, bool omit_paper_end);
  // Sends the new warnings (other than 2106 and 2107).
  void NotifyWarningToClient(std::uint32_t client_ip);
  std::int32_t SetClientIPToEventContainer(std::int32_t event_id, std::uint32_t client_ip);
  // Empties the held events, the new-event list and the event section.
  std::int32_t ClearEvent();
  // Raises event 5002 (for the client when one is named) and marks the
  // network error.
  std::int32_t SetNetworkErrorOccurred(const std::uint32_t* client_ip);
  CTarnErrorCtrl* GetTarnErrorCtrl();
  CNotificationFrequencyControl* GetNotificationFrequencyControl();
  CStatusMonitor* GetStatusMonitor();

 private:
  // Rewrites the event section from the held events (event lock held).
  void WriteEventSection();
  // Takes the new events that pass the filter; notifications go out after
  // the event lock is released.
  bool NotifyNewEvents(std::uint32_t client_ip, bool warnings, bool omit_paper_end);

  std::recursive_mutex m_EventLock;
  std::map<std::int32_t, PSEventRecord> m_mapEventContainer;
  PSEventRecord m_stNewEvents[kPSMaxEvents]{};
  std::shared_ptr<CStatusMonitor> m_spStatusMonitor;
  std::shared_ptr<std::thread> m_spStatusMonitorThread;
  std::shared_ptr<CNotificationFrequencyControl> m_spNotyFreqCtrl;
  std::shared_ptr<CTarnErrorCtrl> m_spTarnErrorCtrl;
  std::uint64_t m_nNewEventsGeneration = 0;

  // ---- Product printing (printer_unit_products.cpp) ----
 public:
  // The print job's print-processing flag.
  bool IsDuringPrintProcessing();
  // Asks the print job's page rendering to stop.
  void AbortImageProcessing();
  // Set while a page is being rendered (under the cancel lock).
  void SetRenderingFlag();
  void ClearRenderingFlag();
  bool IsRenderingFlag();
  CPrintJob* GetPrintJob();
  // Restarts the back-print page numbering of the print job.
  void InitPageNoForCVP();
  // The first queued product in that state; null when none.
  CProduct* FindProductByStatus(int status);
  // Takes the queued sorter request that belongs to the product; the caller
  // owns it. Null when none.
  CSorter* FindQueuedProduct(const std::u16string& product_id);
  // The printer carried out a product's cancel: the product, its pages and
  // files go, the client is told.
  std::int32_t CompletedCancel(const char16_t* product_id);
  // A paused product goes back to waiting with its pages recorded.
  std::int32_t CompletedPause(const char16_t* product_id, std::int32_t progress_page, std::int32_t printed_page);
  std::int32_t TurnPrintingProductBackToWaiting(const std::u16string& product_id, bool respect_hold);
  // Removes a printed product and sweeps the joined and cancelled products
  // that follow it.
  std::int32_t RemovePrintedProductSet(const char16_t* product_id, bool mark_next);
  // Removes every queued product whose cancel was held, reserved or asked.
  std::int32_t RemoveCancelProduct();
  // Clears every product after the printer went off line.
  std::int32_t CleanupProductSet();
  // A service engineer's input check for that operator PC (maintenance ID
  // 1200 sensors, 1202 temperatures): ends the one running, starts a new
  // input-check monitor.
  void StartInputCheck(std::uint32_t client_ip, std::int32_t maintenance_id);
  // Ends the running input check, if any (the printer leaves the mode).
  void EndInputCheck();
  bool IsInputCheckRunning();
  // One printed page of the product: progress record and notice.
  std::int32_t SetToNotifyPrintProgress(CProduct* product);
  std::int32_t SetPrintProgressInfo(const PSPrintProgress* record);
  std::int32_t GetPrintProgressInfo(PSPrintProgress* out);

  // The received, sent and printed counts of a progress record; offset is
  // the product's printed pages before a pause (negative: none).
  void FillProgressCounts(PSPrintProgress* progress, std::int32_t offset);

 private:
  // A cancel notice whatever the network-error state; its result is ignored.
  void NotifyCancelCompleteAlways(std::uint32_t target, const std::u16string& product_id);

  bool m_bRendering = false;  // guarded by m_CancelLock
  std::unique_ptr<CInputCheckMonitor> m_spInputCheck;  // guarded by m_CancelLock
};
