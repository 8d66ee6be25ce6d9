// Under Xvfb: a UI thread that has not pumped its queue for a while (the
// presenter meanwhile asks its window for its text) still gets answers
// from PresentedWindow and StopPresenter; a watchdog ends the program when
// one of them hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"
#include "testsupport/watchdog.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

class PresenterStop : public ::testing::TestWithParam<int> {};

// The UI thread sleeps below, near and three times above the presenter's
// 30 ms poll.
TEST_P(PresenterStop, ReturnsAfterTheUiThreadDidNotPump) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(DisplayUp());
  zel::test::TempRoot root;
  UseTestFont(true);
  WNDCLASSEXW c;
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"Quiet";
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClassExW(&c);
  for (int run = 0; run < 20; ++run) {
    HWND h = CreateWindowExW(0, u"Quiet", u"Quiet", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 160, 90, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(StartPresenter(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    {
      zel::test::Watchdog dog(std::chrono::seconds(20), "the UI thread hangs in the presenter's calls");
      PresentedWindow(h);
      StopPresenter();
    }
    EXPECT_EQ(PresentedWindow(h), 0u) << "run " << run;
    DestroyWindow(h);
  }
}

INSTANTIATE_TEST_SUITE_P(Sleeps, PresenterStop, ::testing::Values(5, 30, 90));

}  // namespace
}  // namespace zel::ui
