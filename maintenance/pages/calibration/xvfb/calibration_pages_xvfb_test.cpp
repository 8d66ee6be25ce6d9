// Under Xvfb: the maintenance window of a printer on the control PC at the
// service level on item 0342 with a stored and an initial correction; the
// row clicked and Write clicked through the X server reach "CLBWriteEnd".
// The correction name window over the window takes a typed name and goes
// with Escape. The pictures are written as PNGs into CAREPANEL_DUMP_DIR
// when set, for a look.
#include <cstdlib>
#include <functional>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/pages/calibration/correction_name_dlg.h"
#include "maintenance/pages/calibration/tests/correction_files.h"
#include "maintenance/pages/xvfb/page_pictures.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/pages/xvfb/x_user_thread.h"

namespace {

using namespace carepaneltest;
using namespace calibtest;
using pagetest::ClickPoint;
using pagetest::Dump;
using pagetest::XUser;

// Waits through the class library's loop, as the selection window's thread
// runs it (keys reach the dialogs' own translation).
bool PumpLoopUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ui::MSG msg{};
    if (ui::PeekMessageW(&msg, nullptr, 0, 0, ui::PM_NOREMOVE))
      ui::PumpMessage();
    else
      ui::WaitMessageFor(20);
  }
  return true;
}

std::string Text(ui::HWND page, int id) { return ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(page, id))); }

// The information window's fixture with the looks of the page host: the
// print server's status poll and its orders look at the printer every
// eighth of a second, a sixteenth of their 2 seconds, and the write's
// restart waits for the system-off state at those looks instead of 12 s.
// StationCore polls as often, idle or printing; the emulator's start-up
// lasts a fifth of a look, so that the checkup ends at the first look
// after it. (Of the same name, so that the test keeps its own.)
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  static constexpr int kEndMonitorPollMs = 125;
  InfoWindowControlPc() {
    end_monitor_poll_ms_ = status_poll_ms_ = kEndMonitorPollMs;
    system_off_settle_ms_ = kEndMonitorPollMs;
    station_poll_ms_ = station_printing_poll_ms_ = kEndMonitorPollMs;
    checkup_ms_ = kEndMonitorPollMs / 5;
  }
  // After the checkup: the printer goes down within a fifth of a look,
  // and machine control's waits on a settled printer (the status rounds of
  // the flash write) pass at once.
  void QuickOperations() {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.shutdown_ms = kEndMonitorPollMs / 5;
      s.settled_waits = true;
    }));
  }
};

TEST_F(InfoWindowControlPc, UnderXvfbTheCorrectionValueWritePageWritesTheClickedRowAndTheNameWindowTakesKeys) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(QuickOperations());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));  // CarePanel's own bundle, as staged
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  const fs::path run1 = StoredCorrection(*bridge_, P(), "10", "Standard", "run1");
  Place(run1, "run1 standard correction");
  Place(StoredCorrection(*bridge_, P(), "10", "Quality", "run1"), "run1 quality correction");
  ASSERT_NO_FATAL_FAILURE(
      RecordCorrection(*bridge_, P(), 1, "run1", static_cast<std::int64_t>(std::time(nullptr)) + 3600, "16"));
  const fs::path initial = InitialFile(*bridge_, P(), InitialMedium(*bridge_, P()), 1);
  ASSERT_FALSE(initial.empty());
  Place(initial, "initial correction of the printer");
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0342");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* window = info_->m_pMaintenance;
  ASSERT_NE(window, nullptr) << boxes->SoFar();
  const ui::HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind("0342", 0) == 0; }, 30s));
  auto* page = dynamic_cast<carepanel::CCorrectionValueWriteDlg*>(window->Page(carepanel::FindPageRow("0342")->slot));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ui::StartPresenter(nullptr));
  XUser user(hwnd);

  // Every control of the page is placed and shown (the group is drawn by
  // the page), the texts by key.
  for (int id : {carepanel::kIdCvwCaption, carepanel::kIdCvwList, carepanel::kIdCvwWrite,
                 carepanel::kIdCvwLine, carepanel::kIdCvwStatusCaption, carepanel::kIdCvwStatus,
                 carepanel::kIdCvwHelp}) {
    const ui::HWND c = ui::GetDlgItem(page->m_hWnd, id);
    EXPECT_TRUE(c && ui::IsWindowVisible(c)) << id;
  }
  EXPECT_EQ(Text(page->m_hWnd, carepanel::kIdCvwWrite), "Write");
  EXPECT_EQ(Text(page->m_hWnd, carepanel::kIdCvwCaption), "Select the correction to write to the printer:");
  ASSERT_EQ(Rows(page), 2);
  EXPECT_EQ(Cell(page, 0, 1), "run1");
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdCvwWrite)));
  ui::PumpUntilIdle();
  Dump(hwnd, "page-0342.png");

  // The row clicked, then Write.
  ui::POINT row{};
  ASSERT_TRUE(RowPoint(page, 0, &row));
  ui::POINT origin{0, 0};
  ui::ClientToScreen(hwnd, &origin);
  const ui::POINT at{row.x - origin.x, row.y - origin.y};
  int n = user.Do([at](Display* d, Window x) { ui::FakeClick(d, x, at.x, at.y); });
  ASSERT_TRUE(PumpUntil([&] {
    return user.Done() >= n && ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdCvwWrite));
  }, 30s)) << "failed " << user.Failed();
  const ui::POINT write = ClickPoint(hwnd, ui::GetDlgItem(page->m_hWnd, carepanel::kIdCvwWrite));
  n = user.Do([write](Display* d, Window x) { ui::FakeClick(d, x, write.x, write.y); });
  ASSERT_TRUE(PumpUntil([&] { return Text(page->m_hWnd, carepanel::kIdCvwStatus) == ToUtf8(String(u"CLBWriteEnd")); },
                        90s))
      << Text(page->m_hWnd, carepanel::kIdCvwStatus) << "\n" << boxes->SoFar();
  ui::PumpUntilIdle();
  Dump(hwnd, "page-0342-written.png");

  // The name window over the maintenance window: keys typed through the X
  // server, Escape closes it and the window is enabled again.
  auto* name = new carepanel::CCorrectionNameDlg(P(), page);
  ASSERT_TRUE(name->Create(carepanel::kCorrectionNameTemplate, page));
  name->ShowWindow(ui::SW_SHOW);
  const ui::HWND name_hwnd = name->m_hWnd;
  EXPECT_FALSE(ui::IsWindowEnabled(hwnd));
  EXPECT_EQ(Text(name_hwnd, carepanel::kIdCorrectionNameMessage), "Enter the name under which the correction is stored:");
  {
    XUser typist(name_hwnd);
    const ui::POINT edit = ClickPoint(name_hwnd, ui::GetDlgItem(name_hwnd, carepanel::kIdCorrectionNameEdit));
    n = typist.Do([edit](Display* d, Window x) {
      ui::FakeClick(d, x, edit.x, edit.y);
      for (KeySym k : {XK_r, XK_u, XK_n, XK_1}) ui::FakeKey(d, x, k);
    });
    ASSERT_TRUE(PumpUntil([&] {
      return typist.Done() >= n && Text(name_hwnd, carepanel::kIdCorrectionNameEdit) == "run1";
    }, 30s)) << Text(name_hwnd, carepanel::kIdCorrectionNameEdit) << " failed " << typist.Failed();
    ui::PumpUntilIdle();
    Dump(name_hwnd, "dialog-correction-name.png");
    n = typist.Do([](Display* d, Window x) { ui::FakeKey(d, x, XK_Escape); });
    ASSERT_TRUE(PumpLoopUntil([&] { return !ui::IsWindow(name_hwnd); }, 30s));
  }
  EXPECT_TRUE(ui::IsWindowEnabled(hwnd));
  EXPECT_EQ(user.Failed(), 0);
  ui::SendMessageW(hwnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  ui::StopPresenter();
}

}  // namespace
