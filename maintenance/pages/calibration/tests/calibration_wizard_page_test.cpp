// The colour calibration wizard (0341) and the standard value page (0343)
// over the control PC with the emulated printer: the charts reach the
// printer through the print server, the drying ends at once with a drying
// time of 0, and a step is refused while another page or CarePanel process
// holds the right to calibrate.
#include "maintenance/pages/calibration/color_calibration_dlg.h"
#include "maintenance/pages/calibration/standard_value_create_dlg.h"
#include "maintenance/pages/calibration/tests/correction_files.h"
#include "maintenance/pages/tests/page_host.h"
#include "platform/named_objects.h"
#include "platform/ui/controls/controls.h"
#include "testsupport/temp_root.h"

namespace {

using namespace pagetest;
using namespace calibtest;
using carepanel::CColorCalibrationDlg;
using carepanel::CStandardValueCreateDlg;

class CalibrationWizardPage : public PageHost {
 protected:
  // A chart's page lasts three of the print server's looks: its wait sees
  // the chart printing, or printed when a loaded machine let the looks slip.
  // Each chart is a product of its own that no other one follows: the
  // print server's ten looks for a next product to join it are 20 ms apart.
  CalibrationWizardPage() {
    page_ms_ = 3 * LookMs();
    join_retry_ms_ = 20;
  }
  // The combo's entry chosen as a click in its list would.
  static void Choose(carepanel::CMaintenancePage* page, int id, int index) {
    const ui::HWND box = ui::GetDlgItem(page->m_hWnd, id);
    ui::SendMessageW(box, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(id, ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(box));
  }
  // The text of the combo's chosen entry.
  static std::string Chosen(carepanel::CMaintenancePage* page, int id) {
    const ui::HWND box = ui::GetDlgItem(page->m_hWnd, id);
    const auto at = ui::SendMessageW(box, ui::CB_GETCURSEL, 0, 0);
    if (at < 0) return {};
    char16_t text[256] = {};
    ui::SendMessageW(box, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(at), reinterpret_cast<ui::LPARAM>(text));
    return zel::ToUtf8(text);
  }
  static int Count(carepanel::CMaintenancePage* page, int id) {
    return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::CB_GETCOUNT, 0, 0));
  }
  CColorCalibrationDlg* OpenWizard() {
    Select("0341");
    auto* page = PageOf<CColorCalibrationDlg>("0341");
    if (!page) return nullptr;
    LetWindowTimersRun();
    PumpUntil([&] { return Count(page, carepanel::kIdCcPaper) > 0; }, 10s);
    return page;
  }
  // The lower roll, this medium with the default target.
  void ChooseEachWithDefaultTarget(CColorCalibrationDlg* page) {
    const ui::HWND paper = ui::GetDlgItem(page->m_hWnd, carepanel::kIdCcPaper);
    const auto lower = ui::SendMessageW(paper, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                        reinterpret_cast<ui::LPARAM>(String(u"StrLowerRoll").c_str()));
    ASSERT_GE(lower, 0);
    Choose(page, carepanel::kIdCcPaper, static_cast<int>(lower));
    Press(page, carepanel::kIdCcTargetEach);
    ASSERT_GE(Count(page, carepanel::kIdCcTargetList), 1);
    Choose(page, carepanel::kIdCcTargetList, 0);
  }
};

TEST_F(CalibrationWizardPage, TheCreationChartReachesThePrinterOnYesAndTheDryingEndsWithTheRun) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(0));
  CColorCalibrationDlg* page = OpenWizard();
  ASSERT_NE(page, nullptr);
  // The roll's paper as the page shows it.
  EXPECT_EQ(TextOf(page, carepanel::kIdCcPaperWidth), Key(u"LabelPaperWidth") + "203 " + Key(u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdCcPaperKind),
            Key(u"LabelPaperKind") + zel::ToUtf8(bridge_->GetCommonStringById(16)));
  ASSERT_NO_FATAL_FAILURE(ChooseEachWithDefaultTarget(page));
  EXPECT_EQ(Chosen(page, carepanel::kIdCcTargetList), Key(u"CLBDefaultTargetTitle"));
  ASSERT_TRUE(Enabled(page, carepanel::kIdCcCreatePrint));
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcCreateMeasure));
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcVerifyPrint));

  const std::size_t charts = PrintJobs().size();
  Answer({ui::IDYES});
  Press(page, carepanel::kIdCcCreatePrint);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdCcStatus) == Key(u"FinishDrying"); }, 120s))
      << TextOf(page, carepanel::kIdCcStatus) << "\n" << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0099")) << BoxTexts();
  // One chart per unshared target: medium 16 in each of its modes.
  std::size_t unshared = 0;
  for (const auto& t : page->m_lstPrintTarget) unshared += t.shared ? 0 : 1;
  ASSERT_GE(unshared, 1u);
  for (const auto& t : page->m_lstPrintTarget) {
    EXPECT_EQ(t.media, 16);
    EXPECT_EQ(t.printed, t.shared ? 0 : 1);
    EXPECT_GT(t.width, 0);
    EXPECT_GT(t.height, 0);
  }
  // The emulator printed each chart as a job of one sheet.
  const auto jobs = PrintJobs();
  ASSERT_EQ(jobs.size(), charts + unshared);
  EXPECT_EQ(jobs.back().pages, 1u);
  EXPECT_TRUE(Enabled(page, carepanel::kIdCcCreateMeasure));
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcCreate));
  EXPECT_EQ(window_->m_nCalibrationChartRunning[0], 1);
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

TEST_F(CalibrationWizardPage, AStepIsRefusedWithMsg0091WhileAnotherHoldsTheRightAndHidingThePageGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(0));
  CColorCalibrationDlg* page = OpenWizard();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseEachWithDefaultTarget(page));
  ASSERT_TRUE(Enabled(page, carepanel::kIdCcCreatePrint));

  // Another CarePanel process holds the right.
  auto other = zel::NamedSemaphore::Open(carepanel::kColorCalibrationRight);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->Wait(0), zel::WaitResult::Signaled);
  const std::size_t journal = Journal().size();
  const std::size_t jobs = PrintJobs().size();
  Answer({});
  Press(page, carepanel::kIdCcCreatePrint);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0091")) << BoxTexts();
  EXPECT_FALSE(SawBox(u"Msg0099")) << BoxTexts();
  EXPECT_EQ(page->m_bRightHeld, 0);
  ASSERT_TRUE(other->Release());

  // The page takes it at its next step (No orders nothing) and keeps it.
  Answer({ui::IDNO});
  Press(page, carepanel::kIdCcCreatePrint);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0099")) << BoxTexts();
  EXPECT_EQ(page->m_bRightHeld, 1);
  EXPECT_EQ(window_->m_bColorCalibrationRightHeld, 1);
  EXPECT_EQ(other->Wait(0), zel::WaitResult::Timeout);

  // While the wizard holds it, the standard value page is refused.
  Select("0343");
  auto* standard = PageOf<CStandardValueCreateDlg>("0343");
  ASSERT_NE(standard, nullptr);
  // Hiding the wizard gave the right back: the standard page takes it.
  EXPECT_EQ(page->m_bRightHeld, 0);
  EXPECT_EQ(window_->m_bColorCalibrationRightHeld, 0);
  ASSERT_EQ(other->Wait(0), zel::WaitResult::Signaled);
  LetWindowTimersRun();
  PumpUntil([&] { return Enabled(standard, carepanel::kIdSvPrint); }, 10s);
  Answer({});
  Press(standard, carepanel::kIdSvPrint);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0091")) << BoxTexts();
  EXPECT_FALSE(SawBox(u"Msg0102")) << BoxTexts();
  ASSERT_TRUE(other->Release());
  EXPECT_EQ(Journal().size(), journal);
  EXPECT_EQ(PrintJobs().size(), jobs);
}

TEST_F(CalibrationWizardPage, TheNameOfACorrectionIsJudgedBeforeTheCommit) {
  // The wizard reads the stored corrections when it opens.
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0342"));
  for (const char* mode : {"Standard", "Quality"}) Place(StoredCorrection(*bridge_, P(), "10", mode, "Evening"), "e");
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 1, "Evening", std::time(nullptr), "16"));
  CColorCalibrationDlg* page = OpenWizard();
  ASSERT_NE(page, nullptr);
  auto* dialog = new carepanel::CCorrectionNameDlg(P(), page);
  ASSERT_TRUE(dialog->Create(carepanel::kCorrectionNameTemplate, page));
  const struct {
    const char16_t* name;
    const char16_t* box;  // null: refused or taken without a box
    bool valid;
  } cases[] = {{u"", u"Msg0064", false},
               {u"a/b", u"Msg0098", false},
               {u"a:b", u"Msg0098", false},
               {u"EVENING", nullptr, false},
               {u"run1", nullptr, true}};
  for (const auto& c : cases) {
    Answer({});
    EXPECT_EQ(page->IsValidCorrectionName(c.name, dialog), c.valid) << zel::ToUtf8(c.name);
    if (c.box)
      EXPECT_TRUE(SawBox(c.box)) << zel::ToUtf8(c.name) << BoxTexts();
    else
      EXPECT_EQ(BoxCount(), 0) << zel::ToUtf8(c.name) << BoxTexts();
  }
  // A name too long for a file name with its extension.
  Answer({});
  EXPECT_FALSE(page->IsValidCorrectionName(std::u16string(252, u'n'), dialog));
  EXPECT_TRUE(SawBox(u"Msg0098")) << BoxTexts();
  dialog->DestroyWindow();
}

TEST_F(CalibrationWizardPage, TheStandardValuePagePrintsTheBaseChartOnYesAndNothingOnNo) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(0));
  Select("0343");
  auto* page = PageOf<CStandardValueCreateDlg>("0343");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  ASSERT_TRUE(PumpUntil([&] { return Count(page, carepanel::kIdSvPaper) > 0; }, 10s));
  const ui::HWND paper = ui::GetDlgItem(page->m_hWnd, carepanel::kIdSvPaper);
  const auto lower = ui::SendMessageW(paper, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                      reinterpret_cast<ui::LPARAM>(String(u"StrLowerRoll").c_str()));
  ASSERT_GE(lower, 0);
  Choose(page, carepanel::kIdSvPaper, static_cast<int>(lower));
  EXPECT_EQ(TextOf(page, carepanel::kIdSvPaperWidth), Key(u"LabelPaperWidth") + "203 " + Key(u"UnitMilli"));
  ASSERT_TRUE(Enabled(page, carepanel::kIdSvPrint));
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvMeasure));
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvCreate));

  // No: nothing ordered, the buttons as they were.
  const std::size_t journal = Journal().size();
  const std::size_t jobs = PrintJobs().size();
  Answer({ui::IDNO});
  Press(page, carepanel::kIdSvPrint);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0102"));
  Pump(500ms);
  EXPECT_EQ(Journal().size(), journal);
  EXPECT_EQ(PrintJobs().size(), jobs);
  EXPECT_TRUE(Enabled(page, carepanel::kIdSvPrint));
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvMeasure));

  // Yes: the base chart start and its print, then the measurement allowed.
  const std::size_t charts = PrintJobs().size();
  Answer({ui::IDYES});
  Press(page, carepanel::kIdSvPrint);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdSvStatus) == Key(u"FinishDrying"); }, 120s))
      << TextOf(page, carepanel::kIdSvStatus) << "\n" << BoxTexts();
  std::size_t unshared = 0;
  for (const auto& t : page->m_lstPrintTarget) unshared += t.shared ? 0 : 1;
  EXPECT_EQ(PrintJobs().size(), charts + unshared);
  EXPECT_TRUE(Enabled(page, carepanel::kIdSvMeasure));
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvCreate));
  EXPECT_EQ(window_->m_nCalibrationChartRunning[1], 1);

  // An empty name is refused with its message, the focus in the field.
  page->m_bCreateEnabled = 1;
  page->SetPhaseButtons();
  Answer({});
  Press(page, carepanel::kIdSvCreate);
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() >= 1; }, 10s)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0065")) << BoxTexts();
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(page->m_hWnd, carepanel::kIdSvName));
  LetWindowTimersRun();
  EXPECT_TRUE(PumpUntil([&] { return TreeEnabled() && BackEnabled(); }, 5s));
}

TEST_F(CalibrationWizardPage, TheDryingMinutesCountDownOnTheStatusLineBeforeTheMeasurementIsOffered) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(2));
  CColorCalibrationDlg* page = OpenWizard();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseEachWithDefaultTarget(page));
  ASSERT_TRUE(Enabled(page, carepanel::kIdCcCreatePrint));
  const std::size_t charts = PrintJobs().size();
  // The layer's clock held from the print on: the drying minutes are the
  // test's to give, each below, at and past its tick.
  TestClock clock;
  Answer({ui::IDYES});
  Press(page, carepanel::kIdCcCreatePrint);
  // The minutes replace the format's one number.
  const auto drying = [&](int minutes) {
    std::string text = Key(u"DuringDryFmt");
    text.replace(text.find("%d"), 2, std::to_string(minutes));
    return text;
  };
  ASSERT_TRUE(PumpInRealTime([&] { return PrintJobs().size() > charts && page->m_bPrinted == 1; }, 300s))
      << TextOf(page, carepanel::kIdCcStatus) << "\n" << BoxTexts();
  // Printed with both minutes left.
  ASSERT_TRUE(PumpInRealTime([&] { return TextOf(page, carepanel::kIdCcStatus) == drying(2); }, 10s))
      << TextOf(page, carepanel::kIdCcStatus);
  EXPECT_EQ(page->m_nDryingMinutes, 2);
  EXPECT_EQ(page->m_bDryingFinished, 0);
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcCreateMeasure));
  // A minute less once its minute has passed, not before.
  clock.Advance(59000);
  PumpInRealTime([] { return false; }, 200ms);
  EXPECT_EQ(TextOf(page, carepanel::kIdCcStatus), drying(2));
  clock.Advance(1000);
  ASSERT_TRUE(PumpInRealTime([&] { return TextOf(page, carepanel::kIdCcStatus) == drying(1); }, 10s))
      << TextOf(page, carepanel::kIdCcStatus);
  EXPECT_EQ(page->m_nDryingMinutes, 1);
  EXPECT_EQ(page->m_bDryingFinished, 0);
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcCreateMeasure));
  // At 0 the chart is dry and the measurement offered.
  clock.Advance(59000);
  PumpInRealTime([] { return false; }, 200ms);
  EXPECT_FALSE(Enabled(page, carepanel::kIdCcCreateMeasure));
  clock.Advance(1000);
  ASSERT_TRUE(PumpInRealTime([&] { return Enabled(page, carepanel::kIdCcCreateMeasure); }, 10s))
      << TextOf(page, carepanel::kIdCcStatus);
  EXPECT_EQ(TextOf(page, carepanel::kIdCcStatus), Key(u"FinishDrying"));
  EXPECT_EQ(page->m_nDryingMinutes, 0);
  EXPECT_EQ(page->m_bDryingFinished, 1);
}

}  // namespace
