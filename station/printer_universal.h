#pragma once
// The universal-order object of a printer: one outstanding universal order
// at a time, sent through the maintenance manager's communication client,
// watched while it waits and completed by the print server's universal
// request of the same order ID. It also keeps the printer's static
// information (the panel media IDs) in the client printer information
// file.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "link/linkpeer/zel_com_client.h"
#include "station/client_types.h"
#include "station/reachable_watch.h"

class CZELVariant;

// Universal orders of the client module.
enum : std::uint32_t {
  ZELUniversalRequestID_GetPrinterDataFile = 0x10000001,
  ZELUniversalRequestID_GetDebugLogFile = 0x10000002,
  ZELUniversalRequestID_GetPrinterStaticInfo = 0x10000014,
  ZELUniversalRequestID_AbortMaintenance = 0x20000003,
};

enum : std::uint32_t {
  ZELTag_Universal_DebugLogInfo = 10002,
  ZELTag_Universal_PrinterStaticInfo = 10021,
};

// The static-information record.
inline constexpr int kZELStaticInfoSize = 192;
inline constexpr int kZELStaticInfoMediaAt = 32;

class CZELClientPrinterUniversal {
 public:
  explicit CZELClientPrinterUniversal(std::uint32_t printer);
  virtual ~CZELClientPrinterUniversal();
  CZELClientPrinterUniversal(const CZELClientPrinterUniversal&) = delete;
  CZELClientPrinterUniversal& operator=(const CZELClientPrinterUniversal&) = delete;

  std::uint32_t PrinterID() const { return printer_; }

  // With a completion function the order returns once sent; without one an
  // answered order waits, and the request then holds the completion.
  virtual int OrderUniversal(std::uint32_t order, CZELVariant* request, const ZELClientNotifyFunction& completion,
                             std::int32_t index);
  virtual int ReceiveCompleteUniversal(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                       CZELVariant* completion, CZELVariant* reply);
  virtual int NotifyEventOn(const CZELVariant* events);
  virtual int NotifyEventOff(const CZELVariant* events);
  // The cached static information; -1008 when no media ID is known.
  virtual int LoadPrinterStaticInfo(CZELVariant* variant);
  // Asks the print server; on failure the cache answers.
  virtual int RefreshPrinterStaticInfo(CZELVariant* variant);
  virtual int AbortWaitingUniversalCompletion(int code);

 protected:
  virtual int OrderWithCompletion(std::uint32_t order, CZELVariant* request, const ZELClientNotifyFunction& completion);
  virtual int OrderAndWait(std::uint32_t order, CZELVariant* request);
  virtual int SendUniversalOrder(std::uint32_t order, CZELVariant* request);
  virtual int PrepareRequest(std::uint32_t order, CZELVariant* request, ZELComTargetInfo* target);
  virtual int WaitCompletion(std::unique_lock<std::mutex>& held, CZELVariant* reply_holder);
  virtual int OnSyncCompletion(std::uint32_t printer, const CZELVariant* completion);
  virtual int PreProcessCompleteCallback(std::uint32_t first, std::uint32_t version, std::uint32_t order,
                                         CZELVariant* completion, CZELVariant* reply);
  virtual int PreOrderCheck(std::uint32_t order, CZELVariant* request, const ZELClientNotifyFunction& completion);
  virtual int OrderUniversalPostprocess(std::uint32_t order, CZELVariant* request,
                                        const ZELClientNotifyFunction& completion, int result);
  virtual int StartReachableCheck();
  virtual int StopReachableCheck();
  virtual int CollectClientLog(CZELVariant* completion);
  virtual int SavePrinterStaticInfo(const CZELVariant* variant);

 private:
  // Takes the stored function out and runs it with the completion.
  int Deliver(std::uint32_t order, CZELVariant* completion, int result);

  const std::uint32_t printer_;
  std::mutex order_lock_;
  std::atomic<std::uint32_t> current_order_{0};
  ZELClientNotifyFunction complete_func_;
  // The waiting caller's state, under result_mutex_.
  std::mutex result_mutex_;
  std::condition_variable complete_cv_;
  bool completed_ = false;
  int result_code_ = 0;
  CZELVariant* reply_holder_ = nullptr;

  CZELReachableWatch watch_;
};
