// The automatic nozzle check and picture mode pages over the control PC:
// what Apply stores on the printer, what a new page reads back, the
// question when the operator leaves with a change, a refused write; and
// the help topics of the two user levels.
#include "maintenance/pages/auto_nozzle_check_dlg.h"
#include "maintenance/pages/cleaning_dlg.h"
#include "maintenance/pages/picture_mode_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "platform/ui/dialogs/shell_open.h"

namespace {

using namespace pagetest;
using carepanel::CAutoNozzleCheckDlg;
using carepanel::CPictureModeDlg;

// Holds 1 once mode 2 (ON with cleaning) is applied and 0 once OFF is applied, so its value is not
// the page's own mode number.
constexpr std::uint32_t kNvramAid = 0x1EC1;

// Imitates a user's click. BM_SETCHECK changes a button without telling its parent, so the page
// learns of the choice only from the WM_COMMAND sent last. Both buttons are set before that, so a
// handler that reads them sees the final pair.
void Radio(PageHost* host, carepanel::CMaintenancePage* page, int on, int off) {
  ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, off), ui::BM_SETCHECK, ui::BST_UNCHECKED, 0);
  (void)host;
  ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, on), ui::BM_SETCHECK, ui::BST_CHECKED, 0);
  ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(on), ui::BN_CLICKED),
                   reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page->m_hWnd, on)));
}

TEST_F(PageHost, TheAutomaticNozzleCheckIsStoredReadBackAndAskedForOnLeaving) {
  // A fatal failure inside a helper ends only that helper; the macro ends the test too, before the
  // page pointers are used.
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0313"));
  auto* page = PageOf<CAutoNozzleCheckDlg>("0313");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_bSettingsRead, 1);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // ON with cleaning, applied: the printer keeps the automatic check on.
  Radio(this, page, carepanel::kIdAidOn, carepanel::kIdAidOff);
  Tick(page, carepanel::kIdAidCleaning, true);
  EXPECT_EQ(page->ChosenMode(), 2);
  // The printer's starting mode is not fixed. If it is already 2, choosing 2 is no change and the
  // flag stays 0; from 0 or 1 it becomes 1.
  EXPECT_EQ(window_->m_bSettingsChanged, page->m_nAppliedMode != 2 ? 1 : 0);
  Press(page, carepanel::kIdAidApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(page->m_nAppliedMode, 2);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  // The applied mode is checked at once, but the printer's stored value is polled for up to 10
  // seconds while messages are pumped.
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 10s)) << Nvram(kNvramAid);
  // A new page reads it back.
  Select("044");
  // Leaving removes the page, so the old pointer must not be used again; it is fetched anew after
  // each return.
  EXPECT_EQ(PageOf<CAutoNozzleCheckDlg>("0313"), nullptr) << "left pages go";
  Select("0313");
  page = PageOf<CAutoNozzleCheckDlg>("0313");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_nAppliedMode, 2);
  EXPECT_TRUE(Checked(page, carepanel::kIdAidOn));
  EXPECT_TRUE(Checked(page, carepanel::kIdAidCleaning));
  EXPECT_TRUE(Enabled(page, carepanel::kIdAidCleaning));

  // OFF and back to ON with the applied tick: no change left.
  Radio(this, page, carepanel::kIdAidOff, carepanel::kIdAidOn);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  EXPECT_FALSE(Enabled(page, carepanel::kIdAidCleaning));
  EXPECT_TRUE(Checked(page, carepanel::kIdAidCleaning)) << "the tick stays visible";
  Radio(this, page, carepanel::kIdAidOn, carepanel::kIdAidOff);
  // The flag follows a comparison, not a history of clicks: OFF gives 0 against the applied 2, and
  // ON with the kept tick gives 2 again, so nothing is left to apply.
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // Leaving with OFF chosen: Yes applies it.
  Radio(this, page, carepanel::kIdAidOff, carepanel::kIdAidOn);
  // The answer is set before Select, because the question comes up while the page is being left.
  Answer({ui::IDYES});
  Select("044");
  EXPECT_TRUE(SawBox(u"Msg0011")) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 0; }, 10s)) << Nvram(kNvramAid);
  Select("0313");
  page = PageOf<CAutoNozzleCheckDlg>("0313");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_nAppliedMode, 0);
  EXPECT_TRUE(Checked(page, carepanel::kIdAidOff));

  // No changes nothing.
  Radio(this, page, carepanel::kIdAidOn, carepanel::kIdAidOff);
  Answer({ui::IDNO});
  Select("044");
  EXPECT_TRUE(SawBox(u"Msg0011")) << BoxTexts();
  EXPECT_FALSE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  // A write could arrive late, so time is allowed for one before the stored value is checked; an
  // immediate look could miss it.
  Pump(500ms);
  EXPECT_EQ(Nvram(kNvramAid), 0);
  Select("0313");
  page = PageOf<CAutoNozzleCheckDlg>("0313");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, carepanel::kIdAidOff));
}

TEST_F(PageHost, PictureModeAppliedShowsOnANewPageAndARefusalPutsTheRadiosBack) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"021"));
  auto* page = PageOf<CPictureModeDlg>("021");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->m_bServiceItem);
  Radio(this, page, carepanel::kIdPictureHigh, carepanel::kIdPictureNormal);
  EXPECT_EQ(window_->m_bSettingsChanged, page->m_nAppliedQuality != 2 ? 1 : 0);
  Press(page, carepanel::kIdPictureApply);
  EXPECT_TRUE(SawBox(u"Msg0061")) << BoxTexts();
  EXPECT_EQ(page->m_nAppliedQuality, 2);
  // No answer is prepared here: Apply left chosen and applied quality both at 2, so there is
  // nothing to ask about.
  Select("044");
  Select("021");
  page = PageOf<CPictureModeDlg>("021");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_nAppliedQuality, 2);
  EXPECT_TRUE(Checked(page, carepanel::kIdPictureHigh));
  EXPECT_FALSE(Checked(page, carepanel::kIdPictureNormal));

  // Refused (lock 3 gone): "Msg0084", the applied radio back, no change left.
  Radio(this, page, carepanel::kIdPictureNormal, carepanel::kIdPictureHigh);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  // Must succeed, hence ASSERT: with the lock still held the next Apply would not be refused, and
  // the checks after it would mean nothing.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Answer({});
  Press(page, carepanel::kIdPictureApply);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_TRUE(Checked(page, carepanel::kIdPictureHigh));
  EXPECT_FALSE(Checked(page, carepanel::kIdPictureNormal));
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  EXPECT_EQ(page->m_nAppliedQuality, 2);
  // Taken again before the last Apply, which would otherwise be refused as well and leave the
  // printer at quality 2.
  EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);
  // Back to normal for the printer's next user.
  Radio(this, page, carepanel::kIdPictureNormal, carepanel::kIdPictureHigh);
  Press(page, carepanel::kIdPictureApply);
  EXPECT_EQ(page->m_nAppliedQuality, 1) << BoxTexts();
}

TEST_F(PageHost, HelpOpensTheTopicInTheHelpFileOfTheUsersLevel) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0311"));
  auto* page = PageOf<carepanel::CCleaningDlg>("0311");
  ASSERT_NE(page, nullptr);
  std::vector<std::string> opened;
  ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.size() > 1 ? argv[1] : "");
    return 0;
  });
  struct Case {
    int level;
    std::uint32_t module;
  };
  // Levels 3 and 93 expect the help of module 23; levels 1, 2 and 92 expect that of module 22.
  for (const Case c : {Case{93, 23}, Case{3, 23}, Case{2, 22}, Case{92, 22}, Case{1, 22}}) {
    SCOPED_TRACE(c.level);
    // The level changes while the same page stays open, so the page has to look it up at each
    // press of Help.
    window_->m_nUserLevel = c.level;
    // Emptied for each level, so a size of 1 means this press opened exactly one topic.
    opened.clear();
    Press(page, carepanel::kIdCleanHelp);
    ASSERT_EQ(opened.size(), 1u);
    const std::u16string file = GetHelpFilePath(bridge_.get(), c.module == 23);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(opened[0], ui::HelpTopicFile(file + u"::html/M0311.htm"));
    const std::string help_name = zel::ToUtf8(bridgetest::Path(c.module));
    EXPECT_NE(help_name.find(c.module == 23 ? "ServiceMaintenance" : "Maintenance"), std::string::npos) << help_name;
    // Tests both directions, since "Maintenance" is also part of "ServiceMaintenance": for module
    // 22 the longer name must be absent from the opened path.
    EXPECT_EQ(opened[0].find("ServiceMaintenance") != std::string::npos, c.module == 23) << opened[0];
    EXPECT_TRUE(fs::exists(opened[0])) << opened[0];  // the topic is installed
  }
  ui::SetOpenRunner(nullptr);
  window_->m_nUserLevel = 93;
}

}  // namespace
