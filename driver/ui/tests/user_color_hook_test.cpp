// The user-colour window's message hook over the window layer: the dialog
// keys of that window are taken from the sheet's loop, other messages pass,
// and the table has room for 16 threads.
#include "driver/ui/pages/user_color_hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace ui = zel::ui;

class UserColorHook : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterPredefinedClasses();
    window_ = ui::CreateWindowExW(0, u"Static", u"User colour", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    for (int i = 0; i < 2; ++i)
      buttons_[i] = ui::CreateWindowExW(0, u"Button", u"b", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_TABSTOP, 10 + 60 * i,
                                        10, 50, 20, window_, nullptr, nullptr, nullptr);
    other_ = ui::CreateWindowExW(0, u"Button", u"other", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_TABSTOP, 300, 0, 50, 20,
                                 nullptr, nullptr, nullptr, nullptr);
    ui::SetFocus(buttons_[0]);
  }
  void TearDown() override {
    UnhookUserColorWindow();
    ui::DestroyWindow(other_);
    ui::DestroyWindow(window_);
  }
  // The keyboard messages that come out of the queue after a Tab was
  // posted to the window.
  std::vector<ui::UINT> TabTo(ui::HWND to) {
    ui::PostMessageW(to, ui::WM_KEYDOWN, ui::VK_TAB, 0);
    std::vector<ui::UINT> got;
    ui::MSG msg;
    // Keys only (painting messages stay until their windows are painted);
    // the hook sees a key after the filter.
    while (ui::PeekMessageW(&msg, nullptr, ui::WM_KEYDOWN, ui::WM_CHAR, ui::PM_REMOVE)) got.push_back(msg.message);
    return got;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  ui::HWND window_ = nullptr, other_ = nullptr;
  ui::HWND buttons_[2] = {};
};

TEST_F(UserColorHook, TheWindowsDialogKeysAreTakenFromTheLoop) {
  ASSERT_EQ(HookUserColorWindow(window_), 1);
  // The Tab moves the focus in the window and reaches nobody else.
  EXPECT_EQ(TabTo(buttons_[0]), (std::vector<ui::UINT>{ui::WM_NULL}));
  EXPECT_EQ(ui::GetFocus(), buttons_[1]);
  // A window outside it gets its key.
  EXPECT_EQ(TabTo(other_), (std::vector<ui::UINT>{ui::WM_KEYDOWN}));
  // Unhooked, the window's key is left to the loop.
  UnhookUserColorWindow();
  ui::SetFocus(buttons_[0]);
  EXPECT_EQ(TabTo(buttons_[0]), (std::vector<ui::UINT>{ui::WM_KEYDOWN}));
}

TEST_F(UserColorHook, SixteenThreadsHookAtOnceAndASeventeenthFindsNoEntry) {
  std::mutex m;
  std::condition_variable cv;
  int hooked = 0;
  bool release = false;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      const int r = HookUserColorWindow(nullptr);
      std::unique_lock<std::mutex> lock(m);
      if (r) ++hooked;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
      lock.unlock();
      UnhookUserColorWindow();
    });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return hooked == 16; })) << hooked;
  }
  std::thread([&] { refused = HookUserColorWindow(nullptr) ? 0 : 1; }).join();
  EXPECT_EQ(refused, 1);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  for (std::thread& t : threads) t.join();
  // Freed entries are taken again.
  std::thread([&] {
    refused = HookUserColorWindow(nullptr) ? 0 : 1;
    UnhookUserColorWindow();
  }).join();
  EXPECT_EQ(refused, 0);
}

}  // namespace
