// Under Xvfb: the screen stacks the windows as the layer has them, also
// windows shown at once and a window brought to the top; a click the X
// server gave a window just before the window went (the server still
// showed it) reaches what lies under that point of the screen once it is
// gone, as the user saw the place: here the button of the window below.
// A destroyed window's X window leaves the server, its owner's stays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

constexpr int kButton = 301;
std::atomic<int> g_clicks{0};

LRESULT BelowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && LOWORD(w) == kButton && HIWORD(w) == BN_CLICKED) ++g_clicks;
  return DefWindowProcW(h, m, w, l);
}

// A message another thread sends this one waits in its queue.
bool SendWaiting() {
  auto q = detail::CurrentQueue();
  std::lock_guard<std::mutex> lock(q->m);
  return !q->sent.empty();
}

// Where x lies among the root's children, bottom first; -1 when absent.
int StackIndex(Display* d, Window x) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  int at = -1;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) == 0) return -1;
  for (unsigned i = 0; i < n; ++i)
    if (children[i] == x) at = static_cast<int>(i);
  if (children != nullptr) XFree(children);
  return at;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

TEST(PresenterStacking, TheScreenStacksTheWindowsAsTheLayerHasThem) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  WNDCLASSEXW c{};
  c.lpfnWndProc = BelowProc;
  c.lpszClassName = u"StackedWindow";
  RegisterClassExW(&c);
  // Made one after the other, shown in one go: the later one is on top.
  HWND first = CreateWindowExW(0, u"StackedWindow", u"First", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"StackedWindow", u"Second", WS_POPUP | WS_VISIBLE, 150, 150, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ASSERT_EQ(WindowFromPoint(POINT{200, 200}), second);
  ASSERT_TRUE(StartPresenter(nullptr));
  Display* d = OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  Window a = 0, b = 0;
  ASSERT_TRUE(WaitFor([&] {
    Pump();
    a = PresentedWindow(first);
    b = PresentedWindow(second);
    return a != 0 && b != 0;
  }, std::chrono::seconds(30)));
  EXPECT_GT(StackIndex(d, b), StackIndex(d, a)) << "the window on top in the layer is below on the screen";
  // Brought to the top: the screen follows.
  SetWindowPos(first, HWND_TOP(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(WindowFromPoint(POINT{200, 200}), first);
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    return StackIndex(d, a) > StackIndex(d, b);
  }, std::chrono::seconds(30)));
  DestroyWindow(first);
  DestroyWindow(second);
  StopPresenter();
  XCloseDisplay(d);
}

// A box over its owner is destroyed, and another window the owner owns
// shows at once in its place: the box's X window leaves the server, the
// owner's and the new one's stay.
TEST(PresenterStacking, ADestroyedWindowLeavesTheServerWhileTheOthersStay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  WNDCLASSEXW c{};
  c.lpfnWndProc = BelowProc;
  c.lpszClassName = u"StackedWindow";
  RegisterClassExW(&c);
  HWND owner = CreateWindowExW(0, u"StackedWindow", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 480, 160,
                               nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"StackedWindow", u"Box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 110, 440, 140, owner,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner != nullptr && box != nullptr);
  ASSERT_TRUE(StartPresenter(nullptr));
  Display* d = OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  Window xo = 0, xb = 0;
  ASSERT_TRUE(WaitFor([&] {
    Pump();
    xo = PresentedWindow(owner);
    xb = PresentedWindow(box);
    return xo != 0 && xb != 0;
  }, std::chrono::seconds(30)));
  EXPECT_GT(StackIndex(d, xb), StackIndex(d, xo));
  DestroyWindow(box);
  HWND next = CreateWindowExW(0, u"StackedWindow", u"Next", WS_POPUP | WS_CAPTION | WS_VISIBLE, 110, 120, 470, 230,
                              owner, nullptr, nullptr, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    return StackIndex(d, xb) < 0 && PresentedWindow(box) == 0;
  }, std::chrono::seconds(30))) << "the destroyed window stays on the screen";
  Window xn = 0;
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    return (xn = PresentedWindow(next)) != 0;
  }, std::chrono::seconds(30)));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(d, xo, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  ASSERT_TRUE(XGetWindowAttributes(d, xn, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_GT(StackIndex(d, xn), StackIndex(d, xo));
  DestroyWindow(next);
  DestroyWindow(owner);
  StopPresenter();
  XCloseDisplay(d);
}

class PresenterGoneWindow : public ::testing::TestWithParam<int> {};

TEST_P(PresenterGoneWindow, AClickTheServerGaveAWindowAsItWentReachesTheButtonBelow) {
  g_clicks = 0;
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  RegisterPredefinedClasses();
  for (auto [name, proc] : {std::pair{u"GoneBelow", &BelowProc}, std::pair{u"GoneCover", &BelowProc}}) {
    WNDCLASSEXW c{};
    c.lpfnWndProc = proc;
    c.lpszClassName = name;
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&c);
  }
  HWND below = CreateWindowExW(0, u"GoneBelow", u"Below", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(below, nullptr);
  HWND button = CreateWindowExW(0, u"Button", u"Store", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 80, 100, 30, below,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kButton)), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  HWND cover = CreateWindowExW(0, u"GoneCover", u"Cover", WS_POPUP | WS_VISIBLE, 150, 150, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  RECT br;
  GetWindowRect(button, &br);
  const POINT at{(br.left + br.right) / 2, (br.top + br.bottom) / 2};
  ASSERT_EQ(WindowFromPoint(at), cover);

  const auto pump = Pump;
  ASSERT_TRUE(StartPresenter(nullptr));
  Display* d = OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(WaitFor([&] {
    pump();
    XWindowAttributes a;
    const Window x = PresentedWindow(cover);
    return PresentedWindow(below) != 0 && x != 0 && XGetWindowAttributes(d, x, &a) && a.map_state == IsViewable;
  }, std::chrono::seconds(30)));
  // The pointer away from both, then onto the cover above the button: the
  // presenter asks the cover, on this thread, where the pointer is, and
  // waits for the answer while this thread does not take it.
  XTestFakeMotionEvent(d, -1, 20, 20, 0);
  XSync(d, False);
  XTestFakeMotionEvent(d, -1, at.x, at.y, 0);
  XSync(d, False);
  ASSERT_TRUE(WaitFor(SendWaiting, std::chrono::seconds(30))) << "the presenter asked nothing of this thread";
  // The cover goes; the server, whose screen still shows it, gives it the
  // user's click there. The presenter is held below, at and above the
  // period it brings the screen up to date in.
  DestroyWindow(cover);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  const bool clicked = WaitFor([&] {
    pump();
    return g_clicks.load() > 0;
  }, std::chrono::seconds(30));
  EXPECT_TRUE(clicked) << "the click the server gave the gone window was lost";
  EXPECT_EQ(g_clicks.load(), 1);

  DestroyWindow(below);
  StopPresenter();
  XCloseDisplay(d);
}

// Milliseconds the presenter waits for this thread after the click: its
// screen period is 30.
INSTANTIATE_TEST_SUITE_P(Holds, PresenterGoneWindow, ::testing::Values(10, 30, 100));

}  // namespace
}  // namespace zel::ui
