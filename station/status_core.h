#pragma once
// The status core's entry points as the rest of the client module calls
// them. This core starts without printers: it has its notifier with the
// three callback slots, and no printer group, so every entry point that
// needs the group answers as it does while the core is not started.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CZELVariant;

// Status notify types and their callbacks.
inline constexpr int ZELStatusNotifyType_Max = 3;
using ZELStatusNotifyCallback = std::function<int(int printer, CZELVariant* variant)>;

class CZELStatusNotifier {
 public:
  int Init();
  // 0, or -1004 for a type other than 0 to 2.
  int SetCallback(int type, ZELStatusNotifyCallback callback);
  int ClearCallback(int type);
  int ClearAllCallbacks();
  // The slot's result; 0 for an empty slot; -1004 null variant or bad type.
  int Notify(CZELVariant* variant, int type, int printer);

 private:
  ZELStatusNotifyCallback slots_[ZELStatusNotifyType_Max];
  std::mutex mutex_[ZELStatusNotifyType_Max];
};

class CZELStatusCoreFacade {
 public:
  static CZELStatusCoreFacade& GetInstance();
  int InitStatusModuleCore();
  void QuitStatusModuleCore();
  std::shared_ptr<CZELStatusNotifier> GetNotifier();

 private:
  std::mutex init_mutex_;
  bool initialized_ = false;
  std::mutex notifier_mutex_;
  std::shared_ptr<CZELStatusNotifier> notifier_;
};

int StatusCore_SetNotifyCallback(int type, ZELStatusNotifyCallback callback);
int StatusCore_GetStatusDirectly(std::uint32_t printer, CZELVariant* out);
int StatusCore_GetStatusByTag(std::uint32_t printer, CZELVariant* variant);
int StatusCore_GetStatusFlags(std::uint32_t* out, std::uint32_t printer);
int StatusCore_SetLocalIP(std::uint32_t printer, std::uint32_t local_ip);
std::uint32_t StatusCore_GetLocalIP(std::uint32_t printer);
int StatusCore_BeginPrint(std::uint32_t printer);
int StatusCore_EndPrint(std::uint32_t printer);
int StatusCore_GetPrinters(int kind, std::uint32_t control_pc, CZELVariant* out);
int StatusCore_GetCtrlPCIP(std::uint32_t* out, std::uint32_t printer);
int StatusCore_GetCtrlPCMacAddress(std::uint8_t* out, std::uint32_t printer);
int StatusCore_GetPrinterState(std::int32_t* out, std::uint32_t printer);
int StatusCore_UpdateStatus(std::uint32_t printer);
int StatusCore_IsConnected(std::uint32_t printer);
int StatusCore_SearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out);
int StatusCore_ConnectPrinter(std::uint32_t printer);
int StatusCore_NotifyStatus(std::uint32_t printer, std::uint32_t tag, int size, int count, const void* records);

// The printer group's operations reached by the client API.
int StatusGroup_RegisterPrinter(std::uint32_t printer);
int StatusGroup_UnregisterPrinter(std::uint32_t printer);
int StatusGroup_BeginUtilization();
int StatusGroup_QuitUtilization();
