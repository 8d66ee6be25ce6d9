// Under Xvfb: the gallery dialog shows as an X window titled with its text; a pointer
// click sent to that window checks its check box; an X screenshot of the
// window equals the client area of the dialog's own picture; the window
// manager's WM_DELETE_WINDOW ends the program's loop cleanly. The window
// manager's moves and resizes (synthetic ConfigureNotify, as a window
// manager sends them) reach the window as WM_MOVING, WM_WINDOWPOSCHANGING
// and WM_SIZE, and the X window follows what the window's handler chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/window.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/tests/gallery_script.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {


INT_PTR GalleryProc(HWND dlg, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    DestroyWindow(dlg);
    PostQuitMessage(LOWORD(w));
    return TRUE;
  }
  return m == WM_INITDIALOG ? TRUE : FALSE;
}

// The program's loop (with dialog messages for dlg) until a quit message,
// or two minutes (code 99); the quit code.
int RunUntilQuit(HWND dlg) {
  const UINT_PTR guard = SetTimer(nullptr, 0, 120000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
  MSG msg;
  int code = -1;
  for (;;) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (dlg == nullptr || !IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  KillTimer(nullptr, guard);
  return code;
}

TEST(Presenter, GalleryShowsTakesAClickMatchesItsPictureAndCloses) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  UseTestFont(true);
  ResourceSources src;
  std::string error;
  ASSERT_TRUE(src.AddDialogScript(test::kGallery, &error)) << error;
  auto bundle = ResourceBundle::FromBytes(src.Bytes());
  ASSERT_NE(bundle, nullptr);
  HWND dlg = CreateDialogParamW(bundle.get(), MAKEINTRESOURCEW(1), nullptr, GalleryProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  HWND check = GetDlgItem(dlg, 102);
  RECT cr;
  GetWindowRect(check, &cr);
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  const POINT click{(cr.left + cr.right) / 2 - origin.x, (cr.top + cr.bottom) / 2 - origin.y};
  ASSERT_TRUE(StartPresenter(nullptr));

  // The user: another X connection.
  std::atomic<int> failed{0};
  std::atomic<bool> checked_seen{false}, picture_matched{false};
  std::string title;
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = OpenAndWaitForShown(dlg, &d, &x); f != 0) {
      failed = f;
      return;
    }
    char* name = nullptr;
    if (XFetchName(d, x, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    SendClick(d, x, click.x, click.y);
    checked_seen = WaitFor([&] { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; });
    // The screen shows the client area of the dialog's picture.
    picture_matched = WaitFor([&] {
      Surface whole;
      if (!ComposeWindow(dlg, &whole)) return false;
      RECT wr, c;
      GetWindowRect(dlg, &wr);
      GetClientRect(dlg, &c);
      POINT o{0, 0};
      ClientToScreen(dlg, &o);
      XImage* img = XGetImage(d, x, 0, 0, static_cast<unsigned>(c.right), static_cast<unsigned>(c.bottom), AllPlanes, ZPixmap);
      if (img == nullptr) return false;
      bool same = true;
      for (int yy = 0; yy < c.bottom && same; ++yy)
        for (int xx = 0; xx < c.right && same; ++xx)
          same = (XGetPixel(img, xx, yy) & 0xFFFFFF) == (whole.At(o.x - wr.left + xx, o.y - wr.top + yy) & 0xFFFFFF);
      XDestroyImage(img);
      return same;
    });
    // The window manager's close.
    SendDeleteWindow(d, x);
    XCloseDisplay(d);
  });
  // The program's loop, until the dialog ends it.
  const int code = RunUntilQuit(dlg);
  user.join();
  StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(title, "Gallery");
  EXPECT_TRUE(checked_seen);
  EXPECT_TRUE(picture_matched);
  EXPECT_EQ(code, IDCANCEL);  // Close is Cancel
  EXPECT_FALSE(IsWindow(dlg));
}

// The ring and dot of a checked 16 x 16 radio button (no text: its label is
// a static beside it) in a block of X screen pixels (0x00RRGGBB) whose top
// left is the button's: how many of the pixels on the ring have the frame
// colour, of how many, and whether the dot's centre has the text colour.
struct RadioSeen {
  int ring = 0, ring_of = 0;
  bool dot = false;
};
RadioSeen LookAtRadio(const std::vector<std::uint32_t>& px, int width, int left, int top) {
  auto rgb = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  const std::uint32_t frame = rgb(GetSysColor(COLOR_WINDOWFRAME)), text = rgb(GetSysColor(COLOR_WINDOWTEXT));
  // The 13-pixel circle at the left, centred in the height.
  const double cx = 6.5, cy = (16 - 13) / 2 + 6.5;
  RadioSeen seen;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t p = px[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) + left + x];
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d > 5.8 && d < 6.2) {
        ++seen.ring_of;
        if (p == frame) ++seen.ring;
      }
      if (x == 6 && y == 7) seen.dot = p == text;
    }
  return seen;
}

// A checked radio button repainted again and again (its focus taken and
// given back, the button disabled and enabled again, as the measuring
// dialog does between readings) never shows on the X screen without its
// circle: each repaint replaces the whole picture at once, so the
// presenter's syncs (every 30 ms) find the ring whenever they fall. The
// repaints come back to back and at pauses below, at and above that period.
TEST(Presenter, ARepaintedCheckedRadioButtonKeepsItsCircleOnTheScreen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  UseTestFont(true);
  RegisterPredefinedClasses();
  WNDCLASSEXW c;
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"RadioHost";
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, u"RadioHost", u"Radio repaints", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 240, 120,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HWND radio = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 20, 30, 16, 16,
                               h, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(201)), nullptr, nullptr);
  HWND push = CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 120, 26, 80, 26,
                              h, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(IDOK)), nullptr, nullptr);
  ASSERT_NE(radio, nullptr);
  ASSERT_NE(push, nullptr);
  SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(radio);
  UpdateWindow(h);
  ASSERT_TRUE(StartPresenter(nullptr));
  // The window's thread takes its messages while the X window is waited for.
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  Display* d = nullptr;
  Window x = 0;
  std::atomic<int> opened{-1};
  std::thread opener([&] { opened = OpenAndWaitForShown(h, &d, &x); });
  while (opened < 0) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  opener.join();
  ASSERT_EQ(opened, 0);
  POINT at{0, 0};
  MapWindowPoints(radio, h, &at, 1);
  auto look = [&] {
    int w = 0, ht = 0;
    const std::vector<std::uint32_t> px = XWindowPixels(d, x, &w, &ht);
    if (px.empty() || at.x + 16 > w || at.y + 16 > ht) return RadioSeen{};
    return LookAtRadio(px, w, at.x, at.y);
  };
  // Shown once settled: the whole ring and the dot.
  RadioSeen first;
  ASSERT_TRUE(WaitFor([&] {
    pump();
    first = look();
    return first.ring == first.ring_of && first.dot;
  })) << first.ring << " of " << first.ring_of << " ring pixels";
  ASSERT_GE(first.ring_of, 16);

  for (int pause_ms : {0, 10, 30, 45}) {
    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, faults{0}, least{first.ring_of};
    std::thread user([&] {
      while (!done) {
        const RadioSeen s = look();
        ++looks;
        if (s.ring < least) least = s.ring;
        if (s.ring * 2 < s.ring_of || !s.dot) ++faults;
      }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
      if (i % 2 == 0) {
        SetFocus(i % 4 == 0 ? push : radio);
      } else {
        EnableWindow(radio, i % 4 == 1 ? FALSE : TRUE);
      }
      UpdateWindow(h);
      pump();
      if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    done = true;
    user.join();
    EXPECT_EQ(faults, 0) << "pause " << pause_ms << " ms: " << faults << " of " << looks
                         << " looks without the circle (fewest ring pixels " << least << " of " << first.ring_of << ")";
    EXPECT_GT(looks, 10) << "pause " << pause_ms << " ms";
  }
  XCloseDisplay(d);
  StopPresenter();
  DestroyWindow(h);
}

std::mutex g_log_m;
std::vector<std::string> g_log;

LRESULT MovedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto log = [](std::string s) {
    std::lock_guard<std::mutex> lock(g_log_m);
    g_log.push_back(std::move(s));
  };
  switch (m) {
    case WM_MOVING: {
      // Kept below y = 260, as a window may keep itself off a screen edge.
      auto* r = reinterpret_cast<RECT*>(l);
      if (r->top < 260) {
        r->bottom += 260 - r->top;
        r->top = 260;
      }
      log("moving");
      return TRUE;
    }
    case WM_WINDOWPOSCHANGING: log("poschanging"); break;
    case WM_SIZE:
      log("size " + std::to_string(LOWORD(static_cast<std::uintptr_t>(l))) + "x" +
          std::to_string(HIWORD(static_cast<std::uintptr_t>(l))));
      return 0;
    case WM_DESTROY: PostQuitMessage(7); return 0;
    default: break;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Presenter, WindowManagerMovesAndResizesReachTheWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  zel::test::TempRoot root;
  UseTestFont(true);
  WNDCLASSEXW c;
  c.lpfnWndProc = MovedProc;
  c.lpszClassName = u"Moved";
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, u"Moved", u"Moved", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                           100, 100, 200, 150, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  {
    std::lock_guard<std::mutex> lock(g_log_m);
    g_log.clear();
  }
  ASSERT_TRUE(StartPresenter(nullptr));
  std::atomic<int> failed{0};
  POINT moved_to{0, 0}, x_at{0, 0};
  RECT sized{};
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = OpenAndWaitForShown(h, &d, &x); f != 0) {
      failed = f;
      return;
    }
    auto configure = [&](int cx, int cy, int w, int ht) {
      XEvent e{};
      e.xconfigure.type = ConfigureNotify;
      e.xconfigure.send_event = True;
      e.xconfigure.display = d;
      e.xconfigure.event = x;
      e.xconfigure.window = x;
      e.xconfigure.x = cx;
      e.xconfigure.y = cy;
      e.xconfigure.width = w;
      e.xconfigure.height = ht;
      XSendEvent(d, x, False, StructureNotifyMask, &e);
      XFlush(d);
    };
    auto client_origin = [&] {
      POINT o{0, 0};
      ClientToScreen(h, &o);
      return o;
    };
    RECT c0;
    GetClientRect(h, &c0);
    // A move of the client area to (300, 250): the handler keeps the
    // window's top at 260.
    configure(300, 250, c0.right, c0.bottom);
    if (!WaitFor([&] { return client_origin().x == 300; })) failed = 3;
    moved_to = client_origin();
    // The X window goes where the window went.
    WaitFor([&] {
      Window child;
      int rx = 0, ry = 0;
      XTranslateCoordinates(d, x, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
      x_at = POINT{rx, ry};
      return x_at.x == moved_to.x && x_at.y == moved_to.y;
    });
    // A resize of the client area where it is.
    configure(moved_to.x, moved_to.y, 300, 200);
    if (!WaitFor([&] {
          GetClientRect(h, &sized);
          return sized.right == 300 && sized.bottom == 200;
        }))
      failed = 4;
    SendDeleteWindow(d, x);
    XCloseDisplay(d);
  });
  const int code = RunUntilQuit(nullptr);
  user.join();
  StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(code, 7);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_THICKFRAME, FALSE, 0);
  EXPECT_EQ(moved_to.x, 300);
  EXPECT_EQ(moved_to.y, 260 - frame.top);  // the handler's choice, not 250
  EXPECT_EQ(x_at.x, moved_to.x);
  EXPECT_EQ(x_at.y, moved_to.y);
  EXPECT_EQ(sized.right, 300);
  EXPECT_EQ(sized.bottom, 200);
  std::lock_guard<std::mutex> lock(g_log_m);
  // The move, then the resize, each asked of the window first.
  std::vector<std::string> seen;
  for (const auto& s : g_log)
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  const std::vector<std::string> want{"moving", "poschanging", "moving", "poschanging", "size 300x200"};
  auto it = seen.begin();
  for (const auto& w : want) {
    it = std::find(it, seen.end(), w);
    EXPECT_NE(it, seen.end()) << w;
    if (it == seen.end()) break;
    ++it;
  }
}

}  // namespace
}  // namespace zel::ui
