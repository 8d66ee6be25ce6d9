/*
 * Shows a message box by building a dialog template in memory and running it as a modal dialog.
 * MessageBoxW gives the items placeholder sizes; on WM_INITDIALOG, BoxProc has Layout measure the
 * text and place everything, and a button click then ends the dialog with that button's ID.
 * ButtonsOf decides the buttons for the template, the layout and the command handling alike, so
 * these three agree. Separately, beeps and tones are recorded in two lists under one mutex, until
 * the Take functions hand them over.
 */
#include "platform/ui/dialogs/message_box.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 8;

// Guards both lists and the count. The count only rises: neither trimming the list nor taking it
// lowers the number.
std::mutex g_beeps_m;
std::vector<UINT> g_beeps;
std::uint64_t g_beep_count = 0;
std::vector<BeepTone> g_tones;

struct Button {
  int id;
  const char16_t* text;
};

// The order is both the left-to-right order on screen and the index that the MB_DEFBUTTON bits
// select. An unknown type falls back to OK alone, so the list is never empty; BoxProc relies on
// that when it computes size() - 1.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

// 0 means no icon: MessageBoxW then adds no icon item, and Layout finds no window for it and
// starts the text at the left margin.
int IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_ERROR;
    case MB_ICONEXCLAMATION: return IDI_WARNING;
    case MB_ICONASTERISK:
    case MB_ICONQUESTION: return IDI_INFORMATION;
    default: return 0;
  }
}

// Lives on the stack of MessageBoxW. The dialog keeps only a pointer to it, which holds because
// the modal call returns after the dialog has ended.
struct Box {
  UINT type;
  std::u16string text;
};

// Places the icon, the text and the buttons, and sizes the box around them.
void Layout(HWND dlg, const Box& box) {
  HWND text = GetDlgItem(dlg, kTextId);
  HWND icon = GetDlgItem(dlg, kIconId);
  HDC dc = CreateCompatibleDC(nullptr);
  auto font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
  // The text must be measured in the font the dialog uses, or the wrapped height would not match
  // what the text control draws.
  if (font != nullptr) SelectObject(dc, font);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The text wraps at two thirds of the work area, but never below 100 pixels: a work area 1920
  // wide gives 1280. DT_CALCRECT then sets the rectangle to the size the text takes, without
  // drawing.
  RECT tr{0, 0, std::max(100, static_cast<int>(work.right - work.left) * 2 / 3), 0};
  DrawTextW(dc, box.text.data(), static_cast<int>(box.text.size()), &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  DeleteDC(dc);
  const int text_left = kMargin + (icon != nullptr ? 32 + kMargin : 0);
  // The taller of icon and text sets the height of the body, and the text is centred in it: beside
  // an icon, a text 16 high gets its top at 12 + (32 - 16) / 2 = 20.
  const int body = std::max(icon != nullptr ? 32 : 0, static_cast<int>(tr.bottom));
  if (icon != nullptr) MoveWindow(icon, kMargin, kMargin, 32, 32, FALSE);
  MoveWindow(text, text_left, kMargin + (body - tr.bottom) / 2, tr.right, tr.bottom, FALSE);
  const auto buttons = ButtonsOf(box.type);
  const int row = static_cast<int>(buttons.size()) * kButtonWidth + (static_cast<int>(buttons.size()) - 1) * kGap;
  // The wider of text and button row wins. Three buttons need 3 * 75 + 2 * 8 = 241, so the client
  // area is at least 265 wide even for a one-word text.
  const int width = std::max(text_left + static_cast<int>(tr.right) + kMargin, row + 2 * kMargin);
  const int top = kMargin + body + kMargin;
  int x = (width - row) / 2;
  for (const Button& b : buttons) {
    MoveWindow(GetDlgItem(dlg, b.id), x, top, kButtonWidth, kButtonHeight, FALSE);
    x += kButtonWidth + kGap;
  }
  // Up to here the sizes are those of the client area; the frame and caption are added from the
  // dialog's real styles before it is centred.
  RECT outer{0, 0, width, top + kButtonHeight + kMargin};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
  // Centred over the owner, or on the work area.
  RECT over = work;
  if (HWND owner = GetWindow(dlg, GW_OWNER)) GetWindowRect(owner, &over);
  const int w = outer.right - outer.left, h = outer.bottom - outer.top;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A box wider than the work area therefore starts at its left edge.
  const int left = std::clamp(static_cast<int>(over.left + over.right - w) / 2, static_cast<int>(work.left),
                              std::max(static_cast<int>(work.left), static_cast<int>(work.right) - w));
  const int top_edge = std::clamp(static_cast<int>(over.top + over.bottom - h) / 2, static_cast<int>(work.top),
                                  std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - h));
  MoveWindow(dlg, left, top_edge, w, h, TRUE);
}

INT_PTR BoxProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG: {
      const auto* box = reinterpret_cast<const Box*>(l);
      SetWindowLongPtrW(dlg, DWLP_USER, l);
      Layout(dlg, *box);
      if (int icon = IconOf(box->type))
        SendDlgItemMessageW(dlg, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(icon))), 0);
      const auto buttons = ButtonsOf(box->type);
      // A box without Cancel cannot be closed from its title bar.
      const bool cancel = std::any_of(buttons.begin(), buttons.end(), [](const Button& b) { return b.id == IDCANCEL; });
      // An OK-only box has no Cancel either but keeps its Close item, because WM_COMMAND turns
      // IDCANCEL into IDOK there.
      if (!cancel && buttons.size() > 1) EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      // MB_DEFBUTTON2 is 0x100 and gives index 1. An index past the end is capped: MB_DEFBUTTON3
      // on an OK/Cancel box asks for 2 and gets 1, Cancel.
      const std::size_t def = std::min<std::size_t>((box->type & MB_DEFMASK) >> 8, buttons.size() - 1);
      SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(buttons[def].id), 0);
      for (std::size_t i = 0; i < buttons.size(); ++i)
        SendDlgItemMessageW(dlg, buttons[i].id, BM_SETSTYLE, i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, FALSE);
      SetFocus(GetDlgItem(dlg, buttons[def].id));
      if (box->type & (MB_SETFOREGROUND | MB_SYSTEMMODAL)) SetForegroundWindow(dlg);
      MessageBeep(box->type & MB_ICONMASK);
      // FALSE because the focus was set above; TRUE would ask the dialog code to choose the focus
      // itself.
      return FALSE;
    }
    case WM_COMMAND: {
      const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrW(dlg, DWLP_USER));
      // The pointer is null until WM_INITDIALOG has stored it, so earlier commands are ignored.
      if (box == nullptr || HIWORD(w) != BN_CLICKED) return FALSE;
      const auto buttons = ButtonsOf(box->type);
      const int id = LOWORD(w);
      // Only an ID from the box's own set ends it. IDCANCEL on a Yes/No box matches neither branch
      // and leaves the box open.
      if (std::any_of(buttons.begin(), buttons.end(), [&](const Button& b) { return b.id == id; })) {
        EndDialog(dlg, id);
      } else if (id == IDCANCEL && buttons.size() == 1) {
        EndDialog(dlg, IDOK);  // Escape on an OK-only box
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  RegisterPredefinedClasses();
  Box box{type, text != nullptr ? text : u""};
  NONCLIENTMETRICSW ncm;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.exstyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
  t.title = caption != nullptr ? caption : u"Error";
  t.has_font = true;
  // Turns the pixel height of the system's message font into points at 96 dpi: a height of -12
  // gives 12 * 72 / 96 = 9. The sign is dropped because a negative lfHeight is a character height.
  t.point_size = static_cast<std::uint16_t>(std::max(1, MulDiv(std::abs(static_cast<int>(ncm.lfMessageFont.lfHeight)), 72, 96)));
  t.face = ncm.lfMessageFont.lfFaceName;
  // Position 0, 0 and size 1, 1 are placeholders; Layout moves each item once the window exists.
  auto item = [](std::uint16_t cls, std::u16string title, DWORD id, DWORD style) {
    return MakeDialogItem(cls, nullptr, std::move(title), id, style, 0, 0, 1, 1);
  };
  if (IconOf(type) != 0) t.items.push_back(item(0x82, u"", kIconId, SS_ICON));
  t.items.push_back(item(0x82, box.text, kTextId, SS_LEFT | SS_NOPREFIX));
  for (const Button& b : ButtonsOf(type)) t.items.push_back(item(0x80, b.text, static_cast<DWORD>(b.id), WS_TABSTOP));
  // Starts a new group at the first button, which sits right after the icon and text: with an icon
  // and two buttons, that is index 4 - 2 = 2.
  t.items[t.items.size() - ButtonsOf(type).size()].style |= WS_GROUP;
  const std::vector<std::uint8_t> bytes = WriteDialogTemplate(t);
  // Task-modal without an owner: the thread's other top-level windows are
  // disabled meanwhile, and those it disabled enabled again after.
  std::vector<HWND> disabled;
  if (owner == nullptr && (type & MB_TASKMODAL)) {
    // The number must be formed as GetThreadOfWindow forms it, or no window would match. Windows
    // already disabled are not collected, so they stay disabled afterwards.
    const DWORD thread = static_cast<DWORD>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
      if (GetThreadOfWindow(h) == thread && IsWindowEnabled(h)) disabled.push_back(h);
    for (HWND h : disabled) EnableWindow(h, FALSE);
  }
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, bytes.data(), bytes.size(), owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  // A collected window may have been destroyed while the box was open.
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  return r < 0 ? 0 : static_cast<int>(r);
}

BOOL MessageBeep(UINT type) {
  std::lock_guard<std::mutex> lock(g_beeps_m);
  g_beeps.push_back(type);
  ++g_beep_count;
  // Drops the oldest entry, so the list stays bounded when nobody takes it. The count may thus
  // exceed the number of beeps TakeMessageBeeps hands out.
  if (g_beeps.size() > 1024) g_beeps.erase(g_beeps.begin());
  return TRUE;
}

std::uint64_t MessageBeepCount() {
  std::lock_guard<std::mutex> lock(g_beeps_m);
  return g_beep_count;
}

std::vector<UINT> TakeMessageBeeps() {
  std::lock_guard<std::mutex> lock(g_beeps_m);
  return std::exchange(g_beeps, {});
}

// Tones go to their own list and do not raise the beep count; a refused frequency leaves no
// record.
BOOL Beep(DWORD frequency, DWORD duration) {
  if (frequency < 37 || frequency > 32767) return FALSE;
  std::lock_guard<std::mutex> lock(g_beeps_m);
  g_tones.push_back({frequency, duration});
  if (g_tones.size() > 1024) g_tones.erase(g_tones.begin());
  return TRUE;
}

std::vector<BeepTone> TakeBeeps() {
  std::lock_guard<std::mutex> lock(g_beeps_m);
  return std::exchange(g_tones, {});
}

}  // namespace zel::ui
