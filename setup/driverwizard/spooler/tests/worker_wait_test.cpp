// The waits of the print-UI and package calls: what the main window and the
// wait window hear while a call runs, and the log lines of the package
// library that reach the main window.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/spooler/difx_func.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;

struct Heard {
  int keep_responsive = 0;  // 11066 at the wait window
  int asked = 0;            // 11068 at the main window
  std::vector<std::u16string> log_lines;  // 11034 at the main window
  std::vector<std::u16string> sources;
};
Heard g_heard;
ui::HWND g_main = nullptr;
ui::HWND g_wait = nullptr;

ui::LRESULT MainProc(ui::HWND hwnd, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == kMsgWindowOf) {
    ++g_heard.asked;
    return reinterpret_cast<ui::LRESULT>(w == 1 ? g_wait : g_main);
  }
  if (msg == kMsgDifxLog) {
    g_heard.sources.emplace_back(reinterpret_cast<const char16_t*>(w));
    g_heard.log_lines.emplace_back(reinterpret_cast<const char16_t*>(l));
    return 0;
  }
  return ui::DefWindowProcW(hwnd, msg, w, l);
}

ui::LRESULT WaitProc(ui::HWND hwnd, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == kMsgKeepResponsive) {
    ++g_heard.keep_responsive;
    return 0;
  }
  return ui::DefWindowProcW(hwnd, msg, w, l);
}

class WorkerWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      ui::WNDCLASSEXW main{};
      main.lpfnWndProc = MainProc;
      main.lpszClassName = u"WizardMainStandIn";
      ui::RegisterClassExW(&main);
      ui::WNDCLASSEXW wait{};
      wait.lpfnWndProc = WaitProc;
      wait.lpszClassName = u"WizardWaitStandIn";
      ui::RegisterClassExW(&wait);
      registered = true;
    }
    g_main = ui::CreateWindowExW(0, u"WizardMainStandIn", u"main", ui::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    g_wait = ui::CreateWindowExW(0, u"WizardWaitStandIn", u"wait", ui::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(g_main, nullptr);
    ASSERT_NE(g_wait, nullptr);
    g_heard = Heard{};
  }
  void TearDown() override {
    ui::DestroyWindow(g_wait);
    ui::DestroyWindow(g_main);
  }
  zel::test::TempRoot root_;
};

// Work below, at and well above the 20 ms poll: the wait window hears one
// message per turn the work was still running, and none once it is done.
TEST_F(WorkerWaitTest, TheWaitWindowHearsEveryTurn) {
  struct Case {
    int work_ms;
    int at_least, at_most;
  } cases[] = {{0, 0, 1}, {20, 0, 2}, {200, 5, 11}};
  for (const auto& c : cases) {
    g_heard = Heard{};
    const auto start = std::chrono::steady_clock::now();
    RunWorkerWithPump([&] { std::this_thread::sleep_for(std::chrono::milliseconds(c.work_ms)); }, g_wait);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), c.work_ms);
    EXPECT_GE(g_heard.keep_responsive, c.at_least) << c.work_ms;
    EXPECT_LE(g_heard.keep_responsive, c.at_most) << c.work_ms;
  }
  // Without a window the wait is the same, and nobody hears of it.
  g_heard = Heard{};
  RunWorkerWithPump([] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }, nullptr);
  EXPECT_EQ(g_heard.keep_responsive, 0);
}

TEST_F(WorkerWaitTest, ThePrintUIAsksTheMainWindowForItsWindows) {
  CPrintUIFunc with(nullptr, g_main);
  EXPECT_EQ(g_heard.asked, 2);  // the window for the print UI and the one to keep responsive
  g_heard = Heard{};
  CPrintUIFunc without(nullptr, nullptr);
  EXPECT_EQ(g_heard.asked, 0);
}

TEST_F(WorkerWaitTest, PackageLogLinesReachTheMainWindowOutsideTheWorker) {
  const std::u16string library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
  const std::u16string inf = (root_.path() / "none" / "QM8200.inf").u16string();
  {
    CDIFxFunc difx(nullptr, library.c_str(), g_main);
    EXPECT_EQ(g_heard.asked, 1);  // the wait window
    // On the worker: no line by line.
    EXPECT_NE(difx.DriverPackagePreinstallEx(inf, false, true), 0u);
    EXPECT_TRUE(g_heard.log_lines.empty());
    // On the caller's thread: the line, then a turn for the wait window.
    g_heard.keep_responsive = 0;
    EXPECT_EQ(difx.DriverPackageUninstallEx(inf, false), 0xE0000302u);
    ASSERT_EQ(g_heard.log_lines.size(), 1u);
    EXPECT_EQ(g_heard.sources[0], u"CDIFxFunc::LogCallback");
    EXPECT_EQ(zel::ToUtf8(g_heard.log_lines[0]),
              "Event=3, Error=3758097154, EventDescription=DriverPackageUninstall: the package is not in the store");
    EXPECT_EQ(g_heard.keep_responsive, 1);
  }
  // Without a window nothing is sent.
  g_heard = Heard{};
  CDIFxFunc quiet(nullptr, library.c_str(), nullptr);
  EXPECT_EQ(quiet.DriverPackageUninstallEx(inf, false), 0xE0000302u);
  EXPECT_TRUE(g_heard.log_lines.empty());
  EXPECT_EQ(g_heard.asked, 0);
}

TEST_F(WorkerWaitTest, ALibraryWithoutTheLogCallbackWorksAndSendsNoLines) {
  const std::u16string library = (zel::test::LibDir() / "difx_without_log_callback.so").u16string();
  const std::u16string inf = (root_.path() / "none" / "QM8200.inf").u16string();
  CDIFxFunc difx(nullptr, library.c_str(), g_main);
  EXPECT_EQ(g_heard.asked, 0);  // no wait window is asked for
  EXPECT_EQ(difx.DriverPackageUninstallEx(inf, false), 0xE0000302u);
  EXPECT_EQ(difx.DriverPackagePreinstallEx(inf, false, true), 2u);
  EXPECT_TRUE(g_heard.log_lines.empty());
}

}  // namespace
}  // namespace driverwizard
