#pragma once
// Under Xvfb: waits, with the window's messages handled, until the X
// server shows the window, and reads its title there as a user's window
// manager would.
#include <atomic>
#include <string>
#include <thread>

#include "platform/ui/window/messages.h"

// Last: Xlib's macros would break the headers above.
#include "platform/ui/xvfb/x_user.h"

namespace carepaneltest {

// 0 when the window showed (its X title in *title), else the failure of
// OpenAndWaitForShown.
inline int WaitShownAndReadTitle(zel::ui::HWND hwnd, std::string* title) {
  namespace ui = zel::ui;
  std::atomic<int> failed{0};
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(hwnd, &d, &x); f != 0) {
      failed = f;
      ui::PostMessageW(hwnd, ui::WM_NULL, 0, 0);
      return;
    }
    char* name = nullptr;
    if (XFetchName(d, x, &name) && name != nullptr) {
      *title = name;
      XFree(name);
    }
    XCloseDisplay(d);
    ui::PostMessageW(hwnd, ui::WM_NULL, 0, 0);
  });
  // The loop runs until the user's side has seen the window.
  ui::MSG msg;
  while (ui::GetMessageW(&msg, nullptr, 0, 0)) {
    ui::TranslateMessage(&msg);
    ui::DispatchMessageW(&msg);
    if (msg.message == ui::WM_NULL && msg.hwnd == hwnd) break;
  }
  user.join();
  return failed;
}

}  // namespace carepaneltest
