// Under Xvfb: files another X client drags in (XDND) and drops on a window
// that takes files arrive as WM_DROPFILES, percent-escapes decoded; a drop
// where no window takes files is refused and nothing arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

std::mutex g_m;
std::vector<std::pair<HWND, std::vector<std::u16string>>> g_drops;

LRESULT DropHostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(w);
    std::vector<std::u16string> files;
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      std::u16string f(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
      f.resize(DragQueryFileW(drop, i, f.data(), static_cast<UINT>(f.size())));
      files.push_back(f);
    }
    std::lock_guard<std::mutex> lock(g_m);
    g_drops.emplace_back(h, files);
  }
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(PresenterDrop, FilesDroppedFromAnotherClientReachTheWindowThatTakesThem) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(DisplayUp());
  zel::test::TempRoot root;
  UseTestFont(true);
  RegisterPredefinedClasses();
  WNDCLASSEXW c;
  c.lpfnWndProc = DropHostProc;
  c.lpszClassName = u"DropHost";
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClassExW(&c);
  HWND host = CreateWindowExW(0, u"DropHost", u"Drops", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 300, 120, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // The left half takes files, the right half does not.
  HWND taker = CreateWindowExW(WS_EX_ACCEPTFILES, u"DropHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 150, 80, host, nullptr,
                               nullptr, nullptr);
  g_drops.clear();
  SetForegroundWindow(host);
  ASSERT_TRUE(StartPresenter(nullptr));
  std::atomic<int> failed{0};
  std::vector<int> answers;
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = OpenAndWaitForShown(host, &d, &x); f != 0) {
      failed = f;
      return;
    }
    answers.push_back(DragUriListOnto(d, x, 40, 40, "file:///srv/photos/Album%202026\r\nfile://localhost/srv/b.txt\r\n"));
    answers.push_back(DragUriListOnto(d, x, 250, 40, "file:///srv/photos/elsewhere\r\n"));
    // Only http URIs: nothing to take, though the place takes files.
    answers.push_back(DragUriListOnto(d, x, 40, 40, "http://example.invalid/x\r\n"));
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
  EXPECT_EQ(answers, (std::vector<int>{0, 1, 1}));
  std::lock_guard<std::mutex> lock(g_m);
  ASSERT_EQ(g_drops.size(), 1u);
  EXPECT_EQ(g_drops[0].first, taker);
  EXPECT_EQ(g_drops[0].second, (std::vector<std::u16string>{u"/srv/photos/Album 2026", u"/srv/b.txt"}));
  DestroyWindow(host);
}

}  // namespace
}  // namespace zel::ui
