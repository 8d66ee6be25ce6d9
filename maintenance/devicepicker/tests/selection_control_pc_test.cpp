// The selection window of DevicePicker, loaded by its module ID in the
// test's process with the bridge over StationAgent and a control PC with
// the emulated printer, driven from another thread as a second launcher
// and a user would: requests by WM_COPYDATA, the access code by its keys,
// and Close.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/devicepicker/select_printer_dlg.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/input.h"

namespace carepaneltest {
namespace {

using DispSelectFn = void (*)(std::int32_t*, CDataInterface*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t);

class SelectionControlPc : public InfoWindowControlPc {
 protected:
  void Prepare() {
    ASSERT_NO_FATAL_FAILURE(PolledPrinter());
    settings_ = Path(7, true);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
    WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
    bridge_ = std::make_unique<CDataInterface>(settings_.c_str(), Path(13).c_str(), Path(3).c_str());
    ASSERT_EQ(bridge_->m_iClientInitState, 0);
    picker_ = std::make_unique<zel::LoadedModule>(ToUtf8(Path(15)));
    ASSERT_TRUE(picker_->Loaded()) << zel::LastModuleError();
    disp_ = picker_->Function<DispSelectFn>("DispSelectPrinterDlg");
    ASSERT_NE(disp_, nullptr);
  }
  void ReleaseModule() override {
    InfoWindowControlPc::ReleaseModule();
    picker_.reset();
  }
  static std::string Title(ui::HWND w) { return ToUtf8(ui::GetWindowTextString(w)); }
  static ui::LRESULT Request(ui::HWND w, std::vector<std::int32_t> v, ui::DWORD size) {
    ui::COPYDATASTRUCT cds;
    cds.cbData = size;
    cds.lpData = v.data();
    return ui::SendMessageW(w, ui::WM_COPYDATA, 0, reinterpret_cast<ui::LPARAM>(&cds));
  }
  static void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      ui::FeedKey(static_cast<ui::UINT>(*k), true, static_cast<char16_t>(*k));
      ui::FeedKey(static_cast<ui::UINT>(*k), false);
    }
  }
  static ui::HWND FindTitled(const std::string& part) {
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
      if (Title(w).find(part) != std::string::npos && ui::IsWindowVisible(w)) return w;
    return nullptr;
  }
  std::u16string settings_;
  std::unique_ptr<zel::LoadedModule> picker_;
  DispSelectFn disp_ = nullptr;
};

TEST_F(SelectionControlPc, RequestsRaiseTheLevelTheAccessCodeGivesServiceAndCloseWaitsForThePrinterWindows) {
  ASSERT_NO_FATAL_FAILURE(Prepare());
  Boxes boxes(Caption());
  std::vector<std::string> failures;
  std::string caption_before, caption_admin, caption_service, info_title;
  bool ignored_short = false, service_button = false, stayed_open = false;
  std::thread user([&] {
    ui::HWND hwnd = nullptr;
    // A failure ends the window whatever it shows.
    auto fail = [&](const std::string& why) {
      failures.push_back(why);
      if (hwnd) ui::EndDialog(hwnd, ui::IDCANCEL);
    };
    if (!WaitFor([&] { return (hwnd = reinterpret_cast<ui::HWND>(ReadXmlHwnd(settings_.c_str()))) != nullptr; }, 60s))
      return fail("no window");
    WaitFor([&] { return ui::IsWindowVisible(hwnd) != 0; }, 30s);
    caption_before = Title(hwnd);
    // A record of another size is not taken.
    ignored_short = Request(hwnd, {0, P(), 92, 0, 2, 2}, 12) == 0;
    // A level-92 request raises level 1.
    Request(hwnd, {0, P(), 92, 0, 2, 2}, 24);
    caption_admin = Title(hwnd);
    // Ctrl+Alt+S, the service code and Enter.
    ui::SetForegroundWindow(hwnd);
    ui::SetFocus(ui::GetDlgItem(hwnd, devicepicker::kIdPrinterList));
    // The keys are held until the dialog shows, as a user holds them.
    ui::FeedKey(ui::VK_CONTROL, true);
    ui::FeedKey(ui::VK_MENU, true);
    ui::FeedKey('S', true);
    ui::HWND code = nullptr;
    const bool shown = WaitFor([&] { return (code = FindTitled("[P0014]")) != nullptr; }, 30s);
    ui::FeedKey('S', false);
    ui::FeedKey(ui::VK_MENU, false);
    ui::FeedKey(ui::VK_CONTROL, false);
    if (!shown) return fail("no access-code dialog");
    ui::SetFocus(ui::GetDlgItem(code, 1029));
    Type("8436");
    ui::FeedKey(ui::VK_RETURN, true);
    ui::FeedKey(ui::VK_RETURN, false);
    if (!WaitFor([&] { return !ui::IsWindow(code); }, 30s)) return fail("the dialog stays");
    WaitFor([&] { return Title(hwnd).find("[SS]") != std::string::npos; }, 10s);
    caption_service = Title(hwnd);
    service_button = ui::IsWindowVisible(ui::GetDlgItem(hwnd, devicepicker::kIdServiceStartEnd)) != 0;
    // The printer's information window, then Close while it is open.
    Request(hwnd, {3, P(), 1, 0, 0, 2}, 24);
    ui::HWND info = nullptr;
    if (!WaitFor([&] { return (info = FindTitled("[P0010]")) != nullptr; }, 60s)) return fail("no information window");
    info_title = Title(info);
    ui::SendMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
    stayed_open = ui::IsWindow(hwnd) != 0;
    ui::PostMessageW(info, ui::WM_COMMAND, carepanel::kIdClose, 0);
    if (!WaitFor([&] { return !ui::IsWindow(info); }, 30s)) return fail("the information window stays");
    std::this_thread::sleep_for(300ms);
    ui::PostMessageW(hwnd, ui::WM_COMMAND, devicepicker::kIdClose, 0);
  });
  std::int32_t level = 1;
  disp_(&level, bridge_.get(), 0, 0, 1, 0, 2, 2);
  user.join();
  for (const auto& f : failures) ADD_FAILURE() << f << "\n" << boxes.All();
  const std::string app = ToUtf8(Caption());
  EXPECT_NE(caption_before.find("  [P0001]"), std::string::npos) << caption_before;
  EXPECT_EQ(caption_before.find("[AD]"), std::string::npos) << caption_before;
  EXPECT_TRUE(ignored_short);
  EXPECT_NE(caption_admin.find("  [P0001]  [AD]"), std::string::npos) << caption_admin;
  EXPECT_NE(caption_service.find("  [P0001]  [SS]"), std::string::npos) << caption_service;
  EXPECT_TRUE(service_button);
  EXPECT_NE(info_title.find("  [P0010]"), std::string::npos) << info_title;
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(boxes.Saw(String(u"Msg0059"))) << boxes.All();
  EXPECT_EQ(level, 93);
  EXPECT_EQ(ReadXmlIntValue(settings_.c_str(), u"UserLevel"), 93);
}

}  // namespace
}  // namespace carepaneltest
