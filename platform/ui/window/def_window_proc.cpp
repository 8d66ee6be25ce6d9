/*
 * Answers the messages a window procedure leaves over, in one switch whose cases either touch the
 * window's record or send a further message. Fields of the record are read and written under the
 * window lock, while the follow-up messages of the switch are sent without it. Several inputs turn
 * into others: a right button release becomes WM_CONTEXTMENU, F1 becomes WM_HELP and a system
 * close becomes WM_CLOSE. Context menu, help, wheel, cursor and mouse activation messages climb
 * from child to parent until a window answers or one without WS_CHILD is reached.
 */
#include "platform/ui/window/def_window_proc.h"

#include <algorithm>

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {

using namespace detail;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The class background is either a brush handle or a small number standing for a system colour
// plus one, so that colour 0 differs from "no brush": 6 gives colour 5, and 0 gives null, which
// leaves the background unerased.
HBRUSH ClassBrush(HWND hwnd) {
  const auto v = GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND);
  if (v == 0) return nullptr;
  if (v <= 31) return GetSysColorBrush(static_cast<int>(v) - 1);  // a colour index + 1
  return AsBrush(reinterpret_cast<HGDIOBJ>(v));
}

bool IsChildWindow(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

LRESULT HitTest(HWND hwnd, POINT screen) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return HTNOWHERE;
  RECT r = FrameRect(*w);
  POINT o{0, 0};
  // A child's frame is relative to its parent's client area, so the parent's client origin is
  // added to compare it with the screen point.
  if (w->style & WS_CHILD)
    if (Window* p = Find(w->parent)) o = ClientOrigin(*p);
  r = RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
  auto in = [](const RECT& a, POINT p) { return p.x >= a.left && p.x < a.right && p.y >= a.top && p.y < a.bottom; };
  if (!in(r, screen)) return HTNOWHERE;
  const RECT nc = NonClientOf(*w);
  const RECT client{r.left + nc.left, r.top + nc.top, r.right - nc.right, r.bottom - nc.bottom};
  // The order decides: client area first, then scroll bars, and what remains is caption or border.
  if (in(client, screen)) return HTCLIENT;
  if (const LRESULT bar = ScrollBarHit(hwnd, screen)) return bar;
  // The caption lies below the top border, whose thickness is taken from frame.left. With
  // frame.left 4 and frame.top 23, rows 4 to 22 from the window's top are caption and rows 0 to 3
  // are border.
  const RECT frame = NonClient(w->style, w->exstyle);
  if ((w->style & WS_CAPTION) == WS_CAPTION && screen.y < r.top + frame.top && screen.y >= r.top + frame.left &&
      screen.x >= r.left + frame.left && screen.x < r.right - frame.right)
    return HTCAPTION;
  return HTBORDER;
}

}  // namespace

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
      // The name may be a small integer in place of a pointer; reading that as a string would
      // fault, so it is left out.
      if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
        Lock lock(WindowLock());
        if (Window* win = Find(hwnd)) win->text = cs->lpszName;
      }
      return 1;
    }
    case WM_SETTEXT: {
      Lock lock(WindowLock());
      Window* win = Find(hwnd);
      if (win == nullptr) return 0;
      const auto* text = reinterpret_cast<const char16_t*>(l);
      win->text = text != nullptr ? text : u"";
      // The frame is not drawn here: it is marked dirty and the window's queue is woken.
      win->nc_dirty = true;
      if (win->queue) Wake(*win->queue);
      return 1;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char16_t*>(l);
      if (out == nullptr || w == 0) return 0;
      Lock lock(WindowLock());
      Window* win = Find(hwnd);
      if (win == nullptr) return 0;
      // w counts the terminator too: with w = 5 and the text "window", four characters and a NUL
      // are written and 4 is returned.
      const std::size_t n = std::min<std::size_t>(w - 1, win->text.size());
      std::copy_n(win->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(WindowLock());
      Window* win = Find(hwnd);
      return win != nullptr ? static_cast<LRESULT>(win->text.size()) : 0;
    }
    case WM_DROPFILES:
      // Not taken by the window: its handle goes.
      DragFinish(reinterpret_cast<HDROP>(w));
      return 0;
    case WM_SETICON:
    case WM_GETICON: {
      // w indexes the icon array directly, so other values must be turned away first.
      if (w != ICON_SMALL && w != ICON_BIG) return 0;
      Lock lock(WindowLock());
      Window* win = Find(hwnd);
      if (win == nullptr) return 0;
      const LPARAM before = win->icons[w];
      if (msg == WM_SETICON) win->icons[w] = l;
      return static_cast<LRESULT>(before);
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // A window agrees to the session's end unless it says otherwise.
    case WM_QUERYENDSESSION: return TRUE;
    // The low four bits of w are not part of the command and are masked off before comparing.
    case WM_SYSCOMMAND:
      // Without an enabled Close item in its system menu the window stays.
      if ((w & 0xFFF0) == SC_CLOSE && SystemCloseEnabled(hwnd)) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(hwnd);
      if (brush == nullptr) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(w), &r, brush);
      return 1;
    }
    case WM_NCPAINT: DrawNonClient(hwnd); return 0;
    case WM_NCACTIVATE: {
      Lock lock(WindowLock());
      if (Window* win = Find(hwnd)) {
        win->nc_dirty = true;
        if (win->queue) Wake(*win->queue);
      }
      return 1;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      // A parent's nonzero answer wins over the default 1. FeedButton activates on 1 or 2 and
      // drops the click on 2 or 4, so a parent can refuse both for its children.
      if (IsChildWindow(hwnd)) {
        if (LRESULT r = SendMessageW(GetParent(hwnd), WM_MOUSEACTIVATE, w, l); r != 0) return r;
      }
      return 1;  // activate
    case WM_NCHITTEST: return HitTest(hwnd, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    case WM_SETCURSOR: {
      // The parent is asked first and stops the child by answering nonzero. A parent that comes
      // here too sets its own class cursor and answers 0, after which the child's cursor, if its
      // class has one, replaces it.
      if (IsChildWindow(hwnd) && SendMessageW(GetParent(hwnd), WM_SETCURSOR, w, l)) return 1;
      // Hit codes can be negative, so the low word is read as signed.
      if (static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))) != HTCLIENT) {
        SetCursor(LoadSystemCursor(IDC_ARROW));
        return 0;
      }
      auto* cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR));
      if (cursor != nullptr) SetCursor(cursor);
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      // w holds the hit code and l a screen point; hits on other parts of the frame start nothing.
      if (w == static_cast<WPARAM>(HTCAPTION)) BeginCaptionDrag(hwnd, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (w == static_cast<WPARAM>(HTVSCROLL)) BeginScrollTrack(hwnd, SB_VERT, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (w == static_cast<WPARAM>(HTHSCROLL)) BeginScrollTrack(hwnd, SB_HORZ, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      // The release comes in client coordinates, but WM_CONTEXTMENU carries screen ones. A
      // negative coordinate survives the packing: -5 becomes 0xFFFB, which GET_X_LPARAM reads back
      // as -5.
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                   MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Unhandled turns go up to the parent.
      if (IsChildWindow(hwnd)) return SendMessageW(GetParent(hwnd), WM_MOUSEWHEEL, w, l);
      return 0;
    case WM_CONTEXTMENU:
      // w is passed on unchanged, so an ancestor still sees which window was clicked.
      if (IsChildWindow(hwnd)) SendMessageW(GetParent(hwnd), WM_CONTEXTMENU, w, l);
      return 0;
    case WM_KEYDOWN:
      if (w == VK_F1) {
        // Lives on the stack, which is enough because SendMessageW returns only after the message
        // is handled, even when it climbs through several parents.
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = GetDlgCtrlID(hwnd);
        info.hItemHandle = hwnd;
        GetCursorPos(&info.MousePos);
        SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      return 0;
    case WM_HELP:
      if (IsChildWindow(hwnd)) return SendMessageW(GetParent(hwnd), WM_HELP, w, l);
      return 0;
    default: return 0;
  }
}

}  // namespace zel::ui
