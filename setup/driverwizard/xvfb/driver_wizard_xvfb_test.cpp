// DriverWizard's start failure as a user sees it under Xvfb: without
// NODISP the box shows the settings' text under the caption of the run's
// language; the window manager's close ends the program and the caller
// learns the failure. Screenshots go to DRIVERWIZARD_DUMP_DIR when set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "platform/spooler.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"
// Xlib's macros come last.
#include "platform/ui/xvfb/x_user.h"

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

// A viewable top-level window titled with the text, other than `other`.
Window FindOtherTitled(Display* d, const std::string& part, Window other) {
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (kids[i] != other && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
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
  // Not in choice mode: the pages are not needed, the package route runs.
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/P:NORVO QM-8200", "/NOLA"});
  ASSERT_GT(pid, 0);
  const std::string caption = "NORVO QM-8200 Setup";
  Window main = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (main = ui::FindViewableTitled(display, caption)) != 0; }, 60s));
  Window box = 0;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = FindOtherTitled(display, caption, main)) != 0; }, 120s));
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
  // Outside choice mode the module runs after the driver went in.
  const pid_t pid = zel::SpawnProcess({(setup / "DriverWizard").string(), "/P:NORVO QM-8200", "/NOLA", "/LOG:4"});
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_GT(pid, 0);
  const std::string caption = "NORVO QM-8200 Setup";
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
  ASSERT_TRUE(ui::WaitFor([&] { return (box = FindOtherTitled(display, caption, main)) != 0; }, 120s))
      << SetupLogOf(root.path());
  EXPECT_TRUE(ui::WaitForSettled(display, box));
  int w = 0, h = 0;
  const auto [dark, light] = DarkAndLight(ui::XWindowPixels(display, box, &w, &h));
  EXPECT_GT(dark, 100u);
  EXPECT_GT(light, static_cast<std::size_t>(w) * h / 2);
  if (const auto png = Dump("driverwizard-kick-450.png"); !png.empty())
    EXPECT_EQ(ui::DumpXWindowPng(display, box, png), 0);
  // Around the box the main window shows its light face, no black.
  {
    int mw = 0, mh = 0, ml = 0, mt = 0, bl = 0, bt = 0;
    Window child = 0;
    XWindowAttributes b;
    ASSERT_TRUE(XGetWindowAttributes(display, box, &b));
    XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &ml, &mt, &child);
    XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &bl, &bt, &child);
    const std::vector<std::uint32_t> face = ui::XWindowPixels(display, main, &mw, &mh);
    ASSERT_FALSE(face.empty());
    std::vector<std::uint32_t> around;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x)
        if (ml + x < bl || ml + x >= bl + b.width || mt + y < bt || mt + y >= bt + b.height)
          around.push_back(face[static_cast<std::size_t>(y) * mw + x]);
    ASSERT_FALSE(around.empty());
    const auto [dark_around, light_around] = DarkAndLight(around);
    EXPECT_EQ(dark_around, 0u);
    EXPECT_EQ(light_around, around.size());
  }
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
  ASSERT_TRUE(ui::WaitFor([&] { return (done = FindOtherTitled(display, caption, main)) != 0 && done != box; }, 60s));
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
