// The progress bar: a range, a position, a step and its colours.
#include <algorithm>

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

// WM_TIMER compares its id with this one; other timers of the window go on to DefWindowProcW.
constexpr UINT_PTR kMarqueeTimer = 0x5150;

struct ProgressState : StateBase {
  int low = 0, high = 100, pos = 0, step = 10;
  bool marquee = false;  // the marquee block runs
  int marquee_at = 0;    // its left edge, in pixels from the bar's left
  COLORREF bar = CLR_DEFAULT_COLOR, back = CLR_DEFAULT_COLOR;
  // Marks a colour as not set. Its top byte is 0xFF, which an RGB value never has, so it cannot be
  // mistaken for a real colour; Paint then asks for the system colour each time.
  static constexpr COLORREF CLR_DEFAULT_COLOR = 0xFF000000;
};

// Sets the position within the range; answers the previous one.
LRESULT Move(HWND h, ProgressState* s, long long to) {
  const int old = s->pos;
  // The wide argument lets callers add to the position without overflow. std::clamp needs ordered
  // bounds, hence the max: with low 50 and high 20 the position becomes 50.
  s->pos = static_cast<int>(std::clamp<long long>(to, s->low, std::max(s->low, s->high)));
  if (s->pos != old) InvalidateRect(h, nullptr, TRUE);
  return old;
}

void Paint(HWND h, ProgressState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  // The whole client area is filled here because WM_ERASEBKGND erases nothing.
  FillSolid(dc, r, s->back != ProgressState::CLR_DEFAULT_COLOR ? s->back : GetSysColor(COLOR_BTNFACE));
  const int span = s->high - s->low;
  if ((StyleOf(h) & PBS_MARQUEE) != 0) {
    // A block of a quarter of the bar, entering from the left.
    const int width = std::max(1, static_cast<int>(r.right - 2) / 4);
    // With a client width of 202 the block is 50 wide; at marquee_at 0 it spans -49 to 1 and is
    // clipped away, at 50 it starts at 1 and is wholly in view.
    const int left = 1 + s->marquee_at - width;
    const COLORREF bar = s->bar != ProgressState::CLR_DEFAULT_COLOR ? s->bar : GetSysColor(COLOR_HIGHLIGHT);
    if (s->marquee)
      FillSolid(dc, RECT{std::max(1, left), 1, std::min(static_cast<int>(r.right) - 1, left + width), r.bottom - 1}, bar);
  } else if (span > 0) {
    const bool vertical = (StyleOf(h) & PBS_VERTICAL) != 0;
    // Widened so that the product with the pixel length does not overflow: position 30 of 0 to 100
    // in a width of 202 gives 30 * 200 / 100 = 60 pixels.
    const long long done = static_cast<long long>(s->pos - s->low);
    const COLORREF bar = s->bar != ProgressState::CLR_DEFAULT_COLOR ? s->bar : GetSysColor(COLOR_HIGHLIGHT);
    if (vertical) {
      // A vertical bar grows upwards, so its height is taken off the bottom edge.
      const int hgt = static_cast<int>(done * (r.bottom - 2) / span);
      FillSolid(dc, RECT{1, r.bottom - 1 - hgt, r.right - 1, r.bottom - 1}, bar);
    } else {
      const int wid = static_cast<int>(done * (r.right - 2) / span);
      FillSolid(dc, RECT{1, 1, 1 + wid, r.bottom - 1}, bar);
    }
  }
  Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
  EndPaint(h, &ps);
}

LRESULT ProgressProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<ProgressState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Packed before the fields are overwritten. Each end keeps 16 bits only, so an old high of
      // 70000 is answered as 4464; PBM_GETRANGE gives full values.
      const LRESULT old = MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
      if (m == PBM_SETRANGE) {
        s->low = LOWORD(static_cast<std::uintptr_t>(l));
        s->high = HIWORD(static_cast<std::uintptr_t>(l));
      } else {
        s->low = static_cast<int>(w);
        s->high = static_cast<int>(l);
      }
      // Brings the position into the new range. Move repaints only when the position changes, but
      // the same position fills another share of a new range, so the bar is invalidated in any
      // case.
      Move(h, s, s->pos);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case PBM_GETRANGE:
      if (l != 0) *reinterpret_cast<PBRANGE*>(l) = PBRANGE{s->low, s->high};
      return w ? s->low : s->high;
    case PBM_SETPOS: return Move(h, s, static_cast<int>(w));
    // The cast to int restores the sign of a negative step passed in the unsigned WPARAM.
    case PBM_DELTAPOS: return Move(h, s, static_cast<long long>(s->pos) + static_cast<int>(w));
    case PBM_GETPOS: return s->pos;
    case PBM_SETSTEP: {
      const int old = s->step;
      s->step = static_cast<int>(w);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end it starts again from the start.
      long long to = static_cast<long long>(s->pos) + s->step;
      // From 95 with step 10 and range 0 to 100, 105 becomes 0 + 5 = 5. A negative step does not
      // wrap; Move stops it at low.
      if (to > s->high) to = s->low + (to - s->high);
      return Move(h, s, to);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      COLORREF& c = m == PBM_SETBARCOLOR ? s->bar : s->back;
      const COLORREF old = c;
      c = static_cast<COLORREF>(l);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case PBM_SETMARQUEE:
      s->marquee = w != 0;
      if (s->marquee) {
        // Starting again with the same id replaces the running timer, so a new interval takes
        // effect at once; without a positive one it is 30 ms.
        SetTimer(h, kMarqueeTimer, l > 0 ? static_cast<UINT>(l) : 30, nullptr);
      } else {
        KillTimer(h, kMarqueeTimer);
        s->marquee_at = 0;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 1;
    case WM_TIMER:
      if (w == kMarqueeTimer && s->marquee) {
        RECT c;
        GetClientRect(h, &c);
        const int width = std::max(1, static_cast<int>(c.right - 2) / 4);
        // The block width must be computed as in Paint. For a client width of 202 it moves 6
        // pixels a tick and wraps at 252, when its left edge has passed the right side.
        s->marquee_at = (s->marquee_at + std::max(1, width / 8)) % std::max(1, static_cast<int>(c.right) + width);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      return DefWindowProcW(h, m, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC ProgressWindowProc() { return ProgressProc; }

}  // namespace zel::ui
