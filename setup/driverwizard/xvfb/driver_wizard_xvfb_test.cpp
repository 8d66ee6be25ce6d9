// DriverWizard's start failure as a user sees it under Xvfb: without
// NODISP the box shows the settings' text under the caption of the run's
// language; the window manager's close ends the program and the caller
// learns the failure. Screenshots go to DRIVERWIZARD_DUMP_DIR when set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/ui/dialogs/network_enum.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"
// Xlib's macros come last.
#include "platform/ui/xvfb/x_user.h"
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace std::chrono_literals;

std::vector<std::pair<unsigned long, long>> g_completions;

ui::LRESULT CallerProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m == 0x7FF1) {
    g_completions.emplace_back(static_cast<unsigned long>(w), static_cast<long>(l));
    return 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

// A spawned run still going when its test leaves (a failed assertion) is
// killed and reaped, so that its windows do not stay for the next tests.
// One the test has waited for is not this process's child any more.
class EndsRun {
 public:
  explicit EndsRun(pid_t pid) : pid_(pid) {}
  ~EndsRun() {
    int st = 0;
    if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      zel::WaitProcess(pid_);
    }
  }
  EndsRun(const EndsRun&) = delete;
  EndsRun& operator=(const EndsRun&) = delete;

 private:
  pid_t pid_;
};

// The root goes with the test: the driver's copies are not forced to disk.
void UnforcedDriverCopies() {
  zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
}

std::string Dump(const char* name) {
  const char* dir = std::getenv("DRIVERWIZARD_DUMP_DIR");
  return dir ? (fs::path(dir) / name).string() : std::string();
}

TEST(DriverWizardXvfb, StartFailureShowsTheBoxOfTheLanguage) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::TempRoot root;
  const fs::path media = root.path() / "Media";
  fs::create_directories(media);
  for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat"})
    fs::copy_file(zel::test::BinDir() / name, media / name);
  ui::WNDCLASSEXW c{};
  c.lpfnWndProc = CallerProc;
  c.lpszClassName = u"RecordingCaller";
  ui::RegisterClassExW(&c);
  ui::HWND caller = ui::CreateWindowExW(0, u"RecordingCaller", u"caller", ui::WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
  ASSERT_NE(caller, nullptr);
  ASSERT_TRUE(ui::ServeWindowMessages());
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);

  // Before the scripts are read no language section is chosen yet: the
  // missing script is told in English whatever the language.
  struct Case {
    const char* language;
    bool script;
    long message;
    const char* caption;
    const char* png;
  } cases[] = {
      {"/LID:0x0411", false, 1101, "Setup", "driverwizard-1101.png"},
      {"/LID:0x0409", true, 1100, "Setup", "driverwizard-1100-en.png"},
      {"/LID:0x0411", true, 1100, "NORVO セットアップ ユーティリティー", "driverwizard-1100-ja.png"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.language);
    g_completions.clear();
    std::error_code ec;
    fs::remove(media / "nvsetup.eif", ec);
    if (cs.script) zel::test::WriteFile(media / "nvsetup.eif", "[setup]\r\neifversion=7.60\r\n");
    const pid_t pid = zel::SpawnProcess(
        {(media / "DriverWizard").string(), cs.language, "/W32:" + std::to_string(ui::IdOfHandle(caller))});
    const EndsRun ends_run(pid);
    ASSERT_GT(pid, 0);
    std::string title;
    Window box = 0;
    ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindViewableTitled(display, cs.caption, &title)) != 0; }, 60s));
    EXPECT_EQ(title, cs.caption);
    EXPECT_TRUE(ui::WaitForSettled(display, box));
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display, box, &w, &h);
    ASSERT_FALSE(pixels.empty());
    // The text is drawn dark on the box's light face: neither a black box
    // nor an empty one.
    std::size_t dark = 0, light = 0;
    for (std::uint32_t p : pixels) {
      const unsigned lum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      if (lum < 150) ++dark;
      if (lum > 600) ++light;
    }
    EXPECT_GT(light, pixels.size() / 2);
    EXPECT_GT(dark, 100u);
    if (const auto png = Dump(cs.png); !png.empty()) EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
    // Close gives OK on an OK-only box; the start ends.
    std::optional<int> status;
    ASSERT_TRUE(zel::test::WaitFor([&] {
      ui::SendDeleteWindow(display, box);
      ui::WaitMessageFor(20);
      ui::PumpUntilIdle();
      if (!status) status = zel::WaitProcess(pid, 200ms);
      return status.has_value();
    }, 60s));
    ui::PumpUntilIdle();
    EXPECT_EQ(*status, 2);
    ASSERT_EQ(g_completions.size(), 1u);
    EXPECT_EQ(g_completions[0], std::make_pair(3ul, cs.message));
  }
  XCloseDisplay(display);
  ui::DestroyWindow(caller);
}

// No window of the caption is left on the screen. An ended run's windows
// go only once the X server has seen its connection close, which may come
// after the process has been waited for: a run whose windows are looked
// for by their caption starts after the earlier ones are gone.
bool NoWindowTitled(Display* d, const std::string& caption) {
  return ui::WaitFor([&] { return ui::FindViewableTitled(d, caption) == 0; }, 30s);
}

// The main window of a run that shows a sheet or the agreement after it:
// the lowest window of the caption on the screen, looked for again once
// the presenter has answered, when the windows of the run's first rounds
// are all on the screen. The presenter answers after a round (once the
// run's threads are done: not while a step's information dialog is to be
// seen).
Window MainTitled(Display* d, const std::string& caption) {
  const Window first = ui::FindViewableTitled(d, caption);
  if (first == 0) return 0;
  ui::WaitForPresented(d, first);
  return ui::FindViewableTitled(d, caption);
}

// A viewable top-level window titled with the text, none of `others`.
Window FindOtherTitled(Display* d, const std::string& part, const std::vector<Window>& others) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (std::find(others.begin(), others.end(), kids[i]) == others.end() && XGetWindowAttributes(d, kids[i], &a) &&
        a.map_state == IsViewable &&
        XFetchName(d, kids[i], &name) && name) {
      if (std::string(name).find(part) != std::string::npos) found = kids[i];
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// An installation run with the printer named on the command line, outside
// choice mode and without NODISP: the main window shows while the driver goes in, then the
// completion box; its OK ends the run as completed.
TEST(DriverWizardXvfb, InstallationShowsTheWindowAndTheCompletion) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  ASSERT_TRUE(fs::exists(setup / "DriverWizard"));
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n[photoapp]\r\n\"NORVO QM-8200\"=1\r\n");
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  ASSERT_TRUE(NoWindowTitled(display, caption));
  // Not in choice mode: the pages are not needed, the package route runs.
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/P:NORVO QM-8200", "/NOLA"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  Window main = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (main = ui::FindViewableTitled(display, caption)) != 0; }, 60s));
  // The information dialog shows each long step under the same caption
  // (480 x 240 with its frame; its client area shows); it is gone before
  // the completion box.
  Window box = 0;
  bool info_shown = false, info_dumped = false;
  ASSERT_TRUE(ui::WaitFor([&] {
    box = FindOtherTitled(display, caption, {main});
    if (box == 0) return false;
    XWindowAttributes a;
    if (XGetWindowAttributes(display, box, &a) && a.width >= 470 && a.width <= 484 && a.height >= 210 &&
        a.height <= 244) {
      // It animates, so it never settles: a picture of it once it has drawn.
      info_shown = true;
      if (!info_dumped) {
        const auto png = Dump("driverwizard-install-info.png");
        info_dumped = png.empty() || ui::DumpXWindowPng(display, box, png) == 0;
      }
      return false;
    }
    return true;
  }, 120s));
  EXPECT_TRUE(info_shown);
  EXPECT_TRUE(ui::WaitForSettled(display, box));
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display, box, &w, &h);
  ASSERT_FALSE(pixels.empty());
  std::size_t dark = 0;
  for (std::uint32_t p : pixels)
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150) ++dark;
  EXPECT_GT(dark, 100u);
  if (const auto png = Dump("driverwizard-install-done.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
  std::optional<int> status;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    ui::SendDeleteWindow(display, box);
    ui::WaitMessageFor(20);
    ui::PumpUntilIdle();
    if (!status) status = zel::WaitProcess(pid, 200ms);
    return status.has_value();
  }, 60s));
  ui::PumpUntilIdle();
  // The process's status tells the completion (the caller window of this
  // process serves the first test's root only).
  EXPECT_EQ(*status, 0);
  XCloseDisplay(display);
}

// The setup's windows of one caption, told apart as a user sees them: the
// main window, the information dialog (480 x 240 with its frame) and the
// others in the order they came up.
struct CaptionWindows {
  Display* d;
  std::string caption;
  Window main = 0;
  std::vector<Window> known;
  static bool InfoSized(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.width >= 470 && a.width <= 484 && a.height >= 210 && a.height <= 244;
  }
  // A viewable window of the caption that is none of the known ones nor
  // the information dialog; 0 when none is.
  Window Next() {
    std::vector<Window> skip = known;
    skip.push_back(main);
    for (int tries = 0; tries < 8; ++tries) {
      Window w = FindOtherTitled(d, caption, skip);
      if (w == 0) return 0;
      if (!InfoSized(d, w)) return w;
      skip.push_back(w);
    }
    return 0;
  }
  bool Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }
};

// A box of the caption other than `others` and the information dialog.
Window FindBox(Display* d, const std::string& caption, std::vector<Window> others) {
  for (int tries = 0; tries < 8; ++tries) {
    Window w = FindOtherTitled(d, caption, others);
    if (w == 0 || !CaptionWindows::InfoSized(d, w)) return w;
    others.push_back(w);
  }
  return 0;
}

// Whether a window stands above another among the screen's top windows.
bool StacksAbove(Display* d, Window upper, Window lower) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return false;
  long up = -1, low = -1;
  for (unsigned i = 0; i < n; ++i) {
    if (kids[i] == upper) up = i;
    if (kids[i] == lower) low = i;
  }
  if (kids != nullptr) XFree(kids);
  return up >= 0 && low >= 0 && up > low;
}

std::size_t DarkPixels(Display* d, Window w) {
  int width = 0, height = 0;
  std::size_t dark = 0;
  for (std::uint32_t p : ui::XWindowPixels(d, w, &width, &height))
    if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150) ++dark;
  return dark;
}

// The dark pixels of a window once it shows more than at_least of them,
// within 10 s: a window that has settled on a loaded machine may not have
// drawn its text yet.
std::size_t DarkPixelsOver(Display* d, Window w, std::size_t at_least) {
  std::size_t dark = 0;
  ui::WaitFor([&] { return (dark = DarkPixels(d, w)) > at_least; }, 10s);
  return dark;
}

// The licence agreement of a run with the printer on the command line:
// its text shows and Page Down scrolls it; Decline then No keeps it,
// Decline then Yes ends the run as cancelled; Accept goes on to the end.
TEST(DriverWizardXvfb, AgreementDeclineKeepsOrCancelsAndAcceptGoesOn) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  fs::create_directories(setup);
  for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat"})
    if (!fs::exists(setup / name)) fs::copy_file(zel::test::BinDir() / name, setup / name);
  if (!fs::exists(setup / "NV_DIFX01.so")) fs::copy_file(zel::test::LibDir() / "NV_DIFX01.so", setup / "NV_DIFX01.so");
  // The staged script gives way to this test's own (a new file, never a link).
  fs::remove(setup / "nvsetup.eif");
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n[photoapp]\r\n\"NORVO QM-8200\"=1\r\n"
                       "[licenseagreement]\r\n\"NORVO QM-8200\"=\"License.htm\"\r\n");
  std::string html = "<html><head><title>Licence</title></head><body><h1>SOFTWARE LICENCE AGREEMENT</h1>";
  for (int i = 1; i <= 40; ++i)
    html += "<p>" + std::to_string(i) + ". Clause number " + std::to_string(i) + " of the terms &amp; conditions.</p>";
  html += "</body></html>";
  zel::test::WriteFile(setup / "License.htm", html);
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";

  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accept" : "decline");
    ASSERT_TRUE(NoWindowTitled(display, caption));
    const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/LID:0x0409", "/P:NORVO QM-8200"});
    const EndsRun ends_run(pid);
    ASSERT_GT(pid, 0);
    CaptionWindows wins{display, caption};
    ASSERT_TRUE(ui::WaitFor([&] { return (wins.main = MainTitled(display, caption)) != 0; }, 60s));
    Window la = 0;
    ASSERT_TRUE(ui::WaitFor([&] { return (la = wins.Next()) != 0; }, 60s));
    wins.known.push_back(la);
    ASSERT_TRUE(ui::WaitForSettled(display, la));
    EXPECT_GT(DarkPixelsOver(display, la, 500u), 500u);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display, la, &a));
    int w = 0, h = 0;
    const std::vector<std::uint32_t> before = ui::XWindowPixels(display, la, &w, &h);
    if (const auto png = Dump(accept ? "driverwizard-agreement.png" : "driverwizard-agreement-decline.png"); !png.empty())
      EXPECT_EQ(ui::DumpXWindowPng(display, la, png), 0);
    // The loaded text has the keys: Page Down scrolls it.
    ui::FakeKey(display, la, XK_Page_Down);
    EXPECT_TRUE(ui::WaitFor([&] {
      int w2 = 0, h2 = 0;
      return ui::XWindowPixels(display, la, &w2, &h2) != before;
    }, 10s));
    if (const auto png = Dump("driverwizard-agreement-paged.png"); !png.empty() && !accept)
      EXPECT_EQ(ui::DumpXWindowPng(display, la, png), 0);
    // The buttons stand 32 pixels above the client's bottom, left and right
    // of its middle.
    const int button_y = a.height - 40;
    std::optional<int> status;
    if (accept) {
      ui::FakeClick(display, la, a.width / 2 - 110, button_y);
    } else {
      // No is the default button (Enter); Tab takes the focus to Yes.
      for (KeySym answer : {XK_n, XK_y}) {
        ui::FakeClick(display, la, a.width / 2 + 34, button_y);
        Window box = 0;
        ASSERT_TRUE(ui::WaitFor([&] { return (box = wins.Next()) != 0; }, 30s));
        EXPECT_TRUE(ui::WaitForSettled(display, box));
        if (answer == XK_n) {
          if (const auto png = Dump("driverwizard-agreement-question.png"); !png.empty())
            EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
        }
        if (answer == XK_y) ui::FakeKey(display, box, XK_Tab);
        ui::FakeKey(display, box, XK_Return);
        ASSERT_TRUE(ui::WaitFor([&] { return !wins.Viewable(box); }, 30s));
        if (answer == XK_n) {
          std::this_thread::sleep_for(300ms);
          EXPECT_TRUE(wins.Viewable(la));
        }
      }
    }
    // Then the final box: "Setup cancelled." or the completion; Enter ends
    // the run.
    Window done = 0;
    ASSERT_TRUE(ui::WaitFor([&] {
      done = wins.Next();
      return done != 0 && done != la;
    }, 120s));
    EXPECT_TRUE(ui::WaitForSettled(display, done));
    EXPECT_GT(DarkPixelsOver(display, done, 100u), 100u);
    if (const auto png = Dump(accept ? "driverwizard-agreement-done.png" : "driverwizard-cancelled.png"); !png.empty())
      EXPECT_EQ(ui::DumpXWindowPng(display, done, png), 0);
    ASSERT_TRUE(zel::test::WaitFor([&] {
      if (wins.Viewable(done)) ui::FakeKey(display, done, XK_Return);
      if (!status) status = zel::WaitProcess(pid, 300ms);
      return status.has_value();
    }, 60s));
    EXPECT_EQ(*status, accept ? 0 : 3);
    // The animation files are gone with the run.
    for (const char* f : {"FileCopy.avi", "FindEath.avi", "Install.avi"}) {
      bool left = false;
      for (const auto& e : fs::recursive_directory_iterator(root.path(), fs::directory_options::skip_permission_denied))
        left |= e.path().filename() == f;
      EXPECT_FALSE(left) << f;
    }
  }
  XCloseDisplay(display);
}

// Without /P the sheet asks: its model page shows the script's model with
// its icon and the version line; Enter (OK) installs it, Esc (Cancel) ends
// the run as cancelled.
TEST(DriverWizardXvfb, SheetChoosesTheModelOrCancels) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  fs::create_directories(setup);
  for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat"})
    if (!fs::exists(setup / name)) fs::copy_file(zel::test::BinDir() / name, setup / name);
  if (!fs::exists(setup / "NV_DIFX01.so")) fs::copy_file(zel::test::LibDir() / "NV_DIFX01.so", setup / "NV_DIFX01.so");
  // The staged script gives way to this test's own (a new file, never a link).
  fs::remove(setup / "nvsetup.eif");
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n[photoapp]\r\n\"NORVO QM-8200\"=1\r\n");
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "ok" : "cancel");
    ASSERT_TRUE(NoWindowTitled(display, caption));
    const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/LID:0x0409", "/NOLA"});
    const EndsRun ends_run(pid);
    ASSERT_GT(pid, 0);
    CaptionWindows wins{display, caption};
    ASSERT_TRUE(ui::WaitFor([&] { return (wins.main = MainTitled(display, caption)) != 0; }, 60s));
    Window sheet = 0;
    ASSERT_TRUE(ui::WaitFor([&] { return (sheet = wins.Next()) != 0; }, 60s));
    wins.known.push_back(sheet);
    ASSERT_TRUE(ui::WaitForSettled(display, sheet));
    EXPECT_GT(DarkPixelsOver(display, sheet, 300u), 300u);
    if (const auto png = Dump(ok ? "driverwizard-sheet-model.png" : "driverwizard-sheet-cancel.png"); !png.empty())
      EXPECT_EQ(ui::DumpXWindowPng(display, sheet, png), 0);
    ui::FakeKey(display, sheet, ok ? XK_Return : XK_Escape);
    std::optional<int> status;
    if (ok) {
      Window done = 0;
      ASSERT_TRUE(ui::WaitFor([&] {
        done = wins.Next();
        return done != 0 && done != sheet;
      }, 120s));
      EXPECT_TRUE(ui::WaitForSettled(display, done));
      if (const auto png = Dump("driverwizard-sheet-done.png"); !png.empty())
        EXPECT_EQ(ui::DumpXWindowPng(display, done, png), 0);
      ASSERT_TRUE(zel::test::WaitFor([&] {
        if (wins.Viewable(done)) ui::FakeKey(display, done, XK_Return);
        if (!status) status = zel::WaitProcess(pid, 300ms);
        return status.has_value();
      }, 60s));
    } else {
      ASSERT_TRUE(zel::test::WaitFor([&] {
        if (!status) status = zel::WaitProcess(pid, 300ms);
        return status.has_value();
      }, 60s));
    }
    EXPECT_EQ(*status, ok ? 0 : 3);
  }
  XCloseDisplay(display);
}

std::string SetupLogOf(const fs::path& root);

// True once another top-level window (a dropped list) lies over the point
// of the window: there is no window manager, the top-level windows are the
// root's children.
bool CoveredAt(Display* d, Window x, int px, int py) {
  const Window root = DefaultRootWindow(d);
  int rx = 0, ry = 0, ux = 0, uy = 0;
  Window child = 0, under = 0;
  XTranslateCoordinates(d, x, root, px, py, &rx, &ry, &child);
  XTranslateCoordinates(d, root, root, rx, ry, &ux, &uy, &under);
  return under != 0 && under != x;
}

// A screenshot of the run held against its golden picture in the source
// tree (ZEL_UPDATE_GOLDEN=1 writes it there instead); the pixels are
// compared, a difference picture goes to the dump folder.
void ExpectGolden(Display* d, Window w, const std::string& name) {
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = ui::XWindowPixels(d, w, &width, &height);
  ASSERT_FALSE(pixels.empty()) << name;
  ui::Surface shot;
  ASSERT_TRUE(shot.Create(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) shot.Set(x, y, pixels[static_cast<std::size_t>(y) * width + x]);
  const char* source = std::getenv("ZEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path golden = fs::path(source) / "setup" / "driverwizard" / "xvfb" / "golden" / name;
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    EXPECT_EQ(ui::DumpPng(shot, golden.string()), 0);
    return;
  }
  const ui::GoldenResult r = ui::CompareWithGolden(shot, golden.string(), Dump(("diff-" + name).c_str()));
  EXPECT_TRUE(r.Matches()) << name << ": readable " << r.readable << ", same size " << r.same_size << ", "
                           << r.differing << " pixels differ";
}

// Text typed through the X server into the window under the pointer (put
// inside x first), Shift held for the characters that need it.
void TypeText(Display* d, Window x, const std::string& text) {
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, x, DefaultRootWindow(d), 1, 1, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  for (char c : text) {
    const auto sym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(d, sym);
    KeySym lower = 0, upper = 0;
    XConvertCase(sym, &lower, &upper);
    const bool shifted = sym != lower;
    if (shifted) XTestFakeKeyEvent(d, shift, True, 0);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 0);
  }
  XSync(d, False);
}

// A script that allows custom setup: the sheet has the customisation page.
// The user goes to its tab (a click on the first tab, then Right): the
// local ports show with their descriptions, the printer names with the
// model's; the search of the neighbourhood finds nothing here and the page
// turns to the local ports. Escape cancels the run.
TEST(DriverWizardXvfb, CustomizePageShowsThePortsAndNamesAndEscapeCancels) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  ASSERT_TRUE(fs::exists(setup / "DriverWizard"));
  fs::remove(setup / "nvsetup.eif");
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp,custom\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n[photoapp]\r\n\"NORVO QM-8200\"=1\r\n");
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  ASSERT_TRUE(NoWindowTitled(display, caption));
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/LID:0x0409", "/NOLA", "/LOG:4"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  CaptionWindows wins{display, caption};
  ASSERT_TRUE(ui::WaitFor([&] { return (wins.main = MainTitled(display, caption)) != 0; }, 60s));
  Window sheet = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (sheet = wins.Next()) != 0; }, 60s));
  wins.known.push_back(sheet);
  ASSERT_TRUE(ui::WaitForSettled(display, sheet));
  int w = 0, h = 0;
  const std::vector<std::uint32_t> model = ui::XWindowPixels(display, sheet, &w, &h);
  // The first tab lies at the sheet's top left; Right goes to the next.
  ui::FakeClick(display, sheet, 24, 18);
  ui::FakeKey(display, sheet, XK_Right);
  std::vector<std::uint32_t> page;
  EXPECT_TRUE(ui::WaitFor([&] {
    page = ui::XWindowPixels(display, sheet, &w, &h);
    return page != model;
  }, 30s));
  // The search ends (nothing shared here) and the page settles.
  EXPECT_TRUE(ui::WaitFor([&] { return SetupLogOf(root.path()).find("CPrinterCstmPage::OnComplete") != std::string::npos; },
                          30s));
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  EXPECT_GT(DarkPixelsOver(display, sheet, 300u), 300u);
  if (const auto png = Dump("driverwizard-sheet-customize.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, sheet, png), 0);
  ui::FakeKey(display, sheet, XK_Escape);
  std::optional<int> status;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    if (!status) status = zel::WaitProcess(pid, 300ms);
    return status.has_value();
  }, 60s));
  EXPECT_EQ(*status, 3);
  const std::string log = SetupLogOf(root.path());
  EXPECT_NE(log.find("CPrinterCstmPage::OnInitDialog"), std::string::npos) << log;
  EXPECT_NE(log.find("CPrinterCstmPage::OnComplete"), std::string::npos) << log;
  XCloseDisplay(display);
}

// A run without /P as a user goes through it, on a staged root with port
// QMPHOTOS: the sheet's model page, the customisation page where the user
// takes QMPHOTOS, names the printer "Desk Photos" and makes it the default,
// the application page (a folder dropped from another program, Browse
// opened and closed), OK; the agreement accepted, the information dialog
// of the copy, "Setup completed." closed with Enter. The driver dump then
// shows the printer, and the animation files are gone.
TEST(DriverWizardXvfb, FullRunWithoutPInstallsTheCustomisedPrinter) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  ASSERT_TRUE(fs::exists(setup / "DriverWizard"));
  const fs::path album = root.InstallFolder() / "Desk Photos Album";
  fs::remove(setup / "nvsetup.eif");
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp,custom\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n"
                       "photoapp=\"Desk Photos Album\",,\"" + album.string() + "\",photoexpress\r\n"
                       "[photoapp]\r\n\"NORVO QM-8200\"=1\r\n"
                       "[express]\r\nphotoexpress=\"Lays the printer's photos out in albums.\"\r\n"
                       "[licenseagreement]\r\n\"NORVO QM-8200\"=\"License.htm\"\r\n");
  std::string html = "<html><body><h1>SOFTWARE LICENCE AGREEMENT</h1>";
  for (int i = 1; i <= 12; ++i) html += "<p>" + std::to_string(i) + ". Clause " + std::to_string(i) + " of the terms.</p>";
  html += "</body></html>";
  zel::test::WriteFile(setup / "License.htm", html);
  const fs::path dropped = root.path() / "Photo Tools";
  fs::create_directories(dropped);
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  ASSERT_TRUE(NoWindowTitled(display, caption));
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/LID:0x0409", "/LOG:4"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  CaptionWindows wins{display, caption};
  ASSERT_TRUE(ui::WaitFor([&] { return (wins.main = MainTitled(display, caption)) != 0; }, 60s));
  Window sheet = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (sheet = wins.Next()) != 0; }, 60s));
  wins.known.push_back(sheet);
  ASSERT_TRUE(ui::WaitForSettled(display, sheet));
  auto shot = [&](Window w, const char* name) {
    if (const auto png = Dump(name); !png.empty()) EXPECT_EQ(ui::DumpXWindowPng(display, w, png), 0);
  };
  shot(sheet, "full-01-model.png");
  ExpectGolden(display, sheet, "sheet-model.png");
  EXPECT_GT(DarkPixelsOver(display, sheet, 300u), 300u);
  // The model: a click on its icon.
  ui::FakeClick(display, sheet, 224, 66);
  // The customisation tab; the search of the neighbourhood ends (nothing
  // is shared here).
  ui::FakeClick(display, sheet, 135, 22);
  ASSERT_TRUE(ui::WaitFor([&] { return SetupLogOf(root.path()).find("CPrinterCstmPage::OnComplete") != std::string::npos; },
                          30s));
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  shot(sheet, "full-02-customize.png");
  // QMPHOTOS from the dropped list of local ports.
  ui::FakeClick(display, sheet, 300, 55);
  EXPECT_TRUE(ui::WaitFor([&] { return CoveredAt(display, sheet, 210, 72); }, 10s)) << "the list never dropped";
  ui::FakeClick(display, sheet, 210, 72);
  // The printer name typed over the model's.
  ui::FakeClick(display, sheet, 290, 119);
  ui::FakeKey(display, sheet, XK_End);
  for (int i = 0; i < 20; ++i) ui::FakeKey(display, sheet, XK_BackSpace);
  TypeText(display, sheet, "Desk Photos");
  // The default box.
  ui::FakeClick(display, sheet, 30, 158);
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  shot(sheet, "full-03-customized.png");
  ExpectGolden(display, sheet, "sheet-customized.png");
  // The application page.
  ui::FakeClick(display, sheet, 245, 22);
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  shot(sheet, "full-04-application.png");
  // A folder dragged from another program onto the folder edit.
  int w = 0, h = 0;
  const std::vector<std::uint32_t> before_drop = ui::XWindowPixels(display, sheet, &w, &h);
  EXPECT_EQ(ui::DragUriListOnto(display, sheet, 285, 86,
                                "file://" + std::regex_replace(dropped.string(), std::regex(" "), "%20") + "\r\n"),
            0);
  EXPECT_TRUE(ui::WaitFor([&] { return ui::XWindowPixels(display, sheet, &w, &h) != before_drop; }, 20s));
  // Browse starts at the dropped folder; Enter takes it.
  ui::FakeClick(display, sheet, 371, 121);
  Window browse = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (browse = ui::FindViewableTitled(display, "Browse for Folder")) != 0; }, 30s));
  EXPECT_TRUE(ui::WaitForSettled(display, browse));
  EXPECT_GT(DarkPixelsOver(display, browse, 300u), 300u);
  shot(browse, "full-05-browse.png");
  ui::FakeKey(display, browse, XK_Return);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindViewableTitled(display, "Browse for Folder") == 0; }, 30s));
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  shot(sheet, "full-06-dropped.png");
  // OK.
  ui::FakeClick(display, sheet, 230, 334);
  // The agreement, accepted.
  Window la = 0;
  ASSERT_TRUE(ui::WaitFor([&] {
    la = wins.Next();
    return la != 0 && la != sheet;
  }, 60s)) << SetupLogOf(root.path());
  wins.known.push_back(la);
  ASSERT_TRUE(ui::WaitForSettled(display, la));
  EXPECT_GT(DarkPixelsOver(display, la, 500u), 500u);
  shot(la, "full-07-agreement.png");
  ExpectGolden(display, la, "agreement.png");
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, la, &a));
  ui::FakeClick(display, la, a.width / 2 - 110, a.height - 40);
  // The information dialog while the files are copied, then the end.
  bool info_shown = false;
  Window done = 0;
  ASSERT_TRUE(ui::WaitFor([&] {
    std::vector<Window> skip = wins.known;
    skip.push_back(wins.main);
    const Window next = FindOtherTitled(display, caption, skip);
    if (next == 0) return false;
    if (CaptionWindows::InfoSized(display, next)) {
      if (!info_shown) shot(next, "full-08-information.png");
      info_shown = true;
      return false;
    }
    done = next;
    return true;
  }, 180s)) << SetupLogOf(root.path());
  EXPECT_TRUE(info_shown);
  EXPECT_TRUE(ui::WaitForSettled(display, done));
  EXPECT_GT(DarkPixelsOver(display, done, 100u), 100u);
  shot(done, "full-09-completed.png");
  ExpectGolden(display, done, "completed.png");
  std::optional<int> status;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    if (wins.Viewable(done)) ui::FakeKey(display, done, XK_Return);
    if (!status) status = zel::WaitProcess(pid, 300ms);
    return status.has_value();
  }, 60s));
  EXPECT_EQ(*status, 0) << SetupLogOf(root.path());
  XCloseDisplay(display);
  // What the driver dump shows of the new printer.
  zel::test::Child dump({(zel::test::BinDir() / "zeldrv").string(), "dump"});
  std::string out;
  while (auto line = dump.ReadLine(60s)) out += *line + "\n";
  EXPECT_EQ(dump.Wait().value_or(-1), 0);
  EXPECT_NE(out.find("default printer: Desk Photos\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  [Desk Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos) << out;
  // The animation files the dialog wrote are gone with the run.
  for (const char* f : {"FileCopy.avi", "FindEath.avi", "Install.avi"})
    for (const auto& e : fs::recursive_directory_iterator(root.path(), fs::directory_options::skip_permission_denied))
      EXPECT_NE(e.path().filename(), f) << e.path();
  // The application's folder is the one dropped and browsed to.
  const std::string log = SetupLogOf(root.path());
  EXPECT_NE(log.find("CAppCstmPage::OnBnClickedCmdBrowse"), std::string::npos) << log;
}

// On a slow network the user clicks the network radio while the search
// still runs: the information dialog covers the wait with its animation;
// when the search has found the root's shared queue the dialog goes and
// the network list holds it. Escape then cancels, and the animation file
// the dialog wrote is gone.
TEST(DriverWizardXvfb, TheNetworkRadioDuringASlowSearchShowsTheWait) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  ASSERT_TRUE(fs::exists(setup / "DriverWizard"));
  fs::remove(setup / "nvsetup.eif");
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp,custom\r\n"
                       "caption=\"NORVO QM-8200 Setup\"\r\n[photoapp]\r\n\"NORVO QM-8200\"=1\r\n");
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  // A queue of another maker shared on this machine, found slowly.
  zel::spooler::DriverInfo d;
  d.name = u"Other Maker Laser";
  d.driver_path = d.data_file = d.config_file =
      (zel::spooler::PrinterDriverDirectory() / "3" / "otherlaser.so").u16string();
  ASSERT_TRUE(zel::spooler::AddPrinterDriver(d));
  zel::spooler::PrinterInfo office;
  office.name = u"Office Laser";
  office.driver_name = d.name;
  office.port_name = u"QMPHOTOS";
  office.attributes = zel::spooler::kAttributeLocal | zel::spooler::kAttributeShared;
  office.share_name = u"OFFICE";
  ASSERT_TRUE(zel::spooler::AddPrinter(office));
  // Each answer of the network 2 s: the search outlasts the information
  // dialog coming up (about 0.1 s after the click here) many times over.
  zel::test::WriteFile(ui::NeighbourhoodSettingsFile(), "[Timing]\nResourceMs=2000\n");
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  ASSERT_TRUE(NoWindowTitled(display, caption));
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/LID:0x0409", "/LOG:4"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  CaptionWindows wins{display, caption};
  ASSERT_TRUE(ui::WaitFor([&] { return (wins.main = MainTitled(display, caption)) != 0; }, 60s));
  Window sheet = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (sheet = wins.Next()) != 0; }, 60s));
  wins.known.push_back(sheet);
  ASSERT_TRUE(ui::WaitForSettled(display, sheet));
  ui::FakeClick(display, sheet, 135, 22);
  ASSERT_TRUE(ui::WaitFor([&] { return SetupLogOf(root.path()).find("CPrinterCstmPage::OnInitDialog") != std::string::npos; },
                          30s));
  // The network radio while the search runs.
  ui::FakeClick(display, sheet, 30, 86);
  Window info = 0;
  ASSERT_TRUE(ui::WaitFor([&] {
    std::vector<Window> skip = wins.known;
    skip.push_back(wins.main);
    info = FindOtherTitled(display, caption, skip);
    return info != 0 && CaptionWindows::InfoSized(display, info);
  }, 30s)) << SetupLogOf(root.path());
  // Over the sheet, where the user sees it.
  EXPECT_TRUE(ui::WaitFor([&] { return StacksAbove(display, info, sheet); }, 10s));
  // It animates: a picture once it has drawn its text.
  EXPECT_TRUE(ui::WaitFor([&] { return DarkPixels(display, info) > 100; }, 10s));
  if (const auto png = Dump("driverwizard-search-wait.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, info, png), 0);
  const auto animation_written = [&] {
    for (const auto& e : fs::recursive_directory_iterator(root.path(), fs::directory_options::skip_permission_denied))
      if (e.path().filename() == "FindEath.avi") return true;
    return false;
  };
  EXPECT_TRUE(animation_written());
  // The search ends: the dialog goes, the found queue is in the list.
  ASSERT_TRUE(ui::WaitFor([&] { return !wins.Viewable(info); }, 60s));
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  if (const auto png = Dump("driverwizard-search-found.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, sheet, png), 0);
  const std::string log = SetupLogOf(root.path());
  EXPECT_NE(log.find("CPrinterCstmPage::OnComplete"), std::string::npos) << log;
  // The slow search is over; the browse below finds the network quick.
  zel::test::WriteFile(ui::NeighbourhoodSettingsFile(), "[Timing]\nResourceMs=0\n");
  // Browse for the printer: the host, Open (Tab, Space), then its queue
  // below the way up, and Enter.
  ui::FakeClick(display, sheet, 338, 193);
  Window browse = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (browse = ui::FindViewableTitled(display, "Browse for Printer")) != 0; }, 30s));
  EXPECT_TRUE(ui::WaitForSettled(display, browse));
  int bw = 0, bh = 0;
  const std::vector<std::uint32_t> top = ui::XWindowPixels(display, browse, &bw, &bh);
  ui::FakeKey(display, browse, XK_Down);
  ui::FakeKey(display, browse, XK_Tab);
  ui::FakeKey(display, browse, XK_space);
  ui::FakeKey(display, browse, XK_Down);
  ui::FakeKey(display, browse, XK_Down);
  // The keys have been taken once the picture changed and settled.
  EXPECT_TRUE(ui::WaitFor([&] { return ui::XWindowPixels(display, browse, &bw, &bh) != top; }, 20s));
  EXPECT_TRUE(ui::WaitForSettled(display, browse));
  if (const auto png = Dump("driverwizard-browse-printer.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, browse, png), 0);
  ui::FakeKey(display, browse, XK_Return);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindViewableTitled(display, "Browse for Printer") == 0; }, 30s));
  EXPECT_TRUE(ui::WaitForSettled(display, sheet));
  if (const auto png = Dump("driverwizard-browse-chosen.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, sheet, png), 0);
  EXPECT_NE(SetupLogOf(root.path()).find("CPrinterCstmPage::OnBnClickedCmdBrowse"), std::string::npos);
  ui::FakeKey(display, sheet, XK_Escape);
  std::optional<int> status;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    if (!status) status = zel::WaitProcess(pid, 300ms);
    return status.has_value();
  }, 60s));
  EXPECT_EQ(*status, 3);
  EXPECT_FALSE(animation_written());
  XCloseDisplay(display);
}

// The staged driver installed silently for the removal runs below, with an
// uninstall entry that names the program.
fs::path InstallForRemoval(zel::test::StagedRoot& root, const std::vector<std::string>& queues) {
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  // The staged installation medium; its script is replaced by the test's
  // (the staged files are never written into).
  for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat", "NV_DIFX01.so"})
    EXPECT_TRUE(fs::exists(setup / name)) << name;
  fs::remove(setup / "nvsetup.eif");
  const std::string program = (setup / "DriverWizard").string();
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  zel::test::WriteFile(setup / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
                       "nt61printer.inf=\"..\",\"QM8200.inf\"\r\napplication=photoapp\r\n"
                       "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"" + program +
                           " /R\",\"NORVO QM-8200 Uninstall\"\r\n"
                       "[photoapp]\r\n\"NORVO QM-8200\"=1\r\n"
                       "[addregistry]\r\n\"NORVO QM-8200\"=80000002,1,\"" + key + "\",UninstallString,\"" + program +
                           " /R\",0\r\n"
                       "\"NORVO QM-8200\"=80000002,1,\"" + key + "\",caption,\"placeholder\",0\r\n");
  int port = 0;
  for (const std::string& queue : queues) {
    const std::u16string name = u"QMPORT" + zel::ToUtf16(std::to_string(++port));
    EXPECT_TRUE(zel::spooler::AddPort(name, u"/dev/null"));
    const pid_t pid = zel::SpawnProcess({program, "/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:" + queue,
                                         "/PPN:" + zel::ToUtf8(name), "/NOLA"});
    const EndsRun ends_run(pid);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(zel::WaitProcess(pid, 120s).value_or(-1), 0);
  }
  return setup;
}

// The boxes of a removal run one after another: each new box is found,
// looked at and answered; the list of screenshots goes to the dump folder.
struct BoxStep {
  const char* png;
  std::vector<KeySym> keys;  // none: the window manager's close (or the click)
  double click_x = 0, click_y = 0;  // a click at this share of the box's width and height
};

// A viewable window titled with the caption that shows dark text, other
// than `last`: a box, not the main window nor the information dialog. The
// main window stays up under the run's boxes and its picture shows what
// lies over it, so it is told by its place: the lowest of the caption's
// windows (the boxes and the dialog it owns stack above it). Of several
// boxes the topmost counts.
Window FindBox(Display* d, const std::string& caption, Window last) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  std::vector<Window> titled;  // bottom first, as the server stacks them
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable || !XFetchName(d, kids[i], &name) || !name)
      continue;
    if (std::string(name).find(caption) != std::string::npos) titled.push_back(kids[i]);
    XFree(name);
  }
  if (kids) XFree(kids);
  Window found = 0;
  for (std::size_t i = titled.size(); i-- > 1 && found == 0;) {
    const Window w = titled[i];
    // The information dialog shares the caption: it is no box.
    if (w == last || CaptionWindows::InfoSized(d, w)) continue;
    int width = 0, height = 0;
    std::size_t dark = 0;
    for (std::uint32_t p : ui::XWindowPixels(d, w, &width, &height))
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150) ++dark;
    if (dark > 100) found = w;
  }
  return found;
}

int AnswerBoxes(Display* display, pid_t pid, const std::string& caption, const std::vector<BoxStep>& steps) {
  Window last = 0;
  for (const BoxStep& step : steps) {
    SCOPED_TRACE(step.png);
    Window box = 0;
    EXPECT_TRUE(ui::WaitFor([&] { return (box = FindBox(display, caption, last)) != 0; }, 120s));
    if (box == 0) break;
    EXPECT_TRUE(ui::WaitForSettled(display, box));
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ui::XWindowPixels(display, box, &w, &h);
    std::size_t dark = 0;
    for (std::uint32_t p : pixels)
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150) ++dark;
    EXPECT_GT(dark, 100u);
    if (const auto png = Dump(step.png); !png.empty()) EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
    if (step.click_x > 0) {
      ui::FakeClick(display, box, static_cast<int>(w * step.click_x), static_cast<int>(h * step.click_y));
    } else if (step.keys.empty()) {
      ui::SendDeleteWindow(display, box);
    } else {
      for (KeySym k : step.keys) ui::FakeKey(display, box, k);
    }
    last = box;
    // The answered box goes before the next one is looked for.
    EXPECT_TRUE(ui::WaitFor([&] {
      XWindowAttributes a;
      return !XGetWindowAttributes(display, box, &a) || a.map_state != IsViewable;
    }, 60s));
  }
  std::optional<int> status;
  EXPECT_TRUE(zel::test::WaitFor([&] {
    ui::WaitMessageFor(20);
    ui::PumpUntilIdle();
    if (!status) status = zel::WaitProcess(pid, 200ms);
    return status.has_value();
  }, 120s));
  return status.value_or(-1);
}

// The buttons of the question: Yes left of the middle, No right of it, in
// the box's bottom row (as the screenshots show them).
constexpr double kYesX = 0.38, kNoX = 0.59, kNoY = 0.74;

// Removing the default printer: the question, then the new default's name,
// then the completion.
TEST(DriverWizardXvfb, RemovingTheDefaultPrinterTellsTheNewDefault) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = InstallForRemoval(root, {"QM-8200 Photos"});
  // Another printer of another maker stays.
  zel::spooler::DriverInfo d;
  d.name = u"Other Maker Laser";
  d.driver_path = d.data_file = d.config_file =
      (zel::spooler::PrinterDriverDirectory() / "3" / "otherlaser.so").u16string();
  ASSERT_TRUE(zel::spooler::AddPrinterDriver(d));
  zel::spooler::PrinterInfo other;
  other.name = u"Office Laser";
  other.driver_name = d.name;
  other.port_name = u"QMPORT1";
  other.attributes = zel::spooler::kAttributeLocal;
  ASSERT_TRUE(zel::spooler::AddPrinter(other));
  ASSERT_TRUE(zel::spooler::SetDefaultPrinter(u"QM-8200 Photos"));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/R", "/P:QM-8200 Photos"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  const int status = AnswerBoxes(display, pid, "NORVO QM-8200 Uninstall",
                                 {{"driverwizard-remove-1006.png", {}, kYesX, kNoY},
                                  {"driverwizard-remove-1007.png", {}},
                                  {"driverwizard-remove-1001.png", {}}});
  EXPECT_EQ(status, 0);
  std::u16string def;
  EXPECT_TRUE(zel::spooler::GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"Office Laser");
  bool photos = false;
  for (const auto& p : zel::spooler::EnumPrinters()) photos = photos || p.name == u"QM-8200 Photos";
  EXPECT_FALSE(photos);
  XCloseDisplay(display);
}

// No to the question for every printer: the run ends cancelled and both
// queues stay.
TEST(DriverWizardXvfb, NoForEveryPrinterCancels) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = InstallForRemoval(root, {"QM-8200 Photos"});
  // A second queue of the driver, as a user adds one.
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPORT2", u"/dev/null"));
  zel::spooler::PrinterInfo proofs;
  proofs.name = u"QM-8200 Proofs";
  proofs.driver_name = u"NORVO QM-8200";
  proofs.port_name = u"QMPORT2";
  proofs.attributes = zel::spooler::kAttributeLocal;
  ASSERT_TRUE(zel::spooler::AddPrinter(proofs));
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const pid_t pid = zel::SpawnProcess(
      {(setup / "DriverWizard").string(), "/R", "/P:QM-8200 Photos", "/P:QM-8200 Proofs"});
  const EndsRun ends_run(pid);
  ASSERT_GT(pid, 0);
  const int status = AnswerBoxes(display, pid, "NORVO QM-8200 Uninstall",
                                 {{"driverwizard-remove-no-1.png", {}, kNoX, kNoY},
                                  {"driverwizard-remove-no-2.png", {}, kNoX, kNoY},
                                  {"driverwizard-remove-1010.png", {}}});
  EXPECT_EQ(status, 3);
  int left = 0;
  for (const auto& p : zel::spooler::EnumPrinters()) left += p.name.rfind(u"QM-8200 ", 0) == 0;
  EXPECT_EQ(left, 2);
  XCloseDisplay(display);
}

// The setup log as text.
std::string SetupLogOf(const fs::path& root) {
  const fs::path file = root / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt";
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  const std::string bytes = zel::test::ReadFile(file);
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return zel::ToUtf8(text);
}

// Dark and light pixels of a picture: text on a light face.
std::pair<std::size_t, std::size_t> DarkAndLight(const std::vector<std::uint32_t>& pixels) {
  std::size_t dark = 0, light = 0;
  for (std::uint32_t p : pixels) {
    const unsigned lum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    if (lum < 150) ++dark;
    if (lum > 600) ++light;
  }
  return {dark, light};
}

// The device-operation module reports an error (0x7FF1 case 3): the setup
// shows message 450 over its main window, and the step the module's end
// posts meanwhile waits until the user's Enter closes the box; then the
// run goes on to its completion.
TEST(DriverWizardXvfb, KickModuleErrorShowsItsMessageAndHoldsTheSteps) {
  ASSERT_TRUE(ui::DisplayUp());
  zel::test::StagedRoot root;
  UnforcedDriverCopies();
  const fs::path setup = root.InstallFolder() / "Driver" / "Setup";
  ASSERT_TRUE(fs::exists(setup / "nvsetup.eif"));
  fs::copy_file(zel::test::BinDir() / "deviceop.exe", setup / "deviceop.exe");
  const fs::path fixtures = root.path() / "fixtures";
  fs::create_directories(fixtures);
  zel::test::WriteFile(fixtures / "deviceop.ini", "[Completion]\nWParam=3\nLParam=1234\n");
  ASSERT_TRUE(zel::spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  // The desktop's folder viewer of the medium's shortcut is a recorder.
  const fs::path tools = root.path() / "tools";
  fs::create_directories(tools);
  fs::copy_file(zel::test::BinDir() / "arg_recorder", tools / "xdg-open");
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);
  setenv("ZEL_ARG_RECORD", (root.path() / "xdg-open.txt").c_str(), 1);
  ui::IgnoreXErrors();
  Display* display = ui::OpenDisplayWithin();
  ASSERT_NE(display, nullptr);
  const std::string caption = "NORVO QM-8200 Setup";
  ASSERT_TRUE(NoWindowTitled(display, caption));
  // Outside choice mode the module runs after the driver went in.
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/P:NORVO QM-8200", "/NOLA", "/LOG:4"});
  const EndsRun ends_run(pid);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_GT(pid, 0);
  Window main = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (main = ui::FindViewableTitled(display, caption)) != 0; }, 60s));
  // The main window while the driver goes in: on the screen, centred.
  EXPECT_TRUE(ui::WaitForSettled(display, main));
  {
    XWindowAttributes a, screen;
    ASSERT_TRUE(XGetWindowAttributes(display, main, &a));
    ASSERT_TRUE(XGetWindowAttributes(display, DefaultRootWindow(display), &screen));
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + a.width, screen.width);
    EXPECT_LE(top + a.height, screen.height);
    EXPECT_LE(std::abs(left + a.width / 2 - screen.width / 2), a.width / 8);
    if (const auto png = Dump("driverwizard-main.png"); !png.empty())
      EXPECT_EQ(ui::DumpXWindowPng(display, main, png), 0);
    if (const auto png = Dump("driverwizard-main-screen.png"); !png.empty())
      EXPECT_EQ(ui::DumpXWindowPng(display, DefaultRootWindow(display), png), 0);
  }
  Window box = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = FindBox(display, caption, {main})) != 0; }, 120s))
      << SetupLogOf(root.path());
  EXPECT_TRUE(ui::WaitForSettled(display, box));
  int w = 0, h = 0;
  const auto [dark, light] = DarkAndLight(ui::XWindowPixels(display, box, &w, &h));
  EXPECT_GT(dark, 100u);
  EXPECT_GT(light, static_cast<std::size_t>(w) * h / 2);
  if (const auto png = Dump("driverwizard-kick-450.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
  // Around the box the main window shows its light face, no black, once
  // the information dialog of the last step has gone (its hide waits
  // 1000 ms) and the main window has drawn again where it was.
  std::size_t dark_around = 0, light_around = 0, around_count = 0;
  EXPECT_TRUE(ui::WaitFor([&] {
    int mw = 0, mh = 0, ml = 0, mt = 0, bl = 0, bt = 0;
    Window child = 0;
    XWindowAttributes b;
    if (!XGetWindowAttributes(display, box, &b)) return false;
    XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &ml, &mt, &child);
    XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &bl, &bt, &child);
    const std::vector<std::uint32_t> face = ui::XWindowPixels(display, main, &mw, &mh);
    std::vector<std::uint32_t> around;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x)
        if (ml + x < bl || ml + x >= bl + b.width || mt + y < bt || mt + y >= bt + b.height)
          around.push_back(face[static_cast<std::size_t>(y) * mw + x]);
    std::tie(dark_around, light_around) = DarkAndLight(around);
    around_count = around.size();
    return around_count > 0 && dark_around == 0 && light_around == around_count;
  }, 10s));
  if (const auto png = Dump("driverwizard-kick-main.png"); !png.empty()) ui::DumpXWindowPng(display, main, png);
  EXPECT_GT(around_count, 0u);
  EXPECT_EQ(dark_around, 0u);
  EXPECT_EQ(light_around, around_count);
  const std::string module_log = zel::test::ReadFile(fixtures / "deviceop.log");
  EXPECT_NE(module_log.find("/W32:0x"), std::string::npos) << module_log;
  EXPECT_NE(module_log.find("/DRV:NORVO QM-8200\n"), std::string::npos) << module_log;
  // The module has ended (its end is seen within the wait thread's 20 ms
  // polls); its group's end waits behind the box.
  std::this_thread::sleep_for(1s);
  const std::string before = SetupLogOf(root.path());
  EXPECT_NE(before.find("CMainWnd::OnOutputKickModuleMessage"), std::string::npos) << before;
  EXPECT_EQ(before.find("CMainWnd::OnNextKickModule"), std::string::npos) << before;
  EXPECT_FALSE(zel::WaitProcess(pid, 0ms).has_value());
  ui::FakeKey(display, box, XK_Return);
  ASSERT_TRUE(ui::WaitFor([&] { return SetupLogOf(root.path()).find("CMainWnd::OnNextKickModule") != std::string::npos; },
                          60s));
  // Then the completion box; its close ends the run as completed.
  Window done = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (done = FindBox(display, caption, {main, box})) != 0; }, 60s));
  std::optional<int> status;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    ui::SendDeleteWindow(display, done);
    if (!status) status = zel::WaitProcess(pid, 200ms);
    return status.has_value();
  }, 60s));
  EXPECT_EQ(*status, 0) << SetupLogOf(root.path());
  unsetenv("ZEL_ARG_RECORD");
  XCloseDisplay(display);
}

}  // namespace
