#pragma once
// The print service's object for one printer: the SDK clients that have it
// open, its request spooler, the printer events and state changes it fans
// out to them, and the three lists of work retried on the worker threads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "stationagent/sdk_records.h"

class CZELVariant;
class CMediaProperty;
class CZELCPSRequestSpooler;

// A page waiting to be handed to the client module (kept by the printer).
struct SZELSendPageDataInfo {
  std::int32_t nPrinterID;
  std::int32_t nTaskID;
  char16_t szProductID[64];
  SZELPagePrintInfo stPageInfo;
  std::int32_t nImageSource;  // 1 image file, 2 shared-memory section
  char16_t szImageSourceName[1024];
  std::int32_t nImageDataOffset;
  std::int32_t nClientUniquePageID;
  std::uint8_t byCanceled;
  std::uint8_t byTaken;
  std::uint8_t byPad[2];
};
static_assert(sizeof(SZELSendPageDataInfo) == 2820);
static_assert(offsetof(SZELSendPageDataInfo, stPageInfo) + offsetof(SZELPagePrintInfo, bClientCancel) == 732);
static_assert(offsetof(SZELSendPageDataInfo, nClientUniquePageID) == 2812);

class CZELCPrinterBase {
 public:
  explicit CZELCPrinterBase(std::uint32_t printer_id);
  virtual ~CZELCPrinterBase();
  CZELCPrinterBase(const CZELCPrinterBase&) = delete;
  CZELCPrinterBase& operator=(const CZELCPrinterBase&) = delete;

  virtual int SetPrinterInfo(const SZELPrinterInfo& info);
  virtual const SZELPrinterInfo* GetPrinterInfo();
  std::uint32_t PrinterID();

 private:
  std::mutex record_lock_;
  SZELPrinterInfo record_{};
};

class CZELCPSPrinter : public CZELCPrinterBase {
 public:
  struct ConnectionEntry {
    std::int32_t connection = 0;
    bool event_reaction = false;
  };
  struct CancelEntry {
    std::int32_t connection = 0;
    std::int32_t task_id = 0;
    std::int32_t page_id = 0;
  };
  struct EventReactionEntry {
    std::int32_t connection = 0;
    SZELEventReplyInfo reply{};
  };

  explicit CZELCPSPrinter(std::uint32_t printer_id);
  ~CZELCPSPrinter() override;

  // Connections.
  virtual int Connect(std::int32_t connection, bool event_reaction);
  virtual int Disconnect(std::int32_t connection, bool keep_spooler);
  virtual int GetConnectionCount();
  virtual int CheckClientConnection();
  virtual int GetEventReactionConnectionCount();
  // Whether the connection has the printer open; takes only an innermost
  // lock of its own, so print items may ask while they hold theirs.
  bool IsConnected(std::int32_t connection);

  // Queue and request forwarders.
  virtual bool IsQueueLocked();
  virtual std::int32_t GetLockedTaskID();
  virtual int LockPrinterQue(std::int32_t connection, std::int32_t task_id);
  virtual int UnLockPrinterQue(std::int32_t connection, std::int32_t task_id);
  virtual int MoveUpSorterTray(std::int32_t connection, std::int32_t task_id);
  virtual int UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo* record);
  virtual int UpdateRequestStatusAtCancel(const void* record);
  virtual int UpdateRequestStatusAtNGRetryEffective();
  virtual int UpdateRequestStatusAtAbnormalTerminate();
  // The print server's boot notice: its products and sessions are gone.
  int UpdateRequestStatusAtServerRestart();
  virtual int DeleteCompletedTask();
  virtual bool HasTasks();
  virtual int SendRequestToServer();

  // Printer status.
  virtual std::uint32_t GetPrinterState();
  virtual bool CanSendRequestToServer();
  virtual bool CanSendEventReaction();
  virtual bool CanSendCancel();
  virtual bool IsPrintStopRequestOfSelf();
  virtual void SetPrintStopRequestOfSelf(bool flag);
  virtual bool IsRecieveNotifyPrintStop();
  virtual void SetRecieveNotifyPrintStop(bool flag);
  virtual int GetStatusByTag(std::int32_t connection, CZELVariant* variant);
  virtual int GetStatusByTagEx(std::int32_t connection, CZELVariant* variant);
  virtual int GetTag1010Item(SZELPrinterOptionInfo* out);
  virtual bool IsNoPaperSourceRefused();
  virtual int GetEventInfoList(std::vector<SZELEventInfo>& out);
  virtual bool HasAbnormalTerminateEvent();
  virtual bool HasNGRetryEvent();
  virtual bool FindAbnormalEvent(bool retry_invalid);
  virtual int PrinterIsSelfOperation(std::int32_t connection, bool* out);
  virtual int GetPrintCountInformation(std::int32_t connection, std::int32_t* unsent, std::int32_t* server_queue,
                                       std::int32_t* in_printer, std::int32_t* total);
  virtual int GetPageInformation(std::int32_t connection, std::int32_t page_id, CZELVariant* variant);

  // Print requests.
  virtual int PrintPage(std::int32_t connection, std::int32_t task_id, std::int32_t page_id, std::int32_t paper_source,
                        std::int32_t magazine_id, std::int32_t quality, std::int32_t paper_kind,
                        std::int32_t paper_type, std::int32_t width, std::int32_t height, std::int32_t width_mm,
                        std::int32_t height_mm, const SZELPagePrintInfo* page, std::int32_t image_kind,
                        const char16_t* image_name, std::int32_t image_offset);
  virtual int PrintCancel(std::int32_t connection, std::int32_t task_id, std::int32_t page_id, bool retry_later);
  virtual int PrintStop(std::int32_t connection);
  virtual int PrintResume(std::int32_t connection);

  // Event reactions.
  virtual int SetPrinterEventReaction(std::int32_t connection, const SZELEventReplyInfo& reply);
  virtual int CallClientReplyEvent(const SZELEventReplyInfo& reply);
  virtual int AddEventReactionInfoAsync(std::int32_t connection, const SZELEventReplyInfo& reply);
  virtual bool HasEventReactionInfo();
  virtual int SendEventReactionInfoAsync();
  virtual int GetFirstEventReactionInfo(SZELEventReplyInfo* out);
  virtual int RemoveFirstEventReactionInfoAsync();
  virtual int ClearEventReactionInfo(std::int32_t connection);

  // Cancels.
  virtual int AddCancelInfoAsync(const CancelEntry& entry);
  virtual bool HasCancelInfo();
  virtual int SendCancelAsync();
  virtual int GetFirstCancelInfo(CancelEntry* out);
  virtual int RemoveFirstCancelInfoAsync();
  virtual int RemoveAllCancelInfoAsync();
  virtual int RemoveCancelInfoAsync(const CancelEntry& entry);
  virtual int RemoveTaskIDCancelInfoAsync(std::int32_t task_id);
  virtual int RemoveUniqueIDCancelInfoAsync(std::int32_t page_id);

  // Page data.
  virtual int AddSendPageDataInfoAsync(const SZELSendPageDataInfo& record);
  virtual bool HasSendPageDataInfo();
  virtual int SendPageDataAsync();
  virtual int GetFirstSendPageDataInfo(SZELSendPageDataInfo* out);
  virtual int RemoveFirstSendPageDataInfoAsync();
  virtual int RemoveAllSendPageDataInfoAsync();
  virtual int RemoveUniqueIDSendPageDataInfoAsync(std::int32_t page_id);
  virtual int CancelSendPageDataInfoAsync(std::int32_t page_id, bool* marked);
  virtual int SetSendPageDataClientCancel(std::int32_t page_id, std::uint8_t value);

  // Media.
  virtual CMediaProperty* GetMediaProperty();
  virtual std::int32_t GetJustMediaQuality(std::int32_t paper_kind, std::int32_t quality);
  virtual int CreateMediaProperty();
  virtual int DeleteMediaProperty();

  virtual int CreateRequestSpooler();
  virtual int DeleteRequestSpooler();
  // The spooler, kept alive for the caller while it works with it.
  std::shared_ptr<CZELCPSRequestSpooler> Spooler();

  // Notices of the client module, through the facade.
  int CallBackClientIFPrinterEvent(const SZELEventInfo& event, bool on);
  int CallBackClientIFReplyNotify(const CZELVariant* variant);
  int CallBackClientIFStateChange(const SZELStatusInfo& status0, const SZELStatusInfo& status1);

  // Lengths of the retry lists (tests and traces).
  std::size_t EventReactionCount();
  std::size_t CancelCount();
  std::size_t SendPageDataCount();

 private:
  std::vector<std::int32_t> ConnectionIDs();

  std::mutex task_query_lock_;
  std::mutex self_stop_lock_;
  std::mutex state_lock_;
  std::mutex notified_stop_lock_;
  std::mutex connection_lock_;
  std::mutex abnormal_event_lock_;
  std::mutex event_reaction_lock_;
  std::mutex cancel_lock_;
  std::mutex send_page_lock_;
  std::mutex print_cancel_lock_;

  std::map<std::int32_t, ConnectionEntry> connections_;
  std::mutex connection_view_lock_;
  std::set<std::int32_t> connection_view_;  // the table's IDs
  std::shared_ptr<CZELCPSRequestSpooler> spooler_;
  bool self_stop_ = false;
  bool notified_stop_ = false;
  std::vector<EventReactionEntry> event_reactions_;
  std::vector<CancelEntry> cancels_;
  std::vector<SZELSendPageDataInfo> send_pages_;
  std::unique_ptr<CMediaProperty> media_;
};
