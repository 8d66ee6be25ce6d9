// The Button class: push, default, check, three-state, radio and their
// automatic forms, group boxes and owner-drawn buttons.
#include <cmath>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

struct ButtonState : StateBase {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;      // shown pressed
  bool tracking = false;    // the left button went down on it
  bool space = false;       // the space bar is held on it
  bool focused = false;
  bool see_through = false;  // the parent's brush leaves its pixels showing
  HGDIOBJ image = nullptr;   // BM_SETIMAGE is not used by the suite
};

DWORD TypeOf(HWND h) { return StyleOf(h) & BS_TYPEMASK; }
bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The pixels of a disc of the radius (in pixels) centred in box.
void Disc(HDC dc, const RECT& box, double radius, COLORREF c) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  for (int y = box.top; y < box.bottom; ++y) {
    const double dy = y + 0.5 - cy;
    if (dy * dy > radius * radius) continue;
    const double half = std::sqrt(radius * radius - dy * dy);
    const int x0 = static_cast<int>(std::lround(cx - half)), x1 = static_cast<int>(std::lround(cx + half));
    if (x1 > x0) FillSolid(dc, RECT{x0, y, x1, y + 1}, c);
  }
}
bool IsPush(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }

// The button paints its whole face, so a repaint asks for no erase: an
// erase puts the parent's pixels in first, and until the paint is done the
// screen would show the button without its face (a radio button without
// its circle). Owner-drawn buttons and those on a brush that draws nothing
// are painted over the parent's pixels.
void Redraw(HWND h, ButtonState* s) {
  InvalidateRect(h, nullptr, TypeOf(h) == BS_OWNERDRAW || s->see_through ? TRUE : FALSE);
}

void SetPushed(HWND h, ButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  Redraw(h, s);
}

// The automatic forms change their state before the parent hears the click.
void Click(HWND h, ButtonState* s) {
  const DWORD t = TypeOf(h);
  if (t == BS_AUTOCHECKBOX) {
    s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    Redraw(h, s);
  } else if (t == BS_AUTO3STATE) {
    s->check = (s->check + 1) % 3;
    Redraw(h, s);
  } else if (t == BS_AUTORADIOBUTTON) {
    // This one checked, the other automatic radio buttons of its group not.
    HWND parent = GetParent(h);
    if (parent != nullptr) {
      HWND start = h;
      for (HWND o = GetNextDlgGroupItem(parent, start, FALSE); o != nullptr && o != start;
           o = GetNextDlgGroupItem(parent, o, FALSE)) {
        if ((StyleOf(o) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageW(o, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
  }
  NotifyParent(h, BN_CLICKED);
}

UINT TextFormat(DWORD style, DWORD type) {
  UINT f = 0;
  const DWORD horz = style & BS_CENTER;
  if (horz == BS_CENTER || (horz == 0 && (IsPush(type) || type == BS_OWNERDRAW))) f |= DT_CENTER;
  else if (horz == BS_RIGHT) f |= DT_RIGHT;
  const DWORD vert = style & BS_VCENTER;
  if (vert == BS_TOP) {
  } else if (vert == BS_BOTTOM) {
    f |= DT_BOTTOM | DT_SINGLELINE;
  } else {
    f |= DT_VCENTER;
  }
  if (style & BS_MULTILINE) f |= DT_WORDBREAK;
  else f |= DT_SINGLELINE;
  return f;
}

void DrawOwner(HWND h, ButtonState* s, HDC dc) {
  DRAWITEMSTRUCT d;
  d.CtlType = ODT_BUTTON;
  d.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
  d.hwndItem = h;
  d.hDC = dc;
  GetClientRect(h, &d.rcItem);
  SendMessageW(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// The face, drawn whole into dc (r: the client rectangle).
void DrawFace(HWND h, ButtonState* s, HDC dc, const RECT& r) {
  const DWORD style = StyleOf(h);
  const DWORD type = style & BS_TYPEMASK;
  const bool push_like = (style & BS_PUSHLIKE) && (IsCheck(type) || IsRadio(type));
  const bool pressed = s->pushed || (push_like && s->check != BST_UNCHECKED);
  HBRUSH back = ParentBrush(h, dc, IsPush(type) || push_like ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  // A brush that draws nothing shows the parent beneath: from the next
  // repaint on, the button is painted over the parent's pixels.
  const HBRUSH live = AsBrush(back);
  const bool see_through = live != nullptr && (live->style == Brush::Style::kNull || live->style == Brush::Style::kHatched);
  if (see_through != s->see_through) {
    s->see_through = see_through;
    if (see_through) InvalidateRect(h, nullptr, TRUE);
  }
  FillRect(dc, &r, back);
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::u16string text = GetWindowTextString(h);
  const UINT format = TextFormat(style, type);
  if (IsPush(type) || push_like) {
    FillSolid(dc, r, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    if (type == BS_DEFPUSHBUTTON) Frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_WINDOWFRAME));
    RECT t{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (pressed) t = RECT{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, format);
  } else if (type == BS_GROUPBOX) {
    const int th = TextHeight(h, s);
    Frame(dc, RECT{r.left, r.top + th / 2, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
    RECT t{r.left + 8, r.top, r.right - 8, r.top + th};
    RECT calc = t;
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
    if (!text.empty()) FillRect(dc, &calc, back);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, DT_SINGLELINE);
  } else {
    // A 13-pixel box or circle at the left (at the right with BS_LEFTTEXT).
    constexpr int kBox = 13;
    const bool right = (style & BS_LEFTTEXT) != 0;
    const int top = r.top + (r.bottom - r.top - kBox) / 2;
    const int left = right ? r.right - kBox : r.left;
    const RECT box{left, top, left + kBox, top + kBox};
    if (IsRadio(type)) {
      // A round one: a ring, a dot when checked.
      Disc(dc, box, 6.5, GetSysColor(COLOR_WINDOWFRAME));
      Disc(dc, box, 5.5, GetSysColor(s->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
      if (s->check == BST_CHECKED) Disc(dc, box, 2.5, GetSysColor(COLOR_WINDOWTEXT));
    } else {
      FillSolid(dc, box, GetSysColor(s->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
      Frame(dc, box, GetSysColor(COLOR_WINDOWFRAME));
      if (s->check == BST_CHECKED) {
        const RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        FillSolid(dc, mark, GetSysColor(COLOR_WINDOWTEXT));
      } else if (s->check == BST_INDETERMINATE) {
        FillSolid(dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, GetSysColor(COLOR_GRAYTEXT));
      }
    }
    RECT t = right ? RECT{r.left, r.top, r.right - kBox - 4, r.bottom} : RECT{r.left + kBox + 4, r.top, r.right, r.bottom};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, format);
  }
}

void Paint(HWND h, ButtonState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  if (TypeOf(h) == BS_OWNERDRAW) {
    DrawOwner(h, s, dc);
    EndPaint(h, &ps);
    return;
  }
  // Drawn aside, over what the window shows now, and put back in one copy:
  // the window goes from the old face to the new one without a face-less
  // moment in between.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bits = mem != nullptr && r.right > 0 && r.bottom > 0 ? CreateCompatibleBitmap(dc, r.right, r.bottom) : nullptr;
  if (bits != nullptr) {
    const HGDIOBJ old = SelectObject(mem, bits);
    mem->window = h;  // the DC's window, as the paint DC's
    BitBlt(mem, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    DrawFace(h, s, mem, r);
    BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bits);
  } else {
    DrawFace(h, s, dc, r);
  }
  if (mem != nullptr) DeleteDC(mem);
  EndPaint(h, &ps);
}

LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<ButtonState>(h);
  if (m == WM_ENABLE) {
    Redraw(h, s);
    return 0;
  }
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  const DWORD type = TypeOf(h);
  switch (m) {
    case WM_CREATE:
      // A group box shows under the controls it holds.
      if (type == BS_GROUPBOX)
        SetWindowLongPtrW(h, GWL_EXSTYLE, GetWindowLongPtrW(h, GWL_EXSTYLE) | static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
      return 0;
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(h, m, w, l);
    case BM_GETCHECK: return IsCheck(type) || IsRadio(type) ? static_cast<LRESULT>(s->check) : 0;
    case BM_SETCHECK:
      if (IsCheck(type) || IsRadio(type)) {
        const WPARAM v = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min<WPARAM>(w, 2) : (w != 0 ? 1 : 0);
        if (v != s->check) {
          s->check = v;
          Redraw(h, s);
        }
        // The checked radio button is its group's tab stop.
        if (IsRadio(type)) {
          const DWORD st = v == BST_CHECKED ? (StyleOf(h) | WS_TABSTOP) : (StyleOf(h) & ~WS_TABSTOP);
          SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(st));
        }
      }
      return 0;
    case BM_GETSTATE:
      return static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0));
    case BM_SETSTATE: SetPushed(h, s, w != 0); return 0;
    case BM_SETSTYLE: {
      const DWORD style = (StyleOf(h) & ~0xFFFFu) | (static_cast<DWORD>(w) & 0xFFFF);
      SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (l) Redraw(h, s);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(h)) return 0;
      Click(h, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(h);
      SetCapture(h);
      s->tracking = true;
      SetPushed(h, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT c;
        GetClientRect(h, &c);
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        SetPushed(h, s, p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      s->tracking = false;
      const bool was = s->pushed;
      SetPushed(h, s, false);
      if (GetCapture() == h) ReleaseCapture();
      if (was) Click(h, s);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (s->tracking && reinterpret_cast<HWND>(l) != h) {
        s->tracking = false;
        SetPushed(h, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE && type != BS_GROUPBOX) {
        s->space = true;
        SetPushed(h, s, true);
      }
      return 0;
    case WM_KEYUP:
      if (w == VK_SPACE && s->space) {
        s->space = false;
        SetPushed(h, s, false);
        Click(h, s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      Redraw(h, s);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->space = false;
      SetPushed(h, s, false);
      Redraw(h, s);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      const LRESULT res = DefWindowProcW(h, m, w, l);
      Redraw(h, s);
      return res;
    }
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC ButtonWindowProc() { return ButtonProc; }

}  // namespace zel::ui
