/*
 * Pops up a short text window for registered tools once the pointer has rested on one of them.
 * Pointer messages reach the tip as TTM_RELAYEVENT, sent by a caller or by the procedure set over
 * a tool's window, and Relay turns them into a current tool and a show timer. That timer leads to
 * Show, which fetches, measures and places the text and starts the hide timer; Pop reverses it.
 * State per tip lives in TipState, while one mutex-guarded map shared by the tips records
 * subclassed windows. Pop has to run before the current tool changes, because its notification
 * goes to that tool's owner.
 */
#include "platform/ui/controls/tooltip.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

struct Tool {
  // A tool is identified by the pair hwnd and id. With TTF_IDISHWND the id is itself a window
  // handle and that whole window is the tool; otherwise the tool is rect, in client coordinates of
  // hwnd.
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  bool callback = false;
  std::u16string text;
  LPARAM param = 0;
};

struct TipState : StateBase {
  std::vector<Tool> tools;
  // An index into tools, or -1 for none. It has to be adjusted when an earlier tool is erased, as
  // TTM_DELTOOLW does.
  int current = -1;  // the tool the pointer rests on
  bool shown = false;
  bool active = true;
  UINT initial = 500, autopop = 5000, reshow = 100;
  // Negative means a single line of whatever length; zero or more turns on word wrapping at that
  // width.
  int max_width = -1;
  // The text fetched by the last Show, kept so that Paint draws what was measured even if the
  // tool's owner would now answer differently.
  std::u16string text;
};

// Tools whose windows the tooltip subclassed: window -> (tooltip, old
// procedure); no tooltip once it let go of a tool another procedure was
// set over.
struct Subclassed {
  std::mutex m;
  std::map<HWND, std::pair<HWND, WNDPROC>> of;
};
Subclassed& Tools() {
  static Subclassed s;
  return s;
}

// The window whose pointer messages matter for the tool, which is also the one to subclass.
// Notifications go to t.hwnd in either case.
HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

int FindTool(TipState* s, HWND hwnd, UINT_PTR id) {
  for (std::size_t i = 0; i < s->tools.size(); ++i)
    if (s->tools[i].hwnd == hwnd && s->tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// The tool under a point of a window's client area.
int ToolAt(TipState* s, HWND window, POINT client) {
  // The first match in order of adding wins when rectangles overlap. Right and bottom edges are
  // outside: a rect from 0 to 10 holds x = 9 but not x = 10.
  for (std::size_t i = 0; i < s->tools.size(); ++i) {
    const Tool& t = s->tools[i];
    if (ToolWindow(t) != window) continue;
    if (t.flags & TTF_IDISHWND) return static_cast<int>(i);
    if (client.x >= t.rect.left && client.x < t.rect.right && client.y >= t.rect.top && client.y < t.rect.bottom)
      return static_cast<int>(i);
  }
  return -1;
}

// Leaves the code for the caller to set.
NMHDR Header(HWND tip, const Tool& t) {
  NMHDR h;
  h.hwndFrom = tip;
  h.idFrom = t.id;
  return h;
}

std::u16string TextOf(HWND tip, const Tool& t) {
  // A callback tool is asked anew on each Show, so its owner can change the text between showings.
  if (!t.callback) return t.text;
  NMTTDISPINFOW di;
  di.hdr = Header(tip, t);
  di.hdr.code = TTN_GETDISPINFOW;
  di.uFlags = t.flags;
  di.lParam = t.param;
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  std::u16string out;
  // The owner may answer by pointer or by filling szText. A pointer left null, or set to the
  // callback marker, which is no readable address, means szText.
  const char16_t* p = di.lpszText != nullptr && di.lpszText != LPSTR_TEXTCALLBACKW() ? di.lpszText : di.szText;
  // The array may be filled to its last element without a terminator, so reading stops at its 80
  // characters; a pointer answer is cut at 4096.
  const std::size_t limit = p == di.szText ? 80 : 4096;
  for (std::size_t i = 0; i < limit && p[i] != 0; ++i) out.push_back(p[i]);
  return out;
}

void Pop(HWND tip, TipState* s) {
  // Both timers stop even when nothing is shown, so Pop also cancels a showing that is still
  // waiting for its delay.
  KillTimer(tip, kShowTimer);
  KillTimer(tip, kPopTimer);
  if (!s->shown) return;
  // Cleared before the window is hidden and the owner told, so a nested Pop from either call
  // returns early and TTN_POP is not sent twice.
  s->shown = false;
  ShowWindow(tip, SW_HIDE);
  if (s->current >= 0 && s->current < static_cast<int>(s->tools.size())) {
    NMHDR h = Header(tip, s->tools[static_cast<std::size_t>(s->current)]);
    h.code = TTN_POP;
    SendMessageW(s->tools[static_cast<std::size_t>(s->current)].hwnd, WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h));
  }
}

// Used for measuring in Show and for drawing in Paint; different flags there would break lines
// differently from the computed size.
UINT Format(HWND tip, TipState* s) {
  UINT f = s->max_width >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  if (control::StyleOf(tip) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  return f;
}

void Show(HWND tip, TipState* s) {
  if (s->current < 0) return;
  const Tool& t = s->tools[static_cast<std::size_t>(s->current)];
  s->text = TextOf(tip, t);
  // No text means no window and no TTN_SHOW. The tool stays current, so moving within it does not
  // ask again.
  if (s->text.empty()) return;
  // Sized to its text, below the pointer.
  HDC dc = CreateCompatibleDC(nullptr);
  SelectControlFont(tip, dc, s);
  // With DT_CALCRECT the rectangle only supplies the available width; DrawTextW writes the needed
  // size back into it.
  RECT r{0, 0, s->max_width >= 0 ? s->max_width : 0x7FFF, 0};
  DrawTextW(dc, s->text.data(), static_cast<int>(s->text.size()), &r, Format(tip, s) | DT_CALCRECT);
  DeleteDC(dc);
  POINT p;
  GetCursorPos(&p);
  NMHDR h = Header(tip, t);
  h.code = TTN_SHOW;
  // A zero answer lets the tip place itself; a nonzero one means the owner has positioned it. The
  // extra 6 and 4 pixels match the insets of 3 and 2 in Paint: text of 50 by 13 gets a window of
  // 56 by 17, drawn into 3..53 and 2..15.
  if (SendMessageW(t.hwnd, WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h)) == 0)
    SetWindowPos(tip, HWND_TOPMOST(), p.x, p.y + 20, r.right + 6, r.bottom + 4, SWP_NOACTIVATE);
  ShowWindow(tip, SW_SHOWNA);
  s->shown = true;
  SetTimer(tip, kPopTimer, s->autopop, nullptr);
}

// A pointer message of a tool window.
void Relay(HWND tip, TipState* s, const MSG& msg) {
  if (!s->active) return;
  if (msg.message == WM_MOUSEMOVE) {
    const int at = ToolAt(s, msg.hwnd, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
    // Moving within the same tool changes nothing, so the delay counts from entering the tool. It
    // also keeps a tip dismissed by a click from returning while the pointer stays there.
    if (at == s->current) return;
    // Runs while current still names the old tool, so TTN_POP reaches the right owner.
    Pop(tip, s);
    s->current = at;
    if (at >= 0) {
      // Asks for WM_MOUSELEAVE. Without it a pointer going straight out of the window would leave
      // the tool current and its tip up until the auto-pop delay.
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = msg.hwnd;
      TrackMouseEvent(&tme);
      SetTimer(tip, kShowTimer, s->initial, nullptr);
    }
  } else if (msg.message == WM_MOUSELEAVE || msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
    Pop(tip, s);
    // Only leaving forgets the tool; after a button press it stays current.
    if (msg.message == WM_MOUSELEAVE) s->current = -1;
  }
}

LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  HWND tip = nullptr;
  WNDPROC old = nullptr;
  {
    // The lock covers just the copy. The calls below can re-enter this procedure or Subclass and
    // Unsubclass, which take the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(Tools().m);
    auto it = Tools().of.find(h);
    if (it != Tools().of.end()) std::tie(tip, old) = it->second;
  }
  if (old == nullptr) return DefWindowProcW(h, m, w, l);
  if ((m == WM_MOUSEMOVE || m == WM_MOUSELEAVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) && IsWindow(tip)) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  // The entry goes with the window, since its handle may later be given to another one. The old
  // procedure still gets the message through the local copy.
  if (m == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(Tools().m);
    Tools().of.erase(h);
  }
  return CallWindowProcW(old, h, m, w, l);
}

void Subclass(HWND tip, HWND tool) {
  if (!IsWindow(tool)) return;
  std::lock_guard<std::mutex> lock(Tools().m);
  // Let-go entries of windows gone without our procedure seeing them off.
  std::erase_if(Tools().of, [](const auto& e) { return e.second.first == nullptr && !IsWindow(e.first); });
  // One entry per window, whichever tip asks. Setting SubclassProc a second time would record it
  // as its own old procedure, and messages would then loop forever.
  auto it = Tools().of.find(tool);
  if (it != Tools().of.end()) {
    // Still in the tool's chain from an earlier tooltip: taken over.
    if (it->second.first == nullptr) it->second.first = tip;
    return;
  }
  // The lock is held until the entry is stored, so a message arriving on another thread waits and
  // then finds the old procedure.
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  Tools().of[tool] = {tip, old};
}

void Unsubclass(HWND tip, HWND tool) {
  std::lock_guard<std::mutex> lock(Tools().m);
  auto it = Tools().of.find(tool);
  // Only the tip recorded as holder may let go of the window.
  if (it == Tools().of.end() || it->second.first != tip) return;
  // Under a procedure set after ours, putting the old one back would cut
  // that one out and leave ours (put back by it later) with nothing to pass
  // messages to: ours stays and passes every message on until the tool goes.
  if (IsWindow(tool) && GetWindowLongPtrW(tool, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SubclassProc)) {
    it->second.first = nullptr;
    return;
  }
  if (IsWindow(tool)) SetWindowLongPtrW(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.second));
  Tools().of.erase(it);
}

void Paint(HWND tip, TipState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(tip, &r);
  FillSolid(dc, r, GetSysColor(COLOR_INFOBK));
  Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  SelectControlFont(tip, dc, s);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT t{3, 2, r.right - 3, r.bottom - 2};
  DrawTextW(dc, s->text.data(), static_cast<int>(s->text.size()), &t, Format(tip, s));
  EndPaint(tip, &ps);
}

LRESULT TipProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<TipState>(h);
  LRESULT r = 0;
  // The tool list is read before CommonMessage handles the destruction. Windows left subclassed
  // would keep an entry naming a destroyed tip.
  if (m == WM_NCDESTROY)
    for (const Tool& t : s->tools)
      if (t.flags & TTF_SUBCLASS) Unsubclass(h, ToolWindow(t));
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case TTM_ADDTOOLW: {
      const auto* ti = reinterpret_cast<const TTTOOLINFOW*>(l);
      // The pair of hwnd and id has to stay unique, because FindTool returns the first match; a
      // duplicate is refused.
      if (ti == nullptr || FindTool(s, ti->hwnd, ti->uId) >= 0) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      // Tested before the text is read as a string, since the callback marker is not a valid
      // address.
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW();
      if (!t.callback && ti->lpszText != nullptr) t.text = ti->lpszText;
      t.param = ti->lParam;
      s->tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) Subclass(h, ToolWindow(t));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const auto* ti = reinterpret_cast<const TTTOOLINFOW*>(l);
      const int i = ti != nullptr ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      // Deleting the current tool hides its tip while the entry still exists for TTN_POP. Deleting
      // an earlier one shifts the index: with current 3, erasing tool 1 makes it 2.
      if (i == s->current) {
        Pop(h, s);
        s->current = -1;
      } else if (i < s->current) {
        --s->current;
      }
      if (s->tools[static_cast<std::size_t>(i)].flags & TTF_SUBCLASS) Unsubclass(h, ToolWindow(s->tools[static_cast<std::size_t>(i)]));
      s->tools.erase(s->tools.begin() + i);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const auto* ti = reinterpret_cast<const TTTOOLINFOW*>(l);
      const int i = ti != nullptr ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      Tool& t = s->tools[static_cast<std::size_t>(i)];
      t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW();
      t.text = !t.callback && ti->lpszText != nullptr ? ti->lpszText : u"";
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto* ti = reinterpret_cast<TTTOOLINFOW*>(l);
      const int i = ti != nullptr ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return FALSE;
      const Tool& t = s->tools[static_cast<std::size_t>(i)];
      ti->uFlags = t.flags;
      ti->rect = t.rect;
      ti->lParam = t.param;
      // The text is not copied: the caller gives no size for it.
      return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT:
      if (l != 0) Relay(h, s, *reinterpret_cast<const MSG*>(l));
      return 0;
    case TTM_ACTIVATE:
      s->active = w != 0;
      if (!s->active) Pop(h, s);
      return 0;
    case TTM_POP: Pop(h, s); return 0;
    case TTM_SETDELAYTIME: {
      // The delay is the signed low word, so 40000 reads as -25536. A negative value restores the
      // default.
      const int v = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
      switch (w) {
        case TTDT_AUTOMATIC:
          // The other two delays follow from the initial one: 400 gives 4000 and 80, and the
          // default 500 gives 5000 and 100.
          s->initial = v < 0 ? 500 : static_cast<UINT>(v);
          s->autopop = s->initial * 10;
          s->reshow = s->initial / 5;
          break;
        case TTDT_INITIAL: s->initial = v < 0 ? 500 : static_cast<UINT>(v); break;
        case TTDT_AUTOPOP: s->autopop = v < 0 ? 5000 : static_cast<UINT>(v); break;
        case TTDT_RESHOW: s->reshow = v < 0 ? 100 : static_cast<UINT>(v); break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return w == TTDT_INITIAL ? s->initial : w == TTDT_AUTOPOP ? s->autopop : w == TTDT_RESHOW ? s->reshow : s->initial;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s->max_width;
      s->max_width = static_cast<int>(static_cast<std::intptr_t>(l));
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return s->max_width;
    case WM_TIMER:
      if (w == kShowTimer) {
        // Timers repeat until killed, and the tip should appear once per entry into a tool.
        KillTimer(h, kShowTimer);
        Show(h, s);
      } else if (w == kPopTimer) {
        Pop(h, s);
      }
      return 0;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    // Keeps the tip from taking the pointer away from the window beneath it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC TooltipWindowProc() { return TipProc; }

}  // namespace zel::ui
