// Under Xvfb, AlertCenter as StationAgent starts it, over a control PC on
// this computer with the emulated printer: an open front cover raises an
// alert window (its picture is written into ALERTCENTER_DUMP_DIR when set),
// a Space key answers it with its focused default button and the print
// server takes the reply; a clear notice destroys the window; the
// maintenance button makes StationCore start the maintenance launcher at
// item 0311 (with the real launcher its maintenance window opens there and
// closes with the launcher); a second AlertCenter ends at once and SIGTERM ends the first,
// after which StationCore calls back no observer of it. The upper roll
// running out while this PC prints raises the paper end's alert, whose
// default button answers it at the print server.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/emulator_files.h"
#include "emulator/printer_state.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/alertcenter/tests/utf16_file.h"
#include "maintenance/core/ref_table.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "platform/named_objects.h"
#include "platform/private_profile.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/surface.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;

namespace {

constexpr int kCoverOpen = 2001;
constexpr int kUpperPaperEnd = 2111;

// SdkPrint's log line of a printed page ("progress ... page=N type=1"):
// its page, or -1 for another line.
long PrintedPage(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  long page = -1;
  bool printed = false;
  if (!(in >> word) || word != "progress") return -1;
  while (in >> word) {
    if (word.rfind("page=", 0) == 0) page = std::stol(word.substr(5));
    if (word == "type=1") printed = true;
  }
  return printed ? page : -1;
}

// n of the sample photos, in turn.
std::vector<std::string> Photos(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(
        (zel::test::BinDir().parent_path() / "data" / "photos" / ("photo-" + std::to_string(i % 3 + 1) + ".png")).string());
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// The test's table: the open front cover offers OK (1, the default), the
// maintenance window (40) and the help page (90); the upper roll's paper
// end is the shipped table's section (its one button, code 39, the default).
constexpr const char* kTable = R"([2001]
Level=2
ErrorID=E2001
DialogType=1
Beep=1
LogSave=0
Display=1
Message1=The front cover is open.
Message2=Close the front cover.
Buttons=3
ButtonString1=OK
ButtonString2=Maintenance
ButtonString3=Help
DefaultButton=1
ButtonCode1=1
ButtonCode2=40
ButtonCode3=90
ReplyNotice=1
Factor=Front cover open

[2111]
Level=2
ErrorID=E2111
DialogType=1
Beep=1
LogSave=0
Display=1
Message1=The upper roll has run out of paper.
Message2=Load paper on the upper roll, or print the rest on the lower roll.
Buttons=1
ButtonString1=Use the other roll
DefaultButton=39
ButtonCode1=39
ReplyNotice=1
Factor=Paper end (upper roll)

[BUTTON]
1=OK
39=Use the other roll
40=Maintenance
90=Help
)";


class AlertCenterXvfb : public bridgetest::BridgeControlPcFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
    // The print server's status poll and its orders' end monitor look at
    // the printer every quarter second, an eighth of their 2 seconds;
    // StationCore polls as often, idle or printing, so that an event or a
    // printed page reaches the alert program within a look or two. The
    // emulator's start-up stays shorter than a poll. SdkPrint's pages are
    // one product that no other one follows: the print server's ten looks
    // for a next product to join it are 50 ms apart, not 300.
    end_monitor_poll_ms_ = status_poll_ms_ = 250;
    station_poll_ms_ = station_printing_poll_ms_ = 250;
    checkup_ms_ = 200;
    join_retry_ms_ = 50;
    BridgeControlPcFixture::SetUp();
    if (HasFatalFailure()) return;
    // A window listed by the tree may be gone when it is asked about.
    zel::ui::IgnoreXErrors();
    display_ = zel::ui::OpenDisplayWithin();
    ASSERT_NE(display_, nullptr) << "no X connection to " << std::getenv("DISPLAY");
    CRefTable table;
    ASSERT_EQ(table.CheckFile(), 0);
    alerttest::WriteUtf16(zel::PathFromU16(table.Path()), kTable);
    // The maintenance launcher's stand-in records how StationCore starts it.
    record_ = root_.path() / "launcher_args.txt";
    setenv("ZEL_ARG_RECORD", record_.c_str(), 1);
    const fs::path launcher = root_.InstallFolder() / "Maintenance" / "ServiceConsole";
    fs::remove(launcher);
    fs::copy_file(zel::test::BinDir() / "arg_recorder", launcher);
  }
  void TearDown() override {
    BridgeControlPcFixture::TearDown();
    unsetenv("ZEL_ARG_RECORD");
    if (display_) XCloseDisplay(display_);
  }

  // The agent, which starts AlertCenter, with the printer polled and the
  // alert program's observer registered.
  void AlertProgramObserving() {
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    // The control PC sends its events to this PC once it is registered there.
    ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "Set a callback API.(qk)") == 1; }, std::chrono::seconds(60)))
        << Lines("(qk)");
  }
  // Whether a trace line ends in the text (blanks after it aside).
  bool TracedLineEnding(const std::string& end) const {
    std::istringstream in(TraceLog());
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
  }
  std::string Received(int code, int on) const {
    return "Received Event.(qk) PrnID=" + Id() + ", EvtID=" + std::to_string(code) + ", EvtOn=" + std::to_string(on);
  }

  // The viewable top-level X window whose title begins so; 0 when none.
  Window Titled(const std::string& prefix, std::string* title = nullptr) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a;
      if (XFetchName(display_, children[i], &name) && name) {
        if (std::string(name).rfind(prefix, 0) == 0 && XGetWindowAttributes(display_, children[i], &a) &&
            a.map_state == IsViewable) {
          found = children[i];
          if (title) *title = name;
        }
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // The window's picture: written out when asked, and its count of colours.
  std::size_t Screenshot(Window x, const std::string& name) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, x, &a)) return 0;
    XImage* image = XGetImage(display_, x, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    zel::ui::Surface s;
    s.Create(a.width, a.height);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < a.height; ++y)
      for (int x0 = 0; x0 < a.width; ++x0) {
        const auto p = static_cast<std::uint32_t>(XGetPixel(image, x0, y)) & 0xFFFFFF;
        colours.insert(p);
        s.Set(x0, y, p);
      }
    XDestroyImage(image);
    if (const char* folder = std::getenv("ALERTCENTER_DUMP_DIR"))
      zel::ui::DumpPng(s, (fs::path(folder) / name).string());
    return colours.size();
  }
  void Key(Window x, KeySym key) {
    XSetInputFocus(display_, x, RevertToParent, CurrentTime);
    XSync(display_, False);
    const KeyCode kc = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, kc, True, 0);
    XTestFakeKeyEvent(display_, kc, False, 0);
    XSync(display_, False);
  }
  // The open front cover's alert window once it shows (the print server
  // tells the operator PCs of a cover opened at once).
  Window CoverOpenAlert(const std::string& picture) {
    const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
    EXPECT_TRUE(emulator.SetStatus(std::nullopt));
    EXPECT_TRUE(emulator.SetCoverOpen({32}));
    EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), Received(kCoverOpen, 1)) >= 1; }, std::chrono::seconds(120)))
        << Lines("(qk)") << Lines("NotifyEvent");
    Window x = 0;
    std::string title;
    EXPECT_TRUE(WaitFor([&] { return (x = Titled("QM-8200 (", &title)) != 0; }, std::chrono::seconds(30)));
    if (!x) return 0;
    EXPECT_EQ(title.back(), ')') << title;
    // Mapped is not yet painted: the picture is taken once it has settled.
    EXPECT_TRUE(zel::ui::WaitForSettled(display_, x));
    EXPECT_GT(Screenshot(x, picture), 8u) << "a window that shows its texts";
    return x;
  }

  Display* display_ = nullptr;
  fs::path record_;
};

TEST_F(AlertCenterXvfb, AnOpenCoverIsShownAndSpaceAnswersItWithTheDefaultButton) {
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  const Window x = CoverOpenAlert("alertcenter_cover_open.png");
  ASSERT_NE(x, 0u);
  Key(x, XK_space);
  // StationCore takes the answer (the cover event waits for none at the
  // print server, whose table gives it no reply notice).
  EXPECT_TRUE(WaitFor([&] { return TracedLineEnding(", button 1"); }, std::chrono::seconds(30)))
      << Lines("button");
  // The answered entry was the last: the window is hidden.
  EXPECT_TRUE(WaitFor([&] { return Titled("QM-8200 (") == 0; }, std::chrono::seconds(30)));
}

// The printer has received a page it has not printed yet.
bool PrinterHoldsAPage() {
  std::string text;
  if (!qm_emu::ReadFileBytes(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / qm_emu::kStateFile, &text))
    return false;
  qm_emu::PrinterState state;
  qm_emu::ParseState(text, &state);
  return state.pending_pages > 0;
}

// The print server tells a paper end only to the PC whose product it
// prints: SdkPrint prints three pages from this PC, the upper roll runs out
// after the first, and the operator answers the alert with Space. SdkPrint
// answers only the question of which roll follows (31: source 0).
TEST_F(AlertCenterXvfb, AnUpperPaperEndWhileThisPcPrintsIsShownAndSpaceRepliesWithItsDefaultButton) {
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 1000; }));
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  const auto photos = Photos(3);
  std::vector<std::string> args = {Bin("SdkPrint"), "--printer", Id(), "--source", "0", "--reply", "2129=31",
                                   "--reply", "2130=31", "--limit", "240"};
  args.insert(args.end(), photos.begin(), photos.end());
  Child app(args);
  // A page's length is set when the page before it ends (the first's when
  // it arrives): the first page lasts a second, the second three, so that
  // the paper end set once the first is printed comes within the second.
  ASSERT_TRUE(WaitFor([] { return PrinterHoldsAPage(); }, std::chrono::seconds(120)));
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 3000; }));
  std::vector<std::string> log;
  bool ended_paper = false;
  while (!ended_paper) {
    const auto line = app.ReadLine(std::chrono::seconds(120));
    ASSERT_TRUE(line) << Join(log) << Lines("PSC$");
    log.push_back(*line);
    if (PrintedPage(*line) >= 0) ended_paper = emulator.SetPaperEnd(qm_emu::PaperEnd::kUpper);
  }
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), Received(kUpperPaperEnd, 1)) >= 1; }, std::chrono::seconds(120)))
      << Lines("(qk)") << Lines("Event from");
  // The paper end has stopped the printer within the second page, whose
  // length was set when the first was printed; the last page no longer
  // races anything and lasts a look.
  ASSERT_TRUE(emulator.Update([](qm_emu::ControlSettings& s) { s.page_ms = 250; }));
  Window x = 0;
  std::string title;
  ASSERT_TRUE(WaitFor([&] { return (x = Titled("QM-8200 (", &title)) != 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(title.back(), ')') << title;
  EXPECT_TRUE(zel::ui::WaitForSettled(display_, x));
  EXPECT_GT(Screenshot(x, "alertcenter_upper_paper_end.png"), 8u) << "a window that shows its texts";
  Key(x, XK_space);
  EXPECT_TRUE(WaitFor([&] { return TracedLineEnding(", button 39"); }, std::chrono::seconds(30)))
      << Lines("button") << Lines("(qk)") << Lines("2111");
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), "Reply Event=2111, bSelfReply=0") >= 1; }, std::chrono::seconds(60)))
      << Lines("Reply Event") << Lines("ReplyEvent");
  // The answered entry was the only one: the window is hidden.
  EXPECT_TRUE(WaitFor([&] { return Titled("QM-8200 (") == 0; }, std::chrono::seconds(30)));
  // The roll reloaded, the print goes on to its end.
  ASSERT_TRUE(emulator.SetPaperEnd(qm_emu::PaperEnd::kNone));
  while (auto line = app.ReadLine(std::chrono::seconds(240))) log.push_back(*line);
  EXPECT_EQ(app.Wait(std::chrono::seconds(60)).value_or(-1), 0) << Join(log) << Lines("PSC$");
  std::map<long, int> printed;
  for (const auto& line : log)
    if (PrintedPage(line) >= 0) ++printed[PrintedPage(line)];
  EXPECT_EQ(printed.size(), 3u) << Join(log);
  EXPECT_EQ(Count(TraceLog(), "Reply Event=2111"), 1u) << "answered once, by the operator" << Lines("Reply Event");
}

TEST_F(AlertCenterXvfb, AClearedFaultThatIsStillListedDestroysItsWindow) {
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  ASSERT_NE(CoverOpenAlert("alertcenter_cover_open_listed.png"), 0u);
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").SetCoverOpen({}));
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), Received(kCoverOpen, 0)) >= 1; }, std::chrono::seconds(90)))
      << Lines("(qk)");
  EXPECT_TRUE(WaitFor([&] { return Titled("QM-8200 (") == 0; }, std::chrono::seconds(30)));
}

TEST_F(AlertCenterXvfb, TheMaintenanceButtonStartsTheLauncherAtItsItem) {
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  const Window x = CoverOpenAlert("alertcenter_cover_open_maintenance.png");
  ASSERT_NE(x, 0u);
  // From the default button to the next one, code 40.
  Key(x, XK_Tab);
  Key(x, XK_space);
  EXPECT_TRUE(WaitFor([&] { return TracedLineEnding(", button 40"); }, std::chrono::seconds(30)))
      << Lines("button");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record_) && zel::test::ReadFile(record_).find("\n\n") != std::string::npos; },
                      std::chrono::seconds(30)));
  const std::string args = zel::test::ReadFile(record_);
  EXPECT_NE(args.find("\n/f:setting\n/u:operator\n/p:" + Id() + "\n"), std::string::npos) << args;
  char16_t item[kXmlValueChars] = {};
  ASSERT_TRUE(ReadXmlValue(bridgetest::Path(7, true).c_str(), u"TreeItemName_OP", item));
  EXPECT_EQ(zel::ToUtf8(std::u16string(item)), "0311");
}

// With the real maintenance launcher staged, the maintenance button opens
// its maintenance window at item 0311.
TEST_F(AlertCenterXvfb, TheMaintenanceButtonOpensTheMaintenanceWindowAtItsItem) {
  const fs::path launcher = root_.InstallFolder() / "Maintenance" / "ServiceConsole";
  fs::remove(launcher);
  fs::create_symlink(zel::test::BinDir() / "ServiceConsole", launcher);
  // Its hidden selection window looks every quarter second (not 2 s)
  // whether the maintenance window is still open.
  const std::u16string settings = bridgetest::Path(7, true);
  fs::create_directories(fs::path(zel::ToUtf8(settings)).parent_path());
  ASSERT_EQ(WriteXmlValue(settings.c_str(), u"HiddenRefreshTime", u"250"), 0);
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  const Window x = CoverOpenAlert("alertcenter_cover_open_for_maintenance.png");
  ASSERT_NE(x, 0u);
  Key(x, XK_Tab);
  Key(x, XK_space);
  EXPECT_TRUE(WaitFor([&] { return TracedLineEnding(", button 40"); }, std::chrono::seconds(30))) << Lines("button");
  Window maintenance = 0;
  std::string title;
  ASSERT_TRUE(WaitFor([&] { return (maintenance = Titled("0311.", &title)) != 0; }, std::chrono::seconds(120)))
      << Lines("ServiceConsole") << Lines("MaintenanceDlg");
  // The item's name and code, then the printer's name and identification.
  EXPECT_EQ(title.rfind("0311.Cleaning  [0311]  QM-8200  (", 0), 0u) << title;
  EXPECT_EQ(title.back(), ')') << title;
  EXPECT_TRUE(zel::ui::WaitForSettled(display_, maintenance));
  EXPECT_GT(Screenshot(maintenance, "alertcenter_maintenance_window.png"), 8u);
  // The operator clicks its Close button, below the item tree at the
  // window's bottom left (as the picture shows it).
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display_, maintenance, &a));
  zel::ui::SendClick(display_, maintenance, 118, a.height - 25);
  EXPECT_TRUE(WaitFor([&] { return Titled("0311.") == 0; }, std::chrono::seconds(60)));
  // The launcher ends with its window: its single-instance object is gone.
  EXPECT_TRUE(WaitFor([&] { return !zel::NamedObjectExists("ZEL_Maintenance_B"); }, std::chrono::seconds(60)))
      << Lines("ServiceConsole");
}

TEST_F(AlertCenterXvfb, ASecondStartEndsAtOnceAndTheStopEndsTheFirst) {
  ASSERT_NO_FATAL_FAILURE(AlertProgramObserving());
  const fs::path pid_file = zel::ServicePidFile("AlertCenter");
  ASSERT_TRUE(fs::exists(pid_file));
  const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
  {
    Child second({(root_.InstallFolder() / "Maintenance" / "AlertCenter").string()});
    EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 0);
  }
  EXPECT_EQ(Titled("AlertDesk"), 0u) << "no window of either";
  EXPECT_EQ(std::stoi(zel::test::ReadFile(pid_file)), pid);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(pid_file) && ::kill(pid, 0) != 0; }, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  EXPECT_EQ(Count(TraceLog(), "Don't free library.(qk)"), 0u);
  // StationCore keeps no observer of the ended program: the cover's on and
  // off notices after the stop reach the other client's observer, and
  // StationCore calls back no one else (a callback to the ended program
  // would fail and be traced).
  ASSERT_EQ(client_->AskCode("observe 0"), 0);
  const auto emulator = qm_emu::EmulatorControl::ForPrinter(u"QM-8200");
  ASSERT_TRUE(emulator.SetCoverOpen({32}));
  EXPECT_TRUE(client_->WaitNotice("event 0 " + Id() + " ", std::chrono::seconds(90))) << client_->Unclaimed();
  ASSERT_TRUE(emulator.SetCoverOpen({}));
  EXPECT_TRUE(client_->WaitNotice("event 0 " + Id() + " ", std::chrono::seconds(90))) << client_->Unclaimed();
  EXPECT_EQ(Count(TraceLog(), "NotifyEventNotification() error"), 0u) << Lines("NotifyEventNotification");
  EXPECT_EQ(Count(TraceLog(), "RPC Error #"), 0u) << Lines("RemoteCallback");
}

}  // namespace
