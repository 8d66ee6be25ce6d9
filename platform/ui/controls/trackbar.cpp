// The trackbar: a range, a position moved by keys, clicks on the channel
// and dragging the thumb, a page and line size, tics, a selection range,
// WM_HSCROLL / WM_VSCROLL to the parent and NM_CUSTOMDRAW.
#include <algorithm>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

constexpr int kThumb = 10;    // thumb length along the channel
constexpr int kMargin = 8;    // channel ends from the window's edges

// SetPos keeps pos inside the range. The tics vector holds only those added by TBM_SETTIC, sorted;
// the two end tics and the automatic ones are computed when painting or counting.
struct TrackState : StateBase {
  int min = 0, max = 100, pos = 0;
  int page = 20, line = 1;
  int sel_start = 0, sel_end = 0;
  int freq = 1;
  std::vector<int> tics;
  bool dragging = false;
  bool focused = false;
};

bool Vertical(HWND h) { return (StyleOf(h) & TBS_VERT) != 0; }

// A strip 4 pixels thick, centred across the window. The margin of 8 exceeds half the thumb's
// length, 5, so the thumb fits inside the window at both ends.
RECT Channel(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  if (Vertical(h)) {
    const int cx = (r.right - r.left) / 2;
    return RECT{cx - 2, kMargin, cx + 2, r.bottom - kMargin};
  }
  const int cy = (r.bottom - r.top) / 2;
  return RECT{kMargin, cy - 2, r.right - kMargin, cy + 2};
}

// Maps a value linearly onto the channel. In a window 216 wide the channel runs from 8 to 208, so
// 50 in a range of 0 to 100 lands at 8 + 50 * 200 / 100 = 108.
int Coordinate(HWND h, TrackState* s, int value) {
  const RECT c = Channel(h);
  const int from = Vertical(h) ? c.top : c.left, to = Vertical(h) ? c.bottom : c.right;
  // An empty or reversed range would divide by zero or run backwards; its values sit at the start
  // of the channel.
  if (s->max <= s->min) return from;
  // The product is formed in long long: a distance of 10,000,000 times 300 pixels no longer fits
  // an int.
  return from + static_cast<int>(static_cast<long long>(value - s->min) * (to - from) / (s->max - s->min));
}

// The inverse of Coordinate, rounded to the nearest value by adding half the channel length before
// dividing. On a channel from 8 to 208 with range 0 to 100, x = 109 gives (101 * 100 + 100) / 200
// = 51. Points beyond the ends clamp to the range.
int ValueAt(HWND h, TrackState* s, POINT p) {
  const RECT c = Channel(h);
  const int from = Vertical(h) ? c.top : c.left, to = Vertical(h) ? c.bottom : c.right;
  const int at = Vertical(h) ? p.y : p.x;
  // A window too small for its margins has no channel length to divide by.
  if (to <= from) return s->min;
  const long long v = s->min + (static_cast<long long>(at - from) * (s->max - s->min) + (to - from) / 2) / (to - from);
  return static_cast<int>(std::clamp<long long>(v, s->min, s->max));
}

// Centred on the position's coordinate: at 108 it spans 103 to 113. Painting and hit testing both
// use it, so what is seen is what can be grabbed.
RECT Thumb(HWND h, TrackState* s) {
  RECT r;
  GetClientRect(h, &r);
  const int at = Coordinate(h, s, s->pos);
  if (Vertical(h)) return RECT{r.left + 2, at - kThumb / 2, r.right - 2, at + kThumb / 2};
  return RECT{at - kThumb / 2, r.top + 2, at + kThumb / 2, r.bottom - 2};
}

void Scroll(HWND h, WORD code, int pos) {
  HWND parent = GetParent(h);
  if (parent == nullptr) return;
  // The position travels in 16 bits, so 70000 arrives as 4464; a parent with a larger range has to
  // ask with TBM_GETPOS.
  SendMessageW(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(h));
}

bool SetPos(HWND h, TrackState* s, int v) {
  // The upper bound is never below the lower one, as std::clamp requires; with a reversed range
  // the position becomes min.
  v = std::clamp(v, s->min, std::max(s->min, s->max));
  if (v == s->pos) return false;
  s->pos = v;
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// A move by the user: the position, then the parent's scroll message.
void UserMove(HWND h, TrackState* s, int v, WORD code) {
  // The position is stored first, so a parent that asks for it while handling the message reads
  // the new one. The message is sent even if clamping left the position unchanged.
  SetPos(h, s, v);
  Scroll(h, code, s->pos);
}

// Returns the parent's answer, whose CDRF_ bits steer the rest of Paint.
LRESULT Custom(HWND h, HDC dc, DWORD stage, std::uintptr_t spec, const RECT& rc) {
  NMCUSTOMDRAW cd;
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = rc;
  cd.dwItemSpec = spec;
  return NotifyParent(h, &cd.hdr, NM_CUSTOMDRAW);
}

void Paint(HWND h, TrackState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  const LRESULT pre = Custom(h, dc, CDDS_PREPAINT, 0, r);
  // The parent has drawn everything, background included. EndPaint is still needed, or the window
  // would stay invalid and be asked to paint again.
  if (pre & CDRF_SKIPDEFAULT) {
    EndPaint(h, &ps);
    return;
  }
  // Parts are announced one by one only if the parent asked for it in its first answer.
  const bool items = (pre & CDRF_NOTIFYITEMDRAW) != 0;
  HBRUSH back = ParentBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(dc, &r, back);
  const DWORD style = StyleOf(h);
  const RECT chan = Channel(h);
  // Each part: its item notification, then the default drawing unless skipped.
  auto part = [&](std::uintptr_t spec, const RECT& rc, auto draw) {
    LRESULT res = items ? Custom(h, dc, CDDS_ITEMPREPAINT, spec, rc) : CDRF_DODEFAULT;
    if (!(res & CDRF_SKIPDEFAULT)) draw();
    // Sent whenever the part's answer asks for it, even if the default drawing was skipped.
    if (res & CDRF_NOTIFYPOSTPAINT) Custom(h, dc, CDDS_ITEMPOSTPAINT, spec, rc);
  };
  if (!(style & TBS_NOTICKS)) {
    part(TBCD_TICS, r, [&] {
      // The two ends come first, then the automatic tics strictly between them, then those set by
      // hand. A frequency of zero or less adds no automatic tics, which also keeps the loop from
      // running without end.
      std::vector<int> at{s->min, s->max};
      if (style & TBS_AUTOTICKS)
        for (int v = s->min + s->freq; s->freq > 0 && v < s->max; v += s->freq) at.push_back(v);
      for (int v : s->tics) at.push_back(v);
      for (int v : at) {
        const int c = Coordinate(h, s, v);
        const RECT t = Vertical(h) ? RECT{r.right - 4, c, r.right - 1, c + 1} : RECT{c, r.bottom - 4, c + 1, r.bottom - 1};
        FillSolid(dc, t, GetSysColor(COLOR_BTNTEXT));
      }
    });
  }
  part(TBCD_CHANNEL, chan, [&] {
    FillSolid(dc, chan, GetSysColor(COLOR_WINDOW));
    Frame(dc, chan, GetSysColor(COLOR_BTNSHADOW));
    if ((style & TBS_ENABLESELRANGE) && s->sel_end > s->sel_start) {
      const int a = Coordinate(h, s, s->sel_start), b = Coordinate(h, s, s->sel_end);
      const RECT sel = Vertical(h) ? RECT{chan.left + 1, a, chan.right - 1, b} : RECT{a, chan.top + 1, b, chan.bottom - 1};
      FillSolid(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
    }
  });
  // Painted last so that it lies over the channel.
  if (!(style & TBS_NOTHUMB)) {
    const RECT th = Thumb(h, s);
    part(TBCD_THUMB, th, [&] {
      FillSolid(dc, th, GetSysColor(s->dragging ? COLOR_BTNSHADOW : COLOR_BTNFACE));
      Frame(dc, th, GetSysColor(COLOR_WINDOWFRAME));
    });
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) Custom(h, dc, CDDS_POSTPAINT, 0, r);
  EndPaint(h, &ps);
}

LRESULT TrackProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<TrackState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  // Meaningful only for messages that carry a redraw flag in wParam; other cases use w in their
  // own way.
  const bool redraw = w != 0;
  switch (m) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TBM_GETPOS: return s->pos;
    case TBM_SETPOS: SetPos(h, s, static_cast<int>(l)); return 0;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETRANGE:
      // Both ends are signed 16-bit halves of lParam, so ranges below zero work; wider ones need
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      s->min = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
      s->max = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
      SetPos(h, s, s->pos);
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (m == TBM_SETRANGEMIN ? s->min : s->max) = static_cast<int>(l);
      // The ends change one at a time and the position is clamped after each. Moving 0..100 to
      // 200..300 by setting the minimum first puts the position at 200 while the range is briefly
      // reversed.
      SetPos(h, s, s->pos);
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = s->page;
      s->page = static_cast<int>(l);
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      const int old = s->line;
      s->line = static_cast<int>(l);
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_SETTIC:
      // The ends are refused because painting and counting add them already.
      if (static_cast<int>(l) <= s->min || static_cast<int>(l) >= s->max) return FALSE;
      s->tics.push_back(static_cast<int>(l));
      std::sort(s->tics.begin(), s->tics.end());
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    // The index counts only tics set by hand, in ascending order, not the ends or automatic ones.
    case TBM_GETTIC: return w < s->tics.size() ? s->tics[w] : -1;
    case TBM_CLEARTICS:
      s->tics.clear();
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETTICFREQ: s->freq = static_cast<int>(w); InvalidateRect(h, nullptr, TRUE); return 0;
    case TBM_GETNUMTICS: {
      if (StyleOf(h) & TBS_NOTICKS) return 0;
      // Has to agree with the loop in Paint. For 0 to 100 at a frequency of 10 the automatic part
      // is 99 / 10 = 9, the tics 10 to 90, which with the two ends makes 11.
      std::size_t n = 2 + s->tics.size();
      if ((StyleOf(h) & TBS_AUTOTICKS) && s->freq > 0 && s->max > s->min)
        n += static_cast<std::size_t>((s->max - s->min - 1) / s->freq);
      return static_cast<LRESULT>(n);
    }
    case TBM_SETSEL:
      s->sel_start = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
      s->sel_end = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
      (m == TBM_SETSELSTART ? s->sel_start : s->sel_end) = static_cast<int>(l);
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_GETSELSTART: return s->sel_start;
    case TBM_GETSELEND: return s->sel_end;
    case TBM_CLEARSEL:
      s->sel_start = s->sel_end = 0;
      if (redraw) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_GETTHUMBRECT:
      if (l != 0) *reinterpret_cast<RECT*>(l) = Thumb(h, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (l != 0) *reinterpret_cast<RECT*>(l) = Channel(h);
      return 0;
    case WM_KEYDOWN: {
      WORD code;
      int to;
      switch (w) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; to = s->pos - s->line; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; to = s->pos + s->line; break;
        case VK_PRIOR: code = TB_PAGEUP; to = s->pos - s->page; break;
        case VK_NEXT: code = TB_PAGEDOWN; to = s->pos + s->page; break;
        case VK_HOME: code = TB_TOP; to = s->min; break;
        case VK_END: code = TB_BOTTOM; to = s->max; break;
        default: return 0;
      }
      // The target may lie outside the range; SetPos clamps it.
      UserMove(h, s, to, code);
      return 0;
    }
    case WM_KEYUP:
      if (w == VK_LEFT || w == VK_RIGHT || w == VK_UP || w == VK_DOWN || w == VK_PRIOR || w == VK_NEXT || w == VK_HOME ||
          w == VK_END)
        Scroll(h, TB_ENDTRACK, s->pos);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      const RECT th = Thumb(h, s);
      if (p.x >= th.left && p.x < th.right && p.y >= th.top && p.y < th.bottom) {
        s->dragging = true;
        // Capture keeps moves and the button release coming here when the pointer leaves the
        // window during a drag.
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      // A click on the channel moves a page towards it.
      const int at = ValueAt(h, s, p);
      // The step stops at the clicked value if that is nearer than a page. From 20 with a page of
      // 20, a click at 90 goes to 40 and a click at 30 goes to 30.
      if (at < s->pos) UserMove(h, s, std::max(at, s->pos - s->page), TB_PAGEUP);
      else if (at > s->pos) UserMove(h, s, std::min(at, s->pos + s->page), TB_PAGEDOWN);
      Scroll(h, TB_ENDTRACK, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) UserMove(h, s, ValueAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}), TB_THUMBTRACK);
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        // Capture may have passed to another window during the drag, and that one must keep it.
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        Scroll(h, TB_THUMBPOSITION, s->pos);
        Scroll(h, TB_ENDTRACK, s->pos);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      // The signed high word counts 120 per notch, and the division drops a turn smaller than one
      // notch. Turning forward is positive and lowers the position.
      const int notches = static_cast<short>(HIWORD(w)) / 120;
      if (notches != 0) UserMove(h, s, s->pos - notches * s->line, notches > 0 ? TB_LINEUP : TB_LINEDOWN);
      return 0;
    }
    case WM_SETFOCUS: s->focused = true; InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: s->focused = false; InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC TrackbarWindowProc() { return TrackProc; }

}  // namespace zel::ui
