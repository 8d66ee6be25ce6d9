// Under Xvfb, with no printer emulator serving the queue's port: the marker
// file in the machine root makes BoardRestoreTool reach the printer through
// machine control's built-in emulator, so the forced fill lands in the
// printer's NVRAM; without the marker the tool finds no printer and the
// same keys change nothing.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "platform/process.h"
#include "platform/ui/xvfb/x_user.h"
#include "testsupport/installed_printer.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"
#include "tools/servicetools/emulator/emulator_marker.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = "NORVO QM-8200 Board Restore Tool";
constexpr std::size_t kFillFlag = 0x1D66;

// A viewable top-level window of exactly that title, other than `other`.
Window Exact(Display* d, const std::string& title, Window other) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (kids[i] != other && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
        XFetchName(d, kids[i], &name) && name) {
      if (title == name) found = kids[i];
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

int NvramByte(const fs::path& file, std::size_t at) {
  std::string bytes;
  if (!qm_emu::ReadFileBytes(file, &bytes) || bytes.size() <= at) return -1;
  return static_cast<unsigned char>(bytes[at]);
}

TEST(BoardRestoreToolMarkerXvfb, TheMarkerReachesThePrinterThroughTheBuiltInEmulator) {
  for (const bool marker : {true, false}) {
    SCOPED_TRACE(marker ? "with the marker" : "without the marker");
    Display* d = zel::ui::OpenDisplayWithin();
    ASSERT_NE(d, nullptr);
    zel::ui::IgnoreXErrors();
    zel::test::StagedRoot root;
    const fs::path tool = root.InstallFolder() / "Controller" / "BoardRestoreTool";
    zel::test::CreatePrinterQueue(zel::test::kInstalledPrinterName);  // nothing listens on its port
    const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    fs::create_directories(control.Folder());
    std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=240\n";
    if (marker) std::ofstream(EmulatorMarkerPath()) << "";
    const fs::path nvram = control.Folder() / qm_emu::kNvramFile;

    zel::SpawnOptions so;
    so.extra_env["ZEL_UI_PRESENTER"] = "x11";
    const pid_t pid = zel::SpawnProcess({tool.string()}, so);
    ASSERT_GT(pid, 0);
    Window code = 0;
    ASSERT_TRUE(zel::ui::WaitFor([&] { return (code = zel::ui::FindViewableTitled(d, "Access code")) != 0; }, 30s));
    ASSERT_TRUE(zel::ui::WaitForSettled(d, code));
    for (KeySym k : {XK_8, XK_4, XK_3, XK_6, XK_Return}) zel::ui::FakeKey(d, code, k);
    Window main = 0;
    // The dialog reads the printer's status before it shows.
    ASSERT_TRUE(zel::ui::WaitFor([&] { return (main = Exact(d, kMainTitle, 0)) != 0; }, 30s));
    ASSERT_TRUE(zel::ui::WaitForSettled(d, main));
    // From the printer list: the forced fill is the third button; its
    // question defaults to Cancel, so OK is one tab stop away.
    for (KeySym k : {XK_Tab, XK_Tab, XK_Tab, XK_space}) zel::ui::FakeKey(d, main, k);
    if (marker) {
      Window box = 0;
      ASSERT_TRUE(zel::ui::WaitFor(
          [&] {
            box = Exact(d, kMainTitle, main);
            return box != 0;
          },
          10s));
      ASSERT_TRUE(zel::ui::WaitForSettled(d, box));
      zel::ui::FakeKey(d, box, XK_Tab);
      zel::ui::FakeKey(d, box, XK_space);
      EXPECT_TRUE(zel::ui::WaitFor([&] { return NvramByte(nvram, kFillFlag) == 1; }, 30s))
          << NvramByte(nvram, kFillFlag);
      // Completed: the focus is on Close.
      ASSERT_TRUE(zel::ui::WaitForSettled(d, main));
      zel::ui::FakeKey(d, main, XK_space);
      EXPECT_EQ(zel::WaitProcess(pid, 30s).value_or(-1), 0);
    } else {
      std::this_thread::sleep_for(1s);
      EXPECT_NE(NvramByte(nvram, kFillFlag), 1);
      kill(pid, SIGTERM);
      zel::WaitProcess(pid, 30s);
    }
    XCloseDisplay(d);
  }
}

}  // namespace
