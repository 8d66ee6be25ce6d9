// The launcher in the test's process over StationAgent and a control PC
// with the emulated printer: a request for the information window of the
// one saved printer, to which a second launcher (a process) hands its own
// request, with the end steps once the window closes; then a bad command
// line and the access code asked and cancelled.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/servicecons/service_console.h"
#include "platform/named_objects.h"
#include "platform/ui/window/window_remote.h"
#include "testsupport/child.h"

namespace carepaneltest {
namespace {

class LauncherControlPc : public InfoWindowControlPc {
 protected:
  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    settings_ = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
    // The hidden selection window looks every quarter second (not 2 s)
    // whether the maintenance window is still open.
    ASSERT_EQ(WriteXmlValue(settings_.c_str(), u"HiddenRefreshTime", u"250"), 0);
    // The texts of the boxes, through a bridge of the test's own without a
    // client: the launcher's bridge is the process's only client.
    const std::u16string none = ToUtf16((fs::path(ToUtf8(Path(3))).parent_path() / "none.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings_.c_str(), Path(13).c_str(), none.c_str());
  }
  static std::string Title(ui::HWND w) { return ToUtf8(ui::GetWindowTextString(w)); }
  static ui::HWND FindTitled(const std::string& part) {
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
      if (Title(w).find(part) != std::string::npos && ui::IsWindowVisible(w)) return w;
    return nullptr;
  }
  static std::string File(const std::u16string& path) { return zel::test::ReadFile(ToUtf8(path)); }
  std::u16string settings_;
};

TEST_F(LauncherControlPc, CommandLinesAccessCodeAndAHandedOverRequest) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  BoxAnswerer boxes(Caption(), BoxAnswerer::kEveryBox);
  // One saved printer: /p:7 opens its information window whatever its ID;
  // a second launcher started meanwhile hands its request over and ends.
  ASSERT_TRUE(ui::ServeWindowMessages());
  WriteXmlIntValue(settings_.c_str(), u"UserLevel", 92);
  fs::remove(ToUtf8(Path(21)));
  std::string info_title;
  std::optional<int> second;
  bool selection_hidden = false;
  std::thread user([&] {
    ui::HWND info = nullptr;
    if (!WaitFor([&] { return (info = FindTitled("[P0010]")) != nullptr; }, 60s)) return;
    info_title = Title(info);
    // The selection window hides on its first show, which may come after
    // the information window's.
    selection_hidden = WaitFor([&] {
      const auto hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(settings_.c_str()));
      return hwnd && !ui::IsWindowVisible(hwnd);
    }, 30s);
    zel::test::Child launcher({ToUtf8(Path(12)), "/f:information", "/p:" + Id()});
    second = launcher.Wait(60s);
    ui::PostMessageW(info, ui::WM_COMMAND, carepanel::kIdClose, 0);
  });
  EXPECT_EQ(servicecons::ExecuteMaintenance(u"/p:7 /f:information"), 0);
  user.join();
  EXPECT_NE(info_title.find("  [P0010]"), std::string::npos) << info_title << boxes.SoFar();
  EXPECT_TRUE(selection_hidden);
  EXPECT_EQ(second, std::optional<int>(0));
  // The end steps: level 1, the language word and AlertCenter's table.
  EXPECT_EQ(ReadXmlIntValue(settings_.c_str(), u"UserLevel"), 1);
  char16_t word[kXmlValueChars] = {};
  ASSERT_TRUE(ReadXmlValue(settings_.c_str(), u"Word", word));
  EXPECT_EQ(ToUtf8(word), "0x10000");
  EXPECT_EQ(File(Path(21)), File(Path(21 | 0x10000)));
  EXPECT_FALSE(File(Path(21)).empty());
  // The single-instance mutex is gone with the window.
  bool existed = true;
  auto once = zel::NamedMutex::Create(servicecons::kSingleInstanceName, &existed);
  EXPECT_FALSE(existed);
  once.reset();

  // A bad command line: "Msg0035" and -1.
  EXPECT_EQ(servicecons::ExecuteMaintenance(u"/p:"), -1);
  ASSERT_TRUE(WaitFor([&] { return boxes.Saw(String(u"Msg0035")); }, 10s)) << boxes.SoFar();

  // The service level asks the access code; cancelled, "Msg0035" and 0.
  const std::size_t before = boxes.Boxes().size();
  std::thread canceller([&] {
    ui::HWND code = nullptr;
    if (WaitFor([&] { return (code = FindTitled("[P0014]")) != nullptr; }, 30s))
      ui::PostMessageW(code, ui::WM_COMMAND, 1031, 0);
  });
  EXPECT_EQ(servicecons::ExecuteMaintenance(u"/u:passservice"), 0);
  canceller.join();
  ASSERT_TRUE(WaitFor([&] { return boxes.Boxes().size() > before; }, 10s));
  EXPECT_NE(boxes.Boxes().back().find(ToUtf8(String(u"Msg0035"))), std::string::npos) << boxes.SoFar();
}

}  // namespace
}  // namespace carepaneltest
