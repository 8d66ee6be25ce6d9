// The desktop window: its rectangle is the screen the layer knows (the
// screen of no display, one set by the presenter or a test), so a window
// centred on it lies on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

struct Screen {
  const char* name;
  int width;  // 0: the screen of no display
  int height;
  RECT work;
};

// The screen of no display, two X screens Xvfb is run at here and a small
// laptop panel with a taskbar.
const Screen kScreens[] = {
    {"no display", 0, 0, RECT{}},
    {"1280x1024", 1280, 1024, RECT{0, 0, 1280, 1024}},
    {"1920x1080", 1920, 1080, RECT{0, 0, 1920, 1080}},
    {"1366x768 with taskbar", 1366, 768, RECT{0, 0, 1366, 728}},
};

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override { UseTestFont(true); }
  void TearDown() override { ResetScreen(); }
  // Sets the screen of a row; its size.
  static RECT Apply(const Screen& s) {
    if (s.width == 0) {
      ResetScreen();
      return RECT{0, 0, 1920, 1080};
    }
    SetScreen(s.width, s.height, s.work);
    return RECT{0, 0, s.width, s.height};
  }
  zel::test::TempRoot root_;
};

TEST_F(DesktopWindow, ItsRectanglesAreTheScreen) {
  RegisterPredefinedClasses();
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    const RECT screen = Apply(s);
    HWND desk = GetDesktopWindow();
    ASSERT_NE(desk, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(desk, &r));
    EXPECT_EQ(r, screen);
    ASSERT_TRUE(GetClientRect(desk, &r));
    EXPECT_EQ(r, screen);
    // Its client area starts at the screen's origin.
    POINT p{10, 20};
    ASSERT_TRUE(ClientToScreen(desk, &p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    // It lies on the primary monitor, whose work area is the layer's.
    MONITORINFO mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(desk, MONITOR_DEFAULTTONULL), &mi));
    EXPECT_EQ(mi.rcMonitor, screen);
    EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(mi.rcWork, work);
    // It cannot be moved or sized.
    EXPECT_FALSE(MoveWindow(desk, 5, 5, 100, 100, FALSE));
    ASSERT_TRUE(GetWindowRect(desk, &r));
    EXPECT_EQ(r, screen);
  }
}

TEST_F(DesktopWindow, ChildWindowFromPointFindsTopLevelWindowsOnTheScreen) {
  RegisterPredefinedClasses();
  const RECT screen = Apply(kScreens[1]);
  HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(top, nullptr);
  HWND desk = GetDesktopWindow();
  EXPECT_EQ(ChildWindowFromPoint(desk, POINT{150, 150}), top);
  EXPECT_EQ(ChildWindowFromPoint(desk, POINT{50, 50}), desk);
  EXPECT_EQ(ChildWindowFromPoint(desk, POINT{screen.right - 1, screen.bottom - 1}), desk);
  EXPECT_EQ(ChildWindowFromPoint(desk, POINT{screen.right, 10}), nullptr);  // off the screen
  EXPECT_EQ(ChildWindowFromPoint(desk, POINT{-1, 10}), nullptr);
  DestroyWindow(top);
}

// A dialog from a template, 250 x 120 dialog units in an 8-point font.
HWND MakeDialog() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  t.cx = 250;
  t.cy = 120;
  t.title = u"Centred";
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  const std::vector<std::uint8_t> bytes = WriteDialogTemplate(t);
  return CreateDialogIndirectParamW(nullptr, bytes.data(), bytes.size(), GetDesktopWindow(), nullptr, 0);
}

TEST_F(DesktopWindow, ADialogCentredOnItLiesOnTheScreen) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    const RECT screen = Apply(s);
    HWND dlg = MakeDialog();
    ASSERT_NE(dlg, nullptr);
    RECT d{}, desk{};
    ASSERT_TRUE(GetWindowRect(dlg, &d));
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
    // Centred the way programs centre on the desktop.
    const int w = d.right - d.left, h = d.bottom - d.top;
    ASSERT_GT(w, 0);
    ASSERT_LT(w, screen.right);
    ASSERT_LT(h, screen.bottom);
    const int x = desk.left + (desk.right - desk.left - w) / 2, y = desk.top + (desk.bottom - desk.top - h) / 2;
    ASSERT_TRUE(SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(GetWindowRect(dlg, &d));
    EXPECT_GE(d.left, 0);
    EXPECT_GE(d.top, 0);
    EXPECT_LE(d.right, screen.right);
    EXPECT_LE(d.bottom, screen.bottom);
    EXPECT_LE(std::abs(d.left - (screen.right - d.right)), 1);
    EXPECT_LE(std::abs(d.top - (screen.bottom - d.bottom)), 1);
    // What lies under its centre on the screen is the dialog.
    ShowWindow(dlg, SW_SHOWNA);
    EXPECT_EQ(WindowFromPoint(POINT{(d.left + d.right) / 2, (d.top + d.bottom) / 2}), dlg);
    DestroyWindow(dlg);
  }
}

}  // namespace
}  // namespace zel::ui
