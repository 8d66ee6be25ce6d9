// Under Xvfb: the driver's settings dialog shown through the settings
// interface by settingsprobe, an outside application, against the printer
// that scripts/demo's manifest installs. The user works the dialog with
// keys typed through the X server (XTEST); the screenshots are kept in
// ZEL_PROBE_DUMP_DIR when it is set.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

class ProbeDialogUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(ui::DisplayUp());
    ui::IgnoreXErrors();
    const char* keep = std::getenv("ZEL_PROBE_DUMP_DIR");
    folder_ = keep ? fs::path(keep) : root_.path();
    driver_ = root_.InstallFolder() / "Driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver_)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    zel::test::WriteFile(package / "manifest.ini",
                         "[Driver]\nName=QM-8200 Driver\nSource=" + driver_.string() +
                             "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\nConfigFile=libStudioDriverUi64.so\n"
                             "DependentFiles=" + dependent + "\n[Printer:QM-8200 Photos]\nPorts=" +
                             (root_.path() / "photos.out").string() + "\n");
    std::string out;
    ASSERT_EQ(zel::RunProcess({(zel::test::BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()},
                              &out, std::chrono::seconds(60)),
              0)
        << out;
  }
  std::string Png(const std::string& name) const { return (folder_ / (name + ".png")).string(); }

  // settingsprobe with the verbs while the user acts on the dialog's window
  // once it shows; the probe's lines.
  std::vector<std::string> WithUser(const std::vector<std::string>& verbs, std::function<void(Display*, Window)> act,
                                    int* user_failed) {
    std::vector<std::string> args = {(zel::test::BinDir() / "settingsprobe").string(), "pic"};
    args.insert(args.end(), verbs.begin(), verbs.end());
    std::atomic<int> failed{0};
    std::thread user([&] {
      Display* d = ui::OpenDisplayWithin();
      if (!d) {
        failed = 1;
        return;
      }
      Window x = 0;
      if (!ui::WaitFor([&] { return (x = ui::FindViewableTitled(d, "QM-8200 Photos")) != 0; }) ||
          !ui::WaitForSettled(d, x)) {
        failed = 2;
        XCloseDisplay(d);
        return;
      }
      act(d, x);
      XCloseDisplay(d);
    });
    zel::test::Child probe(args);
    std::vector<std::string> lines;
    while (auto line = probe.ReadLine(std::chrono::seconds(120))) lines.push_back(*line);
    EXPECT_EQ(probe.Wait(std::chrono::seconds(60)), 0);
    user.join();
    *user_failed = failed;
    return lines;
  }
  static std::string Find(const std::vector<std::string>& lines, const std::string& head, int nth = 0) {
    for (const auto& l : lines)
      if (l.rfind(head, 0) == 0 && nth-- == 0) return l;
    return "";
  }

  zel::test::StagedRoot root_;
  fs::path driver_, folder_;
};

// The paper size box of the Main page, where the dialog shows it on the
// display (client pixels of the 1280x1024 screen's fonts).
constexpr int kPaperSizeBoxX = 330, kPaperSizeBoxY = 288;

TEST_F(ProbeDialogUnderXvfb, ReturnTakesThePaperChosenAndKeptItemsStay) {
  int failed = -1;
  const auto lines = WithUser({"create", "2600", "bind", "set", "6=2/1/1", "dialog", "get"},
                              [&](Display* d, Window x) {
                                EXPECT_EQ(ui::DumpXWindowPng(d, x, Png("probe-dialog-shown")), 0);
                                // The paper size list opened with a click,
                                // the next paper taken with the keys.
                                ui::FakeClick(d, x, kPaperSizeBoxX, kPaperSizeBoxY);
                                ui::WaitForSettled(d, x);
                                EXPECT_EQ(ui::DumpXWindowPng(d, x, Png("probe-dialog-papers")), 0);
                                ui::FakeKey(d, x, XK_Down);
                                ui::FakeKey(d, x, XK_Return);
                                ui::WaitForSettled(d, x);
                                EXPECT_EQ(ui::DumpXWindowPng(d, x, Png("probe-dialog-chosen")), 0);
                                ui::FakeKey(d, x, XK_Return);
                              },
                              &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Find(lines, "dialog:"), "dialog: rc=0 result=1");
  // 5x7 (700) follows 4x6 in the list; the copies sent with their keep
  // field set stay.
  EXPECT_EQ(Find(lines, "  item 2:").rfind("  item 2: value=700 ", 0), 0u) << Find(lines, "  item 2:");
  EXPECT_EQ(Find(lines, "  item 6:").rfind("  item 6: value=2 apply=0 keep=1 ", 0), 0u) << Find(lines, "  item 6:");
  for (const char* shot : {"probe-dialog-shown", "probe-dialog-papers", "probe-dialog-chosen"})
    EXPECT_GT(fs::file_size(Png(shot)), 10000u) << shot;
}

TEST_F(ProbeDialogUnderXvfb, EscapeCancelsAndTheRecordIsReloaded) {
  int failed = -1;
  const auto lines = WithUser({"create", "2600", "bind", "dialog", "get"},
                              [&](Display* d, Window x) {
                                ui::FakeClick(d, x, kPaperSizeBoxX, kPaperSizeBoxY);
                                ui::WaitForSettled(d, x);
                                ui::FakeKey(d, x, XK_Down);
                                ui::FakeKey(d, x, XK_Return);
                                ui::WaitForSettled(d, x);
                                ui::FakeKey(d, x, XK_Escape);
                              },
                              &failed);
  EXPECT_EQ(failed, 0);
  // The code of loading the record the dialog returns, and the answer 2.
  EXPECT_EQ(Find(lines, "dialog:"), "dialog: rc=0 result=2");
  EXPECT_EQ(Find(lines, "  item 2:").rfind("  item 2: value=280 ", 0), 0u) << Find(lines, "  item 2:");
}

// Waits until the window shows something other than before and holds it
// for two looks 200 ms apart: the closed list's redraw is over.
bool ShowsOtherThan(Display* d, Window x, const std::vector<std::uint32_t>& before) {
  std::vector<std::uint32_t> last;
  return ui::WaitFor([&] {
    int w = 0, h = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::uint32_t> now = ui::XWindowPixels(d, x, &w, &h);
    const bool settled = !now.empty() && now != before && now == last;
    last = std::move(now);
    return settled;
  });
}

// Slot 3 of the function table: the driver's dialog on a window of the
// probe, opened on the page its start kind names.
TEST_F(ProbeDialogUnderXvfb, ThePageSlotOpensOnTheAskedPage) {
  std::vector<std::uint32_t> shown[2];
  const char* shots[2] = {"probe-page-basic", "probe-page-utility"};
  const long kinds[2] = {1, 3};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(kinds[k]);
    int failed = -1;
    const std::string kind = std::to_string(kinds[k]);
    const auto lines = WithUser({"create", "2600", "bind", "page", kind},
                                [&](Display* d, Window x) {
                                  EXPECT_EQ(ui::DumpXWindowPng(d, x, Png(shots[k])), 0);
                                  int w = 0, h = 0;
                                  shown[k] = ui::XWindowPixels(d, x, &w, &h);
                                  ui::FakeKey(d, x, XK_Return);
                                },
                                &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Find(lines, "page " + kind + ":"), "page " + kind + ": rc=0 state=1") << "OK";
    EXPECT_GT(fs::file_size(Png(shots[k])), 10000u);
  }
  ASSERT_FALSE(shown[0].empty());
  EXPECT_NE(shown[0], shown[1]) << "the utility page, not the first";
}

TEST_F(ProbeDialogUnderXvfb, ThePageSlotCancelledKeepsTheRecordBefore) {
  int failed = -1;
  const std::string before = (root_.path() / "before.dm").string(), after = (root_.path() / "after.dm").string();
  const auto lines = WithUser({"create", "2600", "bind", "devmode-out", before, "page", "1", "devmode-out", after, "get"},
                              [&](Display* d, Window x) {
                                ui::FakeClick(d, x, kPaperSizeBoxX, kPaperSizeBoxY);
                                ui::WaitForSettled(d, x);
                                int w = 0, h = 0;
                                const auto open = ui::XWindowPixels(d, x, &w, &h);
                                ui::FakeKey(d, x, XK_Down);
                                ui::FakeKey(d, x, XK_Return);
                                EXPECT_TRUE(ShowsOtherThan(d, x, open)) << "the list closes on the paper taken";
                                EXPECT_EQ(ui::DumpXWindowPng(d, x, Png("probe-page-changed")), 0);
                                ui::FakeKey(d, x, XK_Escape);
                              },
                              &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Find(lines, "page 1:"), "page 1: rc=0 state=2");
  EXPECT_EQ(zel::test::ReadFile(before), zel::test::ReadFile(after)) << "the record from before the dialog";
  EXPECT_EQ(Find(lines, "  item 2:").rfind("  item 2: value=280 ", 0), 0u) << Find(lines, "  item 2:");
}

}  // namespace
