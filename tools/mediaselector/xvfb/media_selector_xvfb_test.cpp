// Under Xvfb: MediaSelector started from the installation as a user starts
// it: the access code typed, the main dialog connected to the printer, a
// paper set chosen and applied (the printer's panel LEDs change), Close
// ending the program; a paper-set file that does not read ends it at once.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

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

// The main dialog and the message box of a second start both carry this title, so telling them
// apart takes the window id as well.
constexpr const char* kMainTitle = "NORVO QM-8200 Media Selector";

// Counts the distinct pixel values of the window. A window filled with one flat colour gives 1, so
// the tests' lower bounds of 4 and 8 show that its contents were really painted.
std::size_t Colours(Display* d, Window x) {
  int w = 0, h = 0;
  const auto pixels = zel::ui::XWindowPixels(d, x, &w, &h);
  return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

// Writes the window as a PNG only when MEDIASELECTOR_DUMP_DIR is set; otherwise the call does
// nothing. A failed write is reported but lets the test go on.
void Dump(Display* d, Window x, const char* name) {
  if (const char* folder = std::getenv("MEDIASELECTOR_DUMP_DIR")) {
    EXPECT_EQ(zel::ui::DumpXWindowPng(d, x, (fs::path(folder) / name).string()), 0);
  }
}

// A viewable top-level window of that title other than the one given.
Window OtherTitled(Display* d, const std::string& title, Window other) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    // The order of the tests matters: XFetchName comes last because it allocates the name, which
    // is freed below. Windows that are not mapped are passed over, so a match is one the user
    // could see.
    if (kids[i] != other && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
        XFetchName(d, kids[i], &name) && name) {
      if (title == name) found = kids[i];
      XFree(name);
    }
  }
  // Xlib allocates the child list and leaves it null when the root has no children.
  if (kids) XFree(kids);
  return found;
}

// No window has the id 0, so nothing is left out of the search.
Window Titled(Display* d, const std::string& title) { return OtherTitled(d, title, 0); }

// Reads the panel's LED values from the printer's state file. The answer is empty when the file
// cannot be opened or has no such line, so callers that poll simply try again.
std::string Leds(const fs::path& state) {
  std::ifstream in(state);
  std::string line, leds;
  bool panel = false;
  while (std::getline(in, line)) {
    // With CRLF line ends the carriage return would stay on the line, and "[Panel]" would not
    // compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each section header sets the flag anew, so a Media line under "[Engine]" is not taken.
    if (line.rfind("[", 0) == 0) panel = line == "[Panel]";
    // The 6 is the length of "Media=": "Media=16,17" leaves "16,17".
    if (panel && line.rfind("Media=", 0) == 0) leds = line.substr(6);
  }
  return leds;
}

// Prepares a staged installation, a printer with known LEDs and a display connection; each test
// starts the tool itself, so it can first change files or the printer's replies.
class MediaSelectorXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = zel::ui::OpenDisplayWithin();
    ASSERT_NE(d_, nullptr);
    zel::ui::IgnoreXErrors();
    ASSERT_TRUE(fs::is_regular_file(tool_));
    const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    fs::create_directories(control.Folder());
    state_ = control.Folder() / qm_emu::kStateFile;
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the printer starts below.
    std::ofstream(state_) << "[Engine]\nMode=240\n[Panel]\nMedia=16,17,18,16,17,18,16,-1\n";
    printer_ = zel::test::StartInstalledPrinter();
    so_.extra_env["ZEL_UI_PRESENTER"] = "x11";
  }
  void TearDown() override {
    // TearDown also runs when SetUp stops at a failed assertion, and the display may then be null.
    if (d_) XCloseDisplay(d_);
  }
  Display* d_ = nullptr;
  // Declared before the tool's path, whose initializer uses it, and before the printer, which is
  // therefore destroyed first.
  zel::test::StagedRoot root_;
  fs::path tool_ = root_.InstallFolder() / "Controller" / "MediaSelector";
  fs::path state_;
  std::unique_ptr<zel::test::PrinterEmulator> printer_;
  zel::SpawnOptions so_;
};

TEST_F(MediaSelectorXvfb, TheAccessCodeOpensTheConnectedDialogAndApplyWritesTheLeds) {
  const pid_t pid = zel::SpawnProcess({tool_.string()}, so_);
  ASSERT_GT(pid, 0);
  Window code = 0;
  // The lambda stores the window it finds, so the id is valid once the wait succeeds; until then
  // it is 0.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (code = Titled(d_, "Access code")) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, code));
  EXPECT_GT(Colours(d_, code), 8u);
  for (KeySym k : {XK_8, XK_4, XK_3, XK_6}) zel::ui::FakeKey(d_, code, k);
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, code));
  Dump(d_, code, "mediaselector_access_code.png");
  zel::ui::FakeKey(d_, code, XK_Return);

  Window main = 0;
  // The dialog connects before it shows.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (main = Titled(d_, kMainTitle)) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, main));
  EXPECT_GT(Colours(d_, main), 8u);
  Dump(d_, main, "mediaselector_main_connected.png");
  // Connecting must leave the LEDs as they were; the change seen later then comes from Apply.
  ASSERT_EQ(Leds(state_), "16,17,18,16,17,18,16,-1");

  // The focus is on the printer list: the set list is next; the set after
  // the current setting is "Photo standard".
  zel::ui::FakeKey(d_, main, XK_Tab);
  zel::ui::FakeKey(d_, main, XK_Down);
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, main));
  Dump(d_, main, "mediaselector_main_set.png");
  // Position 4, then Apply.
  zel::ui::FakeKey(d_, main, XK_Tab);
  // The first Tab reached the list of position 4, which stays as it is; this one reaches Apply,
  // and the space presses it.
  zel::ui::FakeKey(d_, main, XK_Tab);
  zel::ui::FakeKey(d_, main, XK_space);
  // The first four values stay 16,17,18,16; the last four go from 17,18,16,-1 to 16,17,-1,-1. The
  // tool is another process, so the file is polled.
  EXPECT_TRUE(zel::ui::WaitFor([&] { return Leds(state_) == "16,17,18,16,16,17,-1,-1"; }, 30s)) << Leds(state_);
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, main));
  Dump(d_, main, "mediaselector_main_applied.png");

  // A second start: "ErrorMultiBoot", then its end.
  const pid_t second = zel::SpawnProcess({tool_.string()}, so_);
  ASSERT_GT(second, 0);
  Window box = 0;
  // The first instance is still running under the same title, so its window is excluded.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (box = OtherTitled(d_, kMainTitle, main)) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, box));
  Dump(d_, box, "mediaselector_multiboot.png");
  zel::ui::FakeKey(d_, box, XK_Return);
  // A wait that yields no exit code becomes -1, which matches neither the 1 expected here nor the
  // 0 expected after Close.
  EXPECT_EQ(zel::WaitProcess(second, 30s).value_or(-1), 1);

  // Close is the tab stop after Apply.
  zel::ui::FakeKey(d_, main, XK_Tab);
  zel::ui::FakeKey(d_, main, XK_space);
  EXPECT_EQ(zel::WaitProcess(pid, 30s).value_or(-1), 0);
}

TEST_F(MediaSelectorXvfb, AnUnreadablePaperSetFileShowsTheFatalMessageAndEnds) {
  const fs::path sets = root_.InstallFolder() / "Controller" / "ZELPTTable.xml";
  fs::remove(sets);
  // Both elements are left open, so the XML is not well formed.
  std::ofstream(sets) << "<media_table><media_set id=\"0\">";
  const pid_t pid = zel::SpawnProcess({tool_.string()}, so_);
  ASSERT_GT(pid, 0);
  Window box = 0;
  // Titles are compared whole: this one has no space, unlike the busy box's "Media Selector".
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (box = Titled(d_, "MediaSelector")) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, box));
  EXPECT_GT(Colours(d_, box), 4u);
  Dump(d_, box, "mediaselector_fatal.png");
  // Checked while the message is still up: the failure comes before the code is asked for.
  EXPECT_EQ(Titled(d_, "Access code"), 0u);
  zel::ui::FakeKey(d_, box, XK_Return);
  EXPECT_EQ(zel::WaitProcess(pid, 30s).value_or(-1), 1);
}

TEST_F(MediaSelectorXvfb, ASlowPrinterShowsTheBusyBoxWhileTheDialogConnects) {
  // Each reply a little slower than the box's 0.8 s delay: the connection's
  // several replies keep the box up until it has been looked at; then the
  // printer answers at once.
  const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
  // Set before the tool starts, so that its first requests already meet the delay.
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& c) { c.reply_delay_ms = 900; }));
  const pid_t pid = zel::SpawnProcess({tool_.string()}, so_);
  ASSERT_GT(pid, 0);
  Window code = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (code = Titled(d_, "Access code")) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, code));
  for (KeySym k : {XK_8, XK_4, XK_3, XK_6, XK_Return}) zel::ui::FakeKey(d_, code, k);
  Window busy = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (busy = Titled(d_, "Media Selector")) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, busy));
  EXPECT_GT(Colours(d_, busy), 8u);
  Dump(d_, busy, "mediaselector_busy.png");
  ASSERT_TRUE(control.Update([](qm_emu::ControlSettings& c) { c.reply_delay_ms = 0; }));
  // Connected: the box goes.
  Window main = 0;
  // Both conditions are tested in the same poll: the main dialog is visible and the busy box is
  // gone.
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (main = Titled(d_, kMainTitle)) != 0 && Titled(d_, "Media Selector") == 0; },
                               60s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d_, main));
  kill(pid, SIGTERM);
  // The exit code is not checked, as a signal ended the tool; the wait keeps the process from
  // outliving the staged installation.
  zel::WaitProcess(pid, 30s);
}

// No printer emulator on the queue's port: with the marker file the tool
// reaches the printer through machine control's built-in emulator.
TEST(MediaSelectorMarkerXvfb, TheMarkerConnectsThroughTheBuiltInEmulator) {
  Display* d = zel::ui::OpenDisplayWithin();
  ASSERT_NE(d, nullptr);
  zel::ui::IgnoreXErrors();
  zel::test::StagedRoot root;
  zel::test::CreatePrinterQueue(zel::test::kInstalledPrinterName);
  const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
  fs::create_directories(control.Folder());
  const fs::path state = control.Folder() / qm_emu::kStateFile;
  std::ofstream(state) << "[Engine]\nMode=240\n[Panel]\nMedia=16,17,18,16,17,18,16,-1\n";
  // Opening the stream creates the empty marker file, which has to exist before the tool starts.
  std::ofstream(EmulatorMarkerPath()) << "";
  zel::SpawnOptions so;
  so.extra_env["ZEL_UI_PRESENTER"] = "x11";
  const pid_t pid = zel::SpawnProcess({(root.InstallFolder() / "Controller" / "MediaSelector").string()}, so);
  ASSERT_GT(pid, 0);
  Window code = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (code = Titled(d, "Access code")) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d, code));
  for (KeySym k : {XK_8, XK_4, XK_3, XK_6, XK_Return}) zel::ui::FakeKey(d, code, k);
  Window main = 0;
  ASSERT_TRUE(zel::ui::WaitFor([&] { return (main = Titled(d, kMainTitle)) != 0; }, 30s));
  ASSERT_TRUE(zel::ui::WaitForSettled(d, main));
  Dump(d, main, "mediaselector_marker_connected.png");
  // The same path as in the first test, sent in one go: set list, next set, position 4, Apply,
  // press.
  for (KeySym k : {XK_Tab, XK_Down, XK_Tab, XK_Tab, XK_space}) zel::ui::FakeKey(d, main, k);
  EXPECT_TRUE(zel::ui::WaitFor([&] { return Leds(state) == "16,17,18,16,16,17,-1,-1"; }, 30s)) << Leds(state);
  ASSERT_TRUE(zel::ui::WaitForSettled(d, main));
  zel::ui::FakeKey(d, main, XK_Tab);
  zel::ui::FakeKey(d, main, XK_space);
  EXPECT_EQ(zel::WaitProcess(pid, 30s).value_or(-1), 0);
  XCloseDisplay(d);
}

}  // namespace
