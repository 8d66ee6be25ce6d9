/*
 * Fits a message box to its text and picture, then reports which button closed it. DialogProc
 * finds the object for the window: WM_INITDIALOG records the template's rectangles and lays
 * everything out once, WM_DRAWITEM paints the picture, and WM_COMMAND ends the dialog or stores
 * the check box. The caller's record is kept by pointer and read again while drawing and handling
 * commands, so it must outlive the window. Its kind selects the picture, the buttons and the
 * settings bit.
 */
#include "driver/ui/dialogs/message_dialog.h"

#include <algorithm>

#include "driver/settings/data.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr std::uint32_t kOkText = 6390, kChangeText = 6391, kKeepText = 6392;

// A child's rectangle in the dialog's client coordinates.
ui::RECT ChildRect(ui::HWND dialog, int id) {
  ui::RECT r{};
  ui::HWND child = ui::GetDlgItem(dialog, id);
  if (!child) return r;
  ui::GetWindowRect(child, &r);
  ui::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  // A null source window means screen coordinates, which is what GetWindowRect delivers;
  // MoveWindow needs a child's position in the parent's client area.
  ui::MapWindowPoints(nullptr, dialog, corners, 2);
  return ui::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void Place(ui::HWND dialog, int id, int x, int y, int width, int height) {
  if (ui::HWND child = ui::GetDlgItem(dialog, id)) ui::MoveWindow(child, x, y, width, height, 1);
}

}  // namespace

// Kinds 8, 9, 12 and 13 share one bit, so ticking the box in one of them sets the same flag for
// the other three. A result of 0 also makes LayOut hide the box and close up its row.
std::uint32_t CDlgMessage::StoredBit(int kind) {
  switch (kind) {
    case 1: return 0x200;
    case 2: return 0x400;
    case 6: return 0x800;
    case 8:
    case 9:
    case 12:
    case 13: return 0x100000;
    default: return 0;
  }
}

// The default serves kind 5, the one kind outside 8 to 14 for which ShowsBitmap holds. For the
// remaining kinds LayOut and OnDrawItem do not load the id.
int CDlgMessage::BitmapId(int kind) {
  switch (kind) {
    case 8: return 2363;
    case 9:
    case 10: return 2364;
    case 11: return 2365;
    case 12: return 2366;
    case 13: return 2367;
    case 14: return 2368;
    default: return 2362;
  }
}

bool CDlgMessage::ShowsBitmap(int kind) { return kind == 5 || (kind >= 8 && kind <= 14); }

bool CDlgMessage::TwoButtons(int kind) { return kind == 4 || kind == 7; }

ui::INT_PTR CDlgMessage::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgMessage* self = DialogObjectFor<CDlgMessage>(hwnd, message, kMessageDialogTemplate);
  if (!self) return 0;
  switch (message) {
    case ui::WM_INITDIALOG: self->OnInitMessage(hwnd, reinterpret_cast<MessageDialogRecord*>(l)); return 1;
    case ui::WM_COMMAND: self->OnCommand(ui::LOWORD(w), ui::HIWORD(w)); return 1;
    case ui::WM_DRAWITEM: self->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l)); return 1;
    case ui::WM_DESTROY:
      delete self;
      // Cleared after the delete so that the window's slot cannot keep a pointer to the freed
      // object.
      ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
      return 0;
    default: return 0;
  }
}

void CDlgMessage::OnInitMessage(ui::HWND window, MessageDialogRecord* r) {
  if (!r) return;
  record = r;
  CComDlg::OnInitDialog(window, r->session);
  bitmapId = BitmapId(r->kind);
  // Without a session LayOut is not run, and it is LayOut that sets the text and the caption.
  if (!r->session) return;
  ui::RECT own{};
  ui::GetWindowRect(window, &own);
  ownWidth = own.right - own.left;
  ownHeight = own.bottom - own.top;
  // The rectangles are all taken before LayOut moves anything, because it computes every new place
  // from the template's positions.
  textRect = ChildRect(window, kText);
  checkRect = ChildRect(window, kCheck);
  firstRect = ChildRect(window, kFirst);
  secondRect = ChildRect(window, kSecond);
  pictureRect = ChildRect(window, kPicture);
  LayOut();
}

namespace {

int Width(const ui::RECT& r) { return r.right - r.left; }
int Height(const ui::RECT& r) { return r.bottom - r.top; }

}  // namespace

// Measures first, then resizes the window, then places the controls. If the text needs 60 more in
// width and 30 more in height, the window grows by both and the box moves down 30. Without a box
// whose row was 25 high, the buttons move down only 5.
void CDlgMessage::LayOut() {
  const int kind = record->kind;
  const bool box = StoredBit(kind) != 0;
  CNVRes* res = session ? session->resources : nullptr;
  // The picture's size: the system icon's, or the bitmap's.
  int picture_w = ui::GetSystemMetrics(ui::SM_CXICON), picture_h = ui::GetSystemMetrics(ui::SM_CYICON);
  if (ShowsBitmap(kind)) {
    // Stays 0 by 0 when the bitmap cannot be loaded, and the picture control then keeps its
    // template size.
    picture_w = picture_h = 0;
    if (ui::HBITMAP bitmap = res ? res->LoadBitmap(static_cast<std::uint16_t>(bitmapId)) : nullptr) {
      ui::BITMAP info;
      if (ui::GetObjectW(bitmap, sizeof info, &info)) {
        picture_w = info.bmWidth;
        picture_h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
      }
      ui::DeleteObject(bitmap);
    }
  }
  if (record->text && record->text[0]) {
    ui::HWND text = ui::GetDlgItem(hwnd, kText);
    ui::HDC dc = ui::GetDC(text);
    ui::RECT measured{0, 0, 0, 0};
    if (dc) {
      auto* font = reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(text, ui::WM_GETFONT, 0, 0));
      ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
      // DT_CALCRECT measures without drawing. There is no word-break flag, so the width is that of
      // the longest line as the text itself breaks it, and DT_NOPREFIX counts an ampersand as a
      // character. The control's own font must be selected or the size would be wrong.
      ui::DrawTextW(dc, record->text, -1, &measured, ui::DT_CALCRECT | ui::DT_NOPREFIX);
      if (font) ui::SelectObject(dc, old);
      ui::ReleaseDC(text, dc);
    }
    int text_h = Height(measured);
    const int measured_h = text_h;
    // Centres a short text beside a tall picture. With a picture of 48 and a text of 21 the offset
    // is 13 and the height becomes 35, which together make 48 again.
    if (picture_h > measured_h) {
      textOffset = (picture_h - measured_h) / 2;
      text_h += picture_h - measured_h - textOffset;
    }
    if (picture_w > Width(pictureRect)) pictureExcess = picture_w - Width(pictureRect);
    // Moves the lower controls clear of the picture. A picture 100 high at top 10, with a 12 high
    // box at 60, gives 62: the box lands at 122, one box height below the picture's end at 110.
    // Without a box the buttons start at 110.
    if (picture_h > Height(pictureRect) && picture_h > measured_h)
      belowPicture = picture_h + (pictureRect.top - checkRect.top) + (box ? Height(checkRect) : 0);
    // Both growths may be negative, so a text smaller than the template's field shrinks the
    // dialog.
    textWidthGrowth = Width(measured) - Width(textRect);
    textHeightGrowth = text_h - Height(textRect);
  }
  if (!box) removedHeight = firstRect.top - checkRect.top;
  // The shift for a tall picture replaces the text's growth and is not added to it.
  const int down = belowPicture ? belowPicture : textHeightGrowth;
  Position(ownWidth + textWidthGrowth + pictureExcess, ownHeight + down - removedHeight);
  Place(hwnd, kPicture, pictureRect.left, pictureRect.top, std::max(Width(pictureRect), picture_w),
        std::max(Height(pictureRect), picture_h));
  Place(hwnd, kText, textRect.left + pictureExcess, textRect.top + textOffset, Width(textRect) + textWidthGrowth,
        Height(textRect) + textHeightGrowth);
  if (box)
    Place(hwnd, kCheck, checkRect.left, checkRect.top + down, Width(checkRect), Height(checkRect));
  else
    ui::ShowWindow(ui::GetDlgItem(hwnd, kCheck), ui::SW_HIDE);
  ui::RECT client{};
  // Read after Position has resized the window, since the buttons are centred in the new width.
  ui::GetClientRect(hwnd, &client);
  const int width = Width(client);
  const int top = firstRect.top + down - removedHeight;
  char16_t label[64] = {};
  auto set_label = [&](int id, std::uint32_t string_id) {
    if (res && res->LoadLanguageString(string_id, label, 64) > 0) ui::SetDlgItemTextW(hwnd, id, label);
  };
  if (TwoButtons(kind)) {
    // A client width of 300 with two buttons of 75 gives a gap of 30. The first button stands at
    // 60 and the second at 165, leaving 60 free on either side.
    const int gap = (width - Width(firstRect) - Width(secondRect)) / 5;
    const int x = (width - (Width(firstRect) + gap + Width(secondRect))) / 2;
    Place(hwnd, kFirst, x, top, Width(firstRect), Height(firstRect));
    Place(hwnd, kSecond, x + Width(firstRect) + gap, top, Width(secondRect), Height(secondRect));
    set_label(kFirst, kChangeText);
    set_label(kSecond, kKeepText);
  } else {
    ui::ShowWindow(ui::GetDlgItem(hwnd, kSecond), ui::SW_HIDE);
    Place(hwnd, kFirst, (width - Width(firstRect)) / 2, top, Width(firstRect), Height(firstRect));
    set_label(kFirst, kind == 3 ? kChangeText : kOkText);
  }
  if (record->caption) ui::SetWindowTextW(hwnd, record->caption);
  if (record->text) ui::SetDlgItemTextW(hwnd, kText, record->text);
}

// Centred on the desktop, or on the work area of the foreground window's
// monitor when that is another than the primary one and its work area does
// not start at the origin.
void CDlgMessage::Position(int width, int height) {
  ui::RECT area{};
  ui::GetWindowRect(ui::GetDesktopWindow(), &area);
  if (ui::HWND foreground = ui::GetForegroundWindow()) {
    ui::MONITORINFO info;
    if (ui::GetMonitorInfoW(ui::MonitorFromWindow(foreground, ui::MONITOR_DEFAULTTONEAREST), &info) &&
        !(info.dwFlags & ui::MONITORINFOF_PRIMARY) && (info.rcWork.left != 0 || info.rcWork.top != 0))
      area = info.rcWork;
  }
  // A dialog of 400 by 200 on a 1920 by 1080 area at the origin lands at 760, 440. One larger than
  // the area sticks out equally on both sides.
  ui::MoveWindow(hwnd, area.left + (Width(area) - width) / 2, area.top + (Height(area) - height) / 2, width, height,
                 1);
}

void CDlgMessage::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ui::ODT_BUTTON || item->CtlID != static_cast<ui::UINT>(kPicture) || !record) return;
  if (!ShowsBitmap(record->kind)) {
    ui::DrawIcon(item->hDC, 0, 0, ui::LoadSystemIcon(ui::IDI_INFORMATION));
    return;
  }
  CNVRes* res = session ? session->resources : nullptr;
  ui::HBITMAP bitmap = res ? res->LoadBitmap(static_cast<std::uint16_t>(bitmapId)) : nullptr;
  if (!bitmap) return;
  ui::BITMAP info;
  if (ui::GetObjectW(bitmap, sizeof info, &info)) {
    const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    DrawBitmapAt(item->hDC, bitmap, (Width(item->rcItem) - info.bmWidth) / 2, (Height(item->rcItem) - h) / 2,
                 CNVRes::kDefaultTransparent);
  }
  ui::DeleteObject(bitmap);
}

void CDlgMessage::OnCommand(int id, int code) {
  if (id == kFirst && code == ui::BN_CLICKED) {
    ui::EndDialog(hwnd, ui::IDOK);
  } else if (id == kSecond && code == ui::BN_CLICKED) {
    ui::EndDialog(hwnd, ui::IDCANCEL);
  } else if (id == kCheck && code == ui::BN_CLICKED) {
    // The box takes effect at each click, not when the dialog closes, so the choice stays
    // whichever button follows.
    const std::uint32_t bit = record ? StoredBit(record->kind) : 0;
    if (!bit || !session || !session->settings) return;
    const int checked = ui::IsDlgButtonChecked(hwnd, kCheck) == ui::BST_CHECKED;
    CData* settings = session->settings;
    settings->SetBitsDmMessageFlags(bit, checked ? 1 : 0);
    std::uint32_t stored = 0;
    settings->GetMessageDialogFlags(&stored);
    // Only this kind's bit changes and the others are written back as read: 0x200 with kind 2
    // ticked becomes 0x600, and unticking it brings back 0x200.
    stored = checked ? stored | bit : stored & ~bit;
    settings->SetMessageDialogFlags(stored);
  }
}
