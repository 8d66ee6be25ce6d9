/*
 * Lets the user choose how two or four pages share a sheet and writes each choice to the settings
 * at once. A command that changes something stores it, marks the change and calls
 * CDlgNup::Refresh, which reads the settings again, updates the controls and sends WM_USER to the
 * layout page's window if there is one. The order cache stands between settings and buttons: the
 * dialog fills it, the button group may correct it for the page arrangement, and drawing shows the
 * button it names as pressed.
 */
#include "driver/ui/dialogs/nup_dialog.h"

#include <new>

#include "driver/settings/data.h"
#include "driver/support/button_skin.h"
#include "driver/support/nv_wnd.h"
#include "driver/support/theme_lib.h"
#include "driver/ui/groups/layout_groups.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// ETDT_ENABLE and ETDT_DISABLE.
constexpr unsigned kThemeTextureOn = 2, kThemeTextureOff = 1;

// LineTo leaves out its end point, so a caller passes an end one past the last pixel or starts the
// next line there.
void Line(ui::HDC dc, int x0, int y0, int x1, int y1) {
  ui::MoveToEx(dc, x0, y0, nullptr);
  ui::LineTo(dc, x1, y1);
}

// A two-pixel frame along the rectangle's inner border; pressed turns the
// light and dark edges.
void DrawFrame(ui::HDC dc, const ui::RECT& r, bool pressed) {
  ui::HPEN black = ui::CreatePen(ui::PS_SOLID, 1, ui::RGB(0, 0, 0));
  ui::HPEN white = ui::CreatePen(ui::PS_SOLID, 1, ui::RGB(255, 255, 255));
  ui::HGDIOBJ old = ui::SelectObject(dc, pressed ? white : black);
  // The right and bottom edges come first, each pass one pixel further in. For a 20 by 20
  // rectangle at the origin the right edge fills column 19 from row 0 to 19, then column 18 from
  // row 1 to 18.
  for (int i = 0; i < 2; ++i) {
    Line(dc, r.right - 1 - i, r.top + i, r.right - 1 - i, r.bottom - i);
    Line(dc, r.left + i, r.bottom - 1 - i, r.right - i, r.bottom - 1 - i);
  }
  // These lines stop short of the right and bottom edges, so the shared corner pixels keep the
  // first colour.
  ui::SelectObject(dc, pressed ? black : white);
  for (int i = 0; i < 2; ++i) {
    Line(dc, r.left + i, r.top + i, r.right - 1 - i, r.top + i);
    Line(dc, r.left + i, r.top + i, r.left + i, r.bottom - 1 - i);
  }
  // The previous pen must be back in the device context before the two are deleted, because GDI
  // objects must not be deleted while selected.
  ui::SelectObject(dc, old);
  ui::DeleteObject(black);
  ui::DeleteObject(white);
}

}  // namespace

// ---- Order buttons ----

void CNupOrderButtons::Refresh() {
  if (!settings || !cache) return;
  CData& d = *settings;
  char16_t text[260] = {};
  if (d.GetDmLayout() == 3) {
    for (int& e : enabled) e = 1;
    for (int i = 0; i < 4; ++i) {
      LoadText(this, kFourPageNames + i, text);
      ui::SetDlgItemTextW(hwnd, kFirstLabel + i, text);
    }
  } else {
    // Every layout but 3 is handled as two pages. The settings receive 2 before LayoutRules is
    // asked about them, so a refresh can itself write to the settings.
    enabled[3] = 0;
    d.SetDmLayout(2);
    sideBySide = LayoutRules::IsSideBySide(d);
    // Side by side offers orders 0 and 1, stacked offers only 2. An order that does not fit is
    // replaced in the cache alone: a stored 3 left from four pages shows button 0 as pressed.
    if (sideBySide) {
      enabled[0] = enabled[1] = 1;
      enabled[2] = 0;
      if (cache->order == 2 || cache->order == 3) cache->order = 0;
    } else {
      cache->order = 2;
      enabled[0] = enabled[1] = 0;
      enabled[2] = 1;
    }
    for (int i = 0; i < 3; ++i) {
      LoadText(this, kTwoPageNames + i, text);
      ui::SetDlgItemTextW(hwnd, kFirstLabel + i, text);
    }
  }
  for (int i = 0; i < 3; ++i) {
    EnableDlgItem(hwnd, kFirstButton + i, enabled[i]);
    EnableDlgItem(hwnd, kFirstLabel + i, enabled[i]);
  }
  for (int id : {kFirstButton + 3, kFirstLabel + 3}) {
    ui::HWND c = ui::GetDlgItem(hwnd, id);
    if (c && (ui::IsWindowVisible(c) ? 1 : 0) != enabled[3]) ShowDlgItem(hwnd, id, enabled[3]);
  }
}

void CNupOrderButtons::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ui::ODT_BUTTON || !settings || !cache) return;
  const int button = static_cast<int>(item->CtlID);
  if (button < kFirstButton || button > kFirstButton + 3) return;
  CData& d = *settings;
  const int n = button - kFirstButton;
  const bool pressed = cache->order == n;
  // The hand-drawn face and frame are used when no theme is active or when the skin reports that
  // it did not draw.
  const bool themed = theme && theme->IsThemeActive() && CButtonSkin::GetDrawState(item, pressed ? 1 : 0);
  if (!themed) {
    ui::HBRUSH face = ui::GetSysColorBrush(ui::COLOR_BTNFACE);
    ui::FillRect(item->hDC, &item->rcItem, face);
    DrawFrame(item->hDC, item->rcItem, pressed);
  }
  int bitmap = 0;
  const int code = d.GetDmLayout();
  if (code == 3) {
    // The four pictures of a set have consecutive ids, so button 2 takes 5918, or 5922 for the
    // upright set.
    bitmap = (d.IsPageUprightForBinding() ? kFourUpright : kFour) + n;
  } else if (code == 2 && n < 3) {
    // Pictures 5910 to 5912 go to the buttons that Refresh enables (0 and 1 side by side, 2
    // stacked), 5913 to 5915 to those it disables. That is why the tables are not in running
    // order.
    static constexpr int kSide[3] = {5910, 5911, 5915}, kStacked[3] = {5913, 5914, 5912};
    bitmap = sideBySide ? kSide[n] : kStacked[n];
  }
  if (bitmap) DrawItemBitmap(this, item, button, static_cast<std::uint16_t>(bitmap));
  if (item->itemState & ui::ODS_FOCUS) {
    ui::RECT r = item->rcItem;
    const int inset = themed ? 3 : 4;
    // With an inset of 4 on a 40 pixel button, the dotted focus frame runs from pixel 4 to pixel
    // 35.
    r.left += inset, r.top += inset, r.right -= inset, r.bottom -= inset;
    ui::HPEN dotted = ui::CreatePen(ui::PS_DOT, 1, ui::RGB(0, 0, 0));
    ui::HGDIOBJ old = ui::SelectObject(item->hDC, dotted);
    Line(item->hDC, r.left, r.top, r.right - 1, r.top);
    Line(item->hDC, r.right - 1, r.top, r.right - 1, r.bottom - 1);
    Line(item->hDC, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
    Line(item->hDC, r.left, r.bottom - 1, r.left, r.top);
    ui::SelectObject(item->hDC, old);
    ui::DeleteObject(dotted);
  }
}

// ---- Dialog ----

CDlgNup::~CDlgNup() {
  // Undoes the Attach calls of OnInitDialog; a dialog that never had a window has nothing to
  // detach.
  for (int id = CNupOrderButtons::kFirstButton; id < CNupOrderButtons::kFirstButton + 4; ++id)
    if (ui::HWND b = hwnd ? ui::GetDlgItem(hwnd, id) : nullptr) CButtonSkin::Detach(b);
  delete pagesGroup;
  delete orderButtons;
  delete frameGroup;
  // Deleted after the button group, which holds a pointer to the cache without owning it.
  delete orderCache;
}

void CDlgNup::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  // The cache must exist before the button group, whose constructor takes the pointer. Each
  // allocation may yield null, which is why later code tests the groups before use.
  orderCache = new (std::nothrow) CNupOrderCache(window, s);
  // Only the low four bits of the stored value are the order: 0x12 gives 2.
  if (orderCache) orderCache->order = static_cast<std::uint16_t>(s->settings->GetDmLayoutOrder() & 15);
  pagesGroup = new (std::nothrow) CComGroup(window, s);
  orderButtons = new (std::nothrow) CNupOrderButtons(window, s, orderCache);
  frameGroup = new (std::nothrow) CComGroup(window, s);
  if (ui::GetDlgItem(window, kXps)) ShowDlgItem(window, kXps, 0);
  if (s->theme) {
    s->theme->EnableThemeDialogTexture(window, s->theme->IsThemeActive() ? kThemeTextureOn : kThemeTextureOff);
    for (int id = CNupOrderButtons::kFirstButton; id < CNupOrderButtons::kFirstButton + 4; ++id)
      if (ui::HWND b = ui::GetDlgItem(window, id)) CButtonSkin::Attach(b, s->theme);
  }
  Refresh();
}

void CDlgNup::Refresh() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  if (pagesGroup) {
    const int id = d.GetDmLayout() == 2 ? kTwoPages : kFourPages;
    if (ui::IsDlgButtonChecked(hwnd, id) != ui::BST_CHECKED) ui::CheckRadioButton(hwnd, kTwoPages, kFourPages, id);
    // Has to come before the button group's Refresh, which checks this value against the
    // arrangement and may replace it.
    if (orderCache) orderCache->order = static_cast<std::uint16_t>(d.GetDmLayoutOrder() & 15);
  }
  if (orderButtons) orderButtons->Refresh();
  if (frameGroup) {
    EnableDlgItem(hwnd, kFrame, 1);
    CheckDlgItem(hwnd, kFrame, d.TestBits456(64));
  }
  if (session->layoutPageWindow) ui::SendMessageW(session->layoutPageWindow, ui::WM_USER, 0, 0);
}

void CDlgNup::OnCommand(int id, int) {
  HideTip();
  if (RouteDialogButtons(this, id, kOk, kCancel, kHelp)) return;
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  if (id >= CNupOrderButtons::kFirstButton && id < CNupOrderButtons::kFirstButton + 4) {
    if (!orderButtons || !orderCache) return;
    const auto order = static_cast<std::uint16_t>(id - CNupOrderButtons::kFirstButton);
    // Compared with the settings, not with the cache. When the cache was corrected to 0 while the
    // settings hold 3, a click on the pressed button 0 still stores 0.
    if (order == (d.GetDmLayoutOrder() & 15)) return;
    orderCache->order = order;
    d.SetPageOrder(order);
    ui::InvalidateRect(hwnd, nullptr, 0);
    d.MarkChange5();
    Refresh();
  } else if (id == kTwoPages || id == kFourPages) {
    if (!pagesGroup) return;
    // The choice is read from the radio buttons, not from the id. A click on the layout already in
    // use only repaints; it neither marks a change nor refreshes.
    const int code = ui::IsDlgButtonChecked(hwnd, kTwoPages) == ui::BST_CHECKED ? 2 : 3;
    const bool changed = code != d.GetDmLayout();
    if (changed) d.SetLayout(static_cast<std::int16_t>(code));
    ui::InvalidateRect(hwnd, nullptr, 0);
    if (changed) {
      d.MarkChange5();
      Refresh();
    }
  } else if (id == kFrame) {
    if (!frameGroup) return;
    const int checked = ui::IsDlgButtonChecked(hwnd, kFrame) == ui::BST_CHECKED ? 1 : 0;
    // Unchanged state returns early so that no change is marked. The comparison relies on
    // TestBits456 answering 0 or 1.
    if (d.TestBits456(64) == checked) return;
    d.SetBits456(64, checked);
    d.MarkChange5();
    Refresh();
  }
}

ui::INT_PTR CDlgNup::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgNup* dialog = DialogObjectFor<CDlgNup>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_DRAWITEM:
      if (dialog->orderButtons) dialog->orderButtons->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l));
      return 1;
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w)); return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
