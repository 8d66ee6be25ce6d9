#pragma once
// The client module's link to the print server for everything but status
// polling: it loads LinkPeer and owns the communication client through
// which the printer sessions and orders reach the control PC, receives the
// print server's maintenance completions, discovery replies and universal
// requests, answers printer events for the operator and opens the
// maintenance application or the event help when a reply asks for it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/linkpeer/zel_com_client.h"
#include "station/link_peer_module.h"
#include "station/client_types.h"

class CZELVariant;
class CZELClientNotifyReceiver;
class CZELClientHelpCommon;
class CMediaProperty;
struct MediaPropertyInfo;

// The 16-byte record of an event reply (tag 8001).
struct ZELEventReplyInfo {
  std::int32_t nEventID;
  std::int32_t nButton;
  std::uint32_t nValue1;
  std::uint32_t nValue2;
};
static_assert(sizeof(ZELEventReplyInfo) == 16);

// Reply buttons with a meaning of their own.
enum : std::int32_t {
  ZELReplyButton_Maintenance = 40,
  ZELReplyButton_MaintenanceFixed = 41,
  ZELReplyButton_Help = 90,
};

class CZELClientMaintenanceManager {
 public:
  CZELClientMaintenanceManager();
  virtual ~CZELClientMaintenanceManager();
  CZELClientMaintenanceManager(const CZELClientMaintenanceManager&) = delete;
  CZELClientMaintenanceManager& operator=(const CZELClientMaintenanceManager&) = delete;

  int Init();
  // Undoes Init: the observer, the per-printer objects, LinkPeer's client
  // and listeners, the receiver, the help object and LinkPeer itself. Run
  // again by the destructor; a second run finds nothing to do.
  void Release();

  IZELComClient* GetComClient();
  CZELClientHelpCommon* GetHelp();

  int ReplyEvent(CZELVariant* reply, std::uint32_t printer);
  int SendReplyEvent(std::uint32_t printer, const ZELEventReplyInfo* reply);
  int CtrlPrintStatus(std::uint32_t printer, const char16_t* product_id, std::int32_t kind, std::int32_t cancel_kind,
                      const char16_t* text);
  int PrinterRequest(std::uint32_t printer, std::int32_t type, CZELVariant* data);
  int LockPrinter(std::uint32_t printer, std::int32_t lock_type, std::int32_t key);
  int GetReachableIP(std::uint32_t control_pc, std::uint32_t* out);
  int IsReachableByUDP(std::uint32_t control_pc, std::uint32_t sender, std::int32_t seconds);
  int CheckReachable(std::uint32_t printer);
  int GetPrinterStaticInfo(std::uint32_t printer, CZELVariant* out);
  int GetInitialInfo(std::uint32_t printer, CZELVariant* out);
  // The media property of a media ID, from the manager's reader.
  int GetMediaProperty(std::int32_t media_id, MediaPropertyInfo* out);
  // Asks the print server for the printer's static information again.
  int RefreshPrinterStaticInfo(std::uint32_t printer);
  int OrderMaintenance(std::int32_t index, const ZELClientNotifyFunction& completion, std::uint32_t printer,
                       std::uint32_t maintenance_id, CZELVariant* request);
  int OrderUniversal(std::int32_t index, const ZELClientNotifyFunction& completion, std::uint32_t printer,
                     std::uint32_t order, CZELVariant* request);
  int ReceiveNotifyEventOccured(std::uint32_t printer, bool on, const CZELVariant* events);
  bool IsMaintenanceLockHeld(std::uint32_t printer);
  int GetTargetInfo(ZELComTargetInfo* out, std::uint32_t printer);
  int Unlock(std::uint32_t printer, std::int32_t lock_type, std::int32_t key);
  int Checkup(std::uint32_t printer, std::uint32_t kind, std::int32_t key);
  int SendProductData(std::uint32_t printer, std::int32_t key, std::int32_t source_kind, const void* data);
  int SendPrintData(std::uint32_t printer, const char16_t* product_id, std::int32_t kind, const void* page,
                    std::int32_t value1, const char16_t* image, std::int32_t value2, std::int32_t key);
  void UnlockAllPrinters();

  // Wakes the control PC and waits until it answers: 0, or -7011 when it
  // did not answer in 13 rounds of 20 seconds.
  int StartCtrlPC(const ZELComTargetInfo* target);
  // operation 0 sets the control PC's clock to *time, 1 reads it.
  int CtrlPCTime(std::uint32_t control_pc, std::int32_t operation, std::int64_t* time);
  // The printers of the control PCs on the network (or of this PC) that
  // are not saved yet, as 608-byte printer records.
  int SearchNewPrinter(std::int32_t seconds, CZELVariant* out);
  // The control PCs that answer a discovery request within the wait.
  int SearchCtrlPC(CZELVariant* out, std::int32_t seconds);
  // This PC's control-PC record from the printer information file.
  int ReadLocalCtrlPCInfo(CZELVariant* out);
  // One printer creation record per printer of the listed control PCs.
  int GetNewPrinterInfo(CZELVariant* control_pcs, CZELVariant* out);

  // Writes the item into the maintenance settings file and starts the
  // maintenance application for the user level found there.
  int OpenMaintenanceApp(const char16_t* item, bool fixed, std::uint32_t printer);

  const std::u16string& ReceiveFolder() const { return receive_folder_; }

  // Handlers of the owner table, called by the notify receiver.
  static int NotifyCompleteMaintenance(CZELVariant* completion, void* context);
  static int NotifyDiscoveryServerReply(const std::uint8_t* info, void* context);
  static int NotifyUniversalRequest(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                    CZELVariant* request, CZELVariant* reply, void* context);

 private:
  // The printer's control PC, this PC's address towards it and the client.
  int Address(std::uint32_t printer, ZELComTargetInfo* target, ZELComClientRecord* sender, IZELComClient** client);
  int SendReply(std::uint32_t printer, const ZELEventReplyInfo& reply);
  int CompleteMaintenance(CZELVariant* completion);
  int UniversalRequest(std::uint32_t first, std::uint32_t version, std::int32_t order, CZELVariant* request,
                       CZELVariant* reply);
  // The receive folder joined with the file name part of a path sent by
  // the control PC; false when that part is not a plain file name.
  bool ReceivedFilePath(const char16_t* sent, std::size_t chars, std::u16string* out) const;
  // A search or reachability test marks the manager busy from its start to
  // its end; false when one runs already.
  bool MarkSearch();
  void UnmarkSearch();
  // Waits the duration unless the manager is released first (false).
  bool Pause(std::chrono::milliseconds duration);

  IZELComClient* com_client_ = nullptr;
  CZELLinkPeerModule link_peer_;
  ComClientHandlerTable link_table_{};
  std::mutex com_mutex_;
  std::unique_ptr<CZELClientNotifyReceiver> receiver_;
  std::unique_ptr<CZELClientHelpCommon> help_;
  std::mutex help_mutex_;
  std::u16string receive_folder_;
  std::vector<std::vector<std::uint8_t>> found_;
  std::mutex search_mutex_;
  std::condition_variable reply_cv_;
  std::uint64_t reply_count_ = 0;
  bool search_busy_ = false;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool releasing_ = false;
  std::unique_ptr<CMediaProperty> media_;
  std::recursive_mutex media_mutex_;
  bool observing_ = false;
};
