// The monitors windows lie on: one primary monitor by default, and a list
// tests set, looked up by the window's rectangle.
#include <gtest/gtest.h>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

class Monitors : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPredefinedClasses();
    // The window covers x 100 to 300 and y 100 to 200, and the tests below move it from there.
    window_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  // The monitor list outlives a test, so it is emptied to bring back the single default monitor
  // for the next one.
  void TearDown() override {
    DestroyWindow(window_);
    SetMonitors({});
  }
  zel::test::TempRoot root_;
  HWND window_ = nullptr;
};

TEST_F(Monitors, ByDefaultOnePrimaryMonitorOfTheScreen) {
  MONITORINFO info;
  // MONITOR_DEFAULTTONULL allows no fallback, so a monitor found here really holds part of the
  // window.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.rcWork, work);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
}

TEST_F(Monitors, AWindowLiesOnTheMonitorHoldingMostOfIt) {
  // The monitors meet at x = 1000. Their work areas differ, one losing 40 rows at the bottom and
  // the other 40 at the top, so rcWork also tells them apart.
  SetMonitors({{RECT{0, 0, 1000, 800}, RECT{0, 0, 1000, 760}, true},
               {RECT{1000, 0, 2000, 800}, RECT{1000, 40, 2000, 800}, false}});
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  MoveWindow(window_, 950, 100, 200, 100, 0);  // 150 of its 200 on the second
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(info.rcWork, (RECT{1000, 40, 2000, 800}));
  // Off every monitor: null, the primary or the nearest by the flags.
  MoveWindow(window_, 2500, 100, 200, 100, 0);
  // The window now starts at x = 2500, past the last monitor's right edge at 2000.
  EXPECT_EQ(MonitorFromWindow(window_, MONITOR_DEFAULTTONULL), nullptr);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  // The second monitor is 500 away and the first 1500, so nearest and primary give different
  // answers.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.rcMonitor, (RECT{1000, 0, 2000, 800}));
  // The null that MONITOR_DEFAULTTONULL can return is refused here, not taken as the primary.
  EXPECT_FALSE(GetMonitorInfoW(nullptr, &info));
}

}  // namespace
}  // namespace zel::ui
