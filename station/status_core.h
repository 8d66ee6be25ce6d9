#pragma once
// The status core: StationCore's status monitor. It knows every printer of
// this PC (the printer group), follows each through its control PC over a
// communication client of its own, and tells the rest of the module about
// every change through its notifier. The rest of the module reaches it
// through the StatusCore_* entry points.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "link/linkpeer/zel_com_client.h"
#include "station/link_peer_module.h"
#include "station/status_notifier.h"

class CZELVariant;
class CZELClientNotifyReceiver;
class CZELStatusPrinterManagerGroup;

class CZELStatusCoreFacade {
 public:
  static CZELStatusCoreFacade& GetInstance();
  ~CZELStatusCoreFacade();

  int InitStatusModuleCore();
  void QuitStatusModuleCore();
  std::shared_ptr<CZELStatusNotifier> GetNotifier();
  std::shared_ptr<CZELStatusPrinterManagerGroup> GetGroup();
  std::shared_ptr<IZELComClient> GetComClient();
  // 0 when the control PC answered a discovery within 2 seconds, -7011 when
  // it did not, or the send's error.
  int ProbeServer(std::uint32_t control_pc, std::uint32_t local_ip);
  void AddDiscoveryReply(std::uint32_t control_pc);

  // Handlers of the status core's notifications.
  static int NotifyBootSystem(const std::uint8_t* info, void* context);
  static int NotifyEventOccured(std::uint32_t printer, const std::uint8_t* events, void* context);
  static int NotifyCtrlPrint(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                             std::uint32_t value, const char16_t* text, void* context);
  static int NotifyPrintingProgress(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                                    const std::uint8_t* progress, void* context);
  static int NotifyCompleteMaintenance(CZELVariant* completion, void* context);
  static int NotifyDiscoveryServerReply(const std::uint8_t* info, void* context);

 private:
  CZELStatusCoreFacade() = default;
  int Start();
  void DeleteMember();

  std::shared_ptr<CZELStatusNotifier> notifier_;
  std::mutex notifier_mutex_;
  std::shared_ptr<CZELStatusPrinterManagerGroup> group_;
  std::mutex group_mutex_;
  std::shared_ptr<IZELComClient> client_;
  CZELLinkPeerModule link_peer_;
  ComClientHandlerTable table_{};
  std::unique_ptr<CZELClientNotifyReceiver> receiver_;
  std::mutex com_mutex_;
  bool initialized_ = false;
  std::mutex init_mutex_;
  int pending_probes_ = 0;
  std::set<std::uint32_t> replies_;
  std::mutex discovery_mutex_;
};

int StatusCore_SetNotifyCallback(int type, ZELStatusNotifyCallback callback);
int StatusCore_GetStatusDirectly(std::uint32_t printer, CZELVariant* out);
int StatusCore_GetStatusByTag(std::uint32_t printer, CZELVariant* variant);
int StatusCore_GetStatusFlags(std::uint32_t* out, std::uint32_t printer);
int StatusCore_SetLocalIP(std::uint32_t printer, std::uint32_t local_ip);
std::uint32_t StatusCore_GetLocalIP(std::uint32_t printer);
int StatusCore_GetPollingInterval(std::uint32_t printer);
int StatusCore_BeginPrint(std::uint32_t printer);
int StatusCore_EndPrint(std::uint32_t printer);
int StatusCore_GetPrinters(int kind, std::uint32_t control_pc, CZELVariant* out);
int StatusCore_CreatePrinters(const CZELVariant* variant);
int StatusCore_GetCtrlPCIP(std::uint32_t* out, std::uint32_t printer);
int StatusCore_GetCtrlPCMacAddress(std::uint8_t* out, std::uint32_t printer);
int StatusCore_GetPrinterState(std::int32_t* out, std::uint32_t printer);
int StatusCore_UpdateStatus(std::uint32_t printer);
int StatusCore_IsConnected(std::uint32_t printer);
int StatusCore_IsMonitoring(std::uint32_t printer);
int StatusCore_IsReachable(std::uint32_t printer);
// Probes the printer's control PC now instead of answering from the last
// periodic probe; 1 when it answers.
int StatusCore_ProbeReachable(std::uint32_t printer);
// 1 while this PC is registered at the printer's control PC, else 0.
int StatusCore_IsRegisteredAtControlPC(std::uint32_t printer);
int StatusCore_SearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out);
int StatusCore_SetPolling(std::uint32_t printer, bool on);
int StatusCore_ConnectPrinter(std::uint32_t printer);
int StatusCore_NotifyStatus(std::uint32_t printer, std::uint32_t tag, int size, int count, const void* records);
int StatusCore_StopPolling(std::uint32_t printer);

// The printer group's operations reached by the client API.
int StatusGroup_RegisterPrinter(std::uint32_t printer);
int StatusGroup_UnregisterPrinter(std::uint32_t printer);
int StatusGroup_BeginUtilization();
int StatusGroup_QuitUtilization();
