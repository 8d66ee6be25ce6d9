/*
 * Tracks what each window still has to paint, hands out DCs over the windows' own surfaces and
 * merges those surfaces into one picture. Invalidating grows a window's update region and wakes
 * its thread; FindPaintTarget then finds the window, and BeginPaint takes the region over and
 * clips the DC to it. ReleaseDC raises the drawn count, from which CountChanges tells whether a
 * new picture is due. Window state is read and changed under WindowLock(), but the code here lets
 * go of that lock before it sends a message, so a window is looked up again afterwards.
 */
#include "platform/ui/window/painting.h"

#include <algorithm>
#include <vector>

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/change_count.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {
namespace detail {

namespace {

RECT ClientBounds(const Window& w) {
  const RECT c = ClientArea(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Client and frame pixels follow the window's size.
void FitSurfaces(Window& w) {
  if (w.handle == DesktopHandle()) return;  // the desktop draws on the screen DC
  const RECT c = ClientBounds(w);
  if (w.client.width() != c.right || w.client.height() != c.bottom) {
    w.client.Create(c.right, c.bottom);
    ++w.drawn;
  }
  const int fw = w.rect.right - w.rect.left, fh = w.rect.bottom - w.rect.top;
  if (w.frame.width() != fw || w.frame.height() != fh) {
    w.frame.Create(std::max(fw, 0), std::max(fh, 0));
    ++w.drawn;
  }
}

// Depth first, a parent before its children, so a child paints over a parent that is already up to
// date. A hidden or dying window rules out its whole subtree, while a window of another thread is
// only passed over and its children are still searched.
HWND PaintTargetIn(Window& w, const ThreadQueue& q) {
  if (!(w.style & WS_VISIBLE) || w.destroying) return nullptr;
  if (w.queue.get() == &q && (!w.update.empty() || w.nc_dirty)) return w.handle;
  for (HWND c : w.children)
    if (Window* cw = Find(c))
      if (HWND h = PaintTargetIn(*cw, q)) return h;
  return nullptr;
}

// A child's client pixels in area (its client coordinates) become its
// parent's beneath them: what a child that does not erase shows.
void TakeParentPixels(Window& w, const RegionData& area) {
  if (!(w.style & WS_CHILD) || area.empty()) return;
  Window* p = Find(w.parent);
  if (p == nullptr) return;
  const RECT nc = NonClientOf(w);
  // Offset from the child's client area to the parent's. With rect.left 10 and a left border of 2,
  // the child's pixel 3 reads the parent's pixel 15.
  const int ox = w.rect.left + nc.left, oy = w.rect.top + nc.top;
  ++w.drawn;
  for (const RECT& r : area.rects())
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, w.client.height()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, w.client.width()); ++x)
        if (p->client.Inside(ox + x, oy + y)) w.client.Set(x, y, p->client.At(ox + x, oy + y));
}

// Sends WM_ERASEBKGND over the area with the parent's pixels beneath; what
// the window leaves undrawn (answer 0) is taken again when it paints.
void EraseOver(HWND hwnd, HDC dc, const RegionData& area, LRESULT* answer) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    if (Window* w = Find(hwnd)) {
      TakeParentPixels(*w, area);
      w->see_through = RegionData();
    }
  }
  *answer = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (*answer != 0) return;
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  // The procedure may have destroyed the window, hence the second lookup. The area is kept so that
  // BeginPaint can copy the parent's pixels afresh once the parent has painted.
  if (Window* w = Find(hwnd); w != nullptr && (w->style & WS_CHILD)) w->see_through = area;
}

}  // namespace

// Takes no lock and wakes no thread, unlike AddUpdate; both are left to the caller. An erase
// already asked for is kept, and nc_dirty makes the window a paint target even when its client
// area is empty.
void InvalidateWhole(Window& w, bool erase) {
  w.update = RegionData::FromRect(ClientBounds(w));
  if (w.update.empty() && !(w.style & WS_CHILD)) w.update = RegionData();
  w.erase = w.erase || erase;
  w.nc_dirty = true;
}

HWND FindPaintTarget(ThreadQueue& q) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  Window* d = Find(DesktopHandle());
  if (d == nullptr) return nullptr;
  // Top-level windows are tried from the front of the z-order to the back.
  for (HWND h : d->children)
    if (Window* w = Find(h))
      if (HWND t = PaintTargetIn(*w, q)) return t;
  return nullptr;
}

namespace {

// What a window's part of its top-level window's picture is made of: its
// place, styles (shown, frame, scroll bars, transparency) and drawn count,
// then those of its shown children in z-order; a DC out over its pixels
// counts as drawing under way.
void AddLook(Window& w, std::vector<std::uint64_t>* look) {
  FitSurfaces(w);
  // Raised on every look while a DC is out, so two looks in a row differ and the picture counts as
  // changed until the DC is released.
  if (!w.dcs.empty()) ++w.drawn;
  // Packs two 32-bit values into one entry. The narrowing of b comes first, or a negative b would
  // spread its sign over a's half: pair(1, -1) gives 0x00000001FFFFFFFF.
  auto pair = [](std::int64_t a, std::int64_t b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  };
  look->push_back(w.id);
  look->push_back(pair(w.rect.left, w.rect.top));
  look->push_back(pair(w.rect.right, w.rect.bottom));
  look->push_back(pair(w.style, w.exstyle));
  look->push_back(w.drawn);
  for (HWND c : w.children)
    if (Window* cw = Find(c); cw != nullptr && (cw->style & WS_VISIBLE)) AddLook(*cw, look);
  look->push_back(0);  // ids are never 0: the end of its children
}

// Whether a shown window of the tree waits for paint or has a DC out (a
// window under a hidden one is not painted until it shows); the queues of
// the tree's windows are added to queues.
bool TreeBusy(const Window& w, std::vector<std::shared_ptr<ThreadQueue>>* queues) {
  // Noted before the visibility test, so the thread of a hidden window is watched too; each queue
  // is entered once.
  if (w.queue && std::find(queues->begin(), queues->end(), w.queue) == queues->end()) queues->push_back(w.queue);
  if (!(w.style & WS_VISIBLE) || w.destroying) return false;
  if (!w.dcs.empty() || !w.update.empty() || w.nc_dirty) return true;
  for (HWND c : w.children)
    if (const Window* cw = Find(c); cw != nullptr && TreeBusy(*cw, queues)) return true;
  return false;
}

}  // namespace

// Compares the tree's look with the one stored at the last call and raises the count once if they
// differ, however many changes lie between. Callers hold WindowLock(), since top.look and
// top.changes are rewritten here.
std::uint64_t CountChanges(Window& top) {
  thread_local std::vector<std::uint64_t> now;
  now.clear();
  AddLook(top, &now);
  if (now != top.look) {
    // The swap leaves the old look's storage in the thread's buffer for the next call to reuse.
    top.look.swap(now);
    ++top.changes;
  }
  return top.changes;
}

// Answers false as soon as a window or thread proves busy, and the mark is then incomplete. The
// window lock is released before the first queue lock is taken; the shared pointers keep the
// queues alive in between.
bool MarkQuiet(const std::vector<HWND>& tops, QuietMark* mark) {
  mark->tops = tops;
  mark->threads.clear();
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    for (HWND h : tops)
      if (const Window* w = Find(h); w != nullptr && TreeBusy(*w, &queues)) return false;
  }
  // A timer first due within this is work put off for a moment.
  constexpr std::uint64_t kSoonMs = 250;
  const std::uint64_t now = UiNowMs();
  for (const auto& q : queues) {
    std::lock_guard<std::mutex> lock(q->m);
    if (!q->alive) continue;
    QuietMark::Thread t;
    t.q = q;
    t.wake_seq = q->wake_seq;
    t.waits = q->waits;
    t.taken = q->taken.load();
    // A wait counts only if no wake has come since it was noted and no sent message is queued.
    t.waiting = q->waiting && q->waiting_seq == q->wake_seq && q->sent.empty();
    if (t.waiting) {
      // It wakes for a timer due (a thread outside its loop takes none).
      for (const Timer& timer : q->timers)
        if (timer.due <= now || (!timer.fired && timer.due <= now + kSoonMs)) return false;
    } else {
      // Input fed to it is not yet taken; what is sent or posted to a
      // thread inside a window procedure waits for its return.
      if (q->input_pending != 0) return false;
      t.handling = q->handling.load() != 0;
      if (!t.handling && (!q->sent.empty() || !q->posted.empty())) return false;
    }
    mark->threads.push_back(std::move(t));
  }
  return true;
}

// Stricter than StillQuiet: the waits and taken counts must match as well. A differing wake_seq is
// let pass only for a thread that is inside a procedure.
bool SameState(const QuietMark::Thread& a, const QuietMark::Thread& b) {
  return a.q == b.q && a.waiting == b.waiting && a.handling == b.handling && a.waits == b.waits && a.taken == b.taken &&
         (a.handling || a.wake_seq == b.wake_seq);
}

// Takes a fresh mark of the same windows and compares the threads by position; the same walk over
// an unchanged tree yields them in the same order. A thread that has joined, left or changed
// between waiting and handling makes the answer false.
bool StillQuiet(const QuietMark& mark) {
  QuietMark now;
  if (!MarkQuiet(mark.tops, &now) || now.threads.size() != mark.threads.size()) return false;
  // A thread may have taken something meanwhile (a timer's tick) and be
  // done again: what it changed of the pictures the caller's counts tell.
  for (std::size_t i = 0; i < now.threads.size(); ++i) {
    const QuietMark::Thread &a = mark.threads[i], &b = now.threads[i];
    if (a.q != b.q || a.waiting != b.waiting || a.handling != b.handling) return false;
  }
  return true;
}

}  // namespace detail

using namespace detail;

namespace detail {

// Copies what it needs under the lock and draws without it. A window with neither frame nor scroll
// bars returns early, before a DC is made, so its drawn count does not move.
void DrawNonClient(HWND hwnd) {
  DWORD style, exstyle;
  std::u16string text;
  bool active;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return;
    style = w->style;
    exstyle = w->exstyle;
    text = w->text;
    active = w->queue && w->queue->active == hwnd;
  }
  const RECT nc = NonClient(style, exstyle);
  const bool frame = nc.left != 0 || nc.top != 0;
  if (!frame && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return;
  Surface* s = dc->target();
  const RECT all{0, 0, s->width(), s->height()};
  if (frame) {
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    // A one-pixel outline, then the caption bar and its text.
    HBRUSH outline = GetSysColorBrush(COLOR_WINDOWFRAME);
    const RECT edges[] = {{0, 0, all.right, 1},
                          {0, all.bottom - 1, all.right, all.bottom},
                          {0, 0, 1, all.bottom},
                          {all.right - 1, 0, all.right, all.bottom}};
    for (const RECT& e : edges) FillRect(dc, &e, outline);
  }
  // More room on top than at the side means there is a caption. With borders of 3, a top of 22 and
  // a width of 200, the bar is {3, 3, 197, 21}, which leaves one row of button face beneath it.
  if (nc.top > nc.left) {
    RECT bar{nc.left, nc.left, all.right - nc.right, nc.top - 1};
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT tr{bar.left + 2, bar.top, bar.right - 2, bar.bottom};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  DrawWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// Draws frames and backgrounds of a shown tree at once, ahead of WM_PAINT, each window on its own
// thread. The update region stays, so WM_PAINT still follows; the erase flag is used up, so
// BeginPaint does not erase a second time.
void EraseNow(HWND hwnd) {
  RunOnWindowThread(hwnd, [hwnd] {
    if (!IsWindowVisible(hwnd)) return LRESULT{0};
    bool nc, erase;
    RegionData update;
    std::vector<HWND> kids;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      Window* w = Find(hwnd);
      if (w == nullptr) return LRESULT{0};
      FitSurfaces(*w);
      nc = w->nc_dirty;
      erase = w->erase;
      update = w->update;
      // Cleared before the messages go out, so that whatever the procedures invalidate meanwhile
      // is kept for the next round.
      w->nc_dirty = false;
      w->erase = false;
      kids = w->children;
    }
    if (nc) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    if (erase && !update.empty()) {
      HDC dc = GetDC(hwnd);
      if (dc != nullptr) {
        dc->clip = update;
        LRESULT answer = 0;
        EraseOver(hwnd, dc, update, &answer);
        ReleaseDC(hwnd, dc);
      }
    }
    // Children come after their parent, because erasing a child copies the parent's pixels beneath
    // it.
    for (HWND c : kids) EraseNow(c);
    return LRESULT{0};
  });
}


}  // namespace detail


namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void WakeOwner(Window& w) {
  if (w.queue) Wake(*w.queue);
}

// Adds an area to the update region or takes it away; a null area means the whole client area. The
// answer is false only when the window is not found.
bool AddUpdate(HWND hwnd, const RegionData* area, bool erase, bool validate) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return false;
  const RegionData all = RegionData::FromRect(ClientBounds(*w));
  // Cut to the client area: {-5, 0, 10, 10} becomes {0, 0, 10, 10}. An area wholly outside adds
  // nothing and requests no erase.
  const RegionData part = area != nullptr ? RegionData::Combine(*area, all, RGN_AND) : all;
  if (validate) {
    w->update = RegionData::Combine(w->update, part, RGN_DIFF);
    // Once nothing is left to paint, a pending erase would have no area to work on.
    if (w->update.empty()) w->erase = false;
  } else {
    w->update = RegionData::Combine(w->update, part, RGN_OR);
    if (erase && !part.empty()) w->erase = true;
    WakeOwner(*w);
  }
  return true;
}

// An unknown window and the desktop get the shared screen DC, which is not entered in a window's
// list. Other DCs draw straight onto the window's surface, so its size is fitted first.
HDC DcOver(HWND hwnd, bool whole) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || hwnd == DesktopHandle()) return GetScreenDC();
  FitSurfaces(*w);
  HDC dc = CreateSurfaceDC(whole ? &w->frame : &w->client);
  if (dc != nullptr) {
    // Lets ReleaseDC find the owner even when it is called with another window's handle.
    dc->window = hwnd;
    w->dcs.push_back(dc);
  }
  return dc;
}

// Paints synchronously, parent first. A hidden window ends the walk for its subtree, and a child
// destroyed by an earlier WM_PAINT is no longer found and is skipped.
void PaintTree(HWND hwnd, bool children) {
  bool needs;
  std::vector<HWND> kids;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr || !(w->style & WS_VISIBLE)) return;
    needs = !w->update.empty() || w->nc_dirty;
    if (children) kids = w->children;
  }
  if (needs) SendMessageW(hwnd, WM_PAINT, 0, 0);
  for (HWND c : kids) PaintTree(c, true);
}

// Pastes a window and its shown children into out, with the window's corner at (ox, oy). The
// caller holds WindowLock() and has fitted this window's surfaces; whether the window itself is
// shown is not asked here.
void Compose(Window& w, Surface& out, int ox, int oy, RECT clip) {
  // Frame first, then the client area over it.
  // Each row's part inside the bound and the picture, copied as one span.
  auto paste = [&](const Surface& s, int x0, int y0, const RECT& bound) {
    const int left = std::max({x0, static_cast<int>(bound.left), 0});
    const int right = std::min({x0 + s.width(), static_cast<int>(bound.right), out.width()});
    if (left >= right) return;
    for (int y = 0; y < s.height(); ++y) {
      const int ty = y0 + y;
      if (ty < bound.top || ty >= bound.bottom || ty < 0 || ty >= out.height()) continue;
      // left - x0 skips the source pixels cut off on the left: a 20 pixel row at x0 = -5 going
      // into a picture 10 wide copies 10 pixels, starting at its sixth.
      std::copy_n(s.Row(y) + (left - x0), right - left, out.Row(ty) + left);
    }
  };
  const RECT nc = NonClientOf(w);
  if (nc.left != 0 || nc.top != 0 || nc.right != 0 || nc.bottom != 0) paste(w.frame, ox, oy, clip);
  const int cx = ox + nc.left, cy = oy + nc.top;
  // Handed on to the children, so each level can only narrow the clip and no child shows outside
  // its parent's client area.
  const RECT client_clip{std::max<int>(clip.left, cx), std::max<int>(clip.top, cy),
                         std::min<int>(clip.right, cx + w.client.width()),
                         std::min<int>(clip.bottom, cy + w.client.height())};
  paste(w.client, cx, cy, client_clip);
  // Children bottom of the z-order first; those with WS_EX_TRANSPARENT
  // (group boxes) under all their siblings, and a box that encloses another
  // under it: each box's surface is opaque, so a nested one pasted first
  // would be covered by the box around it.
  for (bool transparent : {true, false}) {
    std::vector<Window*> order;
    // The list runs front to back; read in reverse, the front window is pasted last and ends on
    // top.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
      Window* c = Find(*it);
      if (c == nullptr || !(c->style & WS_VISIBLE) || ((c->exstyle & WS_EX_TRANSPARENT) != 0) != transparent) continue;
      order.push_back(c);
    }
    if (transparent) {
      // Equal rectangles do not enclose one another; otherwise the two would change places without
      // end in the loop below.
      auto encloses = [](const Window* a, const Window* b) {
        return a->rect.left <= b->rect.left && a->rect.top <= b->rect.top && a->rect.right >= b->rect.right &&
               a->rect.bottom >= b->rect.bottom &&
               (a->rect.left != b->rect.left || a->rect.top != b->rect.top || a->rect.right != b->rect.right ||
                a->rect.bottom != b->rect.bottom);
      };
      // Few boxes a window: move each enclosing box before what it encloses.
      for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
          if (encloses(order[j], order[i])) {
            Window* outer = order[j];
            order.erase(order.begin() + static_cast<std::ptrdiff_t>(j));
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(i), outer);
            j = i;  // look again from the box now at i
          }
    }
    for (Window* c : order) {
      FitSurfaces(*c);
      Compose(*c, out, cx + c->rect.left, cy + c->rect.top, client_clip);
    }
  }
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (rect == nullptr) return AddUpdate(hwnd, nullptr, erase != 0, false);
  const RegionData r = RegionData::FromRect(*rect);
  return AddUpdate(hwnd, &r, erase != 0, false);
}

// A null region means the whole client area, but a handle that AsRegion does not accept changes
// nothing and answers 0.
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (rgn == nullptr) return AddUpdate(hwnd, nullptr, erase != 0, false);
  HRGN r = AsRegion(rgn);
  if (r == nullptr) return 0;
  return AddUpdate(hwnd, &r->data, erase != 0, false);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (rect == nullptr) return AddUpdate(hwnd, nullptr, false, true);
  const RegionData r = RegionData::FromRect(*rect);
  return AddUpdate(hwnd, &r, false, true);
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  // The smallest rectangle around the region, which may also cover parts that need no paint. The
  // region itself is left as it is.
  if (out != nullptr) *out = w->update.empty() ? RECT{} : w->update.Box();
  return !w->update.empty();
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  PaintTree(hwnd, true);
  return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  if (!IsWindow(hwnd)) return 0;
  std::vector<HWND> targets{hwnd};
  if (flags & RDW_ALLCHILDREN) {
    Lock lock(WindowLock());
    std::vector<HWND> todo{hwnd};
    // Gathers all descendants, hidden ones too, before anything is invalidated, so the lock is not
    // held during the calls that follow.
    while (!todo.empty()) {
      Window* w = Find(todo.back());
      todo.pop_back();
      if (w == nullptr) continue;
      for (HWND c : w->children) {
        targets.push_back(c);
        todo.push_back(c);
      }
    }
  }
  for (HWND h : targets) {
    const bool self = h == hwnd;
    if (flags & RDW_INVALIDATE) {
      // The region or rectangle is in hwnd's own client coordinates and so applies to hwnd alone;
      // descendants are invalidated whole.
      if (self && rgn != nullptr) {
        InvalidateRgn(h, rgn, (flags & RDW_ERASE) != 0);
      } else {
        InvalidateRect(h, self ? rect : nullptr, (flags & RDW_ERASE) != 0);
      }
      if (flags & RDW_FRAME) {
        Lock lock(WindowLock());
        if (Window* w = Find(h)) w->nc_dirty = true;
      }
    } else if (flags & RDW_VALIDATE) {
      ValidateRect(h, self ? rect : nullptr);
    }
  }
  // Here children are painted unless RDW_NOCHILDREN is set, even if RDW_ALLCHILDREN was not given
  // and only hwnd was invalidated. Windows with nothing pending get no message.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintTree(hwnd, !(flags & RDW_NOCHILDREN));
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (ps == nullptr) return nullptr;
  RegionData update;
  bool erase, nc;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return nullptr;
    FitSurfaces(*w);
    update = w->update;
    erase = w->erase;
    nc = w->nc_dirty;
    // Taken over before a procedure runs: the window stops being a paint target, and anything
    // invalidated during WM_NCPAINT or WM_ERASEBKGND is kept for the next paint.
    w->update = RegionData();
    w->erase = false;
    w->nc_dirty = false;
  }
  if (nc) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  HDC dc = DcOver(hwnd, false);
  if (dc == nullptr) return nullptr;
  dc->clip = update;
  ps->hdc = dc;
  ps->rcPaint = update.empty() ? RECT{} : update.Box();
  if (erase) {
    LRESULT answer = 0;
    EraseOver(hwnd, dc, update, &answer);
    // Nonzero tells the painter that the background was not erased and is its own task.
    ps->fErase = answer == 0;
  } else {
    ps->fErase = 0;
    // What the erase left undrawn shows the parent as it is painted now.
    Lock lock(WindowLock());
    // This is the case when EraseNow has already used up the erase and the window answered 0 to
    // it.
    if (Window* w = Find(hwnd); w != nullptr && !w->see_through.empty()) {
      TakeParentPixels(*w, w->see_through);
      w->see_through = RegionData();
    }
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return 0;
  ReleaseDC(hwnd, ps->hdc);
  return 1;
}

HDC GetDC(HWND hwnd) { return DcOver(hwnd, false); }

HWND WindowFromDC(HDC dc) {
  HDC live = AsDC(dc);
  return live == nullptr ? nullptr : live->window;
}

HDC GetWindowDC(HWND hwnd) { return DcOver(hwnd, true); }

int ReleaseDC(HWND hwnd, HDC dc) {
  if (dc == nullptr) return 0;
  // The screen DC is shared, so it is neither deleted nor looked for in a window's list.
  if (dc == GetScreenDC()) return 1;
  {
    // What was drawn through it is to be shown.
    Lock lock(WindowLock());
    auto give_back = [dc](Window* w) {
      if (w == nullptr) return false;
      auto it = std::find(w->dcs.begin(), w->dcs.end(), dc);
      if (it == w->dcs.end()) return false;
      w->dcs.erase(it);
      ++w->drawn;
      return true;
    };
    // Tries the window named by the caller, then the one the DC was made for. An entry left behind
    // would make AddLook report a change on every call.
    if (!give_back(Find(hwnd)))
      if (HDC live = AsDC(dc); live != nullptr && live->window != nullptr) give_back(Find(live->window));
  }
  // Deleted even when neither window lists it, for instance because its window is gone.
  return DeleteDC(dc);
}

// The picture covers the window's full rectangle, frame included, with its corner at (0, 0). The
// lock is held throughout, so windows cannot be moved or removed halfway under that lock.
bool ComposeWindow(HWND hwnd, Surface* out) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || out == nullptr) return false;
  FitSurfaces(*w);
  const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (!out->Create(std::max(width, 0), std::max(height, 0))) return false;
  Compose(*w, *out, 0, 0, RECT{0, 0, width, height});
  return true;
}

// The count belongs to the whole top-level window, so a change in a sibling also brings a new
// picture of hwnd. Counting and composing share one hold of the lock, which keeps the count in
// step with the window state that was pasted.
bool detail::ComposeWhenChanged(HWND hwnd, std::uint64_t since, bool force, Surface* out, std::uint64_t* count) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || out == nullptr) return false;
  *count = CountChanges(*TopLevel(w));
  // The count has been handed back by now, even though out is left untouched.
  if (!force && *count == since) return false;
  const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (!out->Create(std::max(width, 0), std::max(height, 0))) return false;
  Compose(*w, *out, 0, 0, RECT{0, 0, width, height});
  return true;
}

// Answers 0 for the desktop and for a window that is not found.
std::uint64_t WindowChangeCount(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  return w != nullptr && hwnd != DesktopHandle() ? CountChanges(*TopLevel(w)) : 0;
}

// Answers 1 when there is no picture to write, else whatever DumpPng returns.
int DumpWindowPng(HWND hwnd, const std::string& path) {
  Surface s;
  if (!ComposeWindow(hwnd, &s)) return 1;
  return DumpPng(s, path);
}

}  // namespace zel::ui
