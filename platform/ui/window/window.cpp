/*
 * Implements the window tree: classes, creation and destruction, z-order, geometry, hit testing,
 * focus, capture and activation. One table maps ids to Window records, and parents, children and
 * owners refer to each other by handle, so each link is resolved again through Find and a dead
 * window simply yields null. State is read and changed under the recursive window lock, while
 * messages and hooks are sent after leaving it. Since a handler may destroy the window it was
 * called for, code that goes on after a send looks the handle up again. Focus, capture and the
 * active window belong to the thread's queue; the foreground window belongs to the table.
 */
#include "platform/ui/window/window.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window_internal.h"
#include "platform/ui/window/window_remote.h"

namespace zel::ui {
namespace detail {
namespace {

// Owns the Window records. A raw Window pointer is good only while m is held, as another thread
// may otherwise erase the record. The children lists hold handles in z-order, front first.
struct WindowTable {
  std::recursive_mutex m;
  std::unordered_map<std::uint32_t, std::unique_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
  HWND foreground = nullptr;
  Window* desktop = nullptr;
};

WindowTable& Table() {
  // Built on first use and never freed. The desktop is an ordinary record without class or queue,
  // so code that touches cls or queue checks for null first.
  static auto* t = [] {
    auto* table = new WindowTable();
    auto d = std::make_unique<Window>();
    d->id = AllocateWindowId();
    d->handle = HandleFromId(d->id);
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    if (d->id == 0) return table;  // no desktop: no window can be made
    table->desktop = d.get();
    table->windows.emplace(d->id, std::move(d));
    return table;
  }();
  return *t;
}

// Numbers of live windows a new window passes over before it fails: far
// more windows than a process has.
constexpr std::uint32_t kWindowIdsPassedOver = 1u << 20;

bool SameName(const std::u16string& a, const char16_t* b) { return EqualsNoCase(a, std::u16string_view(b)); }

// An integer name is matched by atom, any other by text without regard to case. The caller holds
// the window lock, as Table().classes is walked directly.
std::shared_ptr<WindowClass> FindClass(const char16_t* name) {
  if (name == nullptr) return nullptr;
  for (auto& c : Table().classes) {
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                             : SameName(c->name, name))
      return c;
  }
  return nullptr;
}

// Leaves w.parent as it is; callers that move the window set it themselves. Does nothing when the
// parent is gone.
void Unlink(Window& w) {
  if (Window* p = Find(w.parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
  }
}

// Inserts a window among its parent's children: top-level windows at the
// top of their band (topmost or not), children at the bottom.
void Link(Window& w, bool at_bottom) {
  Window* p = Find(w.parent);
  if (p == nullptr) return;
  auto& c = p->children;
  if (at_bottom) {
    c.push_back(w.handle);
    return;
  }
  auto it = c.begin();
  // A topmost window goes to the very front; another one goes behind the leading topmost ones.
  // With topmost T1 and T2 before A, a new plain B gives T1, T2, B, A.
  if (!(w.exstyle & WS_EX_TOPMOST)) {
    while (it != c.end()) {
      Window* s = Find(*it);
      if (s == nullptr || !(s->exstyle & WS_EX_TOPMOST)) break;
      ++it;
    }
  }
  c.insert(it, w.handle);
}

// Lists a window's descendants, each one before its own children. The window itself is not
// included.
void Collect(Window& w, std::vector<HWND>& out) {
  for (HWND c : w.children) {
    out.push_back(c);
    if (Window* cw = Find(c)) Collect(*cw, out);
  }
}

// Climbs from h towards root and counts h as part of its own subtree. The climb ends at the first
// window without WS_CHILD, so a top-level window is not in the desktop's subtree, and owners do
// not count.
bool InSubtree(HWND h, HWND root) {
  for (Window* w = Find(h); w != nullptr; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
    if (w->handle == root) return true;
  return false;
}

}  // namespace

std::recursive_mutex& WindowLock() { return Table().m; }

// The caller must hold the window lock for as long as it uses the result. Null and unknown handles
// give null, which lets callers chain lookups without checking first.
Window* Find(HWND h) {
  if (h == nullptr) return nullptr;
  auto& t = Table();
  auto it = t.windows.find(IdOfHandle(h));
  return it != t.windows.end() ? it->second.get() : nullptr;
}

HWND DesktopHandle() {
  Window* d = Table().desktop;
  return d != nullptr ? d->handle : nullptr;
}

// Returns the thickness of each side, not a rectangle in space. The widest frame style wins.
// WS_CAPTION consists of the border and dialog-frame bits together, so all its bits must be
// compared, or a plain border would gain a caption. With default metrics, caption plus thick frame
// gives {4, 23, 4, 4}, and caption alone {3, 22, 3, 3}.
RECT NonClient(DWORD style, DWORD exstyle) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_DLGFRAME) || (exstyle & WS_EX_DLGMODALFRAME)) {
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    frame = GetSystemMetrics(SM_CXBORDER);
  }
  const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return RECT{frame, frame + caption, frame, frame};
}

// Scroll bars add to the right and bottom sides only: a thick frame with a vertical bar takes 4 +
// 17 = 21 pixels on the right.
RECT NonClientOf(const Window& w) {
  RECT nc = NonClient(w.style, w.exstyle);
  if (w.style & WS_VSCROLL) nc.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) nc.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return nc;
}

RECT FrameRect(const Window& w) {
  // The desktop's size is read from the metrics each time, so a screen change takes effect without
  // touching its record.
  if (&w == Table().desktop) return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return w.rect;
}

// The result is in the same coordinates as w.rect: the parent's client area for a child, the
// screen for a top-level window. When the frame is larger than the window the area becomes empty
// instead of inverted: a width of 5 with 4-pixel frames gives left 4 and right 1, and right is
// then raised to 4.
RECT ClientArea(const Window& w) {
  const RECT nc = NonClientOf(w);
  const RECT f = FrameRect(w);
  RECT r{f.left + nc.left, f.top + nc.top, f.right - nc.right, f.bottom - nc.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Adds up client offsets until it reaches a window without WS_CHILD. A thick-framed captioned
// window at (100, 100) has its client origin at (104, 123); a borderless child at (10, 10) in it
// then starts at (114, 133) on the screen.
POINT ClientOrigin(const Window& w) {
  const RECT c = ClientArea(w);
  POINT p{c.left, c.top};
  if (w.style & WS_CHILD) {
    if (Window* parent = Find(w.parent)) {
      const POINT o = ClientOrigin(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

Window* TopLevel(Window* w) {
  while (w != nullptr && (w->style & WS_CHILD)) w = Find(w->parent);
  return w;
}

// Removes every window of one queue without sending any messages. Ids are gathered first so that
// nothing is erased while the map is being walked.
void DropThreadWindows(const std::shared_ptr<ThreadQueue>& q) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  auto& t = Table();
  std::vector<std::uint32_t> gone;
  for (auto& [id, w] : t.windows)
    if (w->queue == q) gone.push_back(id);
  for (std::uint32_t id : gone) {
    auto it = t.windows.find(id);
    if (it == t.windows.end()) continue;
    Unlink(*it->second);
    if (t.foreground == it->second->handle) t.foreground = nullptr;
    InputWindowGone(it->second->handle);
  }
  for (std::uint32_t id : gone) t.windows.erase(id);
}

}  // namespace detail

using namespace detail;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// No window is larger than the largest a user can drag a window to, so its
// pixels stay within reason whatever size a template asks for.
int ClampWidth(int v) { return std::clamp(v, 0, GetSystemMetrics(SM_CXMAXTRACK)); }
// Negative sizes become 0. On the default screen the cap is 1080 + 12 = 1092.
int ClampHeight(int v) { return std::clamp(v, 0, GetSystemMetrics(SM_CYMAXTRACK)); }

// Finds a window only if it belongs to the calling thread. Destroying, focusing, capturing and
// activating go through this, so those calls fail on another thread's window.
Window* Own(HWND h) {
  Window* w = Find(h);
  return w != nullptr && w->queue == CurrentQueue() ? w : nullptr;
}

// Activates another window of the thread when the active one goes away.
void ActivateNext(HWND leaving) {
  HWND next = nullptr;
  auto q = CurrentQueue();
  {
    Lock lock(WindowLock());
    Window* w = Find(leaving);
    if (w == nullptr || q->active != leaving) return;
    // A visible, enabled owner on the same thread comes first, so closing a dialog returns to the
    // window that opened it. Otherwise the frontmost visible top-level window of this thread is
    // taken, passing over those being destroyed.
    Window* owner = Find(w->owner);
    if (owner != nullptr && (owner->style & WS_VISIBLE) && !(owner->style & WS_DISABLED) && owner->queue == q) {
      next = owner->handle;
    } else if (Window* d = Find(DesktopHandle())) {
      for (HWND c : d->children) {
        Window* cw = Find(c);
        if (c != leaving && cw != nullptr && cw->queue == q && (cw->style & WS_VISIBLE) && !cw->destroying) {
          next = c;
          break;
        }
      }
    }
  }
  // Sends messages and may call hooks, so it runs after the lock is released.
  SetActiveWindow(next);
  if (next == nullptr) {
    Lock lock(WindowLock());
    if (q->active == leaving) q->active = nullptr;
  }
}

// Tells the parent before its children. The child list is copied only after WM_DESTROY returns, so
// it reflects children the handler has added or removed.
void SendDestroy(HWND h) {
  SendMessageW(h, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Lock lock(WindowLock());
    if (Window* w = Find(h)) children = w->children;
  }
  for (HWND c : children) SendDestroy(c);
}

// Works the other way round from SendDestroy: children finish before their parent. The system menu
// and dialog records are dropped only after the window has handled WM_NCDESTROY.
void SendNcDestroy(HWND h) {
  std::vector<HWND> children;
  {
    Lock lock(WindowLock());
    if (Window* w = Find(h)) children = w->children;
  }
  for (HWND c : children) SendNcDestroy(c);
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  ForgetSystemMenu(h);
  ForgetDialog(h);
}

// Reads size and position together before sending either message. Coordinates are cut to 16 bits,
// so a position of -5 travels as 0xFFFB and the receiver must sign-extend it. For a child, WM_MOVE
// carries a position relative to the parent's client area.
void SendSizeAndMove(HWND h) {
  RECT client;
  POINT origin;
  {
    Lock lock(WindowLock());
    Window* w = Find(h);
    if (w == nullptr) return;
    client = ClientArea(*w);
    origin = POINT{client.left, client.top};
  }
  SendMessageW(h, WM_SIZE, 0,
               MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  SendMessageW(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* cls) {
  // The name must be real text, because atoms are handed out here and cannot be chosen by the
  // caller.
  if (cls == nullptr || cls->lpszClassName == nullptr || IS_INTRESOURCE(cls->lpszClassName) ||
      cls->lpfnWndProc == nullptr || cls->cbWndExtra < 0)
    return 0;
  Lock lock(WindowLock());
  // Names are unique without regard to case: registering "EDIT" after "Edit" returns 0 and leaves
  // the first class alone.
  if (FindClass(cls->lpszClassName) != nullptr) return 0;
  auto c = std::make_shared<WindowClass>();
  c->atom = Table().next_atom++;
  c->name = cls->lpszClassName;
  c->style = cls->style;
  c->proc = cls->lpfnWndProc;
  c->wnd_extra = cls->cbWndExtra;
  c->cursor = cls->hCursor;
  c->background = cls->hbrBackground;
  c->icon = cls->hIcon;
  c->instance = cls->hInstance;
  Table().classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(const char16_t* name, HINSTANCE) {
  Lock lock(WindowLock());
  auto c = FindClass(name);
  if (c == nullptr) return 0;
  // A class stays registered while any window uses it, including windows of other threads.
  for (auto& [id, w] : Table().windows)
    if (w->cls == c) return 0;
  auto& v = Table().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return 1;
}

BOOL GetClassInfoExW(HINSTANCE, const char16_t* name, WNDCLASSEXW* out) {
  Lock lock(WindowLock());
  auto c = FindClass(name);
  if (c == nullptr || out == nullptr) return 0;
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbWndExtra = c->wnd_extra;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->hIcon = c->icon;
  out->hInstance = c->instance;
  // Points into the class record instead of copying, so the caller must not use it after the class
  // is unregistered.
  out->lpszClassName = c->name.c_str();
  return c->atom;
}

int GetClassNameW(HWND hwnd, char16_t* out, int size) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || w->cls == nullptr || out == nullptr || size <= 0) return 0;
  // One place is kept for the terminator: a buffer of 4 for "Button" receives "But" and returns 3.
  const int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
  std::copy_n(w->cls->name.data(), n, out);
  out[n] = 0;
  return n;
}

std::uintptr_t GetClassLongPtrW(HWND hwnd, int index) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || w->cls == nullptr) return 0;
  switch (index) {
    case GCLP_HCURSOR: return reinterpret_cast<std::uintptr_t>(w->cls->cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<std::uintptr_t>(w->cls->background);
    case GCLP_WNDPROC: return reinterpret_cast<std::uintptr_t>(w->cls->proc);
    case GCL_STYLE: return w->cls->style;
    default: return 0;
  }
}

// Changes the shared class record, so every window of the class sees the new value, not just hwnd.
// Returns the previous value; 0 can also mean an unknown window or index.
std::uintptr_t SetClassLongPtrW(HWND hwnd, int index, std::uintptr_t value) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || w->cls == nullptr) return 0;
  std::uintptr_t prev = 0;
  switch (index) {
    case GCLP_HCURSOR:
      prev = reinterpret_cast<std::uintptr_t>(w->cls->cursor);
      w->cls->cursor = reinterpret_cast<void*>(value);
      break;
    case GCLP_HBRBACKGROUND:
      prev = reinterpret_cast<std::uintptr_t>(w->cls->background);
      w->cls->background = reinterpret_cast<void*>(value);
      break;
    case GCL_STYLE:
      prev = w->cls->style;
      w->cls->style = static_cast<UINT>(value);
      break;
    default: return 0;
  }
  return prev;
}

// Enters the window into the table hidden, then runs hook, WM_NCCREATE, WM_CREATE, WM_SIZE and
// WM_MOVE, and finally shows it if asked. The record must be in the table before the first call,
// because handlers already use the handle. Any of these steps may destroy the window, hence the
// repeated IsWindow checks. Null means failure or refusal.
HWND CreateWindowExW(DWORD exstyle, const char16_t* cls_name, const char16_t* text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  HWND h = nullptr;
  {
    Lock lock(WindowLock());
    auto cls = FindClass(cls_name);
    if (cls == nullptr || Table().desktop == nullptr) return nullptr;
    Window* pw = parent != nullptr ? Find(parent) : nullptr;
    if (parent != nullptr && pw == nullptr) return nullptr;
    // A child needs a real parent; the desktop does not count as one.
    if ((style & WS_CHILD) && (pw == nullptr || parent == DesktopHandle())) return nullptr;
    auto w = std::make_unique<Window>();
    // Once the machine's counter has gone round (or the root changed), a
    // block may come again: numbers of windows still alive are passed over.
    w->id = AllocateWindowId();
    // An id of 0 means none could be allocated. The limit of 1,048,576 passes keeps this loop from
    // running forever under the window lock.
    for (std::uint32_t passed = 0; w->id != 0 && Table().windows.count(w->id) != 0; ++passed) {
      if (passed == kWindowIdsPassedOver) return nullptr;
      w->id = AllocateWindowId();
    }
    if (w->id == 0) return nullptr;
    w->handle = HandleFromId(w->id);
    w->cls = cls;
    w->proc = cls->proc;
    // Kept hidden until the end, so that the later ShowWindow sees a change and sends
    // WM_SHOWWINDOW and marks the window for painting.
    w->style = style & ~WS_VISIBLE;
    w->exstyle = exstyle;
    if (text != nullptr && !IS_INTRESOURCE(text)) w->text = text;
    // CW_USEDEFAULT in x also discards y, and in width also discards height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    w->rect = RECT{x, y, x + ClampWidth(width), y + ClampHeight(height)};
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(cls->wnd_extra), 0);
    w->queue = CurrentQueue();
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child the menu argument is not a menu but its control id, which GetDlgItem searches
      // for.
      w->control_id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu));
    } else {
      w->parent = DesktopHandle();
      // A top-level window's parent argument becomes its owner, raised to the top-level window
      // that contains it: passing a button makes the button's dialog the owner.
      if (pw != nullptr && parent != DesktopHandle()) w->owner = TopLevel(pw)->handle;
    }
    h = w->handle;
    Window* raw = w.get();
    Table().windows.emplace(w->id, std::move(w));
    Link(*raw, (style & WS_CHILD) != 0);
  }
  // Handlers see the request with defaults resolved but sizes not clamped, and with WS_VISIBLE
  // still in the style although the record lacks it.
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<std::int32_t>(style);
  cs.lpszName = text;
  cs.lpszClass = cls_name;
  cs.dwExStyle = exstyle;
  CBT_CREATEWNDW cbt;
  cbt.lpcs = &cs;
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt)) != 0) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  // The || skips WM_CREATE when WM_NCCREATE has refused. Only -1 from WM_CREATE cancels; 0 and
  // other values go on.
  if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  SendSizeAndMove(h);
  if (style & WS_VISIBLE) ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

// Tears down in a fixed order: owned windows, activation, WM_DESTROY from the top down, focus,
// WM_NCDESTROY from the bottom up, then the records. The records go last because every handler
// before that still needs its window to be found. Works only on the calling thread's windows.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool was_visible = false;
  {
    Lock lock(WindowLock());
    Window* w = Own(hwnd);
    if (w == nullptr || w->destroying || hwnd == DesktopHandle()) return 0;
    // Stops a second DestroyWindow from inside a handler, and keeps ActivateNext from choosing
    // this window.
    w->destroying = true;
    was_visible = (w->style & WS_VISIBLE) != 0;
    if (!(w->style & WS_CHILD)) {
      for (auto& [id, other] : Table().windows)
        if (other->owner == hwnd && !other->destroying) owned.push_back(other->handle);
    }
  }
  for (HWND o : owned) DestroyWindow(o);
  ActivateNext(hwnd);
  SendDestroy(hwnd);
  auto q = CurrentQueue();
  HWND lost_focus = nullptr;
  {
    Lock lock(WindowLock());
    // Focus is cleared before WM_KILLFOCUS goes out, so a handler that calls GetFocus no longer
    // gets the dying window.
    if (q->focus != nullptr && InSubtree(q->focus, hwnd)) {
      lost_focus = q->focus;
      q->focus = nullptr;
    }
  }
  if (lost_focus != nullptr) SendMessageW(lost_focus, WM_KILLFOCUS, 0, 0);
  SendNcDestroy(hwnd);
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return 1;
    // Collected before anything is erased, since the child lists vanish with their records.
    std::vector<HWND> gone{hwnd};
    Collect(*w, gone);
    // The parent must repaint what the child covered. The visibility from the start is used, as
    // handlers may have changed the style since.
    if (was_visible && (w->style & WS_CHILD)) {
      if (Window* p = Find(w->parent)) {
        RegionData area = RegionData::FromRect(w->rect);
        RegionData& u = p->update;
        u = RegionData::Combine(u, area, RGN_OR);
        p->erase = true;
      }
    }
    Unlink(*w);
    {
      // The queue's mutex is taken inside the window lock here; taking them in the other order
      // elsewhere could deadlock.
      std::lock_guard<std::mutex> qlock(q->m);
      q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                     [&](const Timer& t) {
                                       return std::find(gone.begin(), gone.end(), t.hwnd) != gone.end();
                                     }),
                      q->timers.end());
    }
    for (HWND g : gone) {
      // DCs still open on the window are cut off from it before the record is freed.
      if (Window* gw = Find(g))
        for (void* d : gw->dcs) static_cast<HDC>(d)->external = nullptr;
      if (q->capture == g) q->capture = nullptr;
      if (q->active == g) q->active = nullptr;
      if (Table().foreground == g) Table().foreground = nullptr;
      InputWindowGone(g);
      Table().windows.erase(IdOfHandle(g));
    }
  }
  for (auto& other : AllQueues()) Wake(*other);
  return 1;
}

BOOL IsWindow(HWND hwnd) {
  Lock lock(WindowLock());
  return Find(hwnd) != nullptr;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

// A top-level window answers with its owner, possibly null, and not with the desktop that its
// parent field holds.
HWND GetParent(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND parent) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  if (parent == nullptr) parent = DesktopHandle();
  Window* p = Find(parent);
  // A parent inside the window's own subtree would make a cycle, and the climbs through parent
  // would never end.
  if (p == nullptr || InSubtree(parent, hwnd)) return nullptr;
  const HWND prev = w->parent;
  Unlink(*w);
  // The rectangle is not converted: the same numbers now count from the new parent's client area.
  // WS_CHILD is not changed either.
  w->parent = parent;
  Link(*w, (w->style & WS_CHILD) != 0);
  return prev;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Window* p = Find(w->parent);
  if (p == nullptr) return nullptr;
  const auto& c = p->children;
  auto it = std::find(c.begin(), c.end(), hwnd);
  if (it == c.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return std::next(it) == c.end() ? nullptr : *std::next(it);
    case GW_HWNDPREV: return it == c.begin() ? nullptr : *std::prev(it);
    default: return nullptr;
  }
}

HWND GetAncestorTopLevel(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = TopLevel(Find(hwnd));
  return w != nullptr ? w->handle : nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lock(WindowLock());
  return hwnd != parent && Find(hwnd) != nullptr && InSubtree(hwnd, parent);
}

// Walks a copy of all descendants, not only direct children, and calls proc without the lock, so
// proc may create or destroy windows. Handles that died meanwhile are passed over. Stopping early
// still returns 1.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM l) {
  if (proc == nullptr) return 0;
  std::vector<HWND> all;
  {
    Lock lock(WindowLock());
    Window* w = Find(parent);
    if (w == nullptr) return 0;
    Collect(*w, all);
  }
  for (HWND h : all) {
    if (!IsWindow(h)) continue;
    if (!proc(h, l)) break;
  }
  return 1;
}

HWND GetDlgItem(HWND dlg, int id) {
  Lock lock(WindowLock());
  Window* w = Find(dlg);
  if (w == nullptr) return nullptr;
  // Only direct children are searched, and the first in z-order wins when ids repeat.
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw != nullptr && cw->control_id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  return w != nullptr && (w->style & WS_CHILD) ? static_cast<int>(w->control_id) : 0;
}

namespace {

bool Usable(Window* w) { return w != nullptr && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED); }

}  // namespace

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  Lock lock(WindowLock());
  Window* d = Find(dlg);
  if (d == nullptr) return nullptr;
  const auto& c = d->children;
  if (c.empty()) return nullptr;
  auto it = std::find(c.begin(), c.end(), ctl);
  if (it == c.end()) return nullptr;
  // The group: from the last WS_GROUP item at or before ctl up to the next.
  std::size_t start = static_cast<std::size_t>(it - c.begin());
  while (start > 0) {
    Window* w = Find(c[start]);
    if (w != nullptr && (w->style & WS_GROUP)) break;
    --start;
  }
  std::size_t end = start + 1;
  while (end < c.size()) {
    Window* w = Find(c[end]);
    if (w != nullptr && (w->style & WS_GROUP)) break;
    ++end;
  }
  const std::size_t n = end - start;
  const std::size_t pos = static_cast<std::size_t>(it - c.begin()) - start;
  // Steps round the group, adding n before subtracting k so the unsigned value cannot go below
  // zero. With children A (group start), B, C, D (group start) and ctl C, start is 0, n is 3 and
  // pos is 2: next is (2 + 1) % 3 = 0, A; previous is (2 + 3 - 1) % 3 = 1, B. The last step is ctl
  // itself.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = start + (previous ? (pos + n - k) % n : (pos + k) % n);
    if (Usable(Find(c[i]))) return c[i];
  }
  return ctl;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  Lock lock(WindowLock());
  Window* d = Find(dlg);
  if (d == nullptr) return nullptr;
  const auto& c = d->children;
  if (c.empty()) return nullptr;
  auto it = ctl != nullptr ? std::find(c.begin(), c.end(), ctl) : c.end();
  const std::size_t n = c.size();
  // Without a starting control the position is chosen so that the first step lands on an end. With
  // five children, forward starts at 4 and reaches (4 + 1) % 5 = 0; backward starts at 0 and
  // reaches (0 + 5 - 1) % 5 = 4.
  const std::size_t pos = it == c.end() ? (previous ? 0 : n - 1) : static_cast<std::size_t>(it - c.begin());
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = previous ? (pos + n - k) % n : (pos + k) % n;
    Window* w = Find(c[i]);
    if (Usable(w) && (w->style & WS_TABSTOP)) return c[i];
  }
  return ctl;
}

HWND FindWindowExW(HWND parent, HWND after, const char16_t* cls, const char16_t* title) {
  Lock lock(WindowLock());
  Window* d = Find(parent != nullptr ? parent : DesktopHandle());
  if (d == nullptr) return nullptr;
  auto it = d->children.begin();
  // The search goes on behind after, so passing each result back in visits every match. A window
  // that is not a direct child of the parent ends the search with null.
  if (after != nullptr) {
    it = std::find(d->children.begin(), d->children.end(), after);
    if (it == d->children.end()) return nullptr;
    ++it;
  }
  for (; it != d->children.end(); ++it) {
    Window* w = Find(*it);
    if (w == nullptr || w->destroying) continue;
    if (cls != nullptr && (w->cls == nullptr || (IS_INTRESOURCE(cls) ? w->cls->atom != reinterpret_cast<std::uintptr_t>(cls)
                                                                       : !SameName(w->cls->name, cls))))
      continue;
    if (title != nullptr && w->text != title) continue;
    return *it;
  }
  return nullptr;
}

HWND FindWindowW(const char16_t* cls, const char16_t* title) { return FindWindowExW(nullptr, nullptr, cls, title); }

namespace {

// Right and bottom edges are outside, so two windows that touch never both claim a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Skipped(const std::vector<HWND>& skip, HWND h) { return std::find(skip.begin(), skip.end(), h) != skip.end(); }

// Takes the point in w's client coordinates and converts it for each level down. Children are in
// z-order, so the first match is the one in front. A disabled child gives the hit to its parent,
// and a hit on a child's frame stops at that child.
HWND DeepestAt(Window* w, POINT client, const std::vector<HWND>& skip) {
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw == nullptr || !(cw->style & WS_VISIBLE) || !Contains(cw->rect, client) || Skipped(skip, c)) continue;
    if (cw->style & WS_DISABLED) return w->handle;
    const RECT ca = ClientArea(*cw);
    if (!Contains(ca, client)) return c;
    return DeepestAt(cw, POINT{client.x - ca.left, client.y - ca.top}, skip);
  }
  return w->handle;
}

}  // namespace

namespace detail {

HWND WindowUnder(POINT screen, const std::vector<HWND>& skip) {
  Lock lock(WindowLock());
  Window* d = Find(DesktopHandle());
  if (d == nullptr) return nullptr;
  for (HWND h : d->children) {
    Window* w = Find(h);
    if (w == nullptr || !(w->style & WS_VISIBLE) || !Contains(w->rect, screen) || Skipped(skip, h)) continue;
    const RECT ca = ClientArea(*w);
    // A point on the frame or caption belongs to the window itself, so its children are not
    // searched.
    if (!Contains(ca, screen)) return h;
    return DeepestAt(w, POINT{screen.x - ca.left, screen.y - ca.top}, skip);
  }
  return DesktopHandle();
}

// Asks the window found with WM_NCHITTEST, and on HTTRANSPARENT searches again without it and
// whatever lies inside it. Unless any_thread is set, a window of another thread is returned
// without being asked. The skip limit of 4096 bounds the number of messages.
HWND WindowUnderHitTest(POINT screen, bool any_thread) {
  std::vector<HWND> skip;
  const auto self = CurrentQueue();
  for (;;) {
    HWND h = WindowUnder(screen, skip);
    if (h == DesktopHandle() || skip.size() > 4096) return h;
    if (!any_thread) {
      Lock lock(WindowLock());
      Window* w = Find(h);
      if (w == nullptr || w->queue != self) return h;
    }
    const LPARAM at = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    if (SendMessageW(h, WM_NCHITTEST, 0, at) != HTTRANSPARENT) return h;
    skip.push_back(h);
  }
}

}  // namespace detail

HWND WindowFromPoint(POINT screen) { return WindowUnderHitTest(screen, false); }

// Unlike WindowFromPoint, it looks at direct children only, sends nothing and does not consider
// whether a child is visible or disabled. Outside the client area the answer is null; on no child
// it is the parent.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
  Lock lock(WindowLock());
  Window* w = Find(parent);
  if (w == nullptr) return nullptr;
  const RECT ca = ClientArea(*w);
  if (client.x < 0 || client.y < 0 || client.x >= ca.right - ca.left || client.y >= ca.bottom - ca.top)
    return nullptr;
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw != nullptr && Contains(cw->rect, client)) return c;
  }
  return parent;
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text) {
  // Text goes through messages so that a window procedure can keep or supply it in its own way.
  // Null becomes the empty text.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u"")) != 0;
}

int GetWindowTextW(HWND hwnd, char16_t* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

std::u16string GetWindowTextString(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
  const int got = GetWindowTextW(hwnd, s.data(), n + 1);
  // The text may have changed between the two messages, so the string is cut to what was actually
  // copied.
  s.resize(static_cast<std::size_t>(std::max(got, 0)));
  return s;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->control_id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exstyle);
    case GWLP_USERDATA: return w->user_data;
    default: break;
  }
  // Other indices are byte offsets into the extra bytes, and the whole value must fit: with 16
  // extra bytes and an 8-byte LONG_PTR, 8 is the last valid offset. The memcpy is needed because
  // an offset need not be aligned.
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  LONG_PTR prev = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // Without a procedure the window could not take messages, so null is refused.
      if (value == 0) return 0;
      prev = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return prev;
    case GWLP_ID:
      prev = w->control_id;
      w->control_id = value;
      return prev;
    case GWL_STYLE:
      prev = static_cast<LONG_PTR>(w->style);
      w->style = static_cast<DWORD>(value);
      return prev;
    case GWL_EXSTYLE:
      prev = static_cast<LONG_PTR>(w->exstyle);
      w->exstyle = static_cast<DWORD>(value);
      return prev;
    case GWLP_USERDATA:
      prev = w->user_data;
      w->user_data = value;
      return prev;
    case GWLP_HWNDPARENT:
      // A child's parent is not changed here; SetParent does that and also updates both child
      // lists.
      if (w->style & WS_CHILD) return 0;
      prev = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      return prev;
    default: break;
  }
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
  // The old bytes are read before they are overwritten, as both copies use the same place.
  std::memcpy(&prev, w->extra.data() + index, sizeof prev);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return prev;
}

// Returns whether the window was visible before, not whether the call worked. Every command but
// SW_HIDE shows the window; only SW_SHOW and SW_SHOWNORMAL also activate it, and only when it is
// top-level.
BOOL ShowWindow(HWND hwnd, int cmd) {
  bool was, top_level;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr || hwnd == DesktopHandle()) return 0;
    was = (w->style & WS_VISIBLE) != 0;
    top_level = !(w->style & WS_CHILD);
  }
  const bool show = cmd != SW_HIDE;
  if (show != was) {
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    Lock lock(WindowLock());
    // WM_SHOWWINDOW was sent before the style changes, and its handler may have destroyed the
    // window.
    Window* w = Find(hwnd);
    if (w == nullptr) return was;
    if (show) {
      // The whole tree shows: children placed without redrawing while it was
      // hidden are painted too.
      w->style |= WS_VISIBLE;
      std::vector<Window*> todo{w};
      while (!todo.empty()) {
        Window* t = todo.back();
        todo.pop_back();
        InvalidateWhole(*t, true);
        for (HWND c : t->children)
          if (Window* cw = Find(c); cw != nullptr && (cw->style & WS_VISIBLE) && (cw->style & WS_CHILD))
            todo.push_back(cw);
      }
    } else {
      w->style &= ~WS_VISIBLE;
      // Hiding a child uncovers its parent, which must then repaint that rectangle.
      if (Window* p = Find(w->parent); p != nullptr && (w->style & WS_CHILD)) {
        p->update = RegionData::Combine(p->update, RegionData::FromRect(w->rect), RGN_OR);
        p->erase = true;
      }
    }
    if (w->queue) Wake(*w->queue);
  }
  if (show && !was) EraseNow(hwnd);
  if (top_level) {
    if (show && (cmd == SW_SHOW || cmd == SW_SHOWNORMAL)) {
      // Activation works on the calling thread's queue, so it has to run on the thread that owns
      // the window.
      RunOnWindowThread(hwnd, [hwnd] { return reinterpret_cast<LRESULT>(SetActiveWindow(hwnd)); });
    } else if (!show) {
      RunOnWindowThread(hwnd, [hwnd] {
        ActivateNext(hwnd);
        return LRESULT{0};
      });
    }
  }
  return was ? 1 : 0;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lock(WindowLock());
  // A window counts as visible only if all its ancestors up to the top-level one are, so a shown
  // button in a hidden dialog gives 0.
  for (Window* w = Find(hwnd); w != nullptr; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return 0;
  return Find(hwnd) != nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr) return 0;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // Nothing is sent when the state would not change: enabling an enabled window returns 0 here.
    if (was_disabled == !enable) return was_disabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  if (!enable) {
    auto q = CurrentQueue();
    bool had_focus;
    {
      Lock lock(WindowLock());
      had_focus = q->focus != nullptr && InSubtree(q->focus, hwnd);
    }
    // Focus leaves before WM_ENABLE is sent, also when it lies in a child of the disabled window.
    if (had_focus) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  return w != nullptr && !(w->style & WS_DISABLED);
}

// Offers the full target position in WM_WINDOWPOSCHANGING, applies whatever comes back, then
// reports with WM_SIZE, WM_MOVE and WM_WINDOWPOSCHANGED. Flags returned by the handler count as
// well, so it can cancel a move by adding SWP_NOMOVE.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false;
  // The window may change what it is given (WM_WINDOWPOSCHANGING).
  WINDOWPOS pos;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr || hwnd == DesktopHandle()) return 0;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = after;
    pos.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
    pos.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
    pos.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : cx;
    pos.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : cy;
    pos.flags = flags;
  }
  SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  x = pos.x;
  y = pos.y;
  cx = pos.cx;
  cy = pos.cy;
  flags = pos.flags;
  after = pos.hwndInsertAfter;
  {
    Lock lock(WindowLock());
    Window* w = Find(hwnd);
    if (w == nullptr || hwnd == DesktopHandle()) return 0;
    RECT r = w->rect;
    // Moving keeps the size and sizing keeps the corner just set, so the two steps must run in
    // this order.
    if (!(flags & SWP_NOMOVE)) {
      const int wd = r.right - r.left, ht = r.bottom - r.top;
      r = RECT{x, y, x + wd, y + ht};
    }
    if (!(flags & SWP_NOSIZE)) r = RECT{r.left, r.top, r.left + ClampWidth(cx), r.top + ClampHeight(cy)};
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    // Must run while w->rect is still the old rectangle, which is the area the parent has to
    // repaint.
    if ((moved || sized) && (w->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) {
      if (Window* p = Find(w->parent); p != nullptr && (w->style & WS_CHILD)) {
        p->update = RegionData::Combine(p->update, RegionData::FromRect(w->rect), RGN_OR);
        p->erase = true;
      }
    }
    w->rect = r;
    // A new size makes new pixels: the window paints them even when told
    // not to redraw.
    if (((moved || sized) && !(flags & SWP_NOREDRAW)) || sized) InvalidateWhole(*w, true);
    if (!(flags & SWP_NOZORDER)) {
      if (after == HWND_TOPMOST()) {
        // The style is set before linking, since Link reads it to choose the band.
        w->exstyle |= WS_EX_TOPMOST;
        after = HWND_TOP();
      } else if (after == HWND_NOTOPMOST()) {
        w->exstyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP();
      }
      // Taken out before the search below, so a window placed after itself is not found and goes
      // to the top of its band.
      Unlink(*w);
      Window* p = Find(w->parent);
      if (p != nullptr) {
        auto& c = p->children;
        if (after == HWND_TOP()) {
          Link(*w, false);
        } else if (after == HWND_BOTTOM()) {
          c.push_back(hwnd);
        } else {
          auto it = std::find(c.begin(), c.end(), after);
          if (it == c.end()) {
            Link(*w, false);
          } else {
            // The window goes directly behind after: moving C after A in A, B, C gives A, C, B.
            c.insert(std::next(it), hwnd);
          }
        }
      }
    }
    if (w->queue) Wake(*w->queue);
  }
  if (moved || sized) SendSizeAndMove(hwnd);
  if (moved || sized || !(flags & SWP_NOZORDER)) {
    WINDOWPOS done = pos;
    {
      Lock lock(WindowLock());
      // Reports the rectangle as it now stands, which may be smaller than asked because of
      // clamping.
      if (Window* w = Find(hwnd)) {
        done.x = w->rect.left;
        done.y = w->rect.top;
        done.cx = w->rect.right - w->rect.left;
        done.cy = w->rect.bottom - w->rect.top;
      }
    }
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || out == nullptr) return 0;
  RECT r = FrameRect(*w);
  if (w->style & WS_CHILD) {
    // A child's rectangle counts from its parent's client area, so the parent's origin is added to
    // reach screen coordinates.
    if (Window* p = Find(w->parent)) {
      const POINT o = ClientOrigin(*p);
      r = RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    }
  }
  *out = r;
  return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || out == nullptr) return 0;
  const RECT c = ClientArea(*w);
  *out = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || p == nullptr) return 0;
  const POINT o = ClientOrigin(*w);
  p->x += o.x;
  p->y += o.y;
  return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || p == nullptr) return 0;
  const POINT o = ClientOrigin(*w);
  p->x -= o.x;
  p->y -= o.y;
  return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Lock lock(WindowLock());
  POINT a{0, 0}, b{0, 0};
  // Null and the desktop both mean screen coordinates, with an origin of (0, 0).
  if (from != nullptr && from != DesktopHandle()) {
    Window* w = Find(from);
    if (w == nullptr) return 0;
    a = ClientOrigin(*w);
  }
  if (to != nullptr && to != DesktopHandle()) {
    Window* w = Find(to);
    if (w == nullptr) return 0;
    b = ClientOrigin(*w);
  }
  // From client origin (114, 133) to (104, 123) the shift is (10, 10), so (1, 2) becomes (11, 12).
  // The result packs dx in the low word and dy in the high one; 0 can mean no shift or an unknown
  // window.
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count && points != nullptr; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exstyle) {
  if (rect == nullptr) return 0;
  // Grows a client rectangle into a window rectangle, undoing ClientArea. Scroll bars and the menu
  // argument add nothing. With caption and thick frame {0, 0, 200, 100} becomes {-4, -23, 204,
  // 104}.
  const RECT nc = NonClient(style, exstyle);
  rect->left -= nc.left;
  rect->top -= nc.top;
  rect->right += nc.right;
  rect->bottom += nc.bottom;
  return 1;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND prev, top = nullptr;
  {
    Lock lock(WindowLock());
    if (hwnd != nullptr) {
      Window* w = Own(hwnd);
      if (w == nullptr) return nullptr;
      Window* t = TopLevel(w);
      if (t != nullptr && q->active != t->handle) top = t->handle;
    }
  }
  // Activation comes first because it may clear or move the focus itself; the previous focus is
  // read only afterwards.
  if (top != nullptr) SetActiveWindow(top);
  {
    Lock lock(WindowLock());
    prev = q->focus;
    if (prev == hwnd) return prev;
    // Recorded before the messages, so handlers calling GetFocus see the new window. Null leaves
    // the thread without focus.
    q->focus = hwnd;
  }
  if (prev != nullptr && IsWindow(prev)) SendMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd != nullptr && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

HWND GetFocus() {
  auto q = CurrentQueue();
  Lock lock(WindowLock());
  return Find(q->focus) != nullptr ? q->focus : nullptr;
}

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  HWND prev;
  {
    Lock lock(WindowLock());
    if (Own(hwnd) == nullptr) return nullptr;
    prev = q->capture;
    q->capture = hwnd;
  }
  // Capturing again with the same window sends nothing.
  if (prev != nullptr && prev != hwnd) SendMessageW(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return prev;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND prev;
  {
    Lock lock(WindowLock());
    prev = q->capture;
    q->capture = nullptr;
  }
  if (prev != nullptr) SendMessageW(prev, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() {
  auto q = CurrentQueue();
  Lock lock(WindowLock());
  return Find(q->capture) != nullptr ? q->capture : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  HWND prev;
  {
    Lock lock(WindowLock());
    if (hwnd != nullptr) {
      Window* w = Own(hwnd);
      if (w == nullptr || (w->style & WS_CHILD)) return nullptr;
    }
    prev = Find(q->active) != nullptr ? q->active : nullptr;
    if (prev == hwnd) return prev;
  }
  if (hwnd != nullptr) {
    CBTACTIVATESTRUCT cs;
    cs.fMouse = 0;
    cs.hWndActive = prev;
    // The hook may refuse before any state has changed. It is not asked when activation is only
    // being taken away.
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cs)) != 0)
      return nullptr;
  }
  HWND lost_focus = nullptr;
  {
    Lock lock(WindowLock());
    q->active = hwnd;
    // Passing null clears the thread's active window but leaves the foreground window in place.
    if (hwnd != nullptr) Table().foreground = hwnd;
    // Focus inside the old active window ends with its activation, and its window is told after
    // the deactivation messages.
    if (prev != nullptr && q->focus != nullptr && InSubtree(q->focus, prev)) {
      lost_focus = q->focus;
      q->focus = nullptr;
    }
  }
  if (prev != nullptr) {
    SendMessageW(prev, WM_NCACTIVATE, 0, 0);
    SendMessageW(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (lost_focus != nullptr) SendMessageW(lost_focus, WM_KILLFOCUS, 0, 0);
  if (hwnd != nullptr) {
    SendMessageW(hwnd, WM_NCACTIVATE, 1, 0);
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(prev));
  }
  return prev;
}

HWND GetActiveWindow() {
  auto q = CurrentQueue();
  Lock lock(WindowLock());
  return Find(q->active) != nullptr ? q->active : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (process != nullptr) *process = w != nullptr ? static_cast<DWORD>(::getpid()) : 0;
  return w != nullptr && w->queue ? w->queue->thread_number : 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
  // A handle that is not in this table is handed on as one from another process.
  if (!IsWindow(hwnd)) return SetForegroundWindowOfOtherProcess(hwnd);
  {
    Lock lock(WindowLock());
    // A child stands for its top-level window, which is what becomes foreground.
    Window* w = TopLevel(Find(hwnd));
    if (w == nullptr || w->handle == DesktopHandle()) return 0;
    hwnd = w->handle;
    Table().foreground = hwnd;
  }
  RunOnWindowThread(hwnd, [hwnd] { return reinterpret_cast<LRESULT>(SetActiveWindow(hwnd)); });
  return 1;
}

HWND GetForegroundWindow() {
  Lock lock(WindowLock());
  return Find(Table().foreground) != nullptr ? Table().foreground : nullptr;
}

DWORD GetThreadOfWindow(HWND hwnd) {
  Lock lock(WindowLock());
  Window* w = Find(hwnd);
  if (w == nullptr || !w->queue) return 0;
  // A hash of the thread's id cut to 32 bits, not the thread_number that GetWindowThreadProcessId
  // returns, so the two must not be compared.
  return static_cast<DWORD>(std::hash<std::thread::id>{}(w->queue->thread));
}

}  // namespace zel::ui
