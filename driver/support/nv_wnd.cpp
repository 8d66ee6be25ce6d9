/*
 * Looks up dialog items once, at construction, and drives them by window messages; an item the
 * dialog lacks leaves a null window, which the methods using it test before sending anything. The
 * combo box methods tie selection to the data value stored with each item. Owner-draw goes
 * separately through two local helpers, one fetching an item's text and one painting it, which
 * work from the draw request and not from the wrapper's window.
 */
#include "driver/support/nv_wnd.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

CNVWnd::CNVWnd(ui::HWND dialog, int item_id) : window_(ui::GetDlgItem(dialog, item_id)), item_id_(item_id) {}

void CNVWnd::Show(int on) const {
  if (!window_) return;
  ui::EnableWindow(window_, on ? 1 : 0);
  ui::ShowWindow(window_, on ? ui::SW_SHOW : ui::SW_HIDE);
}

void ShowDlgItem(ui::HWND dialog, int item_id, int on) {
  ui::HWND item = ui::GetDlgItem(dialog, item_id);
  if (!item) return;
  ui::EnableWindow(item, on ? 1 : 0);
  ui::ShowWindow(item, on ? ui::SW_SHOW : ui::SW_HIDE);
}

CNVComboBox::CNVComboBox(ui::HWND dialog, int item_id) : CNVWnd(dialog, item_id) {}

CNVComboBox::CNVComboBox(ui::HWND dialog, int item_id, int item_height) : CNVWnd(dialog, item_id) {
  if (window_) ui::SendMessageW(window_, ui::CB_SETITEMHEIGHT, static_cast<ui::WPARAM>(-1), item_height);
}

int CNVComboBox::SelectByData(ui::LPARAM value) const {
  if (!window_) return -1;
  // Without items, or on an error answer of -1, the loop does not run and the result is -1.
  const auto count = ui::SendMessageW(window_, ui::CB_GETCOUNT, 0, 0);
  for (ui::LRESULT i = 0; i < count; ++i)
    if (ui::SendMessageW(window_, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) == value) {
      ui::SendMessageW(window_, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(i), 0);
      return static_cast<int>(i);
    }
  return -1;
}

ui::LRESULT CNVComboBox::GetSelectedData() const {
  if (!window_) return -1;
  const auto at = ui::SendMessageW(window_, ui::CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; cast to WPARAM, that would be passed on as an
  // item index.
  if (at < 0) return -1;
  return ui::SendMessageW(window_, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(at), 0);
}

int CNVComboBox::GetSelectedText(char16_t* buffer260) const {
  if (!buffer260) return 0;
  // Emptied before the remaining checks, so each later failure leaves a valid empty string.
  buffer260[0] = 0;
  if (!window_) return 0;
  const auto at = ui::SendMessageW(window_, ui::CB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const auto length = ui::SendMessageW(window_, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(at), 0);
  // The length excludes the terminator, so 259 characters are the longest that fit; longer text is
  // refused, not cut.
  if (length < 0 || length >= 260) return 0;
  return static_cast<int>(ui::SendMessageW(window_, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(at),
                                           reinterpret_cast<ui::LPARAM>(buffer260)));
}

int CNVComboBox::SetItemData(int index, ui::LPARAM value) const {
  // GetSelectedData uses -1 for "no selection", so an item holding -1 could not be told apart from
  // that.
  if (value == -1 || !window_) return -1;
  return static_cast<int>(ui::SendMessageW(window_, ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(index), value));
}

namespace {

// The item's text in the state's system colours, clipped and opaque, at
// half the dialog base width from the left and centred on the text height.
void DrawItem(const ui::DRAWITEMSTRUCT* item, const char16_t* text, int count) {
  ui::HDC dc = item->hDC;
  const bool selected = (item->itemState & ui::ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ui::ODS_DISABLED) != 0;
  // Selected is tested before disabled, so an item in both states gets the highlight text colour
  // that matches its highlight background.
  const ui::COLORREF text_colour = ui::GetSysColor(selected   ? ui::COLOR_HIGHLIGHTTEXT
                                                   : disabled ? ui::COLOR_GRAYTEXT
                                                              : ui::COLOR_WINDOWTEXT);
  const ui::COLORREF back = ui::GetSysColor(selected ? ui::COLOR_HIGHLIGHT : ui::COLOR_WINDOW);
  const ui::COLORREF old_text = ui::SetTextColor(dc, text_colour);
  const ui::COLORREF old_back = ui::SetBkColor(dc, back);
  ui::TEXTMETRICW metrics{};
  ui::GetTextMetricsW(dc, &metrics);
  const ui::RECT& r = item->rcItem;
  // A base width of 8 gives 8 / 4 * 2 = 4 pixels; the division comes first, so a width of 10 also
  // gives 4.
  const int x = r.left + (static_cast<int>(ui::LOWORD(static_cast<ui::DWORD>(ui::GetDialogBaseUnits()))) / 4) * 2;
  // A 20-pixel row with 16-pixel text starts 2 pixels below the top.
  const int y = r.top + (r.bottom - r.top - metrics.tmHeight) / 2;
  // ETO_OPAQUE fills the whole rectangle with the background colour, so even a count of 0 repaints
  // the row.
  ui::ExtTextOutW(dc, x, y, ui::ETO_CLIPPED | ui::ETO_OPAQUE, &r, text, static_cast<ui::UINT>(count), nullptr);
  // The device context belongs to the caller, so its former colours are put back.
  ui::SetTextColor(dc, old_text);
  ui::SetBkColor(dc, old_back);
}

int ItemText(const ui::DRAWITEMSTRUCT* item, char16_t* buffer, int capacity) {
  buffer[0] = 0;
  // An empty combo box sends item id -1, which is seen as negative only after the cast to int.
  if (!item->hwndItem || static_cast<int>(item->itemID) < 0) return 0;
  const auto length = ui::SendMessageW(item->hwndItem, ui::CB_GETLBTEXTLEN, item->itemID, 0);
  if (length < 0 || length >= capacity) return 0;
  return static_cast<int>(
      ui::SendMessageW(item->hwndItem, ui::CB_GETLBTEXT, item->itemID, reinterpret_cast<ui::LPARAM>(buffer)));
}

}  // namespace

int CNVComboBox::DrawItemText(const ui::DRAWITEMSTRUCT* item, const char16_t* text, int count) const {
  if (!item || !item->hDC) return 0;
  char16_t own[260];
  if (!text) {
    // With a null text the caller's count is replaced by the length of the item's own text.
    count = ItemText(item, own, 260);
    text = own;
  }
  DrawItem(item, text, count < 0 ? 0 : count);
  return 1;
}

// Text of 64 characters or more is not cut: ItemText gives 0 and only the background is drawn.
ui::LRESULT DrawColorComboItem(ui::HWND, const ui::DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return 0;
  char16_t text[64];
  const int count = ItemText(item, text, 64);
  DrawItem(item, text, count);
  return static_cast<ui::LRESULT>(item->itemData);
}
