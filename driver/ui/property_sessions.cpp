// Property-sheet sessions, the document-properties requests and the sheet
// library call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/entry_settings.h"
#include "driver/support/help_click.h"
#include "driver/support/nv_res.h"
#include "driver/support/record_convert.h"
#include "driver/support/session_block.h"
#include "driver/ui/dialogs/nv_help.h"
#include "driver/ui/entry_points.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/module_loader.h"
#include "platform/root.h"

using zel::drv::ReadField;
using zel::drv::WriteField;

using namespace zel::drvui;
namespace ui = zel::ui;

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

// The sheet library from its staged path in the system folder only: a bare
// name would be looked up along the calling application's library path.
// -1 when it or its entry is missing.
std::int32_t OpenSheetLibrary(void* parent, DrvSheetsFn sheet_function, void* header, ui::DWORD* result) {
  zel::LoadedModule library(zel::SystemFolder() / "libcompstui.so");
  if (!library.Loaded()) return -1;
  const auto entry = library.Function<CommonPropertySheetUiFn>("CommonPropertySheetUIW");
  if (!entry) return -1;
  return entry(static_cast<ui::HWND>(parent), sheet_function, reinterpret_cast<ui::LPARAM>(header), result);
}

CSheetSession* SessionOf(SessionBlock* block) { return block ? static_cast<CSheetSession*>(block->dialog) : nullptr; }

void DestroySheetSession(SessionBlock* block) {
  if (!block) return;
  delete SessionOf(block);
  block->dialog = nullptr;
  delete block;
}

void CountHelp(void* settings) { CountHelpClick(static_cast<CData*>(settings)); }

// Help is offered where the help viewer and the help file exist.
int HasHelp(const CSheetSession* session) {
  return session->help && session->help->HtmlHelpAvailable() && session->help->HasHelpFile() ? 1 : 0;
}

// The start page from the tag: "NVUT" the utility page (the tag is used
// up), "NVAD" and "NVAW" the main page.
void SetStartPage(CSheetSession* session) {
  if (session->startTag == kTagNVAD || session->startTag == kTagNVAW) {
    session->resources->SetStartPage(1);
  } else if (session->startTag == kTagNVUT) {
    session->resources->SetStartPage(3);
    session->startTag = 0;
  }
}

// The caller's output record after OK with DM_UPDATE or DM_COPY.
void CopyResult(const DocumentPropertyHeader* header, const SessionBlock* block) {
  if (!header->output || !(header->mode & (DM_UPDATE | DM_COPY))) return;
  void* out = header->output;
  const std::uint16_t size = ReadField<std::uint16_t>(out, 68), extra = ReadField<std::uint16_t>(out, 70);
  std::size_t bytes = header->output_size ? header->output_size : static_cast<std::size_t>(size) + extra;
  bytes = std::min<std::size_t>(bytes, kRecordSize);
  std::memcpy(out, block->record, bytes);
  if (!header->output_size) {
    WriteField<std::uint16_t>(out, 68, size);
    WriteField<std::uint16_t>(out, 70, extra);
  }
}

}  // namespace

extern "C" {

ZEL_EXPORT ui::LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, ui::LPARAM parameter) {
  try {
    if (!info) {
      auto* header = reinterpret_cast<DocumentPropertyHeader*>(parameter);
      if (!header) return -1;
      header->output_size = kRecordSize;
      if (header->mode == 0) return kRecordSize;
      return NoInterfaceMerge(header);
    }
    auto* header = reinterpret_cast<DocumentPropertyHeader*>(info->lParamInit);
    if (!header || !info->pfnComPropSheet) return -1;
    auto* block = reinterpret_cast<SessionBlock*>(info->UserData);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        block = MakeSessionBlock(header->printer, header->input, 2);
        if (!block) return -1;
        info->UserData = reinterpret_cast<std::uintptr_t>(block);
        auto* session = new (std::nothrow) CSheetSession;
        if (!session) return -1;
        block->dialog = session;
        session->block = block;
        if (!session->Init((header->mode & DM_NOPERMISSION) ? 0 : 1)) return -1;
        session->help->SetClick(&CountHelp, session->settings);
        if (!session->resources->AddDocumentPages(info->hComPropSheet, info->pfnComPropSheet, session,
                                                  HasHelp(session)))
          return -1;
        SetStartPage(session);
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO: {
        auto* sheet = reinterpret_cast<ui::PROPSHEETUI_INFO_HEADER*>(parameter);
        if (sheet && !sheet->pTitle) sheet->pTitle = header->device_name;
        return 1;
      }
      case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* r = reinterpret_cast<const ui::SETRESULT_INFO*>(parameter);
        if (r) info->Result = static_cast<std::uintptr_t>(r->Result);
        if (block && r && r->Result == ui::CPSUI_OK) CopyResult(header, block);
        return 1;
      }
      case PROPSHEETUI_REASON_DESTROY:
        DestroySheetSession(block);
        info->UserData = 0;
        return 1;
      default: return -1;
    }
  } catch (...) {
    return -1;
  }
}

ZEL_EXPORT ui::LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, ui::LPARAM parameter) {
  try {
    if (!info || !info->lParamInit || !info->pfnComPropSheet) return -1;
    auto* header = reinterpret_cast<DevicePropertyHeader*>(info->lParamInit);
    auto* block = reinterpret_cast<SessionBlock*>(info->UserData);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        block = MakeSessionBlock(header->printer, nullptr, 1);
        if (!block) {
          SetEntryError(sp::kErrorInvalidData);
          return -1;
        }
        auto* session = new (std::nothrow) CSheetSession;
        if (session) {
          block->dialog = session;
          session->block = block;
        }
        // The printer sheet is read-only.
        if (!session || !session->Init(0) ||
            !session->resources->AddPrinterPage(info->hComPropSheet, info->pfnComPropSheet, session)) {
          DestroySheetSession(block);
          return -1;
        }
        info->UserData = reinterpret_cast<std::uintptr_t>(block);
        return 1;
      }
      case PROPSHEETUI_REASON_GET_INFO: {
        auto* sheet = reinterpret_cast<ui::PROPSHEETUI_INFO_HEADER*>(parameter);
        CSheetSession* session = SessionOf(block);
        if (sheet && !sheet->pTitle)
          sheet->pTitle = header->printer_name ? header->printer_name
                          : session && session->settings ? session->settings->GetPrinterName()
                                                         : nullptr;
        return 1;
      }
      case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* r = reinterpret_cast<const ui::SETRESULT_INFO*>(parameter);
        if (r) info->Result = static_cast<std::uintptr_t>(r->Result);
        return 1;
      }
      case PROPSHEETUI_REASON_DESTROY:
        DestroySheetSession(block);
        info->UserData = 0;
        return 1;
      default: return -1;
    }
  } catch (...) {
    return -1;
  }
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
    if (mode & DM_PROMPT) {
      ui::DWORD result = 0;
      const std::int32_t r = OpenSheetLibrary(window, &DrvDocumentPropertySheets, &header, &result);
      if (r < 0) return -1;
      return result == static_cast<ui::DWORD>(ui::CPSUI_OK) ? 1 : 2;
    }
    const std::int32_t result = NoInterfaceMerge(&header);
    if (result > 0) return 1;
    if (result == 0) return 2;
    return result;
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
    ui::DWORD result = 0;
    if (OpenSheetLibrary(window, &DrvDevicePropertySheets, &header, &result) < 0) return 0;
    return result != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
