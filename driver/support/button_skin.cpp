#include "driver/support/button_skin.h"

#include <new>

#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr ui::UINT kThemeChanged = 0x031A;
constexpr unsigned kTextCentred = 0x1 | 0x4 | 0x20;  // DT_CENTER | DT_VCENTER | DT_SINGLELINE

ui::LRESULT Forward(CButtonSkin* skin, ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  return skin->previous ? ui::CallWindowProcW(skin->previous, h, m, w, l) : ui::DefWindowProcW(h, m, w, l);
}

void Reopen(CButtonSkin* skin, const char16_t* theme_class) {
  if (skin->theme) skin->library.CloseThemeData(skin->theme);
  skin->theme = skin->library.OpenThemeData(skin->window, theme_class);
}

ui::LRESULT ButtonProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  CButtonSkin* skin = CButtonSkin::Of(h);
  if (!skin) return ui::DefWindowProcW(h, m, w, l);
  const bool themed = skin->library.IsThemeActive() != 0;
  switch (m) {
    case ui::WM_ENABLE:
      if (themed) {
        skin->state = w ? CButtonSkin::kNormal : CButtonSkin::kDisabled;
        ui::InvalidateRect(h, nullptr, 1);
      }
      break;
    case ui::WM_MOUSEMOVE:
      if (themed && skin->state == CButtonSkin::kNormal) {
        ui::TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = ui::TME_LEAVE;
        track.hwndTrack = h;
        if (ui::TrackMouseEvent(&track)) {
          skin->state = CButtonSkin::kHot;
          ui::InvalidateRect(h, nullptr, 1);
        }
      }
      break;
    case ui::WM_MOUSELEAVE:
      if (themed && skin->state == CButtonSkin::kHot) {
        skin->state = CButtonSkin::kNormal;
        ui::InvalidateRect(h, nullptr, 1);
      }
      break;
    case kThemeChanged:
      Reopen(skin, u"Button");
      ui::InvalidateRect(h, nullptr, 1);
      break;
    default: break;
  }
  return Forward(skin, h, m, w, l);
}

// The edit of a pair: a window-coloured line at the left of its frame.
ui::LRESULT EditProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  CButtonSkin* skin = CButtonSkin::Of(h);
  if (!skin) return ui::DefWindowProcW(h, m, w, l);
  if (m == ui::WM_NCPAINT && skin->library.IsThemeActive()) {
    Forward(skin, h, m, w, l);
    if (ui::HDC dc = ui::GetWindowDC(h)) {
      ui::RECT box{};
      ui::GetClipBox(dc, &box);
      ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, skin->library.GetThemeSysColor(skin->theme, ui::COLOR_WINDOW));
      ui::HGDIOBJ old = ui::SelectObject(dc, pen);
      ui::MoveToEx(dc, box.left, box.top + 1, nullptr);
      ui::LineTo(dc, box.left, box.bottom - 1);
      ui::SelectObject(dc, old);
      ui::DeleteObject(pen);
      ui::ReleaseDC(h, dc);
    }
    return 0;
  }
  if (m == kThemeChanged) Reopen(skin, u"Edit");
  return Forward(skin, h, m, w, l);
}

ui::LRESULT SignProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  CButtonSkin* skin = CButtonSkin::Of(h);
  if (!skin) return ui::DefWindowProcW(h, m, w, l);
  if (m == kThemeChanged) Reopen(skin, u"Edit");
  return Forward(skin, h, m, w, l);
}

CButtonSkin* Install(ui::HWND control, CThemeLib* theme, const char16_t* theme_class, ui::WNDPROC procedure) {
  if (!control) return nullptr;
  auto* skin = new (std::nothrow) CButtonSkin(theme ? theme->Module() : nullptr, control, theme_class);
  ui::SetWindowLongPtrW(control, ui::GWLP_USERDATA, reinterpret_cast<ui::LONG_PTR>(skin));
  if (!skin) return nullptr;
  skin->previous = reinterpret_cast<ui::WNDPROC>(
      ui::SetWindowLongPtrW(control, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(procedure)));
  return skin;
}

void Remove(ui::HWND control) {
  CButtonSkin* skin = CButtonSkin::Of(control);
  if (!skin) return;
  if (skin->previous)
    ui::SetWindowLongPtrW(control, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(skin->previous));
  ui::SetWindowLongPtrW(control, ui::GWLP_USERDATA, 0);
  delete skin;
}

}  // namespace

CButtonSkin::CButtonSkin(void* module, ui::HWND control, const char16_t* theme_class)
    : library(module), window(control), class_(theme_class) {
  theme = library.OpenThemeData(control, theme_class);
}

CButtonSkin::~CButtonSkin() {
  if (theme) library.CloseThemeData(theme);
}

CButtonSkin* CButtonSkin::Of(ui::HWND window) {
  return window ? reinterpret_cast<CButtonSkin*>(ui::GetWindowLongPtrW(window, ui::GWLP_USERDATA)) : nullptr;
}

void CButtonSkin::Attach(ui::HWND button, CThemeLib* theme) { Install(button, theme, u"Button", &ButtonProc); }

void CButtonSkin::Detach(ui::HWND button) { Remove(button); }

int CButtonSkin::GetDrawState(const ui::DRAWITEMSTRUCT* item, int pressed) {
  if (!item || !item->hDC) return 0;
  CButtonSkin* skin = Of(item->hwndItem);
  if (!skin || !skin->theme) return 0;
  int state = skin->state;
  if (state != kDisabled) {
    if (pressed || (item->itemState & ui::ODS_SELECTED))
      state = kPressed;
    else if ((item->itemState & ui::ODS_FOCUS) && state != kHot)
      state = kDefault;
  }
  if (skin->library.IsThemeBackgroundPartiallyTransparent(skin->theme, 1, state)) {
    ui::RECT box{};
    ui::GetClipBox(item->hDC, &box);
    skin->library.DrawThemeParentBackground(item->hwndItem, item->hDC, &box);
  }
  return skin->library.DrawThemeBackground(skin->theme, item->hDC, 1, state, &item->rcItem, nullptr);
}

void SubclassSpinEdits(ui::HWND edit, ui::HWND sign_button, CThemeLib* theme) {
  if (!Install(edit, theme, u"Edit", &EditProc)) return;
  if (!Install(sign_button, theme, u"Edit", &SignProc)) {
    Remove(edit);
    ui::SetWindowLongPtrW(edit, ui::GWLP_USERDATA, 0);
    if (sign_button) ui::SetWindowLongPtrW(sign_button, ui::GWLP_USERDATA, 0);
  }
}

void UnsubclassSpinEdits(ui::HWND edit, ui::HWND sign_button) {
  Remove(edit);
  Remove(sign_button);
}

int DrawExpandButton(const ui::DRAWITEMSTRUCT* item, const char16_t* text, int enabled) {
  if (!item || !item->hDC) return 0;
  CButtonSkin* skin = CButtonSkin::Of(item->hwndItem);
  if (!skin || !skin->theme) return 0;
  const int state = enabled ? CButtonSkin::kNormal : CButtonSkin::kDisabled;
  if (skin->library.IsThemeBackgroundPartiallyTransparent(skin->theme, 1, state))
    skin->library.DrawThemeParentBackground(item->hwndItem, item->hDC, &item->rcItem);
  skin->library.DrawThemeBackground(skin->theme, item->hDC, 1, state, &item->rcItem, nullptr);
  const char16_t* sign = text && text[0] == u'+' ? u"+" : text && text[0] == u'-' ? u"-" : u" ";
  const int drawn =
      skin->library.DrawThemeText(skin->theme, item->hDC, 1, state, sign, 1, kTextCentred, 0, &item->rcItem);
  const ui::COLORREF line = skin->library.GetThemeSysColor(skin->theme, enabled ? ui::COLOR_WINDOW : ui::COLOR_BTNFACE);
  ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, line);
  ui::HGDIOBJ old = ui::SelectObject(item->hDC, pen);
  ui::MoveToEx(item->hDC, item->rcItem.right - 1, item->rcItem.top + 1, nullptr);
  ui::LineTo(item->hDC, item->rcItem.right - 1, item->rcItem.bottom - 1);
  ui::SelectObject(item->hDC, old);
  ui::DeleteObject(pen);
  return drawn;
}
