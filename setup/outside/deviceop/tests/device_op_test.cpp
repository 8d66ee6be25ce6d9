// Our device-operation module as the setup starts it: it records its
// argument vector and, given a window with /W32, posts that window 0x7FF1
// with its fixture's values.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

std::vector<std::pair<unsigned long, long>> g_completions;

ui::LRESULT SetupProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m == 0x7FF1) {
    g_completions.emplace_back(static_cast<unsigned long>(w), static_cast<long>(l));
    return 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

class DeviceOp : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::WNDCLASSEXW c{};
    c.lpfnWndProc = SetupProc;
    c.lpszClassName = u"RecordingSetupWindow";
    ui::RegisterClassExW(&c);
    window_ = ui::CreateWindowExW(0, u"RecordingSetupWindow", u"setup", ui::WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(ui::ServeWindowMessages());
    fs::create_directories(root_.path() / "fixtures");
    g_completions.clear();
  }
  void TearDown() override { ui::DestroyWindow(window_); }

  // Runs the module to its end, the window's messages served meanwhile.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(zel::test::BinDir() / "deviceop.exe").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = zel::SpawnProcess(argv);
    EXPECT_GT(pid, 0);
    std::optional<int> status;
    zel::test::WaitFor(
        [&] {
          ui::WaitMessageFor(20);
          ui::PumpUntilIdle();
          if (!status) status = zel::WaitProcess(pid, std::chrono::milliseconds(0));
          return status.has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(0));
    // A posted message is queued before the module ends.
    ui::PumpUntilIdle();
    return status.value_or(-1);
  }

  std::string Hex() const {
    char text[16];
    std::snprintf(text, sizeof text, "%#x", static_cast<unsigned>(ui::IdOfHandle(window_)));
    return text;
  }

  zel::test::TempRoot root_;
  ui::HWND window_ = nullptr;
};

TEST_F(DeviceOp, ReportsTheFixtureToTheSetupWindow) {
  const fs::path fixture = root_.path() / "fixtures" / "deviceop.ini";
  struct Case {
    const char* name;
    const char* ini;  // null: no fixture file
    std::string window;
    int exit;
    std::vector<std::pair<unsigned long, long>> completions;
  } cases[] = {
      {"no fixture: done", nullptr, "/W32:" + Hex(), 0, {{1, 0}}},
      {"an error with its number", "[Completion]\nWParam=3\nLParam=1234\n", "/W32:" + Hex(), 0, {{3, 1234}}},
      {"a final message, decimal window", "[Completion]\nWParam=5\nLParam=0x300007D1\nExit=2\n",
       "/W32:" + std::to_string(ui::IdOfHandle(window_)), 2, {{5, 0x300007D1}}},
      {"no window", "[Completion]\nWParam=3\nLParam=7\n", "/W32", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(fixture, ec);
    if (c.ini) zel::test::WriteFile(fixture, c.ini);
    g_completions.clear();
    EXPECT_EQ(Run({"/DRV:NORVO QM-8200", c.window}), c.exit);
    EXPECT_EQ(g_completions, c.completions);
  }
  // Every start's argument vector, then an empty line.
  const std::string log = zel::test::ReadFile(root_.path() / "fixtures" / "deviceop.log");
  const std::string exe = (zel::test::BinDir() / "deviceop.exe").string();
  std::string expected;
  for (const Case& c : cases) expected += exe + "\n/DRV:NORVO QM-8200\n" + c.window + "\n\n";
  EXPECT_EQ(log, expected);
}

}  // namespace
