// The machine control page over the control PC: new choices in all five
// settings as the printer holds them afterwards (the status a second
// client reads, the long-print orders), the speed-up's hold on the
// message box, the level's rights and a refused Apply.
#include <cstring>

#include "maintenance/pages/service/machine_ctrl_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CMachineCtrlDlg;

class MachinePage : public ServiceHost {
 protected:
  CMachineCtrlDlg* OpenPage(int level = 93) {
    level_ = level;
    OpenService(u"013");
    if (HasFatalFailure()) return nullptr;
    return PageOf<CMachineCtrlDlg>("013");
  }
  CMachineCtrlDlg* Reopen() {
    Select("0481");
    Select("013");
    return PageOf<CMachineCtrlDlg>("013");
  }
  static void Choose(CMachineCtrlDlg* page, int id, int index) {
    ui::SendDlgItemMessageW(page->m_hWnd, id, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page->m_hWnd, id)));
  }
  static int Selection(CMachineCtrlDlg* page, int id) {
    return static_cast<int>(ui::SendDlgItemMessageW(page->m_hWnd, id, ui::CB_GETCURSEL, 0, 0));
  }
  // The printer setting status as a second client reads it: buzzer byte,
  // sleep index, over-stack index.
  struct Setting {
    int buzzer = -1, sleep = -1, over_stack = -1;
  };
  Setting Second() {
    const std::vector<std::uint8_t> r = api64_->Record(P(), 1012);
    Setting s;
    if (r.size() < 10) return s;
    std::int16_t v;
    s.buzzer = r[2];
    std::memcpy(&v, r.data() + 4, 2);
    s.sleep = v;
    std::memcpy(&v, r.data() + 8, 2);
    s.over_stack = v;
    return s;
  }
  std::int32_t LongPrint(bool speed) {
    std::int32_t v = -1;
    const int rc = speed ? bridge_->GetLongPrintSpeed(P(), &v) : bridge_->GetLongPrintMessage(P(), &v);
    return rc == 0 ? v : rc;
  }
};

TEST_F(MachinePage, NewChoicesInAllFiveReachThePrinter) {
  CMachineCtrlDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const Setting before = Second();
  ASSERT_GE(before.sleep, 0);
  EXPECT_EQ(Selection(page, carepanel::kIdMachineSleep), before.sleep);
  EXPECT_EQ(Selection(page, carepanel::kIdMachineBuzzer), before.buzzer == 0 ? 1 : 0);
  EXPECT_TRUE(Shown(page, carepanel::kIdMachineSpeedUp));
  EXPECT_EQ(zel::ToUtf8(page->m_Sleep.ItemText(3)), Key(u"FifteenMinutes"));
  EXPECT_EQ(zel::ToUtf8(page->m_OverStack.ItemText(7)), Key(u"OneHundredEightySeconds"));

  const int sleep = before.sleep == 5 ? 6 : 5;
  Choose(page, carepanel::kIdMachineSleep, sleep);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Choose(page, carepanel::kIdMachineBuzzer, before.buzzer == 0 ? 0 : 1);
  Choose(page, carepanel::kIdMachineOverStack, 7);
  Tick(page, carepanel::kIdMachineSpeedUp, true);
  EXPECT_TRUE(Checked(page, carepanel::kIdMachineBanner)) << "the speed-up checks the message box";
  EXPECT_FALSE(Enabled(page, carepanel::kIdMachineBanner));
  Press(page, carepanel::kIdMachineApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  Setting after;
  EXPECT_TRUE(PumpUntil([&] {
    after = Second();
    return after.sleep == sleep && after.over_stack == 7;
  }, 60s)) << after.sleep << " " << after.over_stack;
  EXPECT_EQ(after.buzzer == 0, before.buzzer != 0) << "the buzzer switched";
  EXPECT_EQ(after.over_stack, 7);
  EXPECT_EQ(LongPrint(false), 2);
  EXPECT_EQ(LongPrint(true), 16);

  // Made anew, the page shows what the printer holds.
  page = Reopen();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Selection(page, carepanel::kIdMachineSleep), sleep);
  EXPECT_EQ(Selection(page, carepanel::kIdMachineOverStack), 7);
  EXPECT_TRUE(Checked(page, carepanel::kIdMachineSpeedUp));
  EXPECT_TRUE(Checked(page, carepanel::kIdMachineBanner));
  EXPECT_FALSE(Enabled(page, carepanel::kIdMachineBanner));

  // The speed-up off: the message box free again and still checked.
  Tick(page, carepanel::kIdMachineSpeedUp, false);
  EXPECT_TRUE(Enabled(page, carepanel::kIdMachineBanner));
  EXPECT_TRUE(Checked(page, carepanel::kIdMachineBanner));
  Press(page, carepanel::kIdMachineApply);
  EXPECT_EQ(LongPrint(true), 32);
  EXPECT_EQ(LongPrint(false), 2);
}

TEST_F(MachinePage, BelowTheServiceLevelTheSpeedUpIsHiddenAndSentAsRead) {
  CMachineCtrlDlg* page = OpenPage(92);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Shown(page, carepanel::kIdMachineSpeedUp));
  EXPECT_FALSE(Shown(page, carepanel::kIdMachineSpeedUpGroup));
  const std::int32_t speed = LongPrint(true);
  Tick(page, carepanel::kIdMachineBanner, !Checked(page, carepanel::kIdMachineBanner));
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Press(page, carepanel::kIdMachineApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(LongPrint(true), speed);
}

// The window's lock given up behind it: the first order is refused, the
// page shows the values it had, nothing else is sent.
TEST_F(MachinePage, ARefusedApplyPutsTheValuesBack) {
  CMachineCtrlDlg* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const Setting before = Second();
  const int over_stack = Selection(page, carepanel::kIdMachineOverStack);
  Choose(page, carepanel::kIdMachineSleep, before.sleep == 1 ? 2 : 1);
  Choose(page, carepanel::kIdMachineOverStack, over_stack == 3 ? 4 : 3);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(P(), 3), 0);
  Press(page, carepanel::kIdMachineApply);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(Selection(page, carepanel::kIdMachineSleep), before.sleep);
  EXPECT_EQ(Selection(page, carepanel::kIdMachineOverStack), over_stack);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUpdateStatus(P()), 0);
  const Setting after = Second();
  EXPECT_EQ(after.sleep, before.sleep);
  EXPECT_EQ(after.over_stack, before.over_stack);
}

}  // namespace
