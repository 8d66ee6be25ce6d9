// The guided head maintenance page over the control PC with the emulated
// printer: the four steps with their guide pages, the results, an open
// cover, printer events between steps and leaving the window.
#include "maintenance/carepanel/tests/bmp_reader.h"
#include "maintenance/pages/head_maintenance_dlg.h"
#include "maintenance/pages/tests/page_host.h"

namespace {

using namespace pagetest;
using carepanel::CHeadMaintenanceDlg;

class HeadMaintenanceHost : public PageHost {
 protected:
  // A printer with ink and room in its tank, the page open. The printer
  // raises no ink-low warning, and its ink and tank have reached the
  // operator PC before CarePanel starts: any printer event between the
  // steps aborts the sequence.
  void OpenPage() {
    ASSERT_NO_FATAL_FAILURE(OpenOn(u"036", [&] {
      SetEmulator([this](qm_emu::ControlSettings& s) {
        s.ink_levels = qm_emu::Bytes{90, 90, 90, 90, 90, 90};
        s.tank_remain = 80;
        s.warnings.clear();
        // Three of the print server's looks at the busy state, so that it
        // sees each cleaning of the head cleaning step run; one it misses
        // still ends at the step's third idle look.
        s.operation_ms = 3 * static_cast<std::uint32_t>(LookMs());
      });
      ASSERT_TRUE(stationtest::WaitFor([&] { return InkAndTankFine(api64_->Record(printer_, 1013)); }, 60s));
    }, false));
    page_ = PageOf<CHeadMaintenanceDlg>("036");
    ASSERT_NE(page_, nullptr);
    LetWindowTimersRun();
  }
  // Ink and tank as set, and no cartridge in its ink-low state 1.
  static bool InkAndTankFine(const std::vector<std::uint8_t>& s) {
    if (s.size() != 164) return false;
    for (int i = 0; i < 6; ++i) {
      std::int32_t state = 0;
      std::memcpy(&state, s.data() + 4 + i * 12 + 4, sizeof state);
      if (static_cast<std::int8_t>(s[4 + i * 12 + 9]) < 15 || state == 1) return false;
    }
    return static_cast<std::int8_t>(s[145]) >= 25;
  }
  std::string Status() { return TextOf(page_, carepanel::kIdHmStatus); }
  bool GuideShown() { return Shown(page_, carepanel::kIdHmNext); }
  // Waits for the running order's end: the guide mode or the idle page.
  bool StepDone() {
    // Each order of a step ends at the print server's second idle look at
    // the printer at the earliest (2 s apart on a real installation);
    // head cleaning holds seven of them.
    return PumpUntil([&] { return !page_->m_bOrderRunning && !Shown(page_, carepanel::kIdHmProgress); }, 240s);
  }
  // The picture shown is the file's: a grid of points of the control
  // against the same places of the bitmap read by a reader of its own.
  bool ShowsPicture(const char* name) {
    if (!Shown(page_, carepanel::kIdHmGuide)) return false;
    const auto bmp = carepaneltest::Bmp::Read(fs::path(zel::ToUtf8(page_->m_strImageFolder)) / name);
    if (!bmp.Valid()) {
      ADD_FAILURE() << zel::ToUtf8(page_->m_strImageFolder);
      return false;
    }
    ui::PumpUntilIdle();  // the new picture painted
    ui::Surface picture;
    if (!ui::ComposeWindow(page_->m_hWnd, &picture)) return false;
    ui::RECT page_rect{}, r{};
    ui::GetWindowRect(page_->m_hWnd, &page_rect);
    ui::GetWindowRect(ui::GetDlgItem(page_->m_hWnd, carepanel::kIdHmGuide), &r);
    int same = 0, all = 0;
    for (int gy = 1; gy < 10; ++gy)
      for (int gx = 1; gx < 10; ++gx) {
        const int cx = r.left + (r.right - r.left) * gx / 10 - page_rect.left;
        const int cy = r.top + (r.bottom - r.top) * gy / 10 - page_rect.top;
        const int bx = bmp.width * gx / 10, row = bmp.height - 1 - bmp.height * gy / 10;
        ++all;
        const std::uint32_t a = picture.At(cx, cy) & 0xFFFFFF, b = bmp.Rgb(bx, row);
        int d = 0;
        for (int k = 0; k < 24; k += 8)
          d = std::max(d, std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)));
        if (d <= 24) ++same;
      }
    if (same * 10 < all * 9) ADD_FAILURE() << same << " of " << all << " " << r.right - r.left << "x" << r.bottom - r.top;
    return same * 10 >= all * 9;
  }
  fs::path TestRoot() const { return fs::path(zel::ToUtf8(bridgetest::Path(7, true))).parent_path().parent_path(); }
  // The navigation of a guide page: Prev enabled, Next enabled.
  void ExpectNavigation(bool prev, bool next) {
    EXPECT_TRUE(Shown(page_, carepanel::kIdHmPrev));
    EXPECT_TRUE(Shown(page_, carepanel::kIdHmNextLabel));
    EXPECT_EQ(Enabled(page_, carepanel::kIdHmPrev), prev);
    EXPECT_EQ(Enabled(page_, carepanel::kIdHmNext), next);
  }
  // Leafs to the last guide page of a phase, checking each page.
  void LeafThrough(const std::vector<std::pair<const char16_t*, const char*>>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) Press(page_, carepanel::kIdHmNext);
      EXPECT_EQ(Status(), Key(pages[i].first)) << i;
      EXPECT_TRUE(ShowsPicture(pages[i].second)) << pages[i].second;
      ExpectNavigation(i > 0, i + 1 < pages.size());
    }
  }
  // Runs the first steps, each to the last page of its guide.
  void RunSteps(int steps) {
    const int buttons[] = {carepanel::kIdHmStart, carepanel::kIdHmHead, carepanel::kIdHmWiper};
    for (int s = 0; s < steps; ++s) {
      ASSERT_TRUE(Enabled(page_, buttons[s]))
          << s << " stage " << page_->m_nStage << ": " << Status() << BoxTexts() << Lines("1313") << Lines("arning");
      Press(page_, buttons[s]);
      ASSERT_TRUE(StepDone()) << BoxTexts();
      for (int i = 1; i < (s == 0 ? 4 : 2); ++i) Press(page_, carepanel::kIdHmNext);
    }
  }
  // A printer event as the client library hands it to the bridge.
  void PrinterEvent(std::int32_t code) {
    std::uint8_t event[48] = {};
    std::memcpy(event, &code, 4);
    CZELVariant* v = bridge_->m_pfnZEL_ClientVariantCreate();
    ASSERT_EQ(bridge_->m_pfnZEL_ClientVariantSet(v, 0, 48, 1, event), 0);
    EXPECT_EQ(CDataInterface::CallbackPrinterEvent(printer_, 1, v, nullptr, &bridge_->m_EventObserverContext), 0);
    bridge_->m_pfnZEL_ClientVariantDelete(v);
  }
  CHeadMaintenanceDlg* page_ = nullptr;
};

TEST_F(HeadMaintenanceHost, TheFourStepsRunInOrderWithTheirGuidePages) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_EQ(Status(), Key(u"Msg0103"));
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmStart));
  for (int id : {carepanel::kIdHmHead, carepanel::kIdHmWiper, carepanel::kIdHmEnd}) EXPECT_FALSE(Enabled(page_, id));
  EXPECT_FALSE(Shown(page_, carepanel::kIdHmGuide));
  EXPECT_FALSE(GuideShown());

  {
    TestClock clock;
    Press(page_, carepanel::kIdHmStart);
    EXPECT_EQ(Status(), Key(u"Msg0104"));
    EXPECT_FALSE(Enabled(page_, carepanel::kIdHmStart));
    EXPECT_FALSE(TreeEnabled());
    EXPECT_FALSE(BackEnabled());
    ui::PumpUntilIdle();  // the posted request has ordered the start
    ASSERT_TRUE(page_->m_bOrderRunning) << BoxTexts();
    EXPECT_TRUE(Shown(page_, carepanel::kIdHmProgress));
    // The bar: one step a period of 389 ms, below, at and above it.
    for (const auto& [ms, position] : std::vector<std::pair<std::uint64_t, int>>{{388, 0}, {1, 1}, {389, 2}, {390, 3}}) {
      clock.Advance(ms);
      ui::NotifyClockMoved();
      ui::PumpUntilIdle();
      EXPECT_EQ(Progress(page_, carepanel::kIdHmProgress), position) << ms;
    }
    clock.Fast(true);
    ASSERT_TRUE(StepDone()) << BoxTexts();
    clock.Fast(false);
  }
  EXPECT_EQ(page_->m_nStage, 3);
  EXPECT_EQ(window_->m_StatusMessages.size(), 1u);
  EXPECT_TRUE(window_->m_bHeadMessagePending);
  LeafThrough({{u"Msg0113", "HeadMaintenance1_1.bmp"},
               {u"Msg0114", "HeadMaintenance1_2.bmp"},
               {u"Msg0115", "HeadMaintenance1_3.bmp"},
               {u"Msg0116", "HeadMaintenance1_4.bmp"}});
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmHead));
  // Prev keeps the offered step; Back is usable, the tree is not.
  Press(page_, carepanel::kIdHmPrev);
  EXPECT_EQ(Status(), Key(u"Msg0115"));
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmHead));
  LetWindowTimersRun();
  EXPECT_TRUE(BackEnabled());
  EXPECT_FALSE(TreeEnabled());
  Press(page_, carepanel::kIdHmNext);

  Press(page_, carepanel::kIdHmHead);
  EXPECT_EQ(Status(), Key(u"Msg0105"));
  ASSERT_TRUE(StepDone()) << BoxTexts();
  EXPECT_EQ(page_->m_nStage, 4);
  EXPECT_FALSE(Enabled(page_, carepanel::kIdHmWiper));
  LeafThrough({{u"Msg0117", "HeadMaintenance2_1.bmp"}, {u"Msg0118", "HeadMaintenance2_2.bmp"}});
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmWiper));

  Press(page_, carepanel::kIdHmWiper);
  EXPECT_EQ(Status(), Key(u"Msg0106"));
  ASSERT_TRUE(StepDone()) << BoxTexts();
  EXPECT_EQ(page_->m_nStage, 5);
  LeafThrough({{u"Msg0119", "HeadMaintenance3_1.bmp"}, {u"Msg0120", "HeadMaintenance3_2.bmp"}});
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmEnd));

  Press(page_, carepanel::kIdHmEnd);
  EXPECT_EQ(Status(), Key(u"Msg0107"));
  ASSERT_TRUE(StepDone()) << BoxTexts() << Lines("ExecuteSSHMEnd");
  EXPECT_EQ(Status(), Key(u"Msg0108"));
  EXPECT_EQ(page_->m_nStage, 0);
  EXPECT_TRUE(window_->m_StatusMessages.empty());
  EXPECT_FALSE(window_->m_bHeadMessagePending);
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmStart));
  EXPECT_FALSE(GuideShown());
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(HeadMaintenanceHost, NozzlesStillCloggedAtTheEndGiveMsg0109) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_NO_FATAL_FAILURE(RunSteps(3));
  // The printer's nozzle check finds missing dots on one head.
  SetEmulator([](qm_emu::ControlSettings& s) {
    s.aid_results = std::vector<std::uint32_t>{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  });
  Press(page_, carepanel::kIdHmEnd);
  ASSERT_TRUE(StepDone()) << BoxTexts();
  EXPECT_EQ(Status(), Key(u"Msg0109"));
  EXPECT_TRUE(window_->m_StatusMessages.empty());
  EXPECT_TRUE(Enabled(page_, carepanel::kIdHmStart));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(HeadMaintenanceHost, AnOpenCoverRefusesAStepWithMsg0122) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  Press(page_, carepanel::kIdHmStart);
  ASSERT_TRUE(StepDone()) << BoxTexts();
  for (int i = 1; i < 4; ++i) Press(page_, carepanel::kIdHmNext);
  ASSERT_TRUE(Enabled(page_, carepanel::kIdHmHead))
      << "stage " << page_->m_nStage << ": " << Status() << BoxTexts() << Lines("1313") << Lines("arning");
  const std::size_t journal = Journal().size();
  // The upper door open: its code among the printer's sensors.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").SetCoverOpen({0x25}));
  Press(page_, carepanel::kIdHmHead);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  EXPECT_TRUE(SawBox(u"Msg0122")) << BoxTexts() << Lines("CoverSensor");
  EXPECT_EQ(Journal().size(), journal);  // no step was ordered
  EXPECT_NE(page_->m_nStage, 4);
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").ClearFaults());
}

// A printer error between the steps aborts: order 1165, then the error
// text of the stage reached.
TEST_F(HeadMaintenanceHost, APrinterErrorBetweenStepsAbortsWithTheTextOfTheStage) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  const struct {
    int steps;
    const char16_t* text;
  } cases[] = {{1, u"Msg0110"}, {2, u"Msg0111"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page_, carepanel::kIdHmStart); }, 30s));
    ASSERT_NO_FATAL_FAILURE(RunSteps(c.steps));
    ASSERT_TRUE(window_->m_bHeadMessagePending);
    // Ink alerts never abort.
    PrinterEvent(2350);
    Pump(200ms);
    EXPECT_FALSE(page_->m_bAborted);
    PrinterEvent(3001);
    ASSERT_TRUE(PumpUntil([&] { return page_->m_bAborted; }, 10s));
    EXPECT_EQ(page_->m_OrderContext.nMessageParam, carepanel::kHmAbortId);
    ASSERT_TRUE(PumpUntil([&] { return !page_->m_bOrderRunning && Enabled(page_, carepanel::kIdHmStart); }, 60s));
    EXPECT_EQ(Status(), Key(c.text));
    EXPECT_TRUE(window_->m_StatusMessages.empty());
    EXPECT_FALSE(GuideShown());
    // Later events are only traced.
    PrinterEvent(3001);
    Pump(200ms);
    EXPECT_TRUE(Enabled(page_, carepanel::kIdHmStart));
    EXPECT_EQ(Status(), Key(c.text));
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(HeadMaintenanceHost, BackDuringTheGuidePagesAsksAbortsAndClosesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  Press(page_, carepanel::kIdHmStart);
  ASSERT_TRUE(StepDone()) << BoxTexts();
  Press(page_, carepanel::kIdHmNext);
  LetWindowTimersRun();
  ASSERT_TRUE(BackEnabled());
  // No first: the window stays, the sequence goes on.
  ASSERT_TRUE(window_->m_bHeadMessagePending);
  Answer({ui::IDNO});
  Click(window_->m_hWnd, carepanel::kBackButtonId);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts() << window_->m_StatusMessages.size();
  EXPECT_TRUE(SawBox(u"Msg0112")) << BoxTexts();
  Pump(300ms);
  ASSERT_NE(info_->m_pMaintenance, nullptr);
  EXPECT_FALSE(page_->m_bAborted);
  EXPECT_EQ(Status(), Key(u"Msg0114"));
  // Yes: the abort is ordered and the window closes once it is done.
  Answer({ui::IDYES});
  Click(window_->m_hWnd, carepanel::kBackButtonId);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s));
  EXPECT_TRUE(SawBox(u"Msg0112")) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 60s)) << BoxTexts();
  EXPECT_EQ(BoxCount(), 1) << BoxTexts();
  // The print server carried out the abort before the window closed.
  EXPECT_NE(Lines("mainteID 1165 result 0"), "") << Lines("mainteID");
}

// The abort refused (lock 3 gone behind the window): the page shows the
// error state and the window still goes on leaving instead of waiting.
TEST_F(HeadMaintenanceHost, BackWhoseAbortIsRefusedStillLeavesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  Press(page_, carepanel::kIdHmStart);
  ASSERT_TRUE(StepDone()) << BoxTexts();
  LetWindowTimersRun();
  ASSERT_TRUE(BackEnabled());
  ASSERT_EQ(bridge_->m_pfnZEL_ClientUnlock(printer_, 3), 0);
  Answer({ui::IDYES});
  Click(window_->m_hWnd, carepanel::kBackButtonId);
  ASSERT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 30s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0112")) << BoxTexts();
  EXPECT_NE(Lines("Maintenance request id is 5."), "");
}

// The abort of Back fails at the printer: a jam that allows no automatic
// retry (error 17) arises while it waits for the printer to be idle. The
// page ends in its error state and the window still leaves.
TEST_F(HeadMaintenanceHost, BackWhoseAbortFailsStillLeavesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  Press(page_, carepanel::kIdHmStart);
  ASSERT_TRUE(StepDone()) << BoxTexts();
  LetWindowTimersRun();
  ASSERT_TRUE(BackEnabled());
  Answer({ui::IDYES});
  Click(window_->m_hWnd, carepanel::kBackButtonId);
  // The abort is posted, not yet ordered; it ends two idle polls of 2 s on.
  SetEmulator([](qm_emu::ControlSettings& s) { s.errors = qm_emu::Bytes{17}; });
  ASSERT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 60s)) << BoxTexts() << Lines("mainteID");
  EXPECT_TRUE(SawBox(u"Msg0112")) << BoxTexts();
  const std::string abort = Lines("mainteID 1165 result");
  EXPECT_NE(abort, "");
  EXPECT_EQ(abort.find("mainteID 1165 result 0 "), std::string::npos) << abort;
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").ClearFaults());
}

}  // namespace
