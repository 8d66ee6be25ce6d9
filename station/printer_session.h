#pragma once
// The printer session: the one object per printer through which every
// printer-bound request of this PC reaches the print server. It holds the
// session locks of the four lock types with the key of their holder, sends
// the product record and the pages of a print order and the maintenance
// orders, waits for an order's completion and watches the control PC while
// an order of a printer that is not polled waits. The checkup is a further
// operation of the same object.
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/linkpeer/zel_com_client.h"
#include "station/client_types.h"
#include "station/reachable_watch.h"

class CZELVariant;
class CZELProduct;
class CZELPageInfo;
class CZELClientMaintenanceManager;
struct ZELMaintenanceHeader;

// Lock types of a session.
enum : std::int32_t {
  ZELLockType_Checkup = 0,
  ZELLockType_PrintData = 1,
  ZELLockType_Refused = 2,
  ZELLockType_Maintenance = 3,
  ZELLockType_Count = 4,
};

// Result codes of the session beyond the common list.
enum : int {
  ZELERROR_WRONG_LOCK_KEY = -5001,
  ZELERROR_ORDER_BUSY = -5002,
  ZELERROR_PRINTER_LOST = -5003,
  ZELERROR_LOCK_STATE_CORRUPTED = -5008,
  ZELERROR_PRINTER_OFFLINE = -5009,
  ZELERROR_ALREADY_LOCKED = -5010,
  ZELERROR_PS_ALREADY_REQUESTED = -8015,
};

// The maintenance manager and its communication client, held while a
// request is under way.
struct ZELSessionLink {
  std::shared_ptr<CZELClientMaintenanceManager> manager;
  IZELComClient* client = nullptr;
};
// Null client when the manager or its client is missing.
ZELSessionLink GetSessionComClient();
// The control PC of the printer as the status monitor knows it.
int GetTargetInfo(ZELComTargetInfo* out, std::uint32_t printer);

class CZELClientPrinterMaintenance : public std::enable_shared_from_this<CZELClientPrinterMaintenance> {
 public:
  // A local method of an order: runs on this PC, reports through the
  // completion function when one is given.
  using LocalMethod = int (CZELClientPrinterMaintenance::*)(const ZELClientNotifyFunction&, CZELVariant*);

  explicit CZELClientPrinterMaintenance(std::uint32_t printer);
  virtual ~CZELClientPrinterMaintenance();
  CZELClientPrinterMaintenance(const CZELClientPrinterMaintenance&) = delete;
  CZELClientPrinterMaintenance& operator=(const CZELClientPrinterMaintenance&) = delete;

  std::uint32_t PrinterID() const { return printer_; }

  int Lock(std::int32_t lock_type, std::int32_t key);
  int Unlock(std::int32_t lock_type, std::int32_t key);
  // The unlock request alone; the held keys stay as they are.
  int OrderUnlock(std::int32_t lock_type, std::uint32_t sender_ip);
  // Gives every held type back, whatever the print server answers.
  int UnlockAll();
  bool IsLockHeld(std::int32_t lock_type);
  int Checkup(std::uint32_t kind, std::int32_t key);
  // source kind 0: a 748-byte product record; 1: the path of a product
  // information file.
  int SendProductData(std::int32_t key, std::int32_t source_kind, const void* data);
  int SendPrintData(const char16_t* image, const char16_t* product_id, std::int32_t kind, const void* page,
                    std::int32_t value1, std::int32_t value2, std::int32_t key);
  // A maintenance order of the client whose key is given (lock type 3 or 0
  // held with it): sent and awaited, sent and reported through the
  // completion function, or carried out here.
  int OrderMaintenance(std::int32_t key, const ZELClientNotifyFunction& completion, std::uint32_t maintenance_id,
                       CZELVariant* request);
  int OrderSSMaintenance(std::uint32_t maintenance_id, const ZELClientNotifyFunction& completion,
                         CZELVariant* request);
  int SendOrderAsync(const ZELClientNotifyFunction& completion, std::uint32_t maintenance_id,
                     const CZELVariant* request);
  // A reply with data replaces the request's content.
  int SendOrderSync(CZELVariant* request, std::uint32_t maintenance_id);
  // With a completion function the method runs on a worker thread of its
  // own, on a copy of the request, and 0 is answered at once.
  int ExecuteOnWorker(const ZELClientNotifyFunction& completion, CZELVariant* request, LocalMethod method,
                      bool request_required);
  int GetWorkingRecordFiles(const ZELClientNotifyFunction& completion, CZELVariant* result);
  int ExecuteSoftwareUpdateNecessity(const ZELClientNotifyFunction& completion, CZELVariant* result);
  int ExecutePrintServerUpdate(const ZELClientNotifyFunction& completion, CZELVariant* request);
  int ExecuteSSHMCleanHead(const ZELClientNotifyFunction& completion, CZELVariant* request);
  int ExecuteSSHMCleanWiper(const ZELClientNotifyFunction& completion, CZELVariant* request);
  int ExecuteSSHMEnd(const ZELClientNotifyFunction& completion, CZELVariant* request);
  int GetPrinterErrorCode(CZELVariant* result);
  int SetDateFormat(const CZELVariant* request);
  std::uint32_t DateFormat() const { return date_format_.load(); }
  int SendPrintRequestForSSCalibrationChartPrint(const CZELVariant* request, std::uint32_t maintenance_id);
  int SendPrintRequestForSSGrayAdjustChartPrint(const CZELVariant* request);
  int SendAbortMaintenance(std::uint32_t maintenance_id);
  // Ends the awaited order with -1000 and every running local method at
  // its next step; the module is going away.
  void Shutdown();
  // Sends the order and returns; the completion comes later.
  int SendMaintenanceOrder(std::uint32_t maintenance_id, const CZELVariant* request);
  // held: completeLock, taken by the caller; released while waiting.
  int WaitCompletion(std::unique_lock<std::mutex>& held, CZELVariant* container);
  int ReceiveCompleteMaintenance(const ZELMaintenanceHeader& header, CZELVariant* reply);
  int AbortWaitingMaintenanceCompletion(int code);
  int OnPrinterStatusEvent(const CZELVariant* events);
  int CheckPrinterStatusEvent(const CZELVariant* events);
  int StartReachableCheck();
  int StopReachableCheck();

 private:
  int DoLock(std::int32_t lock_type, std::int32_t key);
  int DoUnlock(std::int32_t lock_type, std::int32_t key);
  int DoCheckup(std::uint32_t kind, std::int32_t key);
  int SendCheckup(std::uint32_t kind, bool* already);
  int AcquireCalibrationFiles(std::unique_lock<std::mutex>& held, std::uint32_t value);
  int FetchCalibrationFile(std::unique_lock<std::mutex>& held, std::int32_t quality, std::int32_t media_id,
                           const std::u16string& folder);
  int SendControlPCTime(const ZELComTargetInfo& target, IZELComClient* client);
  // The frame of a local method: completeLock tried, body run, result
  // reported through the completion function when one is given.
  int RunLocal(const ZELClientNotifyFunction& completion, CZELVariant* reply,
               const std::function<int(std::unique_lock<std::mutex>&)>& body);
  // One print-server order of a local method: sent, then awaited.
  int Exchange(std::unique_lock<std::mutex>& held, std::uint32_t maintenance_id, const CZELVariant* request,
               CZELVariant* reply);
  int ExecuteSSHMCommon(std::int32_t mode, const ZELClientNotifyFunction& completion, std::uint32_t maintenance_id,
                        CZELVariant* reply);
  int FindFatalEvent(const CZELVariant& events, CZELVariant* result, bool* found);
  int ChartPrint(const CZELVariant* request, std::uint32_t maintenance_id, bool gray);
  int SetPrintRequestForSSCalibrationChartPrintLow(const std::uint8_t* info, CZELProduct& product,
                                                   CZELPageInfo& page);
  int SetPrintRequestForSSGrayAdjustChartPrintLow(const std::uint8_t* info, CZELProduct& product,
                                                  CZELPageInfo& page);
  int SendUpdateFiles(std::unique_lock<std::mutex>& held, CZELVariant* result);
  int PrintServerSoftwareUpdate(std::unique_lock<std::mutex>& held, CZELVariant* result, std::uint32_t flags);
  int PrinterFirmwareUpdate(std::unique_lock<std::mutex>& held, std::uint32_t flags, CZELVariant* result);
  // Waits the duration unless the module goes away first (false).
  bool Pause(std::chrono::milliseconds duration);
  // Holds the key of the type or of the print-data types.
  bool HoldsPrintData(std::int32_t key);
  void InternalWaiter(const CZELVariant* reply);

  const std::uint32_t printer_;

  std::int32_t keys_[ZELLockType_Count] = {};
  std::mutex lock_state_mutex_;

  ZELClientNotifyFunction m_completeFunc;
  std::mutex completeLock;
  // The internal waiter's result, under result_mutex_.
  std::mutex result_mutex_;
  std::condition_variable complete_cv_;
  bool completed_ = false;
  int result_code_ = 0;
  CZELVariant* result_container_ = nullptr;

  std::uint32_t awaited_id_ = 0;
  std::atomic<std::uint32_t> last_status_flags_{0};

  CZELReachableWatch watch_;

  std::atomic<std::uint32_t> date_format_{0};
  std::atomic<bool> stopping_{false};
  std::mutex pause_mutex_;
  std::condition_variable pause_cv_;
};
