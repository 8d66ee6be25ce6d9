// Under Xvfb: BoardRestoreTool started from the installation as a user
// starts it: the access code typed, the main window connected to the
// printer, a second start refused, Close ending the program.
#include <chrono>
#include <cstdlib>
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

// The main window and the box of a refused second start both carry this caption, so a search by
// title alone cannot tell them apart while both are open.
constexpr const char* kMainTitle = "NORVO QM-8200 Board Restore Tool";

// Counts distinct pixel values by putting them in a set. A window filled with one colour gives 1,
// so the test's "more than 8" shows that real content was drawn.
std::size_t Colours(Display* d, Window x) {
  int w = 0, h = 0;
  const auto pixels = zel::ui::XWindowPixels(d, x, &w, &h);
  return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

// Screenshots are optional: without BOARDRESTORE_DUMP_DIR nothing is written. With it, a failed
// write marks the test as failed but lets it run on.
void Dump(Display* d, Window x, const char* name) {
  if (const char* folder = std::getenv("BOARDRESTORE_DUMP_DIR")) {
    EXPECT_EQ(zel::ui::DumpXWindowPng(d, x, (fs::path(folder) / name).string()), 0);
  }
}

// Looks at direct children of the root window only, and compares the whole title. A failed query
// counts as 0, which a polling caller simply tries again.
int CountTitled(Display* d, const std::string& title) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    // The order matters: the name is fetched last, for viewable windows only, because Xlib
    // allocates it and the body has to free it.
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && XFetchName(d, kids[i], &name) && name) {
      if (title == name) ++count;
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return count;
}

TEST(BoardRestoreToolXvfb, TheAccessCodeOpensTheConnectedMainWindow) {
  Display* d = zel::ui::OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  // A window may vanish between being listed and being queried; Xlib's default error handler would
  // end the test process there.
  zel::ui::IgnoreXErrors();
  zel::test::StagedRoot root;
  const fs::path tool = root.InstallFolder() / "Controller" / "BoardRestoreTool";
  ASSERT_TRUE(fs::is_regular_file(tool));
  const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
  fs::create_directories(control.Folder());
  // The temporary stream closes at the end of this statement, so the state file is complete before
  // the printer is started.
  std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=240\n";
  auto printer = zel::test::StartInstalledPrinter();

  zel::SpawnOptions so;
  so.extra_env["ZEL_UI_PRESENTER"] = "x11";
  const pid_t pid = zel::SpawnProcess({tool.string()}, so);
  ASSERT_GT(pid, 0);
  Window code = 0;
  // The lambda also stores the window it finds, so code is set once the wait succeeds.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (code = zel::ui::FindViewableTitled(d, "Access code")) != 0; },
                               std::chrono::seconds(30)));
  ASSERT_TRUE(zel::ui::WaitForSettled(d, code));
  EXPECT_GT(Colours(d, code), 8u);
  // Return is held back until after the screenshot, since it submits the code; the picture then
  // shows the digits typed.
  for (KeySym k : {XK_8, XK_4, XK_3, XK_6}) zel::ui::FakeKey(d, code, k);
  ASSERT_TRUE(zel::ui::WaitForSettled(d, code));
  Dump(d, code, "boardrestoretool_access_code.png");
  zel::ui::FakeKey(d, code, XK_Return);

  Window main = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (main = zel::ui::FindViewableTitled(d, kMainTitle)) != 0; },
                               std::chrono::seconds(30)));
  // Connected before it shows: the operations' buttons enabled once the
  // status is read.
  ASSERT_TRUE(zel::ui::WaitForSettled(d, main));
  EXPECT_GT(Colours(d, main), 8u);
  Dump(d, main, "boardrestoretool_main.png");

  // A second start: "ErrorMultiBoot" in a box of the same caption, then its end.
  const pid_t second = zel::SpawnProcess({tool.string()}, so);
  ASSERT_GT(second, 0);
  // The first instance still shows its main window, so a count of 2 means the second start has put
  // up its box.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return CountTitled(d, kMainTitle) >= 2; }, std::chrono::seconds(30)));
  Window box = 0;
  {
    Window r = DefaultRootWindow(d), parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(d, r, &r, &parent, &kids, &n);
    for (unsigned i = 0; i < n; ++i) {
      char* name = nullptr;
      XWindowAttributes a;
      // Skipping main leaves the box as the one match for the shared caption. If none is found,
      // box stays 0 and the assertion below stops the test.
      if (kids[i] != main && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
          XFetchName(d, kids[i], &name) && name) {
        if (std::string(name) == kMainTitle) box = kids[i];
        XFree(name);
      }
    }
    if (kids) XFree(kids);
  }
  ASSERT_NE(box, 0u);
  ASSERT_TRUE(zel::ui::WaitForSettled(d, box));
  Dump(d, box, "boardrestoretool_multiboot.png");
  zel::ui::FakeKey(d, box, XK_Return);
  // A refused start ends with status 1, whereas Close below gives 0. If no status arrives in time,
  // value_or yields -1, which matches neither.
  EXPECT_EQ(zel::WaitProcess(second, std::chrono::seconds(30)).value_or(-1), 1);

  // Close: the focus is on the printer list; the close button is seven tab
  // stops further.
  for (int i = 0; i < 7; ++i) zel::ui::FakeKey(d, main, XK_Tab);
  zel::ui::FakeKey(d, main, XK_space);
  EXPECT_EQ(zel::WaitProcess(pid, std::chrono::seconds(30)).value_or(-1), 0);
  XCloseDisplay(d);
}

}  // namespace
