// The predefined control classes as far as dialogs need them: text, font,
// dialog codes, clicks and check state, drawn plainly.
#include <mutex>

#include "platform/ui/def_window_proc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/painting.h"
#include "platform/ui/shapes.h"
#include "platform/ui/text_draw.h"
#include "platform/ui/window.h"

namespace zel::ui {
namespace {

// Extra bytes of every control: the font, then the check state.
constexpr int kFontSlot = 0;
constexpr int kCheckSlot = 8;
// Room for two LONG_PTR slots, the font at bytes 0 to 7 and the check state at 8 to 15; another
// slot means raising this.
constexpr int kControlExtra = 16;

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }

// The low word of wParam is the control's ID and the high word the code: ID 5 with code 0x0300
// gives 0x03000005. The send is synchronous, so callers store their new state first. Without a
// parent nothing is sent.
void Notify(HWND h, UINT code) {
  HWND parent = GetParent(h);
  if (parent != nullptr)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(h));
}

// The control procedures call this first. When it clears `handled`, the 0 it returns means nothing
// and the caller goes on with its own cases.
LRESULT Common(HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) {
  *handled = true;
  switch (m) {
    case WM_SETFONT:
      // Only the handle is kept and nothing here deletes it, so the font must outlive its use by
      // the control.
      SetWindowLongPtrW(h, kFontSlot, static_cast<LONG_PTR>(w));
      if (l) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return GetWindowLongPtrW(h, kFontSlot);
    case WM_SETTEXT: {
      // The text is stored before the repaint is asked for, since PaintText reads it back from the
      // window.
      const LRESULT r = DefWindowProcW(h, m, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    default: *handled = false; return 0;
  }
}

void PaintText(HWND h, COLORREF back, UINT format, bool frame) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(back);
  FillRect(dc, &r, b);
  DeleteObject(b);
  if (frame) {
    HBRUSH f = GetSysColorBrush(COLOR_WINDOWFRAME);
    // FillRect leaves out the right and bottom edges, so each strip is one pixel thick: with a
    // client height of 20 the bottom strip covers row 19 alone.
    const RECT edges[] = {{0, 0, r.right, 1}, {0, r.bottom - 1, r.right, r.bottom}, {0, 0, 1, r.bottom},
                          {r.right - 1, 0, r.right, r.bottom}};
    for (const RECT& e : edges) FillRect(dc, &e, f);
  }
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(h, kFontSlot));
  if (font != nullptr) SelectObject(dc, font);
  // Keeps the text from painting its own background over the fill.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::u16string text = GetWindowTextString(h);
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, format);
  EndPaint(h, &ps);
}

LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  const LRESULT r = Common(h, m, w, l, &handled);
  if (handled) return r;
  const DWORD type = StyleOf(h) & BS_TYPEMASK;
  switch (m) {
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      // Check boxes and the remaining types end here, with no default or radio role for the dialog
      // manager.
      return DLGC_BUTTON;
    case BM_GETCHECK: return GetWindowLongPtrW(h, kCheckSlot);
    case BM_SETCHECK:
      SetWindowLongPtrW(h, kCheckSlot, static_cast<LONG_PTR>(w));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_CLICK:
    case WM_LBUTTONUP:
      // Any nonzero state becomes 0, so 2 goes to 0 as 1 does. The state changes before the
      // notification, so a parent asking BM_GETCHECK in its BN_CLICKED handler gets the new value.
      if (type == BS_AUTOCHECKBOX) SetWindowLongPtrW(h, kCheckSlot, GetWindowLongPtrW(h, kCheckSlot) ? 0 : 1);
      if (type == BS_AUTORADIOBUTTON) SetWindowLongPtrW(h, kCheckSlot, 1);
      Notify(h, BN_CLICKED);
      return 0;
    case WM_KEYUP:
      // Sent as a message so that the space bar takes the same path as a mouse click.
      if (w == VK_SPACE) SendMessageW(h, BM_CLICK, 0, 0);
      return 0;
    case WM_PAINT:
      PaintText(h, GetSysColor(COLOR_BTNFACE), DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
      return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  const LRESULT r = Common(h, m, w, l, &handled);
  if (handled) return r;
  switch (m) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Without SS_NOTIFY the mouse passes through to the window beneath.
    case WM_NCHITTEST: return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_PAINT: {
      const DWORD align = StyleOf(h) & 0x3;
      // Alignment values other than SS_CENTER and SS_RIGHT draw left-aligned.
      const UINT format = DT_WORDBREAK | (align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT);
      PaintText(h, GetSysColor(COLOR_BTNFACE), format, false);
      return 0;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  const LRESULT r = Common(h, m, w, l, &handled);
  if (handled) return r;
  switch (m) {
    // Claims the arrow keys, which the dialog manager would otherwise use to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_CHAR: {
      std::u16string text = GetWindowTextString(h);
      // Tested before the 0x20 limit because backspace is itself a control code. Editing happens
      // at the end of the text only.
      if (w == VK_BACK) {
        if (!text.empty()) text.pop_back();
      } else if (w >= 0x20) {
        text.push_back(static_cast<char16_t>(w));
      } else {
        // Other control characters, such as Tab and Enter, change nothing and send no
        // notification.
        return 0;
      }
      SetWindowTextW(h, text.c_str());
      Notify(h, 0x0300);  // EN_CHANGE
      return 0;
    }
    case WM_PAINT: PaintText(h, GetSysColor(COLOR_WINDOW), DT_LEFT | DT_VCENTER | DT_SINGLELINE, true); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  const LRESULT r = Common(h, m, w, l, &handled);
  return handled ? r : DefWindowProcW(h, m, w, l);
}

void Register(const char16_t* name, WNDPROC proc, int extra, int background) {
  WNDCLASSEXW c;
  c.lpfnWndProc = proc;
  c.lpszClassName = name;
  c.cbWndExtra = extra;
  c.hCursor = LoadSystemCursor(IDC_ARROW);
  // A class background given as a colour is its index plus one, which keeps index 0 apart from a
  // null brush.
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(background + 1));
  RegisterClassExW(&c);
}

}  // namespace

void RegisterPredefinedClasses() {
  static std::once_flag once;
  // Later calls do nothing, and a call made during the first one waits until the classes are
  // registered.
  std::call_once(once, [] {
    Register(DialogClass(), DefDlgProcW, DLGWINDOWEXTRA, COLOR_BTNFACE);
    Register(u"Button", ButtonProc, kControlExtra, COLOR_BTNFACE);
    Register(u"Static", StaticProc, kControlExtra, COLOR_BTNFACE);
    Register(u"Edit", EditProc, kControlExtra, COLOR_WINDOW);
    // PlainProc has no cases of its own, yet these classes need the extra bytes because Common
    // writes the font there.
    Register(u"ListBox", PlainProc, kControlExtra, COLOR_WINDOW);
    Register(u"ScrollBar", PlainProc, kControlExtra, COLOR_BTNFACE);
    Register(u"ComboBox", PlainProc, kControlExtra, COLOR_WINDOW);
  });
}

}  // namespace zel::ui
