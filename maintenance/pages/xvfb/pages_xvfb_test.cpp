// Under Xvfb: the maintenance window of a printer on the control PC, its
// items 0312, 0313, 021 and 0311 clicked in the tree through the X server;
// each page's picture holds its controls (written as PNGs into
// CAREPANEL_DUMP_DIR when set, for a look). On the cleaning page a click on
// the button ends with each head's colour by the printer's check.
#include <atomic>
#include <cstdlib>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/pages/xvfb/page_pictures.h"
#include "maintenance/pages/auto_nozzle_check_dlg.h"
#include "maintenance/pages/cleaning_dlg.h"
#include "maintenance/pages/head_maintenance_dlg.h"
#include "maintenance/pages/nozzle_check_dlg.h"
#include "maintenance/pages/picture_mode_dlg.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "platform/ui/xvfb/x_user.h"

namespace {

using namespace carepaneltest;

using pagetest::ClickPoint;
using pagetest::Dump;

// The information window's fixture with the looks of the page host: the
// print server's end monitor looks at the printer every eighth of a
// second, a sixteenth of its 2 seconds, as its status poll does; a
// cleaning lasts six looks, so that one a loaded machine lets slip still
// leaves it seen at work. StationCore polls as often, idle or printing;
// the emulator's start-up lasts a fifth of a look, so that the checkup
// ends at the first look after it. (Of the same name, so that the tests
// keep theirs.)
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  static constexpr int kEndMonitorPollMs = 125;
  static constexpr std::uint32_t kOperationMs = 6 * kEndMonitorPollMs;
  InfoWindowControlPc() {
    end_monitor_poll_ms_ = status_poll_ms_ = kEndMonitorPollMs;
    station_poll_ms_ = station_printing_poll_ms_ = kEndMonitorPollMs;
    checkup_ms_ = kEndMonitorPollMs / 5;
  }
};

// A point of a control in the coordinates of its top-level window's picture.
ui::POINT CentreIn(ui::HWND top, ui::HWND control) {
  ui::RECT w{}, c{};
  ui::GetWindowRect(top, &w);
  ui::GetWindowRect(control, &c);
  return ui::POINT{(c.left + c.right) / 2 - w.left, (c.top + c.bottom) / 2 - w.top};
}

TEST_F(InfoWindowControlPc, UnderXvfbThePagesShowTheirControlsAndTheCleaningItsHeads) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.aid_results = std::vector<std::uint32_t>{0, 0, 0, 1, 5, 16, 20, 0, 0, 0, 21, 0};
  }));
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  // Minutes on the printer: six of the print server's looks at its busy
  // state. Set once the printer is polled: the start-up's shut-down is an
  // operation too, which the print server waits for in half-second steps.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(
      [](qm_emu::ControlSettings& s) { s.operation_ms = kOperationMs; }));
  ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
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

  // Where the user clicks, worked out before: the tree's items, then the
  // cleaning button.
  const char* codes[] = {"0312", "0313", "021", "0311"};
  // The groups open, as the user opens them.
  for (const char* code : codes) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(window->m_Tree.m_hWnd, ToUtf16(code) + u"." + window->GetItemName(code), nullptr,
                                  &item);
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_ENSUREVISIBLE, 0, reinterpret_cast<ui::LPARAM>(item));
  }
  std::vector<ui::POINT> points;
  for (const char* code : codes) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(window->m_Tree.m_hWnd, ToUtf16(code) + u"." + window->GetItemName(code), nullptr,
                                  &item);
    ASSERT_NE(item, nullptr) << code;
    ui::RECT r{};
    *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
    ASSERT_TRUE(ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r)))
        << code;
    ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::ClientToScreen(window->m_Tree.m_hWnd, &p);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(hwnd, &origin);
    points.push_back(ui::POINT{p.x - origin.x, p.y - origin.y});
  }
  std::atomic<int> step{0}, done{-1}, failed{0};
  ui::POINT button{};
  std::atomic<bool> button_known{false};
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(hwnd, &d, &x); f != 0) {
      failed = f;
      return;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      ui::SendClick(d, x, points[i].x, points[i].y);
      step = static_cast<int>(i) + 1;
      if (!ui::WaitFor([&] { return done >= static_cast<int>(i); })) break;
    }
    if (ui::WaitFor([&] { return button_known.load(); })) {
      ui::SendClick(d, x, button.x, button.y);
      step = 100;
    }
    XCloseDisplay(d);
  });
  const auto page_of = [&](const char* code) { return window->Page(carepanel::FindPageRow(code)->slot); };
  const struct {
    const char* code;
    std::vector<int> controls;
  } shown[] = {
      {"0312", {carepanel::kIdNozzleSearch, carepanel::kIdNozzlePattern, carepanel::kIdNozzlePaperSource,
                carepanel::kIdNozzleNormal, carepanel::kIdNozzleStrong, carepanel::kIdNozzleTimer,
                carepanel::kIdNozzleProgress, carepanel::kNozzleHeadBoxes[0], carepanel::kNozzleHeadPictures[5]}},
      {"0313", {carepanel::kIdAidOn, carepanel::kIdAidOff, carepanel::kIdAidCleaning, carepanel::kIdAidApply}},
      {"021", {carepanel::kIdPictureNormal, carepanel::kIdPictureHigh, carepanel::kIdPictureApply}},
      {"0311", {carepanel::kIdCleanButton, carepanel::kIdCleanProgress, carepanel::kCleanHeadPictures[0],
                carepanel::kCleanHeadPictures[5], carepanel::kIdCleanHelp}},
  };
  // The user gives up when the test fails before its next step.
  struct Join {
    std::thread& t;
    std::atomic<int>& done;
    std::atomic<bool>& known;
    ~Join() {
      done = 1000;
      known = true;
      if (t.joinable()) t.join();
    }
  } join{user, done, button_known};
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE(shown[i].code);
    ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind(shown[i].code, 0) == 0; }, 30s))
        << ToUtf8(window->CurrentItemText()) << " failed " << failed;
    carepanel::CMaintenancePage* page = page_of(shown[i].code);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ui::IsWindowVisible(page->m_hWnd));
    for (int id : shown[i].controls) {
      const ui::HWND c = ui::GetDlgItem(page->m_hWnd, id);
      EXPECT_TRUE(c && ui::IsWindowVisible(c)) << id;
    }
    ui::PumpUntilIdle();
    ui::Surface picture;
    ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
    EXPECT_GT(picture.width(), 400);
    Dump(hwnd, std::string("page-") + shown[i].code + ".png");
    done = static_cast<int>(i);
  }
  // The cleaning through the X server.
  auto* cleaning = dynamic_cast<carepanel::CCleaningDlg*>(page_of("0311"));
  ASSERT_NE(cleaning, nullptr);
  button = ClickPoint(hwnd, ui::GetDlgItem(cleaning->m_hWnd, carepanel::kIdCleanButton));
  button_known = true;
  ASSERT_TRUE(PumpUntil([&] { return step == 100; }, 30s));
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowVisible(ui::GetDlgItem(cleaning->m_hWnd, carepanel::kIdCleanResult)); },
                        180s))
      << boxes->SoFar();
  EXPECT_EQ(Text(cleaning->m_hWnd, carepanel::kIdCleanResult), ToUtf8(String(u"Msg0009")));
  ui::PumpUntilIdle();
  ui::Surface picture;
  ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
  const std::uint32_t green = 0x00B050, yellow = 0xFFCC00, red = 0xDC0000;
  const std::uint32_t expected[6] = {green, yellow, red, yellow, green, red};
  for (int h = 0; h < 6; ++h) {
    const ui::POINT p = CentreIn(hwnd, ui::GetDlgItem(cleaning->m_hWnd, carepanel::kCleanHeadPictures[h]));
    ASSERT_TRUE(picture.Inside(p.x, p.y));
    EXPECT_EQ(picture.At(p.x, p.y), expected[h]) << "head " << h + 1;
  }
  Dump(hwnd, "page-0311-after-cleaning.png");
  EXPECT_EQ(failed, 0);
  ui::SendMessageW(hwnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  ui::StopPresenter();
}


// The guided head maintenance: Start and Next clicked through the X
// server; the guide page's picture and its Prev and Next arrows drawn.
TEST_F(InfoWindowControlPc, UnderXvfbTheHeadMaintenanceGuideShowsItsPictureAndArrows) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.ink_levels = qm_emu::Bytes{90, 90, 90, 90, 90, 90};
    s.tank_remain = 80;
  }));
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"036");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* window = info_->m_pMaintenance;
  ASSERT_NE(window, nullptr) << boxes->SoFar();
  const ui::HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind("036", 0) == 0; }, 30s));
  auto* page = dynamic_cast<carepanel::CHeadMaintenanceDlg*>(window->Page(carepanel::FindPageRow("036")->slot));
  ASSERT_NE(page, nullptr);
  // The status record has the inks the control file gives.
  ASSERT_TRUE(PumpUntil([&] {
    const std::uint8_t* r = bridge_->GetClientInfo(printer_, 1013);
    return r && r[4 + 9] >= 15 && r[4 + 5 * 12 + 9] >= 15;
  }, 30s));
  ASSERT_TRUE(ui::StartPresenter(nullptr));
  const ui::POINT start = ClickPoint(hwnd, ui::GetDlgItem(page->m_hWnd, carepanel::kIdHmStart));
  const ui::POINT next = ClickPoint(hwnd, ui::GetDlgItem(page->m_hWnd, carepanel::kIdHmNext));
  std::atomic<int> clicks{0}, wanted{1}, failed{0};
  std::thread user([&] {
    Display* d = nullptr;
    Window x = 0;
    if (const int f = ui::OpenAndWaitForShown(hwnd, &d, &x); f != 0) {
      failed = f;
      return;
    }
    ui::SendClick(d, x, start.x, start.y);
    clicks = 1;
    if (ui::WaitFor([&] { return wanted >= 2; }, std::chrono::seconds(120))) {
      ui::SendClick(d, x, next.x, next.y);
      clicks = 2;
    }
    XCloseDisplay(d);
  });
  struct Join {
    std::thread& t;
    std::atomic<int>& wanted;
    ~Join() {
      wanted = 1000;
      if (t.joinable()) t.join();
    }
  } join{user, wanted};
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowVisible(ui::GetDlgItem(page->m_hWnd, carepanel::kIdHmNext)); }, 90s))
      << boxes->SoFar() << " failed " << failed;
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdHmPrev)));
  ui::PumpUntilIdle();
  Dump(hwnd, "page-036-guide-1.png");
  wanted = 2;
  ASSERT_TRUE(PumpUntil([&] { return clicks == 2 && page->State() && page->State()->Page() == 2; }, 30s));
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdHmPrev)));
  ui::PumpUntilIdle();
  ui::Surface picture;
  ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
  Dump(hwnd, "page-036-guide-2.png");
  EXPECT_EQ(failed, 0);
  ui::StopPresenter();
}

}  // namespace
