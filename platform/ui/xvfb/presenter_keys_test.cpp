// Under Xvfb: keys typed through the X server (XTEST) reach an edit as the
// characters the keyboard layout gives them: Shift, punctuation, and the
// keypad's digits, sign and decimal point with NumLock on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

// Looks up the key that carries the keysym and presses that, so the layout and the modifiers held
// decide which character arrives. Shift goes down before the key and comes up after it, and XSync
// returns once the server has taken the events.
void Press(Display* d, KeySym ks, bool shift) {
  const KeyCode kc = XKeysymToKeycode(d, ks), sh = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, sh, True, 0);
  XTestFakeKeyEvent(d, kc, True, 0);
  XTestFakeKeyEvent(d, kc, False, 0);
  if (shift) XTestFakeKeyEvent(d, sh, False, 0);
  XSync(d, False);
}

// Printable Latin-1 characters have their own code as keysym. Shift is held when the key's
// unshifted keysym is another one: on a US layout '!' shares the key of '1', so it needs Shift,
// while '-' does not.
void TypeText(Display* d, const std::string& text) {
  for (char c : text) {
    const auto ks = static_cast<KeySym>(static_cast<unsigned char>(c));
    Press(d, ks, XkbKeycodeToKeysym(d, XKeysymToKeycode(d, ks), 0, 0) != ks);
  }
}

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE) {
    // Ends the message loop but keeps the host: DefWindowProcW would destroy it on WM_CLOSE, and
    // the edits are still read after the loop.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(PresenterKeys, TypedCharactersArriveAsTheLayoutGivesThem) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(DisplayUp());
  zel::test::TempRoot root;
  UseTestFont(true);
  RegisterPredefinedClasses();
  WNDCLASSEXW c;
  c.lpfnWndProc = HostProc;
  c.lpszClassName = u"KeysHost";
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClassExW(&c);
  HWND host = CreateWindowExW(0, u"KeysHost", u"Keys", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 300, 120, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  HWND main_keys = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 260, 24, host,
                                   nullptr, nullptr, nullptr);
  HWND keypad = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50, 260, 24, host,
                                nullptr, nullptr, nullptr);
  SetForegroundWindow(host);
  ASSERT_TRUE(StartPresenter(nullptr));
  std::atomic<int> failed{0};
  // The typing runs on a thread of its own, as this one has to dispatch the messages the keys turn
  // into.
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = OpenAndWaitForShown(host, &d, &x); f != 0) {
      failed = f;
      return;
    }
    int ox = 0, oy = 0;
    Window child = 0;
    // XTEST moves the pointer in root coordinates, so the window's origin is added to each click.
    // The point 100,20 falls in the upper edit, 100,60 in the lower.
    XTranslateCoordinates(d, x, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    auto click = [&](int cx, int cy) {
      XTestFakeMotionEvent(d, -1, ox + cx, oy + cy, 0);
      XTestFakeButtonEvent(d, 1, True, 0);
      XTestFakeButtonEvent(d, 1, False, 0);
      XSync(d, False);
    };
    click(100, 20);
    TypeText(d, "X 12.5-3,0/!()");
    click(100, 60);
    // NumLock makes the keypad give digits instead of cursor keys; the second press turns it back
    // off.
    Press(d, XK_Num_Lock, false);
    for (KeySym k : {XK_KP_Subtract, XK_KP_1, XK_KP_2, XK_KP_Decimal, XK_KP_5}) Press(d, k, false);
    Press(d, XK_Num_Lock, false);
    // The keys arrive asynchronously, so closing waits for the five characters of "-12.5". The
    // close is sent after a timeout too, or the loop below would not end.
    if (!WaitFor([&] { return GetWindowTextString(keypad).size() >= 5; })) failed = 3;
    SendDeleteWindow(d, x);
    XCloseDisplay(d);
  });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  user.join();
  StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(GetWindowTextString(main_keys), u"X 12.5-3,0/!()");
  EXPECT_EQ(GetWindowTextString(keypad), u"-12.5");
  DestroyWindow(host);
}

}  // namespace
}  // namespace zel::ui
