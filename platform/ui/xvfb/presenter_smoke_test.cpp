// Under Xvfb: the gallery dialog shows as an X window titled with its text; a pointer
// click sent to that window checks its check box; an X screenshot of the
// window equals the client area of the dialog's own picture; the window
// manager's WM_DELETE_WINDOW ends the program's loop cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font_face.h"
#include "platform/ui/messages.h"
#include "platform/ui/painting.h"
#include "platform/ui/resource_sources.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "platform/ui/x11_presenter.h"
#include "platform/ui/tests/gallery_script.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

template <class Fn>
bool WaitFor(Fn fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      failed = 1;
      return;
    }
    Window x = 0;
    if (!WaitFor([&] {
          x = PresentedWindow(dlg);
          XWindowAttributes a;
          return x != 0 && XGetWindowAttributes(d, x, &a) && a.map_state == IsViewable;
        })) {
      failed = 2;
      XCloseDisplay(d);
      return;
    }
    char* name = nullptr;
    if (XFetchName(d, x, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = d;
      e.xbutton.window = x;
      e.xbutton.root = DefaultRootWindow(d);
      e.xbutton.x = click.x;
      e.xbutton.y = click.y;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
      XSendEvent(d, x, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(d);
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
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, x, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
  });
  // The program's loop, until the dialog ends it (or a minute passes).
  const UINT_PTR guard = SetTimer(nullptr, 0, 120000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); });
  MSG msg;
  int code = -1;
  for (;;) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  KillTimer(nullptr, guard);
  user.join();
  StopPresenter();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(title, "Gallery");
  EXPECT_TRUE(checked_seen);
  EXPECT_TRUE(picture_matched);
  EXPECT_EQ(code, IDCANCEL);  // Close is Cancel
  EXPECT_FALSE(IsWindow(dlg));
}

}  // namespace
}  // namespace zel::ui
