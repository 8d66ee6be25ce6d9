#pragma once
// The printer-driver user-interface interface between the spooler (or an
// application) and StudioDriverUi64: the exported functions' types, the
// request records as in-process structures and the constants they use.
#include <cerrno>
#include <cstdint>

#include "driver/settings/devmode_fields.h"
#include "platform/spooler.h"
#include "platform/ui/dialogs/property_sheet.h"

namespace zel::drvui {

using PrinterHandle = zel::spooler::PrinterHandle;

inline constexpr std::uint32_t kRecordSize = kDevModeSize;
inline constexpr std::uint32_t kPublicSize = kDevModePublicSize;
inline constexpr std::uint32_t kPrivateSize = kDevModePrivateSize;

// Capability indexes.
inline constexpr std::uint16_t DC_FIELDS = 1, DC_PAPERS = 2, DC_PAPERSIZE = 3, DC_MINEXTENT = 4, DC_MAXEXTENT = 5,
                               DC_BINS = 6, DC_DUPLEX = 7, DC_SIZE = 8, DC_EXTRA = 9, DC_VERSION = 10,
                               DC_DRIVER = 11, DC_BINNAMES = 12, DC_ENUMRESOLUTIONS = 13,
                               DC_FILEDEPENDENCIES = 14, DC_TRUETYPE = 15, DC_PAPERNAMES = 16,
                               DC_ORIENTATION = 17, DC_COPIES = 18, DC_BINADJUST = 19, DC_EMF_COMPLIANT = 20,
                               DC_DATATYPE_PRODUCED = 21, DC_COLLATE = 22, DC_MANUFACTURER = 23, DC_MODEL = 24,
                               DC_PERSONALITY = 25, DC_PRINTRATE = 26, DC_PRINTRATEUNIT = 27,
                               DC_PRINTERMEM = 28, DC_MEDIAREADY = 29, DC_STAPLE = 30, DC_PRINTRATEPPM = 31,
                               DC_COLORDEVICE = 32, DC_NUP = 33, DC_MEDIATYPENAMES = 34, DC_MEDIATYPES = 35;

// Document events.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1, DOCUMENTEVENT_CREATEDCPOST = 2, DOCUMENTEVENT_RESETDCPRE = 3,
                     DOCUMENTEVENT_RESETDCPOST = 4, DOCUMENTEVENT_STARTDOC = 5, DOCUMENTEVENT_STARTPAGE = 6,
                     DOCUMENTEVENT_ENDPAGE = 7, DOCUMENTEVENT_ENDDOC = 8, DOCUMENTEVENT_ABORTDOC = 9,
                     DOCUMENTEVENT_DELETEDC = 10, DOCUMENTEVENT_ESCAPE = 11, DOCUMENTEVENT_ENDDOCPOST = 12,
                     DOCUMENTEVENT_STARTDOCPOST = 13;

// The input of DOCUMENTEVENT_CREATEDCPRE.
struct DocEventCreateDcPre {
  const char16_t* driver;
  const char16_t* device;
  const void* devmode;  // the application's settings record, or null
  int information_context;
};

// Conversion modes.
inline constexpr std::uint32_t CDM_CONVERT = 1, CDM_CONVERT351 = 2, CDM_DRIVER_DEFAULT = 4;

// Document-properties mode bits.
inline constexpr std::uint32_t DM_UPDATE = 1, DM_COPY = 2, DM_PROMPT = 4, DM_MODIFY = 8, DM_ADVANCED = 16,
                               DM_NOPERMISSION = 32;

struct DocumentPropertyHeader {
  std::uint16_t size = 48;
  std::uint16_t reserved = 0;
  PrinterHandle printer = 0;
  const char16_t* device_name = nullptr;
  const void* input = nullptr;
  void* output = nullptr;
  std::uint32_t output_size = 0;
  std::uint32_t mode = 0;
};

struct DevicePropertyHeader {
  std::uint16_t size = 24;
  std::uint16_t flags = 0;  // 1: no permission
  PrinterHandle printer = 0;
  const char16_t* printer_name = nullptr;
};

// The sheet library's request record of a sheet function and its reasons
// are the window layer's (PROPSHEETUI_INFO, PROPSHEETUI_REASON_*).
using ui::PROPSHEETUI_INFO;
using ui::PROPSHEETUI_REASON_DESTROY;
using ui::PROPSHEETUI_REASON_GET_INFO;
using ui::PROPSHEETUI_REASON_INIT;
using ui::PROPSHEETUI_REASON_SET_RESULT;

// Job attributes of DrvQueryJobAttributes, levels 1 and 2.
struct AttributeInfo {
  std::uint32_t job_pages_per_side = 0;
  std::uint32_t driver_pages_per_side = 0;
  std::uint32_t nup_border_flags = 0;
  std::uint32_t job_page_order_flags = 0;
  std::uint32_t driver_page_order_flags = 0;
  std::uint32_t job_copies = 0;
  std::uint32_t driver_copies = 0;
  std::uint32_t color_optimization = 0;  // level 2
};

inline constexpr std::uint32_t QCP_DEVICEPROFILE = 0;
inline constexpr std::uint32_t QCP_PROFILEDISK = 2;

// The reason of a failed entry. Each module keeps its own copy of the
// spooler's last error, so the reason also goes into the thread's errno,
// which the caller reads right after the call.
inline void SetEntryError(std::uint32_t error) {
  zel::spooler::SetSpoolerLastError(error);
  errno = static_cast<int>(error);
}
inline std::uint32_t EntryError() { return static_cast<std::uint32_t>(errno); }

// DRIVER_INFO_3 as DrvDriverEvent receives it.
using DriverInfo3 = zel::spooler::DriverInfo3;

// The exports.
using DllInitializeFn = int (*)(void* module, std::uint32_t reason);
using DrvDeviceCapabilitiesFn = std::uint32_t (*)(PrinterHandle printer, const char16_t* device,
                                                  std::uint16_t capability, void* output, const void* devmode);
using DrvDocumentEventFn = int (*)(PrinterHandle printer, void* dc, int event, std::uint32_t in_size,
                                   void* in_data, std::uint32_t out_size, void* out_data);
using DrvQueryColorProfileFn = int (*)(PrinterHandle printer, const void* devmode, std::uint32_t query_mode,
                                       void* buffer, std::uint32_t* size, std::uint32_t* kind);
using DrvQueryJobAttributesFn = int (*)(PrinterHandle printer, const void* devmode, std::uint32_t level,
                                        AttributeInfo* info);
using DrvPrinterEventFn = int (*)(const char16_t* printer, int event, std::uint32_t flags, void* data);
using DrvDriverEventFn = int (*)(std::uint32_t event, std::uint32_t level, void* info, void* parameter);
using DrvUpgradePrinterFn = int (*)(std::uint32_t level, void* info);
using PrinterPropertiesFn = int (*)(void* window, PrinterHandle printer);
using DrvSheetsFn = ui::PFNPROPSHEETUI;
using DrvDocumentPropertiesFn = std::int32_t (*)(void* window, PrinterHandle printer, const char16_t* device,
                                                 void* output, const void* input, std::uint32_t mode);
using DrvAdvancedDocumentPropertiesFn = std::int32_t (*)(void* window, PrinterHandle printer,
                                                         const char16_t* device, void* output, const void* input);
using DrvConvertDevModeFn = int (*)(const char16_t* printer_name, const void* input, void* output,
                                    std::int32_t* size, std::uint32_t mode);

// The sheet library's entry, CommonPropertySheetUIW: loaded from its staged
// path in the system folder.
using CommonPropertySheetUiFn = ui::LONG (*)(ui::HWND owner, ui::PFNPROPSHEETUI function, ui::LPARAM l,
                                             ui::DWORD* result);

}  // namespace zel::drvui
