#include "driver/queue/prop_null.h"

#include <new>

#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/window/messages.h"

namespace ui = zel::ui;

void CPropNull::OnInitNull(ui::HWND window, const ui::PROPSHEETPAGEW* page) {
  // The page base's start: the window, the sheet's data and the
  // current-settings window beside the sheet.
  OnInitPage(window, page);
  hwnd = window;
  session = page ? reinterpret_cast<CSheetSession*>(page->lParam) : nullptr;
  templateId = kPageId;
  ui::ShowWindow(ui::GetDlgItem(window, kOtherLayout), ui::SW_HIDE);
}

ui::INT_PTR CPropNull::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  if (message == ui::WM_INITDIALOG) {
    auto* page = new (std::nothrow) CPropNull();
    if (!page) return 0;
    ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, reinterpret_cast<ui::LONG_PTR>(page));
    page->OnInitNull(hwnd, reinterpret_cast<const ui::PROPSHEETPAGEW*>(l));
    return 1;
  }
  CPropNull* page = DialogObject<CPropNull>(hwnd);
  if (!page) return 0;
  if (message == ui::WM_DESTROY) {
    page->OnDestroy();
    delete page;
    ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
    return 0;
  }
  if (message == ui::WM_USER) {
    page->OnUser(w, l);
    return 1;
  }
  return page->OnMessage(message, w, l);
}

namespace zel::drvqueue {

int AddQueueDocumentPage(void* handle, ui::PFNCOMPROPSHEET callback, CSheetSession* session, int has_help,
                         void* resource_module, void** slots) {
  if (!callback || !resource_module || !slots) return 0;
  ui::PROPSHEETPAGEW record{};
  record.dwFlags = ui::PSP_USEICONID | (has_help ? ui::PSP_HASHELP : 0);
  record.hInstance = static_cast<decltype(record.hInstance)>(resource_module);
  record.pszTemplate = ui::MAKEINTRESOURCEW(static_cast<unsigned>(CPropNull::kTemplate));
  record.pfnDlgProc = &CPropNull::DialogProc;
  record.lParam = reinterpret_cast<ui::LPARAM>(session);
  ui::HPROPSHEETPAGE page = ui::CreatePropertySheetPageW(&record);
  if (!page || callback(handle, ui::CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<ui::LPARAM>(page), 0) == 0) return 0;
  slots[3] = page;
  return 1;
}

}  // namespace zel::drvqueue
