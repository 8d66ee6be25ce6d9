#pragma once
// The client bridge object of the maintenance programs: the one object
// through which they reach the client interface library (StationApi32,
// module ID 3), bound by name. It keeps the saved printers, the latest
// status records, the windows that want a printer's notices, the region
// and the localized texts, and turns every maintenance item into an order.
// Completions, maintenance data and printer events arrive on a thread of
// the library and reach the windows as window messages.
//
// ServiceConsole, DevicePicker and CarePanel share one object: the field
// order and widths below are theirs in common.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/module_loader.h"
#include "platform/ui/window/window_types.h"
#include "station/station_core.h"

class CZELCommonStrings;
class CDataInterface;

// Private window messages of the bridge.
enum : std::uint32_t {
  UM_ORDER_COMPLETE = 0x8001,    // to the context's reply window; wParam its nMessageParam
  UM_MAINTENANCE_DATA = 0x8005,  // to the printer's windows; wParam the reply tag
  UM_PRINTER_EVENT = 0x8016,     // to the printer's windows; wParam the event code, lParam the on flag
};

// The context of an asynchronous order and of the bridge's observers.
struct SOrderContext {
  zel::ui::HWND hReplyWindow;  // null: the printer's registered windows get UM_MAINTENANCE_DATA
  std::int32_t nMessageParam;  // wParam of UM_ORDER_COMPLETE (the maintenance ID)
  std::int32_t nResult;        // the order's result, set by the callback
  CDataInterface* pOwner;
  std::int32_t nReplySize;     // bytes of the reply copy
  void* pReplyData;            // the reply copy, valid while the window handles the message
};

struct SPrinterWindow {
  std::int32_t nPrinterID;
  zel::ui::HWND hWindow;  // null: a free entry
};

inline constexpr int kBridgeSlots = 10;
inline constexpr int kSavedPrinterSize = 608;
inline constexpr int kBridgeTextChars = 260;
inline constexpr int kBridgePathChars = 1024;

#define ZEL_BRIDGE_ENTRY(name) decltype(&::name) m_pfn##name;

class CDataInterface {
 public:
  // Paths: the settings file, the resource base (module ID 13, ".xml" is
  // appended) and the client library. Failures are traced; the object then
  // works without a client (every order -1999) or without texts.
  CDataInterface(const char16_t* settings_path, const char16_t* resource_base, const char16_t* client_library);
  ~CDataInterface();
  CDataInterface(const CDataInterface&) = delete;
  CDataInterface& operator=(const CDataInterface&) = delete;

  // Observer and completion callbacks (the library's threads).
  static int CallbackMaintenanceData(std::uint32_t printer, const void* reply, void* context);
  static int CallbackPrinterEvent(std::uint32_t printer, std::uint8_t on, const void* event, const void* reserved,
                                  void* context);

  // Printer list, status and windows.
  std::uint8_t* GetSavedPrinters();
  std::uint8_t* FindSavedPrinter(std::int32_t printer);
  // A new array of count records (array delete), or null.
  std::uint8_t* SearchNewPrinter(std::int32_t argument, std::int32_t* count);
  std::uint8_t* GetClientInfo(std::int32_t printer, std::int32_t kind);
  std::uint8_t* GetPaperSourceInfo(std::int32_t printer);
  CDataInterface& RemovePrinterWindow(int index);
  // Enters the window for the printer in the first free entry; its index,
  // or -1 when all are taken.
  int AddPrinterWindow(std::int32_t printer, zel::ui::HWND window);

  // Texts.
  std::u16string GetCommonString(const char16_t* key);
  bool ReadResourceText(const char16_t* key, char16_t* out, std::int32_t region);
  bool ReadResourceString(const char16_t* key, std::int32_t region, std::u16string& out);
  const char16_t* GetPrinterStateText(std::int32_t state);
  const char16_t* GetQualityText(std::int8_t kind);
  const char16_t* GetMediaNameById(std::int8_t media);
  const char16_t* GetCommonStringById(std::int8_t media);

  // DevicePicker's orders (synchronous).
  int MechanismShutDown(std::int32_t printer);
  int SystemShutDown(std::int32_t printer);
  int DataBackup(std::int32_t printer);
  int SystemShutDownSS(std::int32_t printer);
  int DoPrintServerUpdate(std::int32_t printer, std::int32_t update_type);
  int GetSoftwareUpdateType(std::int32_t printer, std::int32_t* type);
  int GetFatalErrorCode(std::int32_t printer, std::uint8_t* code);
  int GetErrorHistoryPath(std::int32_t printer, char16_t* out);  // 512 characters
  int GetDebugLogFile(std::int32_t printer, char16_t* out);      // 1024 characters

  // Maintenance items, synchronous setters.
  int SetPrinterName(std::int32_t printer, const char16_t* name);  // 64 characters
  int SetPrinterInstallDate(std::int32_t printer, std::int64_t date);
  int SetBackPrintThickness(std::int32_t printer, const void* record);
  int SetEcoSetting(std::int32_t printer, std::int32_t value);
  int SetBuzzerMode(std::int32_t printer, std::int32_t value);
  int SetPrintQuality(std::int32_t printer, std::int32_t value);
  int SetPaperRemain(std::int32_t printer, std::int64_t value);
  int SetAIDMode(std::int32_t printer, std::int32_t value);
  int SetMoistureControlUnit(std::int32_t printer, std::uint8_t value);
  int SetSorterUnit(std::int32_t printer, std::uint8_t value);
  int SetDateFormat(std::int32_t printer, std::int32_t value);
  int SetOverStackBuzzer(std::int32_t printer, std::int32_t value);
  int SetLongPrintMessage(std::int32_t printer, std::int32_t value);
  int SetLongPrintSpeed(std::int32_t printer, std::int32_t value);
  int SetAIDPermission(std::int32_t printer, std::uint8_t value);
  int SetReplacementPartsDate(std::int32_t printer, const void* record);
  int SetCountInfo(std::int32_t printer, const void* record);
  int SetCutterAdjustInfo(std::int32_t printer, std::int32_t value);
  int SetSideAdjustInfo(std::int32_t printer, const void* record);
  int SetDoorSensor(std::int32_t printer);
  int ClearMovementHistoryHelper(std::int32_t printer, std::int32_t value);

  // Synchronous readers.
  int GetBackPrintThickness(std::int32_t printer, void* record);
  int CheckNozzle(std::int32_t printer, void* record);
  int GetPrinterDataFile(std::int32_t printer, char16_t* out);  // 512 characters
  int GetMovementHistoryPath(std::int32_t printer, const std::int32_t* kind, char16_t* out);
  int GetCoverSensorInfo(std::int32_t printer, void* record);
  int GetReplacementPartsDate(std::int32_t printer, void* record);
  int GetCountInfo(std::int32_t printer, void* record);
  int GetLongPrintMessage(std::int32_t printer, std::int32_t* out);
  int GetLongPrintSpeed(std::int32_t printer, std::int32_t* out);
  int GetPrinterInitialSettingInfo(std::int32_t printer, std::uint8_t* out);  // 160 bytes

  // Asynchronous orders: 0 once accepted; the completion through the context.
  int TestBackPrint(std::int32_t printer, std::int32_t value, SOrderContext* context);
  int PrintNozzleCheckPattern(std::int32_t printer, std::int32_t value, SOrderContext* context);
  int HeadCleaningNormal(std::int32_t printer, const void* record, SOrderContext* context);  // 6 bytes
  int HeadCleaningStrong(std::int32_t printer, const void* record, SOrderContext* context);
  int HeadCleaningStrongEX(std::int32_t printer, const void* record, SOrderContext* context);
  int AdjustSetDataWithFile(std::int32_t printer, const char16_t* path, SOrderContext* context);  // 512 characters
  int PrintTiming1PrintPattern(std::int32_t printer, const void* record, SOrderContext* context);
  int PrintTiming1SetPrint(std::int32_t printer, const void* record, SOrderContext* context);
  int PrintTiming2PrintPattern(std::int32_t printer, const void* record, SOrderContext* context);
  int PrintTiming2SetPrint(std::int32_t printer, const void* record, SOrderContext* context);
  int SetQualityAdjustData(std::int32_t printer, const void* record, SOrderContext* context);  // 1076 bytes
  int CalibrationPrintPreChart(std::int32_t printer, const void* record, SOrderContext* context);
  int CalibrationPrintCheckChart(std::int32_t printer, const void* record, SOrderContext* context);
  int CalibrationSetData(std::int32_t printer, const void* record, SOrderContext* context);
  int CalibrationPrintBaseChart(std::int32_t printer, const void* record, SOrderContext* context);
  int InputCheck(std::int32_t printer, const void* record, SOrderContext* context);
  int SetPfAdjust(std::int32_t printer, const void* record, SOrderContext* context);
  int PrinterDataRestore(std::int32_t printer, const void* record, SOrderContext* context);
  int GetColorInfoFile(std::int32_t printer, const void* record, SOrderContext* context);
  int SetColorInfoFile(std::int32_t printer, const void* record, SOrderContext* context);
  int GrayChartPrint(std::int32_t printer, const void* record, SOrderContext* context);
  int PFEXPrintPattern(std::int32_t printer, const void* record, SOrderContext* context);  // 52 bytes
  int PFEXSetData(std::int32_t printer, const void* record, std::int32_t value, SOrderContext* context);
  int HeaterOperate(std::int32_t printer, const void* record, SOrderContext* context);

  // Orders whose maintenance ID comes from the caller.
  int OutputCheck(std::int32_t maintenance_id, std::int32_t printer, const void* record, SOrderContext* context);
  int PrintAdjustPattern(std::int32_t maintenance_id, std::int32_t printer, SOrderContext* context);
  int CalibrationPreChartStart(std::int32_t printer, SOrderContext* context);
  int RebootPrinter(std::int32_t printer, std::int32_t value, SOrderContext* context, int alternate);

  // Fields, in the order the three programs share.
  SPrinterWindow m_PrinterWindows[kBridgeSlots];
  SOrderContext m_EventObserverContext;
  SOrderContext m_MaintenanceObserverContext;
  std::int32_t m_iDisplayLanguage;
  std::int32_t m_iClientInitState;
  std::int32_t m_iRegion;
  std::int32_t m_iSavedPrinterCount;
  zel::ModuleHandle m_hClientModule;
  std::uint8_t m_SavedPrinters[kBridgeSlots][kSavedPrinterSize];
  std::uint8_t m_ControlPcInfo[172];
  std::uint8_t m_PrinterStatus[2992];
  std::uint8_t m_StatusRecord1012[10];
  std::uint8_t m_StatusRecord1013[164];
  std::uint8_t m_StatusRecord1010[28];
  std::uint8_t m_PaperSourceInfo[2][52];
  char16_t m_StateText[kBridgeTextChars];
  char16_t m_QualityText[kBridgeTextChars];
  char16_t m_MediaNameText[kBridgeTextChars];
  char16_t m_MediaClassText[kBridgeTextChars];
  char16_t m_szResourceFile[kBridgePathChars];
  char16_t m_szClientModule[kBridgePathChars];
  char16_t m_szSettingsFile[kBridgePathChars];
  char16_t m_szOfflineText[kBridgeTextChars];
  char16_t m_szOnlineText[kBridgeTextChars];
  CZELCommonStrings* m_pCommonStrings;
  ZEL_BRIDGE_ENTRY(ZEL_ClientIsConnected)
  ZEL_BRIDGE_ENTRY(ZEL_ClientLock)
  ZEL_BRIDGE_ENTRY(ZEL_ClientUnlock)
  ZEL_BRIDGE_ENTRY(ZEL_ClientInit)
  ZEL_BRIDGE_ENTRY(ZEL_ClientGetStatus)
  ZEL_BRIDGE_ENTRY(ZEL_ClientGetStatusDirectly)
  ZEL_BRIDGE_ENTRY(ZEL_ClientUpdateStatus)
  ZEL_BRIDGE_ENTRY(ZEL_ClientGetPrinterState)
  ZEL_BRIDGE_ENTRY(ZEL_ClientStartCtrlPC)
  ZEL_BRIDGE_ENTRY(ZEL_ClientCheckup)
  ZEL_BRIDGE_ENTRY(ZEL_ClientRelease)
  ZEL_BRIDGE_ENTRY(ZEL_ClientGetSavedPrinters)
  ZEL_BRIDGE_ENTRY(ZEL_ClientSearchNewPrinter)
  ZEL_BRIDGE_ENTRY(ZEL_ClientBeginUtilization)
  ZEL_BRIDGE_ENTRY(ZEL_ClientQuitUtilization)
  ZEL_BRIDGE_ENTRY(ZEL_ClientRegisterPrinter)
  ZEL_BRIDGE_ENTRY(ZEL_ClientUnregisterPrinter)
  ZEL_BRIDGE_ENTRY(ZEL_ClientGetPrinters)
  ZEL_BRIDGE_ENTRY(ZEL_ClientOrderMaintenance)
  ZEL_BRIDGE_ENTRY(ZEL_ClientOrderUniversal)
  ZEL_BRIDGE_ENTRY(ZEL_ClientAddObserver)
  ZEL_BRIDGE_ENTRY(ZEL_ClientRemoveObserver)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantCreate)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantSet)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantGetTag)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantSetTag)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantGetDataCount)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantGetData)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantClear)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantDelete)
  ZEL_BRIDGE_ENTRY(ZEL_ClientVariantGetDataSize)
  zel::ui::HWND m_hSelectWindow;
  std::int32_t m_iDateDisplaySetting;
  std::int32_t m_iUnit;
  // Guards m_PrinterWindows between the windows' thread and the callbacks.
  std::mutex m_PrinterWindowsLock;

 private:
  struct Request;
  // The order protocol: variant, one element, the order, the reader on
  // the reply, the variant deleted on every path.
  int RunOrder(const Request& request);
  // Element size of a variant; -1 when the entry point is not bound.
  int DataSize(const CZELVariant* variant) const;
  void ClearEntryPoints();
  bool BindClient();
  void ReadRegion();
  int ReadPathReply(const char* method, std::int32_t printer, std::int32_t kind, const std::int32_t* kind_ptr,
                    char16_t* out);
  int ReadRecord(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name, std::int32_t printer,
                 void* record, int size, bool trace_size, const char* error_text);
  int ReadInt(const char* method, std::uint32_t id, std::int32_t printer, std::int32_t* out);
  int SetValue(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name, std::int32_t printer,
               const void* data, int size);
  int Async(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name, std::int32_t printer,
            const void* data, int size, SOrderContext* context, bool context_required);

  // A notice inside a callback of the library's thread; see EndNotices.
  struct NoticeScope;
  // Before the library is released: later notices send nothing, and the
  // notices under way end while this thread handles the messages they
  // send to it (the release joins the thread that sends them).
  void EndNotices();
  std::atomic<int> m_nNoticesInFlight{0};
  std::atomic<bool> m_bReleasing{false};
  std::atomic<std::uint32_t> m_nReleasingThread{0};
};

#undef ZEL_BRIDGE_ENTRY

// Texts of the saved records of a printer: the second text (byte 164) among
// the listed records, the identification text (byte 4) among all slots.
const char16_t* FindPrinterSecondText(CDataInterface* bridge, std::int32_t printer);
const char16_t* FindPrinterIdText(std::int32_t printer, CDataInterface* bridge);
// The help file (module ID 22, or 23 for the service help) in the region's language.
std::u16string GetHelpFilePath(CDataInterface* bridge, bool service_help);
// Appends the localized names of the flagged inks and of the tank.
void AppendInkColorList(std::u16string& text, CDataInterface* bridge, const std::uint8_t flags[6], bool tank);
