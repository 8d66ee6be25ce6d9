// Under Xvfb (run at more than one screen size): once the presenter is
// connected the layer's screen is the X display's (metrics, work area, the
// default monitor), a message box centred on it lies wholly on the X
// screen, a monitor list set by a test still wins, and after the
// presenter stops the screen of no display (1920 x 1080) is back. The
// desktop window's rectangle is the X screen, and a dialog centred on it
// shows wholly on the X screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

RECT PrimaryMonitor(MONITORINFO* info) {
  *info = MONITORINFO{};
  EXPECT_TRUE(GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), info));
  return info->rcMonitor;
}

TEST(PresenterScreen, FollowsTheDisplayAndACentredMessageBoxLiesOnIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(DisplayUp());
  zel::test::TempRoot root;
  ResetSystemMetrics();
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);

  Display* d = OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  IgnoreXErrors();
  XWindowAttributes ra;
  ASSERT_TRUE(XGetWindowAttributes(d, DefaultRootWindow(d), &ra));
  const int sw = ra.width, sh = ra.height;

  ASSERT_TRUE(StartPresenter(nullptr));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), sw);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), sh);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // Xvfb has no window manager to announce a work area: the whole screen.
  EXPECT_EQ(work, (RECT{0, 0, sw, sh}));
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), sw);
  MONITORINFO mi;
  EXPECT_EQ(PrimaryMonitor(&mi), (RECT{0, 0, sw, sh}));
  EXPECT_EQ(mi.rcWork, work);
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  // A reset of the table keeps the display's screen.
  ResetSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), sw);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), sh);

  // A test's own monitor list wins while it is set.
  SetMonitors({{RECT{0, 0, 1000, 800}, RECT{0, 0, 1000, 760}, true}});
  EXPECT_EQ(PrimaryMonitor(&mi), (RECT{0, 0, 1000, 800}));
  SetMonitors({});
  EXPECT_EQ(PrimaryMonitor(&mi), (RECT{0, 0, sw, sh}));

  // A message box with a long text: as wide as the layer lets it be.
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"The print job was held because the paper on the printer is not the paper it asks for. ";
  const std::string caption = "Screen size check";
  std::atomic<int> failed{0};
  std::atomic<bool> on_screen{false};
  int left = 0, top = 0, width = 0, height = 0;
  const std::filesystem::path dumps =
      std::getenv("ZEL_UI_DUMP_DIR") ? std::filesystem::path(std::getenv("ZEL_UI_DUMP_DIR")) : root.path();
  const std::string size = std::to_string(sw) + "x" + std::to_string(sh);
  const std::filesystem::path png = dumps / ("message-box-" + size + ".png");
  const std::filesystem::path screen_png = dumps / ("message-box-screen-" + size + ".png");
  std::thread user([&] {
    Display* u = OpenDisplayWithin();
    if (u == nullptr) {
      failed = 1;
      return;
    }
    Window x = 0;
    if (!WaitFor([&] { return (x = FindViewableTitled(u, caption)) != 0; })) {
      failed = 2;
      XCloseDisplay(u);
      return;
    }
    WaitForSettled(u, x);
    XWindowAttributes a;
    Window child = 0;
    if (XGetWindowAttributes(u, x, &a) && XTranslateCoordinates(u, x, DefaultRootWindow(u), 0, 0, &left, &top, &child)) {
      width = a.width;
      height = a.height;
      on_screen = left >= 0 && top >= 0 && left + width <= sw && top + height <= sh;
    }
    if (DumpXWindowPng(u, x, png.string()) != 0 || DumpXWindowPng(u, DefaultRootWindow(u), screen_png.string()) != 0)
      failed = 3;
    SendDeleteWindow(u, x);
    XCloseDisplay(u);
  });
  const int answer = MessageBoxW(nullptr, text.c_str(), u"Screen size check", MB_OK | MB_ICONWARNING);
  user.join();
  StopPresenter();
  XCloseDisplay(d);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(answer, IDOK);
  EXPECT_TRUE(on_screen) << "box at " << left << "," << top << " size " << width << "x" << height << " on " << sw << "x"
                         << sh;
  // Centred across: as much room on the left as on the right.
  EXPECT_LE(std::abs(left - (sw - (left + width))), 16) << left << " " << width;
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_TRUE(std::filesystem::exists(screen_png));

  // Without the display the screen is 1920 x 1080 with its taskbar again.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (RECT{0, 0, 1920, 1040}));
  EXPECT_EQ(PrimaryMonitor(&mi), (RECT{0, 0, 1920, 1080}));
}

DialogItem Item(std::uint16_t cls, std::u16string text, DWORD id, DWORD style, std::int16_t x, std::int16_t y,
                std::int16_t cx, std::int16_t cy) {
  DialogItem i;
  i.cls.is_ordinal = true;
  i.cls.ordinal = cls;
  i.title.name = std::move(text);
  i.id = id;
  i.style = WS_CHILD | WS_VISIBLE | style;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  return i;
}

INT_PTR CentredProc(HWND dlg, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) {
    // Centred on the desktop, as the suite's programs place their dialogs.
    RECT d, desk;
    GetWindowRect(dlg, &d);
    GetWindowRect(GetDesktopWindow(), &desk);
    const int width = d.right - d.left, height = d.bottom - d.top;
    SetWindowPos(dlg, nullptr, desk.left + (desk.right - desk.left - width) / 2,
                 desk.top + (desk.bottom - desk.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

TEST(PresenterScreen, DesktopIsTheXScreenAndADialogCentredOnItLiesOnIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(DisplayUp());
  zel::test::TempRoot root;
  UseTestFont(true);
  Display* d = OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  IgnoreXErrors();
  XWindowAttributes ra;
  ASSERT_TRUE(XGetWindowAttributes(d, DefaultRootWindow(d), &ra));
  XCloseDisplay(d);
  const int sw = ra.width, sh = ra.height;

  ASSERT_TRUE(StartPresenter(nullptr));
  RECT desk{}, client{};
  EXPECT_TRUE(GetWindowRect(GetDesktopWindow(), &desk));
  EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &client));
  EXPECT_EQ(desk, (RECT{0, 0, sw, sh}));
  EXPECT_EQ(client, (RECT{0, 0, sw, sh}));

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  t.cx = 220;
  t.cy = 70;
  t.title = u"Centred on the desktop";
  t.has_font = true;
  t.point_size = 8;
  t.face = u"MS Shell Dlg";
  t.items.push_back(Item(0x82, u"The printer is warming up. Please wait.", 100, SS_LEFT, 10, 12, 200, 10));
  t.items.push_back(Item(0x80, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 85, 44, 50, 14));
  const std::vector<std::uint8_t> bytes = WriteDialogTemplate(t);

  std::atomic<int> failed{0};
  int left = 0, top = 0, width = 0, height = 0;
  const std::filesystem::path dumps =
      std::getenv("ZEL_UI_DUMP_DIR") ? std::filesystem::path(std::getenv("ZEL_UI_DUMP_DIR")) : root.path();
  const std::string size = std::to_string(sw) + "x" + std::to_string(sh);
  const std::filesystem::path screen_png = dumps / ("desktop-centred-screen-" + size + ".png");
  std::thread user([&] {
    Display* u = OpenDisplayWithin();
    if (u == nullptr) {
      failed = 1;
      return;
    }
    Window x = 0;
    if (!WaitFor([&] { return (x = FindViewableTitled(u, "Centred on the desktop")) != 0; })) {
      failed = 2;
      XCloseDisplay(u);
      return;
    }
    WaitForSettled(u, x);
    XWindowAttributes a;
    Window child = 0;
    if (!XGetWindowAttributes(u, x, &a) ||
        !XTranslateCoordinates(u, x, DefaultRootWindow(u), 0, 0, &left, &top, &child))
      failed = 3;
    width = a.width;
    height = a.height;
    if (DumpXWindowPng(u, DefaultRootWindow(u), screen_png.string()) != 0) failed = 4;
    SendDeleteWindow(u, x);
    XCloseDisplay(u);
  });
  const INT_PTR answer =
      DialogBoxIndirectParamW(nullptr, bytes.data(), bytes.size(), GetDesktopWindow(), CentredProc, 0);
  user.join();
  StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(answer, IDCANCEL);  // the window manager's close
  EXPECT_GT(width, 0);
  EXPECT_TRUE(left >= 0 && top >= 0 && left + width <= sw && top + height <= sh)
      << "dialog at " << left << "," << top << " size " << width << "x" << height << " on " << sw << "x" << sh;
  // As much room on either side, above as below (the X window is the
  // client area: the frame's caption makes the top a little larger).
  EXPECT_LE(std::abs(left - (sw - (left + width))), 16) << left << " " << width;
  EXPECT_LE(std::abs(top - (sh - (top + height))), 40) << top << " " << height;
  EXPECT_TRUE(std::filesystem::exists(screen_png));
}

}  // namespace
}  // namespace zel::ui
