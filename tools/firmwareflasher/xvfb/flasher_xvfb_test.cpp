// Under Xvfb: FirmwareFlasher's waiting window while it talks to a slow
// printer, its picture, and its close when the worker ends.
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/xvfb/x_user.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"

namespace {

namespace fs = std::filesystem;

// The viewable top-level X window of that title; 0 when none.
Window Titled(Display* d, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) && name) {
      if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

TEST(FirmwareFlasherXvfb, TheWaitingWindowShowsItsTextAndClosesByItself) {
  Display* d = zel::ui::OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  zel::test::StagedRoot root;
  fs::create_directories(root.DataFolder() / "Log");
  ASSERT_TRUE(fs::is_regular_file(root.InstallFolder() / "Firm" / "QM8200.fwd"));
  const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
  fs::create_directories(control.Folder());
  std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=240\n";
  // Equal versions, slow replies: the window stays while it is looked at,
  // nothing is written.
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 1000; }));
  auto printer = zel::test::StartInstalledPrinter();
  const fs::path flasher = root.InstallFolder() / "Misc" / "Updater" / "FirmwareFlasher";
  zel::SpawnOptions so;
  so.extra_env["ZEL_UI_PRESENTER"] = "x11";
  const pid_t pid = zel::SpawnProcess({flasher.string(), "-printer", zel::ToUtf8(zel::test::kInstalledPrinterName)}, so);
  ASSERT_GT(pid, 0);
  Window x = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (x = Titled(d, "FirmwareFlasher")) != 0; }, std::chrono::seconds(30)));
  ASSERT_TRUE(zel::ui::WaitForSettled(d, x));
  int w = 0, h = 0;
  const auto pixels = zel::ui::XWindowPixels(d, x, &w, &h);
  const std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 8u) << "a window that shows its text";
  if (const char* folder = std::getenv("FLASHER_DUMP_DIR")) {
    EXPECT_EQ(zel::ui::DumpXWindowPng(d, x, (fs::path(folder) / "firmwareflasher_waiting.png").string()), 0);
  }
  // Looked at: the printer's remaining replies come at once.
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 0; }));
  EXPECT_EQ(zel::WaitProcess(pid, std::chrono::seconds(120)).value_or(-1), 0);
  EXPECT_TRUE(zel::ui::WaitFor([&] { return Titled(d, "FirmwareFlasher") == 0; }, std::chrono::seconds(10)));
  XCloseDisplay(d);
}

}  // namespace
