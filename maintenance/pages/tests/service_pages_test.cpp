// The service engineer's hardware pages over the control PC with the
// emulated printer: the capping unit check.
#include "maintenance/pages/ink_chk_dlg.h"
#include "maintenance/pages/tests/page_host.h"

namespace {

using namespace pagetest;
using carepanel::CInkChkDlg;

TEST_F(PageHost, TheCappingUnitCheckKeepsTheWindowLockedUntilTheCarriageIsHome) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0331"));
  auto* page = PageOf<CInkChkDlg>("0331");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  EXPECT_TRUE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  const std::size_t journal = Journal().size();

  // Away: both moves off while it runs, then only Move home; neither the
  // tree nor Back can be used, however long the engineer looks.
  Press(page, carepanel::kIdInkChkMoveMaintenance);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdInkChkMoveHome); }, 60s)) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 0);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  Pump(500ms);
  EXPECT_FALSE(TreeEnabled());
  EXPECT_FALSE(BackEnabled());
  EXPECT_GT(Journal().size(), journal);  // the printer was told
  // A click on another item, as the mouse gives it, changes nothing.
  const std::string before = zel::ToUtf8(window_->CurrentItemText());
  ClickItem("035");
  Pump(300ms);
  EXPECT_EQ(zel::ToUtf8(window_->CurrentItemText()), before);

  // Home again: the window is free.
  Press(page, carepanel::kIdInkChkMoveHome);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdInkChkMoveMaintenance); }, 60s)) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 1);
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  ClickItem("035");
  EXPECT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("035", 0) == 0; }, 5s));
}

TEST_F(PageHost, TheCappingUnitCheckRefusedForTheLockMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0331"));
  auto* page = PageOf<CInkChkDlg>("0331");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  // Lock 3 released behind the window: the print server refuses at once.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Press(page, carepanel::kIdInkChkMoveMaintenance);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  Pump(300ms);
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_EQ(page->m_bCarriageAtHome, 1);
  EXPECT_TRUE(Enabled(page, carepanel::kIdInkChkMoveMaintenance));
  EXPECT_FALSE(Enabled(page, carepanel::kIdInkChkMoveHome));
  LetWindowTimersRun();
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);
}

}  // namespace
