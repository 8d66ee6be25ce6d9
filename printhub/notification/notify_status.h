#pragma once
// The print server's one sender of notifications to the operator PCs. Each
// notification is one call into the communication framework (LinkHost).
// Client IP 0 means every registered operator PC.
//
// Each destination (client IP, 0 counting as one) has a lane of its own: a
// sender thread that makes its calls one at a time in the order they came,
// with at most 8 waiting. The caller waits for its call at most the
// exchange time limit (-7011 after that; a call not started by then is
// dropped, one started runs on and holds up its lane). A slow or gone
// operator PC so delays only the notifications to itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/keyed_lanes.h"
#include "printhub/service/print_server_records.h"

class CZELVariant;
class IZELComServer;

class CNotifyStatus {
 public:
  static CNotifyStatus& get();
  virtual ~CNotifyStatus();
  CNotifyStatus(const CNotifyStatus&) = delete;
  CNotifyStatus& operator=(const CNotifyStatus&) = delete;

  // Whether a notification's result means an operator PC missed it. A
  // notice to every operator PC (client IP 0) that finds none registered
  // (-7000) reached everyone there is: not a failure; nor is a notice
  // LinkHost did not send to a PC that unregistered (-7014).
  static bool Undelivered(std::uint32_t client_ip, int result);

  // Creates and initialises the communication-server object; 0 at once
  // after a successful call. Before it, every notification gives -1000.
  virtual int Initialize();
  // Command 21 to every registered operator PC: 0 when it went out (LinkHost
  // traces each PC it failed to reach), -7000 when none is registered, else
  // the code of the exchange that failed.
  virtual int NotifyCompleteBootSystem(const PSControlPcRecord* info);
  // Command 23, kind 0 (cancel completed).
  virtual int NotifyCompleteCancel(std::uint32_t client_ip, std::int32_t printer_id,
                                   const std::u16string& product_id, const std::u16string& message);
  // Command 25 with the maintenance information built from the arguments
  // (only the result when it is not 0 or there is no data).
  virtual int NotifyCompleteMaintenance(std::uint32_t client_ip, std::int32_t printer_id,
                                        std::int32_t maintenance_id, const CZELVariant* result_data,
                                        std::int32_t result);
  // As NotifyCompleteMaintenance with maintenance ID 1; client IP 0: -1004.
  virtual int NotifyCompleteStartCheckup(std::uint32_t client_ip, std::int32_t printer_id,
                                         const CZELVariant* result_data, std::int32_t result);
  // Command 22 with 32 event records.
  virtual int NotifyEventOccurred(std::uint32_t client_ip, std::int32_t printer_id, const PSEventRecord* events);
  // Command 24, kind 1.
  virtual int NotifyPrintingProgress(std::uint32_t client_ip, std::int32_t printer_id,
                                     const std::u16string& product_id, const PSPrintProgress* progress);
  // Command 24, kind 0; the product ID is cut to 63 characters.
  virtual int NotifyStartPrintingProcess(std::uint32_t client_ip, const std::int32_t* printer_id,
                                         const std::u16string& product_id, const PSPrintProgress* progress);
  // Command 26 to the requester.
  virtual int NotifyControlPcInfo(const PSRequester* requester, const PSControlPcRecord* info);
  // Command 27; 0 when the client answered. Client IP 0: -1004.
  virtual int IsReachable(std::uint32_t client_ip);
  // The caller's command and variant, structure version 0x40000, no reply;
  // 0 whatever the send gave. Client IP 0: -1004.
  virtual int NotifyUniversalRequest(std::uint32_t client_ip, std::int32_t command, const CZELVariant* request);
  // A file transfer to the client under the destination name.
  virtual int NotifyUniversalRequestTrasferFile(std::uint32_t client_ip, const std::u16string& source,
                                                const std::u16string& destination);

  void SetExchangeTimeLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds GetExchangeTimeLimit();

 private:
  CNotifyStatus() = default;

  // Runs one call on the destination's lane; the call's result, -1000
  // before Initialize, -7011 past the time limit.
  int Exchange(const char* method, std::uint32_t client_ip, const std::function<int(IZELComServer*)>& call);

  std::recursive_mutex m_Lock;
  IZELComServer* m_pComServer = nullptr;
  static std::atomic<bool> s_bInitialized;

  zel::CKeyedLanes m_Lanes{8};
  std::atomic<std::int64_t> m_nLimitMs{15000};
};
