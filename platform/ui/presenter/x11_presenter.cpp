#include "platform/ui/presenter/x11_presenter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/change_count.h"
#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {
namespace {

struct Shown {
  Window x = 0;
  RECT client;            // screen rectangle of the client area last placed
  std::u16string title;
  bool titled = false;
  std::vector<std::uint32_t> last;  // the pixels last put
  XImage* image = nullptr;
  // The window's change count last composed; composed whatever its count
  // when new, exposed or placed anew.
  std::uint64_t composed = 0;
  bool force = true;
  std::uint64_t marked = 0;  // the count the X window's property tells
};

// A test's wait for the screen to show the layer's state: its X window,
// the token to answer with, and how long it is served.
struct ScreenWait {
  Window x = 0;
  long token = 0;
  std::chrono::steady_clock::time_point until;
};

// The presenter thread alone changes the maps and uses the display; m
// guards the maps for the readers of other threads and is never held
// across a call into the window layer (which may send to a UI thread).
struct Presenter {
  std::mutex m;
  std::mutex life;  // start and stop
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  Display* display = nullptr;
  Atom delete_atom = 0, protocols_atom = 0;
  std::map<HWND, Shown> shown;
  std::map<Window, HWND> by_x;
  std::vector<Window> stacked;  // the X windows as last stacked, top first
  // What PresentedWindow answers (under m): windows the server has shown
  // with their title and pixels.
  std::map<HWND, Window> published;
  std::uint64_t beeps = 0;
  // The count of each window the server has been given (after XSync), and
  // its X window's property telling it; the waits for the screen to show
  // the layer's state, the last tokens answered (token, answer), and since
  // when threads inside a window procedure have begun nothing new.
  std::map<HWND, std::uint64_t> presented;
  Atom presented_atom = 0, wait_atom = 0, done_atom = 0;
  std::vector<ScreenWait> waits;
  std::deque<long> answered;
  detail::QuietMark handling_mark;
  std::vector<std::uint64_t> handling_counts;
  std::chrono::steady_clock::time_point handling_since;
  // Files dragged in from another X client (XDND, version 5): the atoms,
  // and the drag under way.
  struct {
    Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0,
         type_list = 0, action_copy = 0, uri_list = 0, property = 0;
  } xdnd;
  struct Drag {
    Window source = 0;
    Window over = 0;  // our X window it is over
    bool uri = false;
    POINT at{};
    bool taken = false;   // the last position lay over a window that takes files
    bool fetching = false;  // the drop's list was asked for
  } drag;
};

Presenter& P() {
  static Presenter p;
  return p;
}

RECT ClientOnScreen(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  return RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
}

std::vector<HWND> TopLevels() {
  std::vector<HWND> out;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
    if (IsWindowVisible(h)) out.push_back(h);
  return out;
}

void Destroy(Presenter& p, HWND h) {
  auto it = p.shown.find(h);
  if (it == p.shown.end()) return;
  {
    std::lock_guard<std::mutex> lock(p.m);
    p.published.erase(h);
    p.presented.erase(h);
  }
  if (it->second.image != nullptr) XDestroyImage(it->second.image);
  XDestroyWindow(p.display, it->second.x);
  p.by_x.erase(it->second.x);
  p.shown.erase(it);
}

// The window's text as the layer keeps it (no message to its thread).
std::u16string TitleOf(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(detail::WindowLock());
  const detail::Window* w = detail::Find(h);
  return w != nullptr ? w->text : std::u16string();
}

void MarkPresented(Presenter& p, Window x, std::uint64_t count) {
  const long value = static_cast<long>(count & 0x7FFFFFFF);  // format 32 arrives as longs
  XChangeProperty(p.display, x, p.presented_atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

// Windows made, placed, titled and drawn as the layer has them: a window
// is composed when its change count moved since it was last composed (or
// `all`), and its pixels are put when they differ from those last put.
void Sync(Presenter& p, bool all = false) {
  const std::vector<HWND> now = TopLevels();
  for (auto it = p.shown.begin(); it != p.shown.end();) {
    HWND h = it->first;
    ++it;
    if (std::find(now.begin(), now.end(), h) == now.end()) Destroy(p, h);
  }
  const int screen = DefaultScreen(p.display);
  // Windows new to the screen are made from the bottom up (each on top of
  // those before), placed and titled unmapped, stacked with the others and
  // mapped only then, from the bottom: each comes up at its place in the
  // order, with its size and caption.
  std::vector<Window> made;
  for (auto top = now.rbegin(); top != now.rend(); ++top) {
    HWND h = *top;
    const RECT c = ClientOnScreen(h);
    const int w = std::max(1, static_cast<int>(c.right - c.left)), ht = std::max(1, static_cast<int>(c.bottom - c.top));
    auto it = p.shown.find(h);
    if (it == p.shown.end()) {
      XSetWindowAttributes a;
      a.override_redirect = (GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
      a.background_pixel = BlackPixel(p.display, screen);
      a.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                     ExposureMask | StructureNotifyMask;
      Window x = XCreateWindow(p.display, RootWindow(p.display, screen), c.left, c.top, static_cast<unsigned>(w),
                               static_cast<unsigned>(ht), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
      XSetWMProtocols(p.display, x, &p.delete_atom, 1);
      const long version = 5;
      XChangeProperty(p.display, x, p.xdnd.aware, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&version), 1);
      MarkPresented(p, x, 0);  // also tells waiters the window is ours
      XSizeHints hints;
      hints.flags = PPosition | PSize;
      hints.x = c.left;
      hints.y = c.top;
      hints.width = w;
      hints.height = ht;
      XSetWMNormalHints(p.display, x, &hints);
      made.push_back(x);
      Shown s;
      s.x = x;
      s.client = c;
      it = p.shown.emplace(h, std::move(s)).first;
      p.by_x[x] = h;
    } else if (!(it->second.client == c)) {
      XMoveResizeWindow(p.display, it->second.x, c.left, c.top, static_cast<unsigned>(w), static_cast<unsigned>(ht));
      it->second.client = c;
      it->second.last.clear();
      it->second.force = true;
    }
    Shown& s = it->second;
    const std::u16string title = TitleOf(h);
    if (title != s.title || !s.titled) {
      s.title = title;
      s.titled = true;
      const std::string utf8 = ToUtf8(title);
      XStoreName(p.display, s.x, utf8.c_str());
      const Atom net_name = XInternAtom(p.display, "_NET_WM_NAME", False);
      const Atom utf8_type = XInternAtom(p.display, "UTF8_STRING", False);
      XChangeProperty(p.display, s.x, net_name, utf8_type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    }
  }
  // Stacked as the layer has them (a window made later is not simply on top).
  std::vector<Window> order;
  for (HWND h : now)
    if (auto it = p.shown.find(h); it != p.shown.end()) order.push_back(it->second.x);
  if (order != p.stacked && !order.empty()) XRestackWindows(p.display, order.data(), static_cast<int>(order.size()));
  p.stacked = std::move(order);
  for (Window x : made) XMapWindow(p.display, x);
  std::vector<HWND> composed;
  for (HWND h : now) {
    Shown& s = p.shown[h];
    const RECT c = s.client;
    const int w = std::max(1, static_cast<int>(c.right - c.left)), ht = std::max(1, static_cast<int>(c.bottom - c.top));
    // The client area's pixels, put when they changed.
    Surface whole;
    std::uint64_t count = 0;
    if (!detail::ComposeWhenChanged(h, s.composed, s.force || all, &whole, &count)) continue;
    s.composed = count;
    s.force = false;
    composed.push_back(h);
    RECT wr;
    GetWindowRect(h, &wr);
    const int ox = c.left - wr.left, oy = c.top - wr.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(ht), 0);
    // The client area's part of the composed window, row by row.
    const int x_from = std::max(0, -ox), x_to = std::min(w, whole.width() - ox);
    for (int y = 0; y < ht && x_from < x_to; ++y) {
      if (oy + y < 0 || oy + y >= whole.height()) continue;
      const std::uint32_t* from = whole.Row(oy + y) + ox + x_from;
      std::uint32_t* to = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x_from;
      for (int x = x_from; x < x_to; ++x) *to++ = *from++ & 0xFFFFFF;
    }
    if (pixels == s.last) continue;
    s.last = pixels;
    if (s.image != nullptr) XDestroyImage(s.image);
    s.image = nullptr;
    auto* data = static_cast<char*>(std::malloc(pixels.size() * 4));
    if (data == nullptr) {
      s.last.clear();
      s.force = true;
      composed.pop_back();
      continue;
    }
    std::memcpy(data, pixels.data(), pixels.size() * 4);
    s.image = XCreateImage(p.display, DefaultVisual(p.display, screen), static_cast<unsigned>(DefaultDepth(p.display, screen)),
                           ZPixmap, 0, data, static_cast<unsigned>(w), static_cast<unsigned>(ht), 32, 0);
    if (s.image == nullptr) {
      std::free(data);
      s.last.clear();
      s.force = true;
      composed.pop_back();
      continue;
    }
    XPutImage(p.display, s.x, DefaultGC(p.display, screen), s.image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(ht));
  }
  // The server has done all of it before others learn the windows' ids
  // and counts.
  XSync(p.display, False);
  bool marked = false;
  {
    std::lock_guard<std::mutex> lock(p.m);
    for (const auto& [h, s] : p.shown) p.published[h] = s.x;
    for (HWND h : composed) p.presented[h] = p.shown[h].composed;
  }
  for (HWND h : composed) {
    Shown& s = p.shown[h];
    if (s.marked == s.composed) continue;
    s.marked = s.composed;
    MarkPresented(p, s.x, s.composed);
    marked = true;
  }
  if (marked) XFlush(p.display);
}

// The counts of the shown windows now.
std::vector<std::uint64_t> CountsNow(const Presenter& p) {
  std::vector<std::uint64_t> out;
  for (const auto& [h, s] : p.shown) out.push_back(WindowChangeCount(h));
  return out;
}

bool SameThreads(const detail::QuietMark& a, const detail::QuietMark& b) {
  if (a.tops != b.tops || a.threads.size() != b.threads.size()) return false;
  for (std::size_t i = 0; i < a.threads.size(); ++i)
    if (!detail::SameState(a.threads[i], b.threads[i])) return false;
  return true;
}

// The waits for the screen are answered once the layer's threads are done
// with what came to them and their windows' latest pictures are on the
// server: each X window waited on gets its token in its done property
// (with 1), or with 0 when the threads were not done within the wait's
// time.
void ServeWaits(Presenter& p) {
  if (p.waits.empty()) return;
  // A thread inside a window procedure counts as done once it began
  // nothing and the pictures stayed for this long (a handler waiting on
  // something else).
  constexpr auto kHandlingQuiet = std::chrono::seconds(1);
  const auto now = std::chrono::steady_clock::now();
  std::vector<HWND> tops;
  for (const auto& [h, s] : p.shown) tops.push_back(h);
  detail::QuietMark mark;
  bool quiet = detail::MarkQuiet(tops, &mark);
  if (quiet && std::any_of(mark.threads.begin(), mark.threads.end(), [](const auto& t) { return t.handling; })) {
    const std::vector<std::uint64_t> counts = CountsNow(p);
    if (!SameThreads(mark, p.handling_mark) || counts != p.handling_counts) {
      p.handling_mark = mark;
      p.handling_counts = counts;
      p.handling_since = now;
      quiet = false;
    } else {
      quiet = now - p.handling_since >= kHandlingQuiet;
    }
  }
  if (quiet) {
    Sync(p, true);
    std::vector<HWND> after;
    for (const auto& [h, s] : p.shown) after.push_back(h);
    quiet = after == tops && detail::StillQuiet(mark);
    for (const auto& [h, s] : p.shown) quiet = quiet && WindowChangeCount(h) == s.composed;
  }
  std::vector<Window> touched;
  for (auto it = p.waits.begin(); it != p.waits.end();) {
    const bool gone = p.by_x.find(it->x) == p.by_x.end();
    if (!gone && !quiet && now < it->until) {
      ++it;
      continue;
    }
    if (!gone) {
      p.answered.push_back(it->token);
      p.answered.push_back(quiet ? 1 : 0);
      while (p.answered.size() > 32) p.answered.pop_front();
      if (std::find(touched.begin(), touched.end(), it->x) == touched.end()) touched.push_back(it->x);
    }
    it = p.waits.erase(it);
  }
  const std::vector<long> list(p.answered.begin(), p.answered.end());
  for (Window x : touched)
    XChangeProperty(p.display, x, p.done_atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
  if (!touched.empty()) XFlush(p.display);
}

// The virtual key of a key: by the key's own (unshifted) symbol, the
// keypad's by the symbol its NumLock state gives.
UINT VirtualKey(KeySym base, KeySym looked) {
  if (looked >= XK_KP_0 && looked <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (looked - XK_KP_0));
  switch (looked) {
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Separator: return VK_SEPARATOR;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_Enter: return VK_RETURN;
    case XK_KP_Home: return VK_HOME;
    case XK_KP_End: return VK_END;
    case XK_KP_Prior: return VK_PRIOR;
    case XK_KP_Next: return VK_NEXT;
    case XK_KP_Left: return VK_LEFT;
    case XK_KP_Right: return VK_RIGHT;
    case XK_KP_Up: return VK_UP;
    case XK_KP_Down: return VK_DOWN;
    case XK_KP_Insert: return VK_INSERT;
    case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Begin: return VK_CLEAR;
    default: break;
  }
  const KeySym k = base;
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(0x70 + (k - XK_F1));
  switch (k) {
    case XK_Return: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_space: return VK_SPACE;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    case XK_less: return VK_OEM_102;
    default: return 0;
  }
}

// The character a key event types with its modifier state: Latin-1 from
// XLookupString, other keysyms of the Unicode range by their code.
char16_t TypedOf(XKeyEvent& e, KeySym* looked) {
  char buf[8];
  const int n = XLookupString(&e, buf, sizeof buf, looked, nullptr);
  if (n == 1) return static_cast<char16_t>(static_cast<unsigned char>(buf[0]));
  if ((*looked & 0xFF000000) == 0x01000000 && (*looked & 0xFFFFFF) <= 0xFFFF)
    return static_cast<char16_t>(*looked & 0xFFFF);
  return 0;
}

// The pointer's place on the screen at an input event: inside the shown
// client area `c`, or by the root's coordinates without one.
POINT PointerOnScreen(const XEvent& e, const RECT* c) {
  switch (e.type) {
    case MotionNotify:
      return c ? POINT{c->left + e.xmotion.x, c->top + e.xmotion.y} : POINT{e.xmotion.x_root, e.xmotion.y_root};
    case KeyPress:
    case KeyRelease:
      return c ? POINT{c->left + e.xkey.x, c->top + e.xkey.y} : POINT{e.xkey.x_root, e.xkey.y_root};
    case ButtonPress:
    case ButtonRelease:
      return c ? POINT{c->left + e.xbutton.x, c->top + e.xbutton.y} : POINT{e.xbutton.x_root, e.xbutton.y_root};
    default: return POINT{0, 0};
  }
}

// A pointer or key event fed to the layer; `at` is the pointer's place on
// the screen. False for other events.
bool FeedInput(XEvent& e, POINT at) {
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease: {
      const bool down = e.type == ButtonPress;
      const auto when = static_cast<std::uint32_t>(e.xbutton.time);
      if (e.xbutton.button == Button1) FeedMouseButton(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, at, when);
      if (e.xbutton.button == Button3) FeedMouseButton(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, at, when);
      if (down && (e.xbutton.button == Button4 || e.xbutton.button == Button5))
        FeedMouseWheel(e.xbutton.button == Button4 ? 120 : -120, at);
      return true;
    }
    case MotionNotify: FeedMouseMove(at); return true;
    case KeyPress:
    case KeyRelease: {
      KeySym looked = NoSymbol;
      const char16_t typed = TypedOf(e.xkey, &looked);
      UINT vk = VirtualKey(XLookupKeysym(&e.xkey, 0), looked);
      if (vk == 0 && typed >= 0x20) vk = VK_PACKET;
      if (vk != 0) FeedKey(vk, e.type == KeyPress, typed);
      return true;
    }
    default: return false;
  }
}

void SendToSource(Presenter& p, Atom type, long l1, long l2, long l3, long l4) {
  XEvent r{};
  r.xclient.type = ClientMessage;
  r.xclient.display = p.display;
  r.xclient.window = p.drag.source;
  r.xclient.message_type = type;
  r.xclient.format = 32;
  r.xclient.data.l[0] = static_cast<long>(p.drag.over);
  r.xclient.data.l[1] = l1;
  r.xclient.data.l[2] = l2;
  r.xclient.data.l[3] = l3;
  r.xclient.data.l[4] = l4;
  XSendEvent(p.display, p.drag.source, False, NoEventMask, &r);
  XFlush(p.display);
}

std::string HostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

// The drop's list has come (or not): the files go to the window under the
// drop, and the source learns whether they were taken.
void FinishDrop(Presenter& p, bool have_list, Window requestor) {
  bool done = false;
  if (have_list) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 1 MiB of URIs.
    if (XGetWindowProperty(p.display, requestor, p.xdnd.property, 0, 1 << 18, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
      const std::vector<std::u16string> files =
          FilesOfUriList(std::string_view(reinterpret_cast<const char*>(data), count), HostName());
      done = DropFilesAt(p.drag.at, files);
    }
    if (data != nullptr) XFree(data);
  }
  SendToSource(p, p.xdnd.finished, done ? 1 : 0, done ? static_cast<long>(p.xdnd.action_copy) : 0, 0, 0);
  p.drag = Presenter::Drag{};
}

// A message of a drag over one of our windows: what it offers, where it
// is, and the drop.
void HandleXdnd(Presenter& p, const XClientMessageEvent& e) {
  const auto source = static_cast<Window>(e.data.l[0]);
  if (e.message_type == p.xdnd.enter) {
    p.drag = Presenter::Drag{};
    p.drag.source = source;
    p.drag.over = e.window;
    if (e.data.l[1] & 1) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(p.display, source, p.xdnd.type_list, 0, 256, False, XA_ATOM, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) p.drag.uri |= atoms[i] == p.xdnd.uri_list;
      }
      if (data != nullptr) XFree(data);
    } else {
      for (int i = 2; i < 5; ++i) p.drag.uri |= static_cast<Atom>(e.data.l[i]) == p.xdnd.uri_list;
    }
    return;
  }
  if (source != p.drag.source || p.drag.source == 0) return;
  if (e.message_type == p.xdnd.position) {
    p.drag.over = e.window;
    p.drag.at = POINT{static_cast<int>((e.data.l[2] >> 16) & 0xFFFF), static_cast<int>(e.data.l[2] & 0xFFFF)};
    p.drag.taken = p.drag.uri && DropTargetAt(p.drag.at) != nullptr;
    // Bit 1: positions are wanted wherever the pointer goes.
    SendToSource(p, p.xdnd.status, (p.drag.taken ? 1 : 0) | 2, 0, 0,
                 p.drag.taken ? static_cast<long>(p.xdnd.action_copy) : 0);
  } else if (e.message_type == p.xdnd.leave) {
    p.drag = Presenter::Drag{};
  } else if (e.message_type == p.xdnd.drop) {
    if (!p.drag.taken) {
      FinishDrop(p, false, 0);
      return;
    }
    p.drag.fetching = true;
    XConvertSelection(p.display, p.xdnd.selection, p.xdnd.uri_list, p.xdnd.property, e.window,
                      static_cast<Time>(e.data.l[2]));
    XFlush(p.display);
  }
}

void Handle(Presenter& p, XEvent& e) {
  auto it = p.by_x.find(e.xany.window);
  if (it == p.by_x.end()) {
    // The server sends this connection only the events its own windows
    // asked for: an unknown one is of a window taken down after the server
    // gave it the input. The user pointed at that place of the screen, so
    // the input goes where the layer has that point now.
    FeedInput(e, PointerOnScreen(e, nullptr));
    return;
  }
  HWND h = it->second;
  const RECT c = p.shown[h].client;
  const POINT at = PointerOnScreen(e, &c);
  if (FeedInput(e, at)) return;
  switch (e.type) {
    case ClientMessage:
      if (e.xclient.message_type == p.protocols_atom) {
        if (static_cast<Atom>(e.xclient.data.l[0]) == p.delete_atom) PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (e.xclient.message_type == p.wait_atom) {
        // Served for this long, then answered as not done.
        constexpr auto kWaitServed = std::chrono::seconds(20);
        p.waits.push_back(ScreenWait{e.xclient.window, e.xclient.data.l[0], std::chrono::steady_clock::now() + kWaitServed});
      } else if (e.xclient.format == 32) {
        HandleXdnd(p, e.xclient);
      }
      break;
    case SelectionNotify:
      if (p.drag.fetching && e.xselection.selection == p.xdnd.selection)
        FinishDrop(p, e.xselection.property != None, e.xselection.requestor);
      break;
    case ConfigureNotify: {
      // The window manager moved or sized it: the window follows.
      const RECT want{e.xconfigure.x, e.xconfigure.y, e.xconfigure.x + e.xconfigure.width, e.xconfigure.y + e.xconfigure.height};
      if (e.xconfigure.send_event == 0 && e.xconfigure.x == 0 && e.xconfigure.y == 0) {
        // Real events of a reparented window are relative to its frame: only the size counts.
        if (want.right - want.left == c.right - c.left && want.bottom - want.top == c.bottom - c.top) break;
      }
      RECT wr;
      GetWindowRect(h, &wr);
      const int dx = wr.left - c.left, dy = wr.top - c.top;
      const int extra_w = (wr.right - wr.left) - (c.right - c.left), extra_h = (wr.bottom - wr.top) - (c.bottom - c.top);
      RECT proposed{want.left + dx, want.top + dy, want.right + dx + extra_w, want.bottom + dy + extra_h};
      if (e.xconfigure.send_event == 0 && e.xconfigure.x == 0 && e.xconfigure.y == 0)
        proposed = RECT{wr.left, wr.top, wr.left + (want.right - want.left) + extra_w, wr.top + (want.bottom - want.top) + extra_h};
      if (proposed == wr) break;
      SendMessageW(h, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
      SetWindowPos(h, nullptr, proposed.left, proposed.top, proposed.right - proposed.left, proposed.bottom - proposed.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // Where the X window is now; the next sync moves it where the window
      // went when its handler chose another place.
      if (e.xconfigure.send_event == 0 && e.xconfigure.x == 0 && e.xconfigure.y == 0)
        p.shown[h].client = RECT{c.left, c.top, c.left + (want.right - want.left), c.top + (want.bottom - want.top)};
      else
        p.shown[h].client = want;
      break;
    }
    case Expose:
      p.shown[h].last.clear();
      p.shown[h].force = true;
      break;
    default: break;
  }
}

// The display's screen becomes the layer's: its size, and the work area
// the window manager announces (the whole screen without one).
void TakeScreen(Display* d) {
  const int screen = DefaultScreen(d);
  const int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);
  RECT work{0, 0, width, height};
  const Atom net_workarea = XInternAtom(d, "_NET_WORKAREA", True);
  if (net_workarea != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, RootWindow(d, screen), net_workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count >= 4 && data != nullptr) {
      const auto* v = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
      work = RECT{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                  static_cast<int>(v[1] + v[3])};
    }
    if (data != nullptr) XFree(data);
  }
  SetScreen(width, height, work);
}

void Loop(Presenter& p) {
  // The screen follows the layer at this pace also while input streams in:
  // a window the layer took down must not stay on screen taking clicks.
  constexpr auto kSyncPeriod = std::chrono::milliseconds(30);
  const int fd = ConnectionNumber(p.display);
  while (!p.stop) {
    auto synced = std::chrono::steady_clock::now();
    while (!p.stop && XPending(p.display) > 0) {
      XEvent e;
      XNextEvent(p.display, &e);
      Handle(p, e);
      if (std::chrono::steady_clock::now() - synced >= kSyncPeriod) {
        Sync(p);
        synced = std::chrono::steady_clock::now();
      }
    }
    if (p.stop) break;
    Sync(p);
    ServeWaits(p);
    // A bell for each new MessageBeep.
    for (const std::uint64_t now = MessageBeepCount(); p.beeps < now; ++p.beeps) XBell(p.display, 0);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 30000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  while (!p.shown.empty()) Destroy(p, p.shown.begin()->first);
  XCloseDisplay(p.display);
  p.display = nullptr;
  p.ended = true;
}

}  // namespace

bool StartPresenter(const char* display) {
  Presenter& p = P();
  std::lock_guard<std::mutex> lock(p.life);
  if (p.thread.joinable()) return true;
  XInitThreads();
  // A server busy with the last connection's close can refuse the next one
  // for a moment: a few tries before the display counts as absent.
  for (int attempt = 0; attempt < 5 && p.display == nullptr; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.display = XOpenDisplay(display);
  }
  if (p.display == nullptr) return false;
  TakeScreen(p.display);
  p.delete_atom = XInternAtom(p.display, "WM_DELETE_WINDOW", False);
  p.protocols_atom = XInternAtom(p.display, "WM_PROTOCOLS", False);
  p.xdnd.aware = XInternAtom(p.display, "XdndAware", False);
  p.xdnd.enter = XInternAtom(p.display, "XdndEnter", False);
  p.xdnd.position = XInternAtom(p.display, "XdndPosition", False);
  p.xdnd.status = XInternAtom(p.display, "XdndStatus", False);
  p.xdnd.leave = XInternAtom(p.display, "XdndLeave", False);
  p.xdnd.drop = XInternAtom(p.display, "XdndDrop", False);
  p.xdnd.finished = XInternAtom(p.display, "XdndFinished", False);
  p.xdnd.selection = XInternAtom(p.display, "XdndSelection", False);
  p.xdnd.type_list = XInternAtom(p.display, "XdndTypeList", False);
  p.xdnd.action_copy = XInternAtom(p.display, "XdndActionCopy", False);
  p.xdnd.uri_list = XInternAtom(p.display, "text/uri-list", False);
  p.xdnd.property = XInternAtom(p.display, "ZEL_DROPPED_FILES", False);
  p.presented_atom = XInternAtom(p.display, "ZEL_PRESENTED", False);
  p.wait_atom = XInternAtom(p.display, "ZEL_PRESENT_WAIT", False);
  p.done_atom = XInternAtom(p.display, "ZEL_PRESENT_DONE", False);
  p.waits.clear();
  p.answered.clear();
  p.drag = Presenter::Drag{};
  p.stop = false;
  p.ended = false;
  p.beeps = MessageBeepCount();
  p.thread = std::thread([&p] { Loop(p); });
  return true;
}

bool StartPresenterIfWanted() {
  const char* display = std::getenv("DISPLAY");
  const char* mode = std::getenv("ZEL_UI_PRESENTER");
  if (display == nullptr || *display == 0 || (mode != nullptr && std::string(mode) == "none")) return false;
  return StartPresenter(nullptr);
}

void StopPresenter() {
  Presenter& p = P();
  std::lock_guard<std::mutex> lock(p.life);
  if (!p.thread.joinable()) return;
  p.stop = true;
  // This thread takes no input from here on: the presenter's feed of a key
  // after the one that ended the program does not wait for it.
  detail::InputDoneOnThisThread();
  // The presenter may be waiting for this thread to answer a send: answer
  // while it winds down.
  auto me = detail::CurrentQueue();
  while (!p.ended) {
    detail::ProcessSent(*me);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  p.thread.join();
  ResetScreen();
}

std::uint64_t PresentedCount(void* hwnd) {
  Presenter& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  auto it = p.presented.find(static_cast<HWND>(hwnd));
  return it != p.presented.end() ? it->second : 0;
}

unsigned long PresentedWindow(void* hwnd) {
  Presenter& p = P();
  std::lock_guard<std::mutex> lock(p.m);
  auto it = p.published.find(static_cast<HWND>(hwnd));
  return it != p.published.end() ? it->second : 0;
}

}  // namespace zel::ui
