// Property-sheet sessions, the document-properties requests and the sheet
// library call. The sheet pages are not part of this library yet: every
// sheet request answers -1.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/settings/record_bytes.h"
#include "driver/support/entry_settings.h"
#include "driver/support/record_convert.h"
#include "driver/ui/entry_points.h"
#include "driver/support/session_block.h"
#include "platform/module_loader.h"

using zel::drv::ReadField;
using zel::drv::WriteField;

using namespace zel::drvui;

namespace {

namespace sp = zel::spooler;

// The request header's output: 1 after the merge, -1 when no block.
std::int32_t NoInterfaceMerge(DocumentPropertyHeader* header) {
  if (!header->output) return static_cast<std::int32_t>(header->output_size);
  std::unique_ptr<SessionBlock> block(MakeSessionBlock(header->printer, header->input, 2));
  if (!block) return -1;
  if (header->mode & (DM_UPDATE | DM_COPY)) {
    const std::uint8_t* own = block->record;
    void* out = header->output;
    if (header->input) {
      const void* in = header->input;
      const void* from_size = ReadField<std::uint16_t>(in, 68) < ReadField<std::uint16_t>(own, 68) ? in : own;
      WriteField<std::uint16_t>(out, 64, ReadField<std::uint16_t>(from_size, 64));
      WriteField<std::uint16_t>(out, 68, ReadField<std::uint16_t>(from_size, 68));
      const void* from_extra = ReadField<std::uint16_t>(in, 70) < ReadField<std::uint16_t>(own, 70) ? in : own;
      WriteField<std::uint16_t>(out, 66, ReadField<std::uint16_t>(from_extra, 66));
      WriteField<std::uint16_t>(out, 70, ReadField<std::uint16_t>(from_extra, 70));
      ConvertSettingsRecord(own, out);
    } else {
      std::memcpy(out, own, std::min(kRecordSize, HeldBytes(own)));
    }
  }
  return 1;
}

// Loads the sheet library by name for one request; -1 when it or its entry
// is missing.
std::int32_t OpenSheetLibrary(void* parent, DrvSheetsFn sheet_function, void* header, std::intptr_t* result) {
  zel::LoadedModule library(u"compstui.dll");
  if (!library.Loaded()) return -1;
  const auto entry = library.Function<CommonPropertySheetUiFn>("CommonPropertySheetUIW");
  if (!entry) return -1;
  return entry(parent, sheet_function, header, result);
}

}  // namespace

extern "C" {

ZEL_EXPORT std::intptr_t DrvDocumentPropertySheets(PropSheetUiInfo* info, void* parameter) {
  try {
    if (!info) {
      auto* header = static_cast<DocumentPropertyHeader*>(parameter);
      if (!header) return -1;
      header->output_size = kRecordSize;
      if (header->mode == 0) return kRecordSize;
      return NoInterfaceMerge(header);
    }
    return -1;
  } catch (...) {
    return -1;
  }
}

ZEL_EXPORT std::intptr_t DrvDevicePropertySheets(PropSheetUiInfo* info, void*) {
  if (!info || !info->lparam_init) return -1;
  SetEntryError(sp::kErrorInvalidData);
  return -1;
}

ZEL_EXPORT std::int32_t DrvDocumentProperties(void* window, PrinterHandle printer, const char16_t* device,
                                              void* output, const void* input, std::uint32_t mode) {
  try {
    if (mode == 0 || !output) return kRecordSize;
    DocumentPropertyHeader header;
    header.printer = printer;
    header.device_name = device;
    header.input = input;
    header.output = output;
    header.mode = mode;
    std::intptr_t result = 0;
    if (mode & DM_PROMPT) {
      result = static_cast<std::intptr_t>(mode);
      if (OpenSheetLibrary(window, &DrvDocumentPropertySheets, &header, &result) < 0) return -1;
    } else {
      result = NoInterfaceMerge(&header);
    }
    if (result > 0) return 1;
    if (result == 0) return 2;
    return static_cast<std::int32_t>(result);
  } catch (...) {
    return -1;
  }
}

ZEL_EXPORT std::int32_t DrvAdvancedDocumentProperties(void* window, PrinterHandle printer, const char16_t* device,
                                                      void* output, const void* input) {
  if (!output) return kRecordSize;
  return DrvDocumentProperties(window, printer, device, output, input, DM_COPY | DM_PROMPT | DM_ADVANCED) > 0 ? 1
                                                                                                             : 0;
}

ZEL_EXPORT int PrinterProperties(void* window, PrinterHandle printer) {
  try {
    DevicePropertyHeader header;
    header.printer = printer;
    const std::uint32_t one = 1;
    const std::vector<std::uint8_t> value(reinterpret_cast<const std::uint8_t*>(&one),
                                          reinterpret_cast<const std::uint8_t*>(&one) + 4);
    if (sp::SetPrinterData(printer, u"NVPermission", sp::kRegDword, value) != 0) header.flags |= 1;
    std::intptr_t result = 1;
    if (OpenSheetLibrary(window, &DrvDevicePropertySheets, &header, &result) < 0) return 0;
    return result != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
