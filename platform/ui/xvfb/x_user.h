#pragma once
// The user's side of the Xvfb tests: a second X connection that waits for
// a presented window, clicks into it and closes it as a window manager
// does. Include after every other header (Xlib's macros). The XTEST
// helpers need libXtst.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/window_types.h"
#include "testsupport/wait_for.h"

namespace zel::ui {

template <class Fn>
inline bool WaitFor(Fn fn, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return zel::test::WaitFor(fn, limit);
}

// A connection to the display named by DISPLAY, or null when no try gives
// one within its limit. A connection whose server never answers its set-up
// would wait for good inside XOpenDisplay: each try runs on a thread of its
// own, and a try that hangs is left behind.
inline Display* OpenDisplayWithin(std::chrono::milliseconds per_try = std::chrono::seconds(10), int tries = 3) {
  for (int i = 0; i < tries; ++i) {
    auto opened = std::make_shared<std::promise<Display*>>();
    std::future<Display*> answer = opened->get_future();
    std::thread([opened] { opened->set_value(XOpenDisplay(nullptr)); }).detach();
    if (answer.wait_for(per_try) == std::future_status::ready) {
      if (Display* d = answer.get()) return d;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server may still start
    }
  }
  return nullptr;
}

// True once the display named by DISPLAY takes connections (xvfb-run may
// hand over while its server still starts up).
inline bool DisplayUp() {
  return WaitFor([] {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    XCloseDisplay(d);
    return true;
  });
}

// A user's X connection and the X window showing h once it is viewable;
// 0, or 1 without a display and 2 when it never shows.
inline int OpenAndWaitForShown(HWND h, Display** d, Window* x) {
  *d = XOpenDisplay(nullptr);
  if (*d == nullptr) return 1;
  if (!WaitFor([&] {
        *x = PresentedWindow(h);
        XWindowAttributes a;
        return *x != 0 && XGetWindowAttributes(*d, *x, &a) && a.map_state == IsViewable;
      })) {
    XCloseDisplay(*d);
    return 2;
  }
  return 0;
}

// The window manager's close of an X window.
inline void SendDeleteWindow(Display* d, Window x) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, x, False, NoEventMask, &e);
  XFlush(d);
}

// A press and release of the first button at a point of the window.
inline void SendClick(Display* d, Window x, int px, int py) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = x;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.x = px;
    e.xbutton.y = py;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(d, x, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(d);
}

// Windows of other programs may go while they are looked at: their X
// errors (BadWindow, BadMatch) are ignored instead of ending the process,
// and the calls report their failure. For the whole process.
inline void IgnoreXErrors() {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// A viewable top-level X window whose title holds part (of any program on
// the display), and its title; 0 when none. Call IgnoreXErrors first.
inline Window FindViewableTitled(Display* d, const std::string& part, std::string* title = nullptr) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && XFetchName(d, kids[i], &name) && name) {
      if (std::string(name).find(part) != std::string::npos) {
        found = kids[i];
        if (title) *title = name;
      }
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// What an X window shows on the screen (the part inside it), 0x00RRGGBB
// row by row; empty when it cannot be read.
inline std::vector<std::uint32_t> XWindowPixels(Display* d, Window x, int* width, int* height) {
  XWindowAttributes a, r;
  const Window root = DefaultRootWindow(d);
  if (!XGetWindowAttributes(d, x, &a) || !XGetWindowAttributes(d, root, &r) || a.map_state != IsViewable) return {};
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, root, 0, 0, &left, &top, &child);
  const int w = std::min(a.width, r.width - left), h = std::min(a.height, r.height - top);
  if (left < 0 || top < 0 || w <= 0 || h <= 0) return {};
  XImage* image = XGetImage(d, root, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i)
      out[static_cast<std::size_t>(y) * w + i] = static_cast<std::uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF;
  XDestroyImage(image);
  *width = w;
  *height = h;
  return out;
}

// How a wait for the screen to show the layer's state ended: shown; the
// X window is not shown by the layer's presenter; the presenter answered
// that the window's threads were not done within its time; no answer came
// (the window went, or the presenter is stopped).
enum class ScreenState { kShown, kNotOurs, kNotDone, kNoAnswer };

// Asks the presenter of an X window to put the latest state of the layer's
// shown windows on the screen, once their threads are done with what came
// to them (the input sent before included), and waits up to `limit` for
// its answer.
inline ScreenState WaitForPresented(Display* d, Window x, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const Atom presented = XInternAtom(d, "ZEL_PRESENTED", False), wait = XInternAtom(d, "ZEL_PRESENT_WAIT", False),
             done = XInternAtom(d, "ZEL_PRESENT_DONE", False);
  // A property of 32-bit numbers; false when the window has none (or went).
  auto numbers = [&](Atom name, std::vector<long>* out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(d, x, name, 0, 256, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                        Success &&
                    type == XA_CARDINAL && format == 32;
    out->clear();
    if (ok && data != nullptr) {
      const auto* v = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
      out->assign(v, v + count);
    }
    if (data != nullptr) XFree(data);
    return ok;
  };
  std::vector<long> v;
  if (!numbers(presented, &v)) return ScreenState::kNotOurs;
  // Of this process and this wait: another waiter's answer is not ours.
  static std::atomic<long> next{0};
  const long token = ((static_cast<long>(getpid()) & 0xFFFF) << 15) | (++next & 0x7FFF);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x;
  e.xclient.message_type = wait;
  e.xclient.format = 32;
  e.xclient.data.l[0] = token;
  XSendEvent(d, x, False, NoEventMask, &e);
  XFlush(d);
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    std::vector<long> answered;
    if (!numbers(done, &answered)) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, x, &a)) return ScreenState::kNoAnswer;
    }
    for (std::size_t i = 0; i + 1 < answered.size(); i += 2)
      if (answered[i] == token) return answered[i + 1] == 1 ? ScreenState::kShown : ScreenState::kNotDone;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return ScreenState::kNoAnswer;
}

// True once the window's painting has settled and it is not of one colour.
// A window of the layer's presenter has settled when the presenter says
// its latest state is on the screen; another X window (or one whose
// threads stay busy) once it shows the same picture twice 200 ms apart.
inline bool WaitForSettled(Display* d, Window x) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (WaitForPresented(d, x) == ScreenState::kShown) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> now = XWindowPixels(d, x, &w, &h);
    if (!now.empty() && std::any_of(now.begin(), now.end(), [&](std::uint32_t p) { return p != now.front(); }))
      return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::vector<std::uint32_t> last;
  return WaitFor([&] {
    int w = 0, h = 0;
    std::vector<std::uint32_t> now = XWindowPixels(d, x, &w, &h);
    const bool settled = !now.empty() && now == last && std::any_of(now.begin(), now.end(), [&](std::uint32_t p) {
      return p != now.front();
    });
    last = std::move(now);
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return settled;
  });
}

// A PNG of what an X window shows: 0, or the writer's code.
inline int DumpXWindowPng(Display* d, Window x, const std::string& path) {
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = XWindowPixels(d, x, &w, &h);
  Surface s;
  if (pixels.empty() || !s.Create(w, h)) return -1;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) s.Set(i, y, pixels[static_cast<std::size_t>(y) * w + i]);
  return DumpPng(s, path);
}

// Through the X server as a user's mouse: the pointer moved to a point of
// the window, then a click of the first button.
inline void FakeClick(Display* d, Window x, int px, int py) {
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, DefaultRootWindow(d), px, py, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
}

// A key pressed and released through the X server; it goes to the window
// under the pointer (the server's focus is PointerRoot), so the pointer is
// put inside x first.
inline void FakeKey(Display* d, Window x, KeySym sym) {
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, DefaultRootWindow(d), 1, 1, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XSync(d, False);
}


// Through the X server as another program's drag of files (XDND version
// 5): the list of URIs offered as "text/uri-list", dragged to a point of
// the window and dropped there. 0 when the window took the files, 1 when
// it refused them, 2 when it did not answer within 10 s, 3 when the window
// takes no drags.
inline int DragUriListOnto(Display* d, Window target, int px, int py, const std::string& uris) {
  auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
  const Atom aware = atom("XdndAware"), selection = atom("XdndSelection"), uri_list = atom("text/uri-list"),
             copy = atom("XdndActionCopy"), status = atom("XdndStatus"), finished = atom("XdndFinished");
  {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(d, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                       &data) == Success &&
                    data != nullptr && count == 1 && *reinterpret_cast<const long*>(data) >= 5;
    if (data != nullptr) XFree(data);
    if (!ok) return 3;
  }
  const Window root = DefaultRootWindow(d);
  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, target, root, px, py, &rx, &ry, &child);
  auto send = [&](const char* name, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = atom(name);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  // The next client message of a type for the source, serving the
  // selection meanwhile; false after 10 s.
  auto await = [&](Atom type, XClientMessageEvent* out) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest && e.xselectionrequest.owner == source) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          XEvent n{};
          n.xselection.type = SelectionNotify;
          n.xselection.requestor = r.requestor;
          n.xselection.selection = r.selection;
          n.xselection.target = r.target;
          n.xselection.time = r.time;
          n.xselection.property = None;
          if (r.target == uri_list && r.property != None) {
            XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
            n.xselection.property = r.property;
          }
          XSendEvent(d, r.requestor, False, NoEventMask, &n);
          XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == type) {
          *out = e.xclient;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  int result = 2;
  XClientMessageEvent answer{};
  send("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
  send("XdndPosition", 0, (static_cast<long>(rx) << 16) | (ry & 0xFFFF), CurrentTime, static_cast<long>(copy));
  if (await(status, &answer)) {
    if (!(answer.data.l[1] & 1)) {
      send("XdndLeave", 0, 0, 0, 0);
      result = 1;
    } else {
      send("XdndDrop", 0, CurrentTime, 0, 0);
      if (await(finished, &answer)) result = (answer.data.l[1] & 1) ? 0 : 1;
    }
  }
  XDestroyWindow(d, source);
  XSync(d, False);
  return result;
}

}  // namespace zel::ui
