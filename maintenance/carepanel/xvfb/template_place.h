#pragma once
// Where a user finds a control of a dialog template: its centre in the
// dialog's client area, as the window layer lays the template out. For
// tests that click into another program's windows.
#include <cstdint>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/window.h"

namespace carepaneltest {

// {-1, -1} when the template cannot be made. A child dialog's template
// (a page) needs a parent window to be made in.
inline zel::ui::POINT TemplatePlace(zel::ui::HINSTANCE bundle, zel::ui::UINT templ, int id,
                                    zel::ui::HWND parent = nullptr) {
  namespace ui = zel::ui;
  const ui::HWND dlg = ui::CreateDialogParamW(
      bundle, reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(templ)), parent,
      [](ui::HWND, ui::UINT, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR { return ui::FALSE; }, 0);
  if (!dlg) return {-1, -1};
  ui::RECT r{};
  ui::GetWindowRect(ui::GetDlgItem(dlg, id), &r);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(dlg, &origin);
  ui::DestroyWindow(dlg);
  return {(r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y};
}

}  // namespace carepaneltest
