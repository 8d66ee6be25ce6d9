// The head cleaning page over the control PC: what the printer's check
// leaves decides the six head pictures and the result; a refused order
// leaves the page idle and the window free.
#include "maintenance/pages/cleaning_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "platform/ui/window/ui_clock.h"

namespace {

using namespace pagetest;
using carepanel::CCleaningDlg;

// One page runs three cleanings in a row, so each round also shows that the page recovers from the
// result of the round before.
TEST_F(PageHost, CleaningShowsEachHeadByTheCheckAndTheResultMessage) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0311"));
  auto* page = PageOf<CCleaningDlg>("0311");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ui::IsWindowVisible(page->m_hWnd));
  EXPECT_TRUE(Enabled(page, carepanel::kIdCleanButton));
  EXPECT_FALSE(Shown(page, carepanel::kIdCleanStatus));
  EXPECT_FALSE(Shown(page, carepanel::kIdCleanResult));
  for (int id : carepanel::kCleanHeadPictures) EXPECT_EQ(PictureColour(page, id), HeadColour("White")) << id;

  // One round: twelve check results, two for each head in order, then the six colours, the message
  // and its weight. The expected colours follow the sum of a head's pair: 0 is Green, 1 and 20 are
  // Yellow, 21 is Red, both as 5 + 16 and as 21 + 0. A single head that is not Green is enough to
  // change the message.
  struct Case {
    std::vector<std::uint32_t> results;
    std::vector<const char*> heads;
    const char16_t* message;
    bool bold;
  };
  const Case cases[] = {
      {std::vector<std::uint32_t>(12, 0), {"Green", "Green", "Green", "Green", "Green", "Green"}, u"Msg0010", true},
      {{0, 0, 0, 1, 5, 16, 20, 0, 0, 0, 21, 0}, {"Green", "Yellow", "Red", "Yellow", "Green", "Red"}, u"Msg0009", false},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"Green", "Green", "Green", "Green", "Green", "Yellow"}, u"Msg0009", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.message));
    // Set before the press, since the cleaning ends with the check that reads these values.
    SetEmulator([&](qm_emu::ControlSettings& s) { s.aid_results = c.results; });
    Press(page, carepanel::kIdCleanButton);
    EXPECT_FALSE(TreeEnabled()) << "the window is locked while the cleaning runs";
    EXPECT_FALSE(BackEnabled());
    // This wait depends on the press hiding the previous round's result; if that stayed visible,
    // the wait would end at once and the checks below would read the old round.
    ASSERT_TRUE(PumpUntil([&] { return Shown(page, carepanel::kIdCleanResult); }, 180s)) << BoxTexts() << Lines("MainteID");
    EXPECT_EQ(TextOf(page, carepanel::kIdCleanResult), Key(c.message));
    EXPECT_EQ(FontWeight(page, carepanel::kIdCleanResult), c.bold ? 700 : 400);
    EXPECT_EQ(page->Text(carepanel::kIdCleanResult)->text_color.Get(), c.bold ? ui::RGB(0, 0, 255) : ui::RGB(0, 0, 0));
    EXPECT_EQ(TextOf(page, carepanel::kIdCleanStatus), Key(u"Msg0055"));
    EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), 100);
    for (int h = 0; h < 6; ++h)
      EXPECT_EQ(PictureColour(page, carepanel::kCleanHeadPictures[h]), HeadColour(c.heads[h])) << "head " << h + 1;
    // The tree and Back are checked only after the window's own timers have had their turn.
    LetWindowTimersRun();
    EXPECT_TRUE(TreeEnabled());
    EXPECT_TRUE(BackEnabled());
    EXPECT_TRUE(Enabled(page, carepanel::kIdCleanButton));
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// The bar climbs one step a period and stops at 91 however long the
// printer takes; the completion sets it to 100.
TEST_F(PageHost, CleaningProgressStopsAt91UntilTheCompletion) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0311"));
  auto* page = PageOf<CCleaningDlg>("0311");
  ASSERT_NE(page, nullptr);
  SetEmulator([](qm_emu::ControlSettings& s) {
    s.aid_results = std::vector<std::uint32_t>(12, 0);
    s.hold_busy = true;  // cleaning until the bar's steps are seen
  });
  // Created before the press, so that the bar's timer starts on the clock the test moves.
  TestClock clock;
  Press(page, carepanel::kIdCleanButton);
  ui::PumpUntilIdle();
  EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), 0);
  // The time is an advance from the previous step, not a total: 3329 + 1 completes the first
  // period, 3330 more the second, and 3331 more reaches 9991, just past the third at 9990.
  struct Step {
    std::uint64_t ms;
    int position;
  };
  // Below, at and above the period of 3330 ms.
  for (const Step s : {Step{3329, 0}, Step{1, 1}, Step{3330, 2}, Step{3331, 3}}) {
    clock.Advance(s.ms);
    ui::NotifyClockMoved();
    ui::PumpUntilIdle();
    EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), s.position) << s.ms;
  }
  // With the three steps above this makes 203 periods, far more than the 91 steps the bar may
  // take.
  for (int i = 0; i < 200; ++i) {
    clock.Advance(3330);
    ui::NotifyClockMoved();
    ui::PumpUntilIdle();
  }
  EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), 91);
  EXPECT_FALSE(Shown(page, carepanel::kIdCleanResult)) << "still cleaning";
  // Released only now, so that the completion cannot set the bar to 100 before the stop at 91 is
  // seen.
  SetEmulator([](qm_emu::ControlSettings& s) { s.hold_busy = false; });
  clock.Fast(true);
  ASSERT_TRUE(PumpUntil([&] { return Shown(page, carepanel::kIdCleanResult); }, 120s)) << BoxTexts();
  EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), 100);
  // The window may be unlocked a little after the result appears, hence a wait and not a plain
  // check.
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled(); }, 10s));
  clock.Fast(false);
}

// Lock 3 released behind the window: the print server refuses the order
// at once; one box, the page idle and the window free.
TEST_F(PageHost, CleaningRefusedForTheLockShowsOneBoxAndLeavesThePageIdle) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0311"));
  auto* page = PageOf<CCleaningDlg>("0311");
  ASSERT_NE(page, nullptr);
  // Released through the bridge directly; 0 means the call succeeded.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Press(page, carepanel::kIdCleanButton);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  // The wait above ends at the first box, so a second one needs this extra time to show up and be
  // counted.
  Pump(300ms);
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0084")) << BoxTexts();
  // A timer id of 0 means that no progress timer is left running after the refusal.
  EXPECT_EQ(page->m_nProgressTimer, 0u);
  EXPECT_EQ(Progress(page, carepanel::kIdCleanProgress), 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdCleanStatus), Key(u"Msg0029"));
  EXPECT_TRUE(Enabled(page, carepanel::kIdCleanButton));
  LetWindowTimersRun();
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(BackEnabled());
  // Takes lock 3 again, undoing the release made by the test.
  EXPECT_EQ(bridge_->m_pfnZEL_ClientLock(printer_, 3), 0);
}

}  // namespace
