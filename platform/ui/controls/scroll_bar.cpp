/*
 * Draws and drives scroll bars, those in a window's frame and the separate control alike, with one
 * layout and one hit test. The setters keep range, page and position within bounds in the window's
 * ScrollData, and painting works on a copy of it. A press runs through BeginScrollTrack, then
 * ScrollTrackMove or the Repeat timer, then ScrollTrackRelease, all sharing one Track record.
 * Dragging changes only the track position; the owner hears of it by WM_HSCROLL or WM_VSCROLL and
 * sets the real position itself. Where both locks are held, WindowLock is taken before TrackLock.
 */
#include "platform/ui/controls/scroll_bar.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {

using namespace detail;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Apart from kNoPart, the parts stand in their order along the bar, from top or left to bottom or
// right.
enum Part { kNoPart, kArrowLess, kPageLess, kThumb, kPageMore, kArrowMore };
// Smallest thumb length in pixels, so that a huge range still leaves something to grab.
constexpr int kMinThumb = 8;

// The bar being tracked (one pointer, one at a time).
struct Track {
  // Null means that no bar is being tracked.
  HWND hwnd = nullptr;
  int bar = SB_VERT;
  int part = kNoPart;
  int grab = 0;  // pointer less the thumb's start along the bar
};

// Allocated once and never destroyed, so it can still be used while static objects are torn down.
// It is not recursive: do not call PressedPart, Locate or another function that takes it while
// holding it.
std::mutex& TrackLock() {
  static auto* m = new std::mutex();
  return *m;
}
// Read and write this only under TrackLock; callers that go on to send messages copy it first.
Track& Tracked() {
  static auto* t = new Track();
  return *t;
}

bool Valid(int bar) { return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL; }
// The standard bars have a fixed direction, while a control takes it from its own SBS_VERT style.
bool Vertical(const Window& w, int bar) { return bar == SB_CTL ? (w.style & SBS_VERT) != 0 : bar == SB_VERT; }
// Slot 0 is horizontal and slot 1 vertical; a control uses the slot of its direction in its own
// window. The reference points into the window, so use it only under WindowLock.
ScrollData& DataOf(Window& w, int bar) { return w.scroll[Vertical(w, bar) ? 1 : 0]; }

// With a page, there must be more units than fit on it: 0 to 99 is 100 units, so page 100 does not
// scroll and page 99 does.
bool Scrollable(const ScrollData& d) { return d.page == 0 ? d.max > d.min : d.max - d.min + 1 > d.page; }
// The last position still shows a full page: 0 to 99 with page 10 ends at 90. Pages 0 and 1 both
// allow max itself.
int MaxPos(const ScrollData& d) { return std::max(d.min, d.max - std::max(d.page - 1, 0)); }

// The page is limited first because MaxPos depends on it: range 0 to 9 with page 50 becomes page
// 10, which leaves 0 as the only position. Needs max not below min, which SetScrollInfo sees to.
void Clamp(ScrollData& d) {
  const long long range = static_cast<long long>(d.max) - d.min + 1;
  d.page = static_cast<int>(std::clamp<long long>(d.page, 0, range));
  d.pos = std::clamp(d.pos, d.min, MaxPos(d));
  d.track = std::clamp(d.track, d.min, MaxPos(d));
}

// A standard bar's rectangle in window coordinates (empty without it).
RECT StandardBar(const Window& w, int bar) {
  // The bars lie just inside the frame's insets. When both are shown each stops short of the
  // other, leaving a corner that belongs to neither.
  const RECT nc = NonClient(w.style, w.exstyle);
  const int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  if (bar == SB_VERT) {
    if (!(w.style & WS_VSCROLL)) return RECT{};
    return RECT{width - nc.right - cx, nc.top, width - nc.right,
                height - nc.bottom - ((w.style & WS_HSCROLL) ? cy : 0)};
  }
  if (!(w.style & WS_HSCROLL)) return RECT{};
  return RECT{nc.left, height - nc.bottom - cy, width - nc.right - ((w.style & WS_VSCROLL) ? cx : 0),
              height - nc.bottom};
}

// The parts of a bar along its length.
struct Layout {
  // Positions are pixels along the bar, in the coordinates of the rectangle given to LayOut; each
  // end is exclusive.
  int start = 0, end = 0;          // the bar
  int arrow = 0;                   // length of each arrow
  int thumb0 = -1, thumb1 = -1;    // the thumb, none when -1
  int Track() const { return end - start - 2 * arrow; }
};

// The position is passed apart from d so that a drag can show the track position. A bar 200 long
// and 16 thick, range 0 to 99, page 10, position 45: arrows 16, track 168, thumb 168 * 10 / 100 =
// 16, offset (168 - 16) * 45 / 90 = 76, so the thumb covers 92 to 108.
Layout LayOut(const RECT& r, bool vertical, const ScrollData& d, bool enabled, int pos) {
  Layout l;
  l.start = vertical ? r.top : r.left;
  l.end = vertical ? r.bottom : r.right;
  const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
  // In a short bar the arrows share the length: 20 long and 16 thick gives two arrows of 10 and no
  // track, hence no thumb.
  l.arrow = std::min(thickness, (l.end - l.start) / 2);
  const int track = l.Track();
  if (!enabled || !Scrollable(d) || track <= 0) return l;
  const long long range = static_cast<long long>(d.max) - d.min + 1;
  // Without a page there is no proportion to show, and the thumb is as long as the bar is thick.
  int len = d.page > 0 ? static_cast<int>(std::max<long long>(track * d.page / range, kMinThumb)) : thickness;
  // A thumb that could not move is left out; PartAt then finds nothing between the arrows.
  if (len >= track) return l;
  const long long span = static_cast<long long>(MaxPos(d)) - d.min;
  const int off = span > 0 ? static_cast<int>((track - len) * (static_cast<long long>(pos) - d.min) / span) : 0;
  l.thumb0 = l.start + l.arrow + off;
  l.thumb1 = l.thumb0 + len;
  return l;
}

// The arrows are tested before the thumb, so they can be found in a bar that has none.
int PartAt(const Layout& l, int at) {
  if (at < l.start || at >= l.end) return kNoPart;
  if (at < l.start + l.arrow) return kArrowLess;
  if (at >= l.end - l.arrow) return kArrowMore;
  if (l.thumb0 < 0) return kNoPart;
  if (at < l.thumb0) return kPageLess;
  if (at >= l.thumb1) return kPageMore;
  return kThumb;
}

void Box(HDC dc, const RECT& r, bool pressed) {
  control::FillSolid(dc, r, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  control::Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
}

// An arrow button with a small triangle pointing away from the track.
void Arrow(HDC dc, const RECT& r, bool vertical, bool less, bool pressed, bool enabled) {
  Box(dc, r, pressed);
  const COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // For size 4 the tip of the less arrow lies at -2 from the centre and its widest row at +1; the
  // more arrow runs from +2 back to -1.
  for (int i = 0; i < size; ++i) {
    // Row i from the tip: 2i+1 pixels wide.
    const int along = (less ? -size / 2 + i : size / 2 - i);
    if (vertical) {
      control::FillSolid(dc, RECT{cx - i, cy + along, cx + i + 1, cy + along + 1}, c);
    } else {
      control::FillSolid(dc, RECT{cx + along, cy - i, cx + along + 1, cy + i + 1}, c);
    }
  }
}

void DrawBar(HDC dc, const RECT& r, bool vertical, const ScrollData& d, bool enabled, int pressed, int pos) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // A bar with nothing to scroll looks like a disabled one: grey arrows and no thumb.
  const bool active = enabled && !d.disabled && Scrollable(d);
  const Layout l = LayOut(r, vertical, d, active, pos);
  // Turns a stretch along the bar into a rectangle across its full thickness, so the drawing below
  // serves both directions.
  auto span = [&](int a, int b) {
    return vertical ? RECT{r.left, a, r.right, b} : RECT{a, r.top, b, r.bottom};
  };
  control::FillSolid(dc, span(l.start + l.arrow, l.end - l.arrow), GetSysColor(COLOR_SCROLLBAR));
  if (l.thumb0 >= 0) {
    // The pressed piece of track goes over the track colour and ends where the thumb begins.
    if (pressed == kPageLess)
      control::FillSolid(dc, span(l.start + l.arrow, l.thumb0), GetSysColor(COLOR_BTNSHADOW));
    if (pressed == kPageMore) control::FillSolid(dc, span(l.thumb1, l.end - l.arrow), GetSysColor(COLOR_BTNSHADOW));
    Box(dc, span(l.thumb0, l.thumb1), false);
  }
  Arrow(dc, span(l.start, l.start + l.arrow), vertical, true, pressed == kArrowLess, active);
  Arrow(dc, span(l.end - l.arrow, l.end), vertical, false, pressed == kArrowMore, active);
}

// The pressed part and the position to draw of a bar.
int PressedPart(HWND hwnd, int bar, const ScrollData& d, int* pos) {
  std::lock_guard<std::mutex> lock(TrackLock());
  const Track& t = Tracked();
  *pos = d.pos;
  if (t.hwnd != hwnd || t.bar != bar) return kNoPart;
  // During a drag the thumb follows the pointer even if the owner leaves the position alone until
  // the release.
  if (t.part == kThumb) *pos = d.track;
  return t.part;
}

// A control is all client area and is simply invalidated. Standard bars lie outside the client
// area, so the frame is marked dirty and the queue woken to have it painted.
void Redraw(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, 1);
    return;
  }
  Lock lock(WindowLock());
  if (Window* w = Find(hwnd)) {
    w->nc_dirty = true;
    if (w->queue) Wake(*w->queue);
  }
}

// The client area changed with a bar shown or hidden.
void FrameChanged(HWND hwnd) {
  RECT c{};
  {
    // The lock covers only the marking. It must be free before WM_SIZE is sent, since the handler
    // may run on another thread and need the lock itself.
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return;
    InvalidateWhole(*w, true);
    if (w->queue) Wake(*w->queue);
  }
  GetClientRect(hwnd, &c);
  // The handler may well call SetScrollInfo again; that ends once the bar's visibility no longer
  // changes.
  SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
}

void Notify(HWND hwnd, int bar, WORD code, int pos) {
  // The message has room for 16 bits of position only: 100000 arrives as 34464. While the thumb is
  // dragged, a handler gets the full value from GetScrollInfo with SIF_TRACKPOS.
  const WPARAM wp = MAKEWPARAM(code, static_cast<WORD>(pos));
  if (bar == SB_CTL) {
    const bool vertical = (GetWindowLongPtrW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    // A control reports to its parent and passes its own handle, by which the parent tells several
    // bars apart; a standard bar reports to its own window with 0.
    SendMessageW(GetParent(hwnd), vertical ? WM_VSCROLL : WM_HSCROLL, wp, reinterpret_cast<LPARAM>(hwnd));
  } else {
    SendMessageW(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, wp, 0);
  }
}

// A bar's rectangle, layout and the pointer's place along it, for a
// screen point; false when the window is gone or has no such bar.
bool Locate(HWND hwnd, int bar, POINT screen, RECT* r, Layout* l, int* at, ScrollData* data, bool* across = nullptr) {
  // Also answers false for a bar that is disabled or has nothing to scroll, although the outputs
  // are filled by then; callers treat this as no hit. The lock is recursive, so the window calls
  // made below may take it again.
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || !Valid(bar)) return false;
  const bool vertical = Vertical(*w, bar);
  POINT p = screen;
  if (bar == SB_CTL) {
    *r = RECT{0, 0, ClientArea(*w).right - ClientArea(*w).left, ClientArea(*w).bottom - ClientArea(*w).top};
    ScreenToClient(hwnd, &p);
  } else {
    *r = StandardBar(*w, bar);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Standard bars are laid out from the window's corner, not the client area's, so the point is
    // shifted the same way.
    p = POINT{p.x - wr.left, p.y - wr.top};
  }
  if (r->right <= r->left || r->bottom <= r->top) return false;
  *data = DataOf(*w, bar);
  const bool enabled = !data->disabled && !(w->style & WS_DISABLED);
  int pos = data->pos;
  {
    std::lock_guard<std::mutex> tl(TrackLock());
    // Uses the thumb as drawn during a drag, so that hit test and picture agree.
    if (Tracked().hwnd == hwnd && Tracked().bar == bar && Tracked().part == kThumb) pos = data->track;
  }
  *l = LayOut(*r, vertical, *data, enabled, pos);
  *at = vertical ? p.y : p.x;  // along the bar, wherever across it
  // Kept apart from the place along the bar because a thumb drag goes on when the pointer strays
  // sideways, whereas repeating stops.
  if (across != nullptr)
    *across = vertical ? (p.x >= r->left && p.x < r->right) : (p.y >= r->top && p.y < r->bottom);
  return enabled && Scrollable(*data);
}

// Holding an arrow or the track repeats its step: first after kFirstRepeat,
// then every kRepeat, while the pointer stays over the part pressed.
constexpr UINT_PTR kRepeatTimer = 0xFFFE;
// Both intervals are in milliseconds.
constexpr UINT kFirstRepeat = 400;
constexpr UINT kRepeat = 50;

// The up and down codes equal the left and right ones in value, so they serve horizontal bars too.
// Callers handle the thumb and kNoPart before coming here.
WORD CodeOf(int part) {
  switch (part) {
    case kArrowLess: return SB_LINEUP;
    case kArrowMore: return SB_LINEDOWN;
    case kPageLess: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

void Repeat(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  Track t;
  {
    std::lock_guard<std::mutex> lock(TrackLock());
    t = Tracked();
  }
  // The press has ended, or another bar is now tracked: the timer removes itself.
  if (t.hwnd != hwnd || t.part == kThumb || t.part == kNoPart) {
    KillTimer(hwnd, id);
    return;
  }
  // Setting the same id again replaces the longer first wait with the short interval.
  SetTimer(hwnd, kRepeatTimer, kRepeat, Repeat);
  POINT cursor;
  GetCursorPos(&cursor);
  RECT r;
  Layout l;
  int at;
  ScrollData d;
  bool across = false;
  // The timer keeps running when the pointer leaves the part, so repeating resumes when it
  // returns. It also stops paging once the thumb has come under the pointer, as PartAt then
  // answers kThumb.
  if (!Locate(hwnd, t.bar, cursor, &r, &l, &at, &d, &across) || !across || PartAt(l, at) != t.part) return;
  Notify(hwnd, t.bar, CodeOf(t.part), 0);
}

}  // namespace

// Answers the position after clamping, not the one asked for: with 0 to 99 and page 10, nPos 95
// gives 90.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (info == nullptr || !Valid(bar)) return 0;
  bool changed = false;
  int pos;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return 0;
    ScrollData& d = DataOf(*w, bar);
    if (info->fMask & SIF_RANGE) {
      d.min = info->nMin;
      // A maximum below the minimum is raised to it, giving a range of one unit.
      d.max = std::max(info->nMin, info->nMax);
    }
    // nPage is unsigned; the limit keeps a huge value from turning negative as an int.
    if (info->fMask & SIF_PAGE) d.page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
    if (info->fMask & SIF_POS) d.pos = info->nPos;
    // Runs after all fields are stored, so the position is judged by the new range and page
    // whatever the mask held.
    Clamp(d);
    // Only a change of range or page shows or hides a standard bar; setting the position alone
    // never does. A control keeps its visibility.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
      const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
      const bool needed = Scrollable(d);
      const bool show = needed || (info->fMask & SIF_DISABLENOSCROLL);
      // With SIF_DISABLENOSCROLL a bar that is not needed stays in place, greyed, so the client
      // area keeps its size.
      d.disabled = !needed && (info->fMask & SIF_DISABLENOSCROLL);
      if (show != ((w->style & bit) != 0)) {
        w->style ^= bit;
        changed = true;
      }
    }
    pos = d.pos;
  }
  // Called with the lock released because it sends WM_SIZE. It invalidates the whole window, so no
  // separate redraw is needed, and it runs even when redraw is false.
  if (changed) FrameChanged(hwnd);
  else if (redraw) Redraw(hwnd, bar);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (info == nullptr || !Valid(bar)) return 0;
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  const ScrollData& d = DataOf(*w, bar);
  if (info->fMask & SIF_RANGE) {
    info->nMin = d.min;
    info->nMax = d.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(d.page);
  if (info->fMask & SIF_POS) info->nPos = d.pos;
  if (info->fMask & SIF_TRACKPOS) {
    std::lock_guard<std::mutex> tl(TrackLock());
    // The track position counts only while this bar's thumb is held; otherwise the value of an
    // earlier drag could show through, so the plain position is given.
    const bool dragging = Tracked().hwnd == hwnd && Tracked().bar == bar && Tracked().part == kThumb;
    info->nTrackPos = dragging ? d.track : d.pos;
  }
  return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // Read first, because SetScrollInfo answers the new position and the caller expects the old one.
  const int previous = GetScrollPos(hwnd, bar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  // 0 can mean a real position or a failed call; use GetScrollInfo to tell them apart.
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  // Checked here because SetScrollInfo answers a position, from which failure cannot be read. The
  // page stays as it was, and position and page are clamped to the new range.
  if (!IsWindow(hwnd) || !Valid(bar)) return 0;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = min;
  si.nMax = max;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return 1;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  if (min != nullptr) *min = si.nMin;
  if (max != nullptr) *max = si.nMax;
  return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return IsWindow(hwnd);
  }
  // An unknown bar value yields no bits and is refused.
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
  if (bits == 0) return 0;
  bool changed = false;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return 0;
    const DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    // Showing a bar that is already shown must not resize the window again, so the styles are
    // compared.
    changed = style != w->style;
    w->style = style;
  }
  if (changed) FrameChanged(hwnd);
  return 1;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  const int b = static_cast<int>(bar);
  // If the horizontal bar fails, the vertical one is not tried.
  if (b == SB_BOTH) return EnableScrollBar(hwnd, SB_HORZ, arrows) && EnableScrollBar(hwnd, SB_VERT, arrows);
  if (!Valid(b)) return 0;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return 0;
    // The state covers the whole bar: a value other than ESB_DISABLE_BOTH enables it. For a
    // standard bar, a later SetScrollInfo with range or page decides this anew.
    DataOf(*w, b).disabled = arrows == ESB_DISABLE_BOTH;
  }
  Redraw(hwnd, b);
  return 1;
}

namespace detail {

void DrawWindowScrollBars(HWND hwnd, HDC dc) {
  RECT bars[2];
  ScrollData data[2];
  bool enabled;
  {
    // Everything needed is copied under the lock, and drawing happens after it is released.
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return;
    // SB_HORZ is 0 and SB_VERT 1, so they index these arrays and the window's slots alike. A bar
    // that is not shown has an empty rectangle, which DrawBar skips.
    for (int b : {SB_HORZ, SB_VERT}) {
      bars[b] = StandardBar(*w, b);
      data[b] = w->scroll[b];
    }
    enabled = !(w->style & WS_DISABLED);
  }
  for (int b : {SB_HORZ, SB_VERT}) {
    int pos;
    const int pressed = PressedPart(hwnd, b, data[b], &pos);
    DrawBar(dc, bars[b], b == SB_VERT, data[b], enabled, pressed, pos);
  }
  // The corner between two bars.
  if (bars[SB_VERT].right > bars[SB_VERT].left && bars[SB_HORZ].right > bars[SB_HORZ].left)
    control::FillSolid(dc, RECT{bars[SB_VERT].left, bars[SB_HORZ].top, bars[SB_VERT].right, bars[SB_HORZ].bottom},
                       GetSysColor(COLOR_BTNFACE));
}

// Answers 0 when the point is on neither bar, the corner between them included, so the caller can
// go on with its own hit test.
LRESULT ScrollBarHit(HWND hwnd, POINT screen) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || !(w->style & (WS_VSCROLL | WS_HSCROLL))) return 0;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  const POINT p{screen.x - wr.left, screen.y - wr.top};
  auto in = [&p](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (in(StandardBar(*w, SB_VERT))) return HTVSCROLL;
  if (in(StandardBar(*w, SB_HORZ))) return HTHSCROLL;
  return 0;
}

// Takes a screen point for both kinds of bar. Nothing is captured or sent unless a live part was
// hit.
void BeginScrollTrack(HWND hwnd, int bar, POINT screen) {
  RECT r;
  Layout l;
  int at;
  ScrollData d;
  if (!Locate(hwnd, bar, screen, &r, &l, &at, &d)) return;
  const int part = PartAt(l, at);
  if (part == kNoPart) return;
  {
    std::lock_guard<std::mutex> lock(TrackLock());
    // Remembers where the thumb was gripped: a press 5 pixels into it keeps it 5 pixels before the
    // pointer, so it does not jump.
    Tracked() = Track{hwnd, bar, part, part == kThumb ? at - l.thumb0 : 0};
  }
  if (part == kThumb) {
    Lock lock(WindowLock());
    // Starts from the current position, as the field may still hold the end of an earlier drag.
    if (Window* w = Find(hwnd)) DataOf(*w, bar).track = DataOf(*w, bar).pos;
  }
  SetCapture(hwnd);
  Redraw(hwnd, bar);
  if (part == kThumb) {
    Notify(hwnd, bar, SB_THUMBTRACK, d.pos);
  } else {
    Notify(hwnd, bar, CodeOf(part), 0);
    // Started after the first step has been sent; the owner thus gets one step at once and the
    // next after the longer wait.
    SetTimer(hwnd, kRepeatTimer, kFirstRepeat, Repeat);
  }
}

// Answers whether a bar is being tracked, and so whether the move is used up.
bool ScrollTrackMove(POINT screen) {
  Track t;
  {
    std::lock_guard<std::mutex> lock(TrackLock());
    t = Tracked();
  }
  if (t.hwnd == nullptr) return false;
  // For arrows and track the move is used up too, but the Repeat timer looks at the pointer
  // itself.
  if (t.part != kThumb) return true;
  RunOnWindowThread(t.hwnd, [&] {
    RECT r;
    Layout l;
    int at;
    ScrollData d;
    if (!Locate(t.hwnd, t.bar, screen, &r, &l, &at, &d) || l.thumb0 < 0) return LRESULT{0};
    const int room = l.Track() - (l.thumb1 - l.thumb0);
    const long long span = static_cast<long long>(MaxPos(d)) - d.min;
    int pos = d.min;
    if (room > 0) {
      const long long moved = at - t.grab - (l.start + l.arrow);
      // The reverse of the offset in LayOut, rounded to the nearest: with room 152 and span 90, a
      // move of 77 pixels gives (6930 + 76) / 152 = 46. Pointers beyond either end are caught by
      // the clamp below.
      pos = static_cast<int>(d.min + (moved * span + room / 2) / room);
    }
    pos = std::clamp(pos, d.min, MaxPos(d));
    {
      Lock lock(WindowLock());
      Window* w = Find(t.hwnd);
      // Small moves often give the same position; the owner then hears nothing.
      if (w == nullptr || DataOf(*w, t.bar).track == pos) return LRESULT{0};
      DataOf(*w, t.bar).track = pos;
    }
    Redraw(t.hwnd, t.bar);
    Notify(t.hwnd, t.bar, SB_THUMBTRACK, pos);
    return LRESULT{0};
  });
  return true;
}

bool ScrollTrackRelease(POINT) {
  Track t;
  {
    std::lock_guard<std::mutex> lock(TrackLock());
    t = Tracked();
    // Cleared before any message goes out, so a Repeat tick or a repaint during the handlers finds
    // no bar tracked.
    Tracked() = Track{};
  }
  if (t.hwnd == nullptr) return false;
  RunOnWindowThread(t.hwnd, [&] {
    if (t.part == kThumb) {
      int pos = 0;
      {
        Lock lock(WindowLock());
        if (Window* w = Find(t.hwnd)) pos = DataOf(*w, t.bar).track;
      }
      // The last place of the thumb is offered to the owner. If it sets no position, the redraw
      // below puts the thumb back where it was.
      Notify(t.hwnd, t.bar, SB_THUMBPOSITION, pos);
    }
    KillTimer(t.hwnd, kRepeatTimer);
    // Sent for each kind of press, after the final thumb position, so an owner can finish its work
    // here.
    Notify(t.hwnd, t.bar, SB_ENDSCROLL, 0);
    ReleaseCapture();
    Redraw(t.hwnd, t.bar);
    return LRESULT{0};
  });
  return true;
}

}  // namespace detail

namespace {

LRESULT ScrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc != nullptr) {
        RECT r;
        GetClientRect(h, &r);
        ScrollData d;
        bool vertical;
        {
          // Copies the data and the direction together, then draws without the lock.
          Lock lock(WindowLock());
          Window* win = Find(h);
          if (win == nullptr) return 0;
          vertical = (win->style & SBS_VERT) != 0;
          d = DataOf(*win, SB_CTL);
        }
        int pos;
        const int pressed = PressedPart(h, SB_CTL, d, &pos);
        DrawBar(dc, r, vertical, d, IsWindowEnabled(h) != 0, pressed, pos);
      }
      EndPaint(h, &ps);
      return 0;
    }
    // DrawBar covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(h, nullptr, 1); return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      // BeginScrollTrack expects screen coordinates, while the message carries client ones.
      ClientToScreen(h, &p);
      BeginScrollTrack(h, SB_CTL, p);
      return 0;
    }
    case SBM_SETPOS: return SetScrollPos(h, SB_CTL, static_cast<int>(w), static_cast<BOOL>(l));
    case SBM_GETPOS: return GetScrollPos(h, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
      // Both messages set the range alike; only the second asks for a redraw.
      SetScrollRange(h, SB_CTL, static_cast<int>(w), static_cast<int>(l), m == SBM_SETRANGEREDRAW);
      return GetScrollPos(h, SB_CTL);
    case SBM_GETRANGE: GetScrollRange(h, SB_CTL, reinterpret_cast<int*>(w), reinterpret_cast<int*>(l)); return 0;
    case SBM_ENABLE_ARROWS: return EnableScrollBar(h, SB_CTL, static_cast<UINT>(w));
    case SBM_SETSCROLLINFO:
      // The parameters are the other way round from SBM_SETPOS: here w is the redraw flag and l
      // the data.
      return SetScrollInfo(h, SB_CTL, reinterpret_cast<const SCROLLINFO*>(l), static_cast<BOOL>(w));
    case SBM_GETSCROLLINFO: return GetScrollInfo(h, SB_CTL, reinterpret_cast<SCROLLINFO*>(l));
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC ScrollBarWindowProc() { return ScrollBarProc; }

}  // namespace zel::ui
