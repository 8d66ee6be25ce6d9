#include "maintenance/uikit/control_utils.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

ZEL_IMPLEMENT_DYNCREATE(CExNvfText, CNvfText)
ZEL_IMPLEMENT_DYNCREATE(CExIntEditSpinAdapt, CIntEditSpinAdapt)

void SetTextIfChanged(ui::HWND window, const char16_t* text) {
  if (text == nullptr || window == nullptr) return;
  if (ui::GetWindowTextString(window) != text) ui::SetWindowTextW(window, text);
}

void CenterEditTextVertically(ui::HWND edit) {
  if (edit == nullptr || !ui::IsWindow(edit)) return;
  auto font = reinterpret_cast<ui::HFONT>(ui::SendMessageW(edit, ui::WM_GETFONT, 0, 0));
  ui::HDC dc = ui::GetDC(edit);
  if (dc == nullptr) return;
  ui::HGDIOBJ old = font != nullptr ? ui::SelectObject(dc, font) : nullptr;
  static constexpr char16_t kSample[] = u"SizeFont";
  ui::SIZE size{};
  ui::GetTextExtentPoint32W(dc, kSample, 8, &size);
  if (old != nullptr) ui::SelectObject(dc, old);
  ui::ReleaseDC(edit, dc);
  ui::RECT client{};
  ui::GetClientRect(edit, &client);
  ui::RECT r{client.left, 0, client.right, 0};
  r.top = (client.bottom - size.cy) / 2;
  r.bottom = r.top + size.cy;
  ui::SendMessageW(edit, ui::EM_SETRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
}

void SetListCell(ui::HWND list, int row, int column, const std::u16string& text) {
  ui::LVITEMW item;
  item.mask = ui::LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  std::u16string copy = text;
  item.pszText = copy.data();
  ui::SendMessageW(list, column == 0 ? ui::LVM_INSERTITEMW : ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(row),
                   reinterpret_cast<ui::LPARAM>(&item));
}

}  // namespace zel::uikit
