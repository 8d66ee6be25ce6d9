#pragma once
// The user's side of the Xvfb tests: a second X connection that waits for
// a presented window, clicks into it and closes it as a window manager
// does. Include after every other header (Xlib's macros). The XTEST
// helpers need libXtst.
#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

template <class Fn>
inline bool WaitFor(Fn fn, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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

}  // namespace zel::ui
