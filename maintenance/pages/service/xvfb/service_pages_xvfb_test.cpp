// Under Xvfb: the maintenance window of a printer on the control PC at the
// service level, each service page chosen by a click on its item in the
// tree through the X server (XTEST) and written as a PNG into
// CAREPANEL_DUMP_DIR when set, for a look. On page 0453 the user clears the
// carriage counter with the pointer, presses Apply, types the access code
// into its dialog with the keyboard and the printer holds 0; on page 061
// a click on Ping checks the connection to the control PC.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/pages/service/clear_counter2_dlg.h"
#include "maintenance/pages/service/connect_confirm_dlg.h"
#include "maintenance/pages/service/input_check_base.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "platform/ui/xvfb/x_user.h"

namespace {

using namespace carepaneltest;

void Dump(ui::HWND hwnd, const std::string& name) {
  if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR")) {
    EXPECT_EQ(ui::DumpWindowPng(hwnd, (fs::path(dir) / name).string()), 0) << name;
  }
}

// The information window's fixture with the page host's looks (of the same
// name, so that the tests keep theirs).
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  InfoWindowControlPc() { UsePageHostLooks(); }
};

// The centre of a control in the client coordinates of its top-level window.
ui::POINT ClickPoint(ui::HWND top, ui::HWND control) {
  ui::RECT c{};
  ui::GetWindowRect(control, &c);
  ui::POINT origin{0, 0};
  ui::ClientToScreen(top, &origin);
  return ui::POINT{(c.left + c.right) / 2 - origin.x, (c.top + c.bottom) / 2 - origin.y};
}

// A user at the X server: clicks where the test asks, one request at a time.
class XUser {
 public:
  explicit XUser(ui::HWND top) : thread_([this, top] { Run(top); }) {}
  ~XUser() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Queues a click at the point and waits (pumping the test's thread)
  // until the user made it.
  template <class Pump>
  bool Click(ui::POINT p, Pump&& pump) {
    return ClickThenType(p, "", "", "", pump);
  }
  // Clicks (unless p.x is -1), then types the keys into the window whose
  // title holds part (unless part is empty), as one request: a click that
  // opens a modal dialog runs its loop inside the test's pump, which then
  // returns only once the dialog has ended.
  template <class Pump>
  bool ClickThenType(ui::POINT p, const std::string& part, const std::string& keys, const std::string& png,
                     Pump&& pump) {
    {
      std::lock_guard lk(lock_);
      point_ = p;
      type_title_ = part;
      keys_ = keys;
      png_ = png;
      ++asked_;
    }
    const int want = asked_;
    return pump([&] { return done_ >= want; });
  }
  std::atomic<int> failed{0};

 private:
  void Run(ui::HWND top) {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(top, &d, &x); f != 0) {
      failed = f;
      done_ = 1 << 30;
      return;
    }
    int handled = 0;
    while (!stop_) {
      ui::POINT p{};
      std::string title, keys, png;
      {
        std::lock_guard lk(lock_);
        if (asked_ == handled) {
          p.x = -1;
        } else {
          p = point_;
          title.swap(type_title_);
          keys.swap(keys_);
          png.swap(png_);
        }
      }
      if (p.x == -1 && title.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (p.x != -1) ui::FakeClick(d, x, p.x, p.y);
      if (!title.empty()) {
        Window dialog = 0;
        if (ui::WaitFor([&] { return (dialog = ui::FindViewableTitled(d, title)) != 0; },
                        std::chrono::seconds(15))) {
          ui::WaitForSettled(d, dialog);
          if (!png.empty()) ui::DumpXWindowPng(d, dialog, png);
          for (char c : keys) ui::FakeKey(d, dialog, c == '\n' ? XK_Return : static_cast<KeySym>(c));
        } else {
          failed = 2;
        }
      }
      ++handled;
      done_ = handled;
    }
    XCloseDisplay(d);
  }
  std::mutex lock_;
  ui::POINT point_{};
  std::string type_title_, keys_, png_;
  std::atomic<int> asked_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(InfoWindowControlPc, UnderXvfbTheServicePagesShowAndTheCounterClearTakesTheTypedCode) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.sensor_words = std::vector<std::uint32_t>{0x4000000, 0x10};
    s.head_temperatures = std::vector<std::uint32_t>{2599, 3000, 3150, 2800, 0xFFFF, 2700};
    s.heater_temperature = 45;
  }));
  {
    // Served by a control PC: the window offers the connection check.
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    ASSERT_EQ(file.WriteString(u"Printer", u"HasControlPC", u"1"), 0);
  }
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));  // CarePanel's own bundle, as staged
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* window = info_->m_pMaintenance;
  ASSERT_NE(window, nullptr) << boxes->SoFar();
  const ui::HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(ui::StartPresenter(nullptr));
  XUser user(hwnd);
  const auto pump = [&](auto cond) { return PumpUntil(cond, 60s); };

  const char* codes[] = {"011", "013", "022", "041", "0421", "0422", "0423", "044",
                         "0451", "0452", "0481", "051", "061", "0433", "012", "0453"};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(window->m_Tree.m_hWnd, ToUtf16(code) + u"." + window->GetItemName(code), nullptr,
                                  &item);
    ASSERT_NE(item, nullptr);
    ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_ENSUREVISIBLE, 0, reinterpret_cast<ui::LPARAM>(item));
    ui::PumpUntilIdle();
    ui::RECT r{};
    *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
    ASSERT_TRUE(ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r)));
    ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::ClientToScreen(window->m_Tree.m_hWnd, &p);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(hwnd, &origin);
    ASSERT_TRUE(user.Click(ui::POINT{p.x - origin.x, p.y - origin.y}, pump)) << user.failed;
    ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind(code, 0) == 0; }, 30s))
        << ToUtf8(window->CurrentItemText()) << " failed " << user.failed;
    carepanel::CMaintenancePage* page = window->Page(carepanel::FindPageRow(code)->slot);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ui::IsWindowVisible(page->m_hWnd));
    // The live pages show their first notice; the others their reads.
    if (auto* live = dynamic_cast<carepanel::CInputCheckPage*>(page)) {
      EXPECT_TRUE(PumpUntil([&] {
        return std::any_of(live->m_LastNotice.begin(), live->m_LastNotice.end(), [](std::uint8_t b) { return b != 0; });
      }, 30s)) << "no notice shown";
    }
    ui::PumpUntilIdle();
    if (std::string(code) == "061") {
      // A series to the control PC, its results shown.
      ASSERT_TRUE(user.Click(ClickPoint(hwnd, ui::GetDlgItem(page->m_hWnd, carepanel::kIdConnectPing)), pump));
      EXPECT_TRUE(PumpUntil([&] { return Text(page->m_hWnd, carepanel::kIdConnectFail) == "0"; }, 60s))
          << Text(page->m_hWnd, carepanel::kIdConnectFail);
      Pump(300ms);
    }
    ui::Surface picture;
    ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
    EXPECT_GT(picture.width(), 400);
    Dump(hwnd, std::string("service-page-") + code + ".png");
  }

  // Page 0453: the carriage counter cleared and applied with the typed code.
  auto* counters = dynamic_cast<carepanel::CClearCounter2Dlg*>(window->Page(carepanel::FindPageRow("0453")->slot));
  ASSERT_NE(counters, nullptr);
  const auto& carriage = counters->RowAt(carepanel::kRowCarriage);
  ASSERT_TRUE(user.Click(ClickPoint(hwnd, ui::GetDlgItem(counters->m_hWnd, carriage.button)), pump));
  ASSERT_TRUE(PumpUntil([&] { return Text(counters->m_hWnd, carriage.value) == "0"; }, 10s));
  std::string png;
  if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR")) png = (fs::path(dir) / "service-access-code.png").string();
  // A click the layer took for the second of a double click is made again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    user.failed = 0;
    Pump(600ms);
    ASSERT_TRUE(user.ClickThenType(ClickPoint(hwnd, ui::GetDlgItem(counters->m_hWnd, carepanel::kIdCounter2Apply)),
                                   "[P0014]", "283914\n", png, pump))
        << user.failed;
    if (user.failed == 0) break;
  }
  EXPECT_EQ(user.failed, 0);
  ASSERT_TRUE(PumpUntil([&] { return boxes->Saw(String(u"Msg0061").substr(0, 20)); }, 60s)) << boxes->SoFar();
  const auto carriage_count = [] { return EmulatorNvram32(0x1104); };
  EXPECT_TRUE(PumpUntil([&] { return carriage_count() == 0; }, 10s)) << carriage_count();
  Dump(hwnd, "service-page-0453-after-clear.png");
  ui::SendMessageW(hwnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  ui::StopPresenter();
}

}  // namespace
