#pragma once
// The client interface library's channel to StationCore: the binding to
// its client RPC interface, the client index StationCore gave this
// process and, unless the library runs without notifications (mode 2),
// the callback server on "\Pipe\QM8200_CLIENT_RPC_CLIENT_<callback index>"
// through which StationCore's notifications reach the process's notifier.
//
// One operation per procedure: the procedure's result, -1010 when the call
// failed in the RPC run time (traced "RPC Error #%d\n"), or -1004 for an
// argument check that keeps the call from being made.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "station/station_core.h"

class CRpcClient;
class CRpcBindingInfo;
class CZELVariant;

// Codes of the library beyond the common list.
enum : int {
  ZELERROR_LIB_BIND = -1009,
  ZELERROR_LIB_RPC = -1010,
  ZELERROR_LIB_NO_CALLBACK = -4002,
  ZELERROR_LIB_PENDING = -5002,
};

class CZELClientRpcClient {
 public:
  CZELClientRpcClient();
  virtual ~CZELClientRpcClient();
  CZELClientRpcClient(const CZELClientRpcClient&) = delete;
  CZELClientRpcClient& operator=(const CZELClientRpcClient&) = delete;

  // Binds (six tries, 1000 ms apart; -1009 after the last), starts the
  // callback server unless mode is 2 and asks for the client index. On
  // failure everything made is released.
  int Init(std::int32_t mode);
  std::int32_t GetClientIndex();
  // 0 without callback server.
  std::int32_t GetCallbackIndex();
  bool HasCallback() const { return has_callback_; }

  int BeginUtilization();
  int QuitUtilization();
  int ConnectPrinter(std::uint32_t printer);
  int GetStatus(std::uint32_t printer, CZELVariant* variant, bool directly);
  int UpdateStatus(std::uint32_t printer);
  // false also when the call failed.
  bool IsConnected(std::uint32_t printer);
  int SearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out);
  int AddObserver(std::int32_t type, std::int32_t mode);
  int RemoveObserver(std::int32_t type, std::int32_t mode);
  int RemoveAllObservers(std::int32_t mode);
  int BeginPrint(std::uint32_t printer);
  int EndPrint(std::uint32_t printer);
  int RegisterPrinter(std::uint32_t printer);
  int UnregisterPrinter(std::uint32_t printer);
  int GetPrinterState(std::uint32_t printer, std::int32_t* state);
  int GetLocalIP(std::uint32_t printer, std::uint32_t* ip);
  int SetLocalIP(std::uint32_t printer, std::uint32_t ip);
  int GetPrinters(std::int32_t kind, std::uint32_t filter, CZELVariant* out);
  int SearchNewPrinter(std::int32_t seconds, CZELVariant* out);
  int ReplyEvent(std::uint32_t printer, CZELVariant* reply);
  int SetEventReceiver(std::uint32_t printer, std::int32_t flag);
  // Synchronous orders (no completion): the reply replaces the variant.
  int OrderMaintenance(std::uint32_t printer, std::uint32_t id, CZELVariant* variant);
  int OrderUniversal(std::uint32_t printer, std::uint32_t id, CZELVariant* variant);
  // Orders whose completion comes back as a notification of type 3 or 5.
  int OrderMaintenanceAsync(std::uint32_t printer, std::uint32_t id, const CZELVariant* variant);
  int OrderUniversalAsync(std::uint32_t printer, std::uint32_t id, const CZELVariant* variant);
  int CtrlPCTime(std::uint32_t control_pc, std::int32_t kind, std::int64_t* time);
  int Lock(std::uint32_t printer, std::int32_t type);
  int Unlock(std::uint32_t printer, std::int32_t type);
  int StartCtrlPC(const ZELClientTargetInfo* target);
  int Checkup(std::uint32_t printer, std::uint32_t argument);
  int SendProductData(std::uint32_t printer, std::int32_t kind, const void* data);
  int SendPrintData(std::uint32_t printer, const char16_t* product, std::int32_t page_kind, const void* page,
                    std::int32_t data_kind, const char16_t* data, std::int32_t argument);
  int CtrlPrintStatus(std::uint32_t printer, const char16_t* product, std::int32_t kind, std::int32_t argument,
                      const char16_t* text);
  int PrinterRequest(std::uint32_t printer, std::int32_t request, const CZELVariant* variant);

 private:
  int Bind(std::int32_t mode);
  int SyncOrder(bool universal, std::uint32_t printer, std::uint32_t id, CZELVariant* variant);
  int AsyncOrder(bool universal, std::uint32_t printer, std::uint32_t id, const CZELVariant* variant);

  std::int32_t client_index_ = 0;
  std::mutex index_lock_;
  std::unique_ptr<CRpcClient> client_;
  std::unique_ptr<CRpcBindingInfo> callback_;
  bool has_callback_ = false;
};

// Whether a call to the callback server comes from the StationCore end the
// process bound to (its process and user).
bool ZELClientIsStationCorePeer(pid_t pid, uid_t uid);
