#pragma once
// Types the client module shares between its parts: notify types, client
// process indices, observer modes, the tags it reads and writes, and the
// function objects through which observers and order completions are
// called.
#include <cstdint>
#include <functional>

// Notify types of the client API.
enum _ZELClientNotifyType : std::int32_t {
  ZELClientNotifyType_Event = 0,
  ZELClientNotifyType_Printing = 1,
  ZELClientNotifyType_Status = 2,
  ZELClientNotifyType_MaintenanceComplete = 3,
  ZELClientNotifyType_MaintenanceData = 4,
  ZELClientNotifyType_UniversalComplete = 5,
  ZELClientNotifyType_Max = 6,
};

inline bool IsValidNotifyType(int type) { return type >= 0 && type < ZELClientNotifyType_Max; }

// Client process indices: the host program, the maintenance manager; RPC
// clients count from 1.
inline constexpr std::int32_t kZELClientIndexHost = -1;
inline constexpr std::int32_t kZELClientIndexMaintenance = -2;
inline bool IsLocalProcess(std::int32_t index) { return static_cast<std::uint32_t>(index) >= 0xFFFFFFFEu; }

// Observer modes.
enum : std::int32_t {
  ZELObserverMode_PS = 0,
  ZELObserverMode_Normal = 1,
  ZELObserverMode_None = 2,
};

// Tags.
enum : std::uint32_t {
  ZELTag_PrinterStatus_ALL = 1000,
  ZELTag_PrinterStatus_Version = 1001,
  ZELTag_PrinterStatus_Time = 1002,
  ZELTag_PrinterStatus_State = 1003,
  ZELTag_PrinterStatus_Second = 1004,
  ZELTag_PrinterStatus_EventCount = 1005,
  ZELTag_PrinterStatus_Event = 1006,
  ZELTag_PrinterStatus_Progress = 1007,
  ZELTag_PrinterStatus_ControlPC = 1008,
  ZELTag_PrinterStatus_PrinterInfo = 1009,
  ZELTag_PrinterStatus_Last = 1013,
  ZELTag_MagazineCount = 2000,
  ZELTag_MagazineList = 2001,
  ZELTag_FirmwareCount = 3000,
  ZELTag_FirmwareVersion = 3001,
  ZELTag_PrinterStaticInfo = 1100,
  ZELTag_PrinterInitialInfo = 1101,
  ZELTag_StatusModule_EventNotification = 4000,
  ZELTag_StatusModule_Pause = 4001,
  ZELTag_StatusModule_Resume = 4002,
  ZELTag_StatusModule_SerializedPrinterInfo = 4003,
  ZELTag_Notify_BootSystem = 4004,
  ZELTag_Notify_EventOccurred = 4005,
  ZELTag_Notify_CtrlPrint = 4006,
  ZELTag_Notify_Printing = 4007,
  ZELTag_Notify_DiscoveryServer = 4008,
  ZELTag_StatusModule_PrinterCreationInfo = 4010,
  ZELTag_JobNotifyType_Start = 5000,
  ZELTag_JobNotifyType_Progress = 5001,
  ZELTag_JobNotifyType_End = 5002,
  ZELTag_JobNotifyType_Pause = 5003,
  ZELTag_JobNotifyType_Resume = 5004,
  ZELTag_JobNotifyType_Cancel = 5005,
  ZELTag_ErrorResult = 7000,
  ZELTag_Maintenance_ResultFile = 7116,
  ZELTag_Maintenance_ResultFileEx = 7138,
  ZELTag_Event_EventReply = 8001,
};

// Result codes of the client module beyond the common list.
enum : int {
  ZELERROR_CLIENT_RPC_START = -1009,
  ZELERROR_CLIENT_CALLBACK = -1010,
  ZELERROR_UNIVERSAL_VERSION = -5011,
  ZELERROR_SEARCH_BUSY = -5002,
  ZELERROR_PRINTER_UNKNOWN = -4003,
  ZELERROR_PRINTER_UNREGISTERED = -4004,
  ZELERROR_STATUS_VERSION = -4010,
  ZELERROR_NOT_REACHABLE = -4011,
  ZELERROR_NOTIFIER_TYPE = -10000,
  ZELERROR_SELECTOR_NO_OBSERVER = -10002,
  ZELERROR_SELECTOR_MODE = -10003,
};

// Structure version of the print server's universal requests.
inline constexpr std::uint32_t kZELUniversalVersion = 0x40000;

// Sizes of the records the client module copies.
inline constexpr int kZELEventRecordSize = 48;
inline constexpr int kZELEventNoticeSize = 56;
inline constexpr int kZELEventRecordCount = 32;
inline constexpr int kZELControlPcInfoSize = 172;
inline constexpr int kZELProgressInfoSize = 332;

// Function objects of an in-process client. Events (type 0): printer ID,
// on flag, a tag-1006 variant with the 48-byte event record, reserved
// (null). Every other type, and the completion of an order: printer ID and
// the notification's variant (may be null).
using ZELClientEventFunction = std::function<int(std::uint32_t, std::uint8_t, const void*, const void*)>;
using ZELClientNotifyFunction = std::function<int(std::uint32_t, const void*)>;

// Plain callbacks with the user value given at registration.
using ZELClientEventCallback = int (*)(std::uint32_t printer, std::uint8_t on, const void* event,
                                       const void* reserved, void* user);
using ZELClientNotifyCallback = int (*)(std::uint32_t printer, const void* variant, void* user);
using ZELClientCompletionCallback = int (*)(std::uint32_t printer, const void* variant, void* user);

// An observer as the selector calls it: notify type, printer ID, variant.
using ZELClientObserverFunction = std::function<int(std::int32_t, std::uint32_t, const void*)>;
