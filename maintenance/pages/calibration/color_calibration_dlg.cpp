/*
 * Runs the operator through a colour calibration: print a chart, let it dry, measure it, compute a
 * correction file, then print and measure a verification chart, judge the result and write it to
 * the printer. Each step opens the next by setting a flag, and a repeated earlier step clears the
 * flags of the steps after it; UpdateStepButtons turns the flags into button states. Printing and
 * the transfer end through posted messages in WindowProc, drying and the pause before the write
 * through timers, while measuring and computing run inside the click handlers. The chart list of
 * the base class carries the correction files from one step to the next.
 */
#include "maintenance/pages/calibration/color_calibration_dlg.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/module_path.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/ui/window/painting.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {

// WindowProc hands just these three timer IDs to OnTimer; a WM_TIMER with another ID goes on to
// the base class.
constexpr ui::UINT_PTR kRefreshTimer = 1;
constexpr ui::UINT_PTR kDryingTimer = 2;
constexpr ui::UINT_PTR kJudgedTimer = 3;
constexpr ui::UINT kRefreshPeriod = 5000;
constexpr ui::UINT kDryingPeriod = 60000;
// The good judgement stays on the status line this long before the write:
// 2 s, or the settings file's "JudgedShowTime" in milliseconds (not in the
// shipped file: tests that write corrections ask for less).
constexpr int kJudgedPause = 2000;

// EnableSettings switches these six as one group without looking at the progress of the run, so
// UpdateStepButtons has to follow each EnableSettings(true) to narrow them down again.
constexpr int kStepButtons[] = {kIdCcCreatePrint, kIdCcCreateMeasure, kIdCcCreate,
                                kIdCcVerifyPrint, kIdCcVerifyMeasure, kIdCcVerify};

// The text of a list entry, or an empty string for index -1 (nothing chosen), a failed length
// query or an empty entry. CB_GETLBTEXT writes a terminating null that CB_GETLBTEXTLEN does not
// count, so the buffer is one character longer than the text and is cut back afterwards: "i1Pro"
// has length 5, gets 6 characters and is resized to 5.
std::u16string ComboText(ui::HWND box, int index) {
  if (index < 0) return {};
  const int length = static_cast<int>(ui::SendMessageW(box, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index), 0));
  if (length <= 0) return {};
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  ui::SendMessageW(box, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

CColorCalibrationDlg::CColorCalibrationDlg(const PageArguments& a) : CCalibrationBase(a, kColorCalibrationTemplate) {
  m_pPageKey = u"DialogColorCalibration";
  m_Controls = {{kIdCcSettingGroup, u"GroupSetting", ControlKind::Button},
                {kIdCcPaperGroup, u"GroupPaper", ControlKind::Button},
                {kIdCcPaper, u"ComboPaper", ControlKind::Combo},
                {kIdCcPaperWidth, u"StrPaperWidth", ControlKind::Text},
                {kIdCcPaperKind, u"StrPaperKind", ControlKind::Text},
                {kIdCcSupportMedia, u"BtnSupportMedia", ControlKind::Button},
                {kIdCcInstrumentCaption, u"StrColorMeasurement", ControlKind::Text},
                {kIdCcInstrument, u"ComboColorMeasurement", ControlKind::Combo},
                {kIdCcTargetCaption, u"StrTarget", ControlKind::Text},
                {kIdCcTargetAll, u"BtnTargetAll", ControlKind::Button},
                {kIdCcTargetEach, u"BtnTargetEach", ControlKind::Button},
                {kIdCcTargetList, u"ComboTargetEach", ControlKind::Combo},
                {kIdCcCreateGroup, u"GroupCreate", ControlKind::Button},
                {kIdCcCreatePrint, u"BtnCreatePrint", ControlKind::Button},
                {kIdCcCreateMeasure, u"BtnCreateColorMeasurement", ControlKind::Button},
                {kIdCcCreate, u"BtnCreate", ControlKind::Button},
                {kIdCcVerifyGroup, u"GroupVerify", ControlKind::Button},
                {kIdCcVerifyPrint, u"BtnVerifyPrint", ControlKind::Button},
                {kIdCcVerifyMeasure, u"BtnVerifyColorMeasurement", ControlKind::Button},
                {kIdCcVerify, u"BtnVerify", ControlKind::Button},
                {kIdCcGuide1, u"IconGuide1", ControlKind::Picture},
                {kIdCcGuide2, u"IconGuide2", ControlKind::Picture},
                {kIdCcGuide3, u"IconGuide3", ControlKind::Picture},
                {kIdCcGuide4, u"IconGuide4", ControlKind::Picture},
                {kIdCcStatusGroup, u"GroupStatus", ControlKind::Button},
                {kIdCcStatus, u"EditStatus", ControlKind::Text},
                {kIdCcAdjustTime, u"BtnAdjustTime", ControlKind::Button},
                {kIdCcHelp, u"BtnHelp", ControlKind::Button}};
}

// Within this class the calibration right is given back here and when the page is hidden, not at
// the end of a single step, so it stays held from one step to the next.
CColorCalibrationDlg::~CColorCalibrationDlg() {
  GiveCalibrationRightBack();
  CloseInfoPopup(m_nPrinterID);
}

// Returns null when there is no memory for the page, so the caller has to check the result.
CMaintenancePage* MakeColorCalibrationDlg(const PageArguments& a) { return new (std::nothrow) CColorCalibrationDlg(a); }

ui::BOOL CColorCalibrationDlg::OnInitDialog() {
  CCalibrationBase::OnInitDialog();
  LoadGuidePictures({kIdCcGuide1, kIdCcGuide2, kIdCcGuide3, kIdCcGuide4}, "CColorCalibrationDlg::OnInitDialog");
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  m_strWidthLabel = String(u"LabelPaperWidth");
  m_strKindLabel = String(u"LabelPaperKind");
  SetChecked(kIdCcTargetAll, true);
  SetChecked(kIdCcTargetEach, false);
  SetStatusKey(kIdCcStatus, u"");
  EnableSettings(true);
  const ui::HWND instruments = ui::GetDlgItem(m_hWnd, kIdCcInstrument);
  for (const char16_t* name : kCalibInstrumentNames)
    ui::SendMessageW(instruments, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name));
  zel::calib::XMLAccesser xml;
  xml.Read(zel::calib::XMLAccesser::kCCMeasurement);
  int index = xml.CCMeasurement();
  // A stored index outside 0 to 3 falls back to the first instrument, which keeps the list
  // selection and m_strPendingInstrument on the same entry.
  if (index < 0 || index > 3) index = 0;
  ui::SendMessageW(instruments, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
  // Has to be set before the first Refresh, because FillTargetList looks up the user targets under
  // this instrument.
  m_strPendingInstrument = InstrumentOfIndex(index);
  LoadInfo();
  Refresh();
  SetTimer(kRefreshTimer, kRefreshPeriod);
  return ui::TRUE;
}

// Brings the page in line with the printer's rolls. A printer that is not ready and an empty roll
// list both switch the settings off; a changed list refills the targets and restores the buttons.
// When nothing changed the controls are left alone, so the periodic call does not disturb a choice
// being made. It must not run during a print or a write, since its EnableSettings(true) would open
// the page again; those steps stop the refresh timer first.
void CColorCalibrationDlg::Refresh() {
  if (IsPrinterReady() && m_pWindow) {
    const bool changed = m_pWindow->UpdatePaperSourceCombo(GetDlgItem(kIdCcPaper), m_RollInfo, true);
    const bool empty = ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdCcPaper), ui::CB_GETCOUNT, 0, 0) <= 0;
    if (empty) {
      ShowPaper();
      EnableSettings(false);
    } else if (changed) {
      // ShowPaper comes first because it refreshes m_PaperSource, from which the next three calls
      // read the medium.
      ShowPaper();
      FillTargetList();
      EnableSettings(true);
      UpdateStepButtons();
    }
  } else {
    std::memset(m_RollInfo, 0, sizeof m_RollInfo);
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdCcPaper), ui::CB_RESETCONTENT, 0, 0);
    ShowPaper();
    EnableSettings(false);
  }
  if (m_pWindow && ui::IsWindowVisible(m_hWnd)) m_pWindow->ScheduleRefresh(0, true);
}

void CColorCalibrationDlg::ShowPaper() {
  ShowPaperInfo(kIdCcPaper, kIdCcPaperWidth, kIdCcPaperKind, m_nUnit, m_strWidthLabel, m_strKindLabel);
}

// Rebuilds the target list for the medium of the chosen roll and the pending instrument. The item
// data tells the kinds apart: 0 is the default target, 1 a user target, which
// SetUserTargetFileTitle relies on. The former choice is found again by its text; if that entry is
// gone, nothing is selected and UpdateStepButtons keeps the creation print off in single target
// mode.
void CColorCalibrationDlg::FillTargetList() {
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdCcTargetList);
  const std::u16string chosen = ComboText(list, static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0)));
  ui::SendMessageW(list, ui::CB_RESETCONTENT, 0, 0);
  try {
    const std::u16string title = String(u"CLBDefaultTargetTitle");
    auto at = ui::SendMessageW(list, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(title.c_str()));
    // The index returned by CB_ADDSTRING is used instead of a running count, because a sorted list
    // may insert the entry somewhere other than at the end.
    ui::SendMessageW(list, ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), 0);
    // Byte 11 of the paper source record is read as a signed value so that it compares with the
    // 32-bit media IDs: 0xFE becomes -2, not 254.
    const std::int32_t media = static_cast<std::int8_t>(m_PaperSource[11]);
    // The subscript creates an empty list for an instrument that has none yet, so the loop then
    // simply runs zero times.
    for (const UserTargetInfo& t : m_lstUserTargetInfo[m_strPendingInstrument]) {
      if (t.media != media || !TargetFileExists(t, m_strPendingInstrument)) continue;
      at = ui::SendMessageW(list, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(t.title.c_str()));
      ui::SendMessageW(list, ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), 1);
    }
  } catch (...) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::FillTargetList", "m_lstUserTargetInfo error : code = %d", kNoResult);
  }
  if (!chosen.empty()) {
    const auto found = ui::SendMessageW(list, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                        reinterpret_cast<ui::LPARAM>(chosen.c_str()));
    if (found >= 0) ui::SendMessageW(list, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
  }
}

// Opens or locks the whole page. With enable false, keep_info_buttons leaves the two information
// buttons usable. With enable true the result still depends on the paper: no rolls keep the paper
// list off, and a medium without a group rules out the choice of all targets.
void CColorCalibrationDlg::EnableSettings(bool enable, bool keep_info_buttons) {
  const ui::HWND focus = ui::GetFocus();
  // Focus is remembered only while it is on a direct child of this page; focus elsewhere leaves
  // the earlier value in place.
  if (focus && ui::GetParent(focus) == m_hWnd) m_hFocus = focus;
  const ui::HWND paper = ui::GetDlgItem(m_hWnd, kIdCcPaper);
  const bool has_rolls = ui::SendMessageW(paper, ui::CB_GETCOUNT, 0, 0) > 0;
  EnableItem(kIdCcPaper, enable && has_rolls);
  // A disabled control can no longer take keyboard input, so focus moves on to the help button,
  // which this method leaves enabled. m_hFocus is cleared so that it does not keep pointing at the
  // locked list.
  if (!(enable && has_rolls) && m_hFocus == paper) {
    if (ui::CWnd* help = GetDlgItem(kIdCcHelp))
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
    m_hFocus = nullptr;
  }
  for (int id : {static_cast<int>(kIdCcInstrument), static_cast<int>(kIdCcTargetAll),
                 static_cast<int>(kIdCcTargetEach), static_cast<int>(kIdCcTargetList)})
    EnableItem(id, enable);
  for (int id : kStepButtons) EnableItem(id, enable);
  EnableItem(kIdCcSupportMedia, enable || keep_info_buttons);
  EnableItem(kIdCcAdjustTime, enable || keep_info_buttons);
  if (enable) {
    std::vector<std::int32_t> group;
    const std::int32_t media = static_cast<std::int8_t>(m_PaperSource[11]);
    // Without a group for this medium the page falls over to single target mode. It does not
    // switch back by itself when a later roll has a group again; the operator has to choose all
    // targets anew.
    if (!m_pMediaInfo || m_pMediaInfo->GetGroupeMedia(4, group, media) != 0 || group.empty()) {
      EnableItem(kIdCcTargetAll, false);
      SetChecked(kIdCcTargetAll, false);
      SetChecked(kIdCcTargetEach, true);
    }
    // The list picks one target, which has no meaning while all targets are chosen.
    if (IsChecked(kIdCcTargetAll)) EnableItem(kIdCcTargetList, false);
  }
  TellWindow(enable);
}

// Turns the progress flags and the chosen roll into the state of the six step buttons. Both print
// buttons need a paper list that is enabled and a medium that is adjustable at the roll's width;
// the other four follow their flags alone. It reads the state of the paper list, so it has to run
// after EnableSettings.
void CColorCalibrationDlg::UpdateStepButtons() {
  std::int32_t width = 0;
  // The width sits in bytes 16 to 19 of a plain byte array; memcpy reads it without asking for
  // alignment.
  std::memcpy(&width, m_PaperSource + 16, 4);
  const std::int32_t media = static_cast<std::int8_t>(m_PaperSource[11]);
  bool print = m_pMediaInfo && IsItemEnabled(kIdCcPaper) && m_pMediaInfo->IsAdjustable(4, width, media);
  // Taken before the target check below, so a missing choice in the target list blocks the
  // creation print but not the verification print.
  const bool verify_print = print && m_bVerifyPrintEnabled;
  if (IsChecked(kIdCcTargetEach) &&
      ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdCcTargetList), ui::CB_GETCURSEL, 0, 0) < 0)
    print = false;
  EnableItem(kIdCcCreatePrint, print);
  EnableItem(kIdCcVerifyPrint, verify_print);
  EnableItem(kIdCcCreateMeasure, m_bCreateMeasureEnabled != 0);
  EnableItem(kIdCcCreate, m_bCreateEnabled != 0);
  EnableItem(kIdCcVerifyMeasure, m_bVerifyMeasureEnabled != 0);
  EnableItem(kIdCcVerify, m_bWriteEnabled != 0);
}

// Leaves the title empty for all targets, for no selection and for the default entry (item data
// 0). SetFilePath takes an empty title in single target mode as the default target.
void CColorCalibrationDlg::SetUserTargetFileTitle() {
  m_strUserTargetTitle.clear();
  if (!IsChecked(kIdCcTargetEach)) return;
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdCcTargetList);
  const int chosen = static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0));
  if (chosen < 0) return;
  if (ui::SendMessageW(list, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(chosen), 0) == 1)
    m_strUserTargetTitle = ComboText(list, chosen);
}

// Fixes the operator's choices for the run. In this class only the creation print calls it, so
// verification works with the mode and target title the creation used, even if the controls were
// changed in between. The members are set before the base class applies its part.
void CColorCalibrationDlg::ApplySettings() {
  m_bGroupMode = IsChecked(kIdCcTargetAll) ? 1 : 0;
  SetUserTargetFileTitle();
  CCalibrationBase::ApplySettings();
}

// Merges the user targets of the target file into the list in memory without removing entries.
// ShowPage calls it so that targets added since the last showing turn up in the list.
void CColorCalibrationDlg::AppendUserTargetInfo() {
  try {
    zel::calib::XMLAccesser xml;
    xml.Read(zel::calib::XMLAccesser::kTarget);
    for (const zel::calib::SpectrometerInfo& s : xml.Targets()) {
      std::vector<UserTargetInfo>& list = m_lstUserTargetInfo[s.instrument];
      std::int32_t& highest = m_nMaxTargetID[s.instrument];
      for (const zel::calib::BasefileInfo& f : s.files) {
        bool known = false;
        // Titles are compared without regard to case. As the list grows inside the loop, a title
        // that occurs twice in the file is also added just once.
        for (const UserTargetInfo& t : list) known = known || zel::EqualsNoCase(t.title, f.name);
        if (known) continue;
        UserTargetInfo t;
        t.id = f.number;
        t.media = f.media;
        t.title = f.name;
        list.push_back(t);
        // Keeps the highest number seen per instrument: with 3 stored and files numbered 2 and 5
        // it ends at 5. Titles already known are skipped above and do not count here.
        highest = std::max(highest, f.number);
      }
    }
  } catch (...) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::AppendUserTargetInfo", "AppendUserTargetInfo error : code = %d", kNoResult);
  }
}

void CColorCalibrationDlg::RestoreDryingStatus() {
  if (m_bDryingFinished) SetStatusKey(kIdCcStatus, u"FinishDrying");
}

// Hiding the page remembers the chosen target by its title and gives the calibration right back
// for others to take. Showing it merges new targets, refills the list and then selects the
// remembered title, which also works when a refill in the meantime had lost the selection.
void CColorCalibrationDlg::ShowPage(bool show) {
  if (!show) {
    const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdCcTargetList);
    m_strRememberedTarget = ComboText(list, static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0)));
    GiveCalibrationRightBack();
  } else {
    AppendUserTargetInfo();
    FillTargetList();
    if (!m_strRememberedTarget.empty()) {
      const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdCcTargetList);
      const auto found = ui::SendMessageW(list, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                          reinterpret_cast<ui::LPARAM>(m_strRememberedTarget.c_str()));
      if (found >= 0) ui::SendMessageW(list, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
    }
  }
  ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

// An ID of -1 means that no message is up, so a second call does nothing. The failure paths rely
// on this, as FinishChartPrint can come here twice for one locked printer.
void CColorCalibrationDlg::PopBusyMessage() {
  if (m_pWindow && m_nBusyMessage >= 0) m_pWindow->PopStatusMessage(m_nBusyMessage);
  m_nBusyMessage = -1;
}

// Starts a new run. The page is locked before the question is asked, and the choices are taken
// over only after a yes, so a refusal leaves the settings of the previous run as they were.
void CColorCalibrationDlg::OnBnClickedCreatePrint() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedCreatePrint";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Create print failed because another calibration is running.")) return;
  EnableSettings(false);
  if (ShowMessage(u"Msg0099", ui::MB_YESNO) != ui::IDYES) {
    EnableSettings(true);
    UpdateStepButtons();
    return;
  }
  ApplySettings();
  KillTimer(kDryingTimer);
  // A refresh during the run could find changed rolls and unlock the page. The timer is started
  // again when the chart print ends or fails.
  KillTimer(kRefreshTimer);
  // The busy message and the running mark outlast this step: they stay until the correction has
  // been written or the run fails. The check for a negative ID keeps a repeated print from pushing
  // a second message.
  if (m_nBusyMessage < 0 && m_pWindow) m_nBusyMessage = m_pWindow->PushStatusMessage(u"Msg0062");
  if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[0] = 1;
  SetStatusKey(kIdCcStatus, u"CLBPrePrint");
  // A new chart makes the measurements and results of the previous one worthless, so each later
  // step is closed.
  m_bCreateMeasureEnabled = m_bCreateEnabled = m_bVerifyPrintEnabled = m_bVerifyMeasureEnabled = m_bWriteEnabled = 0;
  StartRun(kChartCreation);
}

void CColorCalibrationDlg::OnBnClickedVerifyPrint() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedVerifyPrint";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Verify print failed because another calibration is running.")) return;
  KillTimer(kDryingTimer);
  KillTimer(kRefreshTimer);
  SetStatusKey(kIdCcStatus, u"CLBPrePrint");
  // The creation results stay valid here, and the verification print keeps its own flag, so the
  // chart can be printed again after a failure.
  m_bVerifyMeasureEnabled = m_bWriteEnabled = 0;
  EnableSettings(false);
  StartRun(kChartVerification);
}

// Orders the chart start and, once it is accepted, begins the drying countdown. A refused order
// unlocks the page and starts the refresh timer that the caller had stopped. The busy message and
// the running mark are taken back for a creation chart; a refused verification keeps the running
// mark, and loses the message only when another client holds the printer.
void CColorCalibrationDlg::StartRun(std::int32_t kind) {
  const int rc = PrePrint(kind);
  if (rc != 0) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::StartRun",
                  kind == kChartCreation ? "CalibrationPreChartStart error : code = %d"
                                         : "CalibrationCheckChartStart error : code = %d",
                  rc);
    SetStatusLine(kIdCcStatus, String(u"Msg0029"));
    if (rc == kLockedByOther) {
      ShowMessage(u"Msg0084");
      PopBusyMessage();
    } else {
      ShowMessage(u"Msg0079");
    }
    if (kind == kChartCreation) {
      PopBusyMessage();
      if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[0] = 0;
    }
    EnableSettings(true);
    UpdateStepButtons();
    SetTimer(kRefreshTimer, kRefreshPeriod);
    return;
  }
  // The countdown starts with the order, not with the end of printing. While m_bPrinted is 0 the
  // minutes pass without being shown; if they run out first, FinishChartPrint finds 0 minutes and
  // reports the drying as finished at once.
  m_bPrinted = 0;
  m_nDryingMinutes = ZELUtilGetDeveloperSetting(30, kind == kChartCreation ? ZELDeveloperSetting_CorrectionValueGeneration
                                                                          : ZELDeveloperSetting_CorrectionValueVerification);
  SetTimer(kDryingTimer, kDryingPeriod);
}

// Second stage of a chart run: once the chart start has ended well, printing is ordered and its
// end arrives as UM_CALIB_PRINT_END. A failure at either point goes straight to FinishChartPrint,
// so no further message is needed to unlock the page.
void CColorCalibrationDlg::OnFinishPrePrint(int result) {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnFinishPrePrint";
  if (result != 0) {
    ZEL_TRACE_MSG(kMethod, "Fail : code = %d", result);
    FinishChartPrint(result);
    return;
  }
  SetStatusKey(kIdCcStatus, u"CLBPrint");
  const int rc = Print();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "Print Fail : code = %d", rc);
    FinishChartPrint(rc);
  }
}

// Common end of a chart run, good or bad. It does the page's share and then calls the base method
// of the same name without a parameter, which must happen after failures too, because it gives the
// AID permission back.
void CColorCalibrationDlg::FinishChartPrint(int result) {
  if (result != 0) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::FinishChartPrint", "Calibration_PrintPreChart Fail : code = %d", result);
    SetStatusLine(kIdCcStatus, String(u"Msg0029"));
    if (ShowChartFailure(result)) PopBusyMessage();
    if (m_nChartKind == kChartCreation) {
      PopBusyMessage();
      if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[0] = 0;
    }
  } else {
    m_bPrinted = 1;
    ShowDryingStatus();
  }
  // Has to follow ShowDryingStatus, which may just have opened a measure button that
  // UpdateStepButtons then shows.
  EnableSettings(true);
  UpdateStepButtons();
  SetTimer(kRefreshTimer, kRefreshPeriod);
  CCalibrationBase::FinishChartPrint();
}

// Shows the remaining minutes or, at 0, opens the measure button that belongs to the chart kind.
// Clearing m_bPrinted makes this a single event: later calls return at the top until another chart
// has been printed.
void CColorCalibrationDlg::ShowDryingStatus() {
  if (!m_bPrinted) return;
  if (m_nDryingMinutes > 0) {
    m_bDryingFinished = 0;
    SetStatusLine(kIdCcStatus, DryingText(m_nDryingMinutes));
    return;
  }
  m_bDryingFinished = 1;
  SetStatusKey(kIdCcStatus, u"FinishDrying");
  if (m_nChartKind == kChartVerification)
    m_bVerifyMeasureEnabled = 1;
  else
    m_bCreateMeasureEnabled = 1;
  m_bPrinted = 0;
  EnableSettings(true);
  UpdateStepButtons();
}

void CColorCalibrationDlg::OnTimer(ui::UINT_PTR id) {
  if (id == kRefreshTimer) {
    Refresh();
  } else if (id == kDryingTimer) {
    // With 2 minutes the first tick leaves 1 and the second leaves 0, which stops the timer and
    // ends the drying. A starting value of 0 or less is not counted down further, and the first
    // tick stops the timer.
    if (m_nDryingMinutes > 0) --m_nDryingMinutes;
    if (m_nDryingMinutes <= 0) KillTimer(kDryingTimer);
    ShowDryingStatus();
  } else if (id == kJudgedTimer) {
    // Windows timers repeat, so this one is stopped first; otherwise it could fire again during
    // the work below or while a message box is open, and write the correction twice.
    KillTimer(kJudgedTimer);
    const std::u16string name = m_strPendingName;
    SetStatusKey(kIdCcStatus, u"CLBWriting");
    int rc = SetCorrectionValue(name);
    if (rc == 0) {
      // A failed save is traced but does not hold up the transfer to the printer.
      if (SaveInfo() != 0) ZEL_TRACE_MSG("CColorCalibrationDlg::CommitCorrectionName", "SaveInfo error : code = %d", kNoResult);
      rc = WriteCorrectionValue();
    }
    // On success the page stays locked here, and OnFinishSetCorrectionValue unlocks it when the
    // end of the write arrives.
    if (rc != 0) FailCommit(rc, true);
  }
}

void CColorCalibrationDlg::OnBnClickedCreateMeasure() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedCreateMeasure";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Color mesurement failed because another calibration is running.")) return;
  SetStatusKey(kIdCcStatus, u"CLBMeasure");
  // The flag of this step itself is kept, so the chart can be measured again. The later steps
  // close before the measurement because their results rest on the previous one.
  m_bCreateEnabled = m_bVerifyPrintEnabled = m_bVerifyMeasureEnabled = m_bWriteEnabled = 0;
  EnableSettings(false);
  const int rc = MeasureTargets(kChartCreation);
  if (rc == 0) {
    SetStatusKey(kIdCcStatus, u"CLBMeasureEnd");
    m_bCreateEnabled = 1;
  } else if (rc == 2 || rc == -1) {
    SetStatusKey(kIdCcStatus, u"FinishDrying");
  } else {
    SetStatusKey(kIdCcStatus, u"");
    ShowMessage(u"Msg0029");
  }
  EnableSettings(true);
  UpdateStepButtons();
}

void CColorCalibrationDlg::OnBnClickedVerifyMeasure() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedVerifyMeasure";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Verify measurement failed because another calibration is running.")) return;
  SetStatusKey(kIdCcStatus, u"CLBMeasure");
  m_bWriteEnabled = 0;
  EnableSettings(false);
  const int rc = MeasureTargets(kChartVerification);
  if (rc == 0) {
    SetStatusKey(kIdCcStatus, u"CLBMeasureEnd");
    // Opens the last button, which asks for a name, judges the measurement and writes the
    // correction.
    m_bWriteEnabled = 1;
  } else if (rc == 2 || rc == -1) {
    SetStatusKey(kIdCcStatus, u"FinishDrying");
  } else {
    SetStatusKey(kIdCcStatus, u"");
    ShowMessage(u"Msg0029");
  }
  EnableSettings(true);
  UpdateStepButtons();
}

// Fills the path block for the current target and stops at the first path that cannot be
// determined. The target file depends on the mode: the common file for all targets, the chosen
// user target if a title is set, otherwise the default file for single targets. m_nCurrentTarget
// must be set beforehand, since the user target file is looked up for the current target.
int CColorCalibrationDlg::SetFilePath(zel::calib::CalibrationFilePaths& out) {
  static constexpr const char* kMethod = "CColorCalibrationDlg::SetFilePath";
  // Cuts the text at 1023 characters and adds the null itself, so each field passed in must have
  // room for 1024 characters.
  const auto put = [](char16_t* field, const std::u16string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 1023);
    std::memcpy(field, text.data(), n * sizeof(char16_t));
    field[n] = 0;
  };
  std::u16string path;
  int rc = GetFolderPath(path, eResourceFolder);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eResourceFolder) : code = %d", rc);
    return rc;
  }
  put(out.resource_folder, path);
  rc = GetFolderPath(path, m_bGroupMode ? eDefaultTargetMeasureFolderAll : eDefaultTargetMeasureFolderEach);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "GetFileName(TargetMeasureFile) error : code = %d", rc);
    return rc;
  }
  put(out.default_target_folder, path);
  rc = GetFolderPath(path, eCalibrationTempFolder);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eCalibrationTempFolder) : code = %d", rc);
    return rc;
  }
  put(out.work_folder, path);
  if (m_bGroupMode) {
    rc = GetFileName(path, eDefaultTargetMeasureFileAll);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eDeaultTargetMeasureFile_forALL) : code = %d", rc);
      return rc;
    }
  } else if (!m_strUserTargetTitle.empty()) {
    rc = UserTargetFile(path, m_strUserTargetTitle);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFolderPath error(eTargetMeasureFolder) : code = %d", rc);
      return rc;
    }
  } else {
    rc = GetFileName(path, eDefaultTargetMeasureFileEach);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "GetFileName error(eDeaultTargetMeasureFile_forEach) : code = %d", rc);
      return rc;
    }
  }
  put(out.target_file, path);
  return 0;
}

// Mode 0 computes a correction file for each target, other modes check the measured verification
// chart and record its delta E. Targets that share a chart are skipped, and SetCorrectionValue
// finds their file later. The first error ends the loop, and exceptions come back as kNoResult.
int CColorCalibrationDlg::CreateCorrectionValue(int mode) {
  static constexpr const char* kMethod = "CColorCalibrationDlg::CreateCorrectionValue";
  try {
    // CommitCorrectionName looks at the whole array, so values left from an earlier check must not
    // remain in it.
    for (double& v : m_dVerifyResult) v = 0.0;
    // The loop counts in the member, not in a local variable, because the path methods called
    // below work on the current target.
    for (m_nCurrentTarget = 0; m_nCurrentTarget < m_lstPrintTarget.size(); ++m_nCurrentTarget) {
      PrintTargetInfo& target = m_lstPrintTarget[m_nCurrentTarget];
      if (target.shared) continue;
      zel::calib::CalibrationFilePaths paths;
      paths.extended = m_nChosenMedia != target.base_media ? 1 : 0;
      int rc = SetFilePath(paths);
      if (rc != 0) return rc;
      std::u16string correction;
      if (mode == 0) {
        // The 20 duty values of the medium into their slots of the block.
        std::uint32_t values[20] = {};
        // The values go in as 2 single ones and 3 groups of 6 whose starts lie 16 slots apart. For
        // i = 5, values[7], [13] and [19] land in duty[7], [23] and [39]. Slots in between stay 0.
        std::int16_t duty[50] = {};
        if (!m_pMediaInfo) {
          ZEL_TRACE_MSG(kMethod, "m_pMediaInfo is Null : code = %d", kNoResult);
        } else if (m_pMediaInfo->GetDutyInfo(values, target.media, target.mode) == 0) {
          duty[0] = static_cast<std::int16_t>(values[0]);
          duty[1] = static_cast<std::int16_t>(values[1]);
          for (int i = 0; i < 6; ++i) {
            duty[2 + i] = static_cast<std::int16_t>(values[2 + i]);
            duty[18 + i] = static_cast<std::int16_t>(values[8 + i]);
            duty[34 + i] = static_cast<std::int16_t>(values[14 + i]);
          }
          // Points to the local array, so the block may be used only while this branch runs.
          // Without duty values the pointer is left as it was and the calculation still goes
          // ahead.
          paths.duty = duty;
        }
        rc = m_CreateCalibration.CreateCalib(&correction, &paths);
      } else {
        double delta_e = 0.0;
        rc = m_CreateCalibration.CheckCalib(&correction, &delta_e, &paths);
        // The slot is the target's index in the list, so a skipped shared target leaves 0.0 in its
        // slot.
        if (m_nCurrentTarget < kCalibInfoEntries) m_dVerifyResult[m_nCurrentTarget] = delta_e;
        ZEL_TRACE_MSG(kMethod, "DeltaE = %f", delta_e);
      }
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "CreateCalib/CheckCalib error : code = %d", rc);
        return rc;
      }
      target.correction_file = correction;
    }
    return 0;
  } catch (...) {
    return kNoResult;
  }
}

void CColorCalibrationDlg::OnBnClickedCreate() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedCreate";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Creation failed because another calibration is running.")) return;
  SetStatusKey(kIdCcStatus, u"CLBCreateCLB");
  m_bVerifyPrintEnabled = m_bVerifyMeasureEnabled = m_bWriteEnabled = 0;
  EnableSettings(false);
  // The calculation below blocks the message loop, so the window is painted now to show the new
  // status and the locked controls.
  if (m_pWindow) ui::UpdateWindow(m_pWindow->m_hWnd);
  const int rc = CreateCorrectionValue(0);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "CreateCalibrationFile error : code = %d", rc);
    ShowMessage(u"Msg0029");
    SetStatusKey(kIdCcStatus, u"");
  } else {
    SetStatusKey(kIdCcStatus, u"CLBCreateCLBEnd");
    m_bVerifyPrintEnabled = 1;
  }
  EnableSettings(true);
  UpdateStepButtons();
}

void CColorCalibrationDlg::OnBnClickedVerify() {
  static constexpr const char* kMethod = "CColorCalibrationDlg::OnBnClickedVerify";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Verify failed because another calibration is running.")) return;
  // Stays off while the name is entered, judged and written. Each way out, including cancelling,
  // passes through FinishWriteCorrectionValue, which starts it again.
  KillTimer(kRefreshTimer);
  ShowCorrectionNameDlg();
}

// Opens the name window without waiting for it; 0 means only that it is on the screen. If it
// cannot be created, the page is unlocked here, so the caller need not act on the result. A window
// that failed to open is deleted here, and after success the page keeps no pointer to it.
int CColorCalibrationDlg::ShowCorrectionNameDlg() {
  EnableSettings(false);
  auto* dialog = new (std::nothrow) CCorrectionNameDlg(m_nPrinterID, this);
  if (!dialog) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::ShowCorrectionNameDlg", "CCorrectionNameDlg error : code = %d", -1003);
    FinishWriteCorrectionValue();
    return -1003;
  }
  if (!dialog->Create(kCorrectionNameTemplate, this)) {
    delete dialog;
    FinishWriteCorrectionValue();
    return -1003;
  }
  dialog->ShowWindow(ui::SW_SHOW);
  return 0;
}

int CColorCalibrationDlg::ShowBoxOn(ui::CWnd* owner, const char16_t* key) {
  const std::u16string caption = String(u"AppTitle");
  zel::uikit::CExMessageBox box(owner);
  return box.Show(String(key), ui::MB_OK, caption.c_str());
}

// Checks a name against the titles of the corrections already known. SetCorrectionValue overwrites
// an existing file, so a name should pass here before it is committed. The boxes belong to the
// name dialog, so they appear in front of it.
bool CColorCalibrationDlg::IsValidCorrectionName(const std::u16string& name, CCorrectionNameDlg* dialog) {
  std::vector<std::u16string> titles;
  for (const CorrectionValueInfo& v : m_lstCibFileInfo) {
    std::u16string title;
    GetFileTitleFromPath(title, v.path);
    titles.push_back(title);
  }
  switch (CheckCalibrationName(name, u".clb", titles)) {
    case CalibNameCheck::Empty:
      ShowBoxOn(dialog, u"Msg0064");
      return false;
    case CalibNameCheck::NotAFileName:
      ShowBoxOn(dialog, u"Msg0098");
      return false;
    case CalibNameCheck::Existing:
      return false;
    case CalibNameCheck::Good:
      break;
  }
  return true;
}

// Judges the verification and, if it is good, schedules the write. The page stays locked during
// the pause, because no path up to the timer unlocks it.
void CColorCalibrationDlg::CommitCorrectionName(const std::u16string& name) {
  SetStatusKey(kIdCcStatus, u"CLBJudge");
  const int rc = CreateCorrectionValue(1);
  if (rc != 0) {
    FailCommit(rc, false);
    return;
  }
  bool good = true;
  // One value above the limit fails the whole run, while a value equal to it still passes. Slots
  // without a checked target hold 0.0.
  for (double v : m_dVerifyResult) good = good && !(v > kCalibGoodDeltaE);
  SetStatusLine(kIdCcStatus, String(u"CLBResult") + (good ? u" OK" : u" NG"));
  // A bad result writes nothing. The page is unlocked with the result still on the status line,
  // and the flag of this step stays set.
  if (!good) {
    FinishWriteCorrectionValue();
    return;
  }
  // The write happens later in OnTimer, after this call has returned, so the name is kept in a
  // member.
  m_strPendingName = name;
  const int pause =
      m_pBridge ? ReadXmlTimeValue(m_pBridge->m_szSettingsFile, u"JudgedShowTime", kJudgedPause) : kJudgedPause;
  SetTimer(kJudgedTimer, static_cast<ui::UINT>(pause));
}

// Ends a failed judgement or write. The flag selects the message for the stage that failed, unless
// another client holds the printer, which has a message of its own and also takes the busy message
// down.
void CColorCalibrationDlg::FailCommit(int rc, bool write) {
  if (rc == kLockedByOther) {
    ShowMessage(u"Msg0084");
    PopBusyMessage();
  } else {
    ShowMessage(write ? u"Msg0020" : u"Msg0029");
  }
  SetStatusKey(kIdCcStatus, u"CLBWriteErr");
  FinishWriteCorrectionValue();
}

void CColorCalibrationDlg::CancelCorrectionName() { FinishWriteCorrectionValue(); }

// Copies each target's correction file under the given name into the correction folder and adds an
// entry for it. Old marks are cleared first, so after success just the entries of this write are
// marked.
int CColorCalibrationDlg::SetCorrectionValue(const std::u16string& name) {
  static constexpr const char* kMethod = "CColorCalibrationDlg::SetCorrectionValue";
  for (CorrectionValueInfo& v : m_lstCibFileInfo) v.marked = 0;
  int rc = 0;
  try {
    // Every target's source first: a shared target without a target of its
    // adjust-data medium and mode ends the write before anything is copied.
    std::vector<std::u16string> sources;
    for (const PrintTargetInfo& target : m_lstPrintTarget) {
      std::u16string source = target.correction_file;
      if (target.shared) {
        source.clear();
        // A shared target of medium 7 with adjust medium 3 and mode 1 takes the file of the target
        // with its own chart for medium 3 and mode 1. The check below catches both a missing
        // partner and a partner without a file.
        for (const PrintTargetInfo& t : m_lstPrintTarget)
          if (!t.shared && t.media == target.adjust_media && t.mode == target.mode) {
            source = t.correction_file;
            break;
          }
        if (source.empty()) {
          ZEL_TRACE_MSG(kMethod, "No File : code = %d", kCalibFileMissing);
          return kCalibFileMissing;
        }
      }
      sources.push_back(source);
    }
    for (m_nCurrentTarget = 0; m_nCurrentTarget < m_lstPrintTarget.size(); ++m_nCurrentTarget) {
      const PrintTargetInfo& target = m_lstPrintTarget[m_nCurrentTarget];
      const std::u16string& source = sources[m_nCurrentTarget];
      std::u16string folder;
      rc = GetFolderPath(folder, eCorrectionValueFolder);
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "GetFolderPath error : code = %d", rc);
        return rc;
      }
      // The folder text must end with a separator, as the name is appended directly. The file name
      // is the same for each target, so files of several targets stay apart only if their folders
      // differ.
      const std::u16string destination = folder + name + u".clb";
      std::error_code ec;
      fs::copy_file(fs::path(zel::ToUtf8(source)), fs::path(zel::ToUtf8(destination)),
                    fs::copy_options::overwrite_existing, ec);
      if (ec) {
        ZEL_TRACE_MSG(kMethod, "CopyFile error : code = %d", -1001);
        return -1001;
      }
      CorrectionValueInfo v;
      v.output_id = 0;
      v.time = GetFileModifiedTime(destination.c_str());
      v.media = target.media;
      v.mode = target.mode;
      v.path = destination;
      v.marked = 1;
      v.valid = 1;
      m_lstCibFileInfo.push_back(v);
    }
    return 0;
  } catch (...) {
    // An exception while rc is still 0 must not look like success, so it becomes kNoResult.
    return rc != 0 ? rc : kNoResult;
  }
}

// Common way out of naming, judging and writing. It undoes what OnBnClickedVerify and the name
// dialog did: the locked controls and the stopped refresh timer.
void CColorCalibrationDlg::FinishWriteCorrectionValue() {
  EnableSettings(true);
  UpdateStepButtons();
  SetTimer(kRefreshTimer, kRefreshPeriod);
}

// A good write closes the run that the creation print opened, so the busy message and the running
// mark go now. After a failure both stay, and the write can be tried again.
void CColorCalibrationDlg::OnFinishSetCorrectionValue(int result) {
  if (result != 0) {
    ZEL_TRACE_MSG("CColorCalibrationDlg::OnFinishSetCorrectionValue", "Calibration_SetData Fail : code = %d", result);
    ShowMessage(u"Msg0020");
    SetStatusKey(kIdCcStatus, u"CLBWriteErr");
  } else {
    SetStatusKey(kIdCcStatus, u"CLBWriteEnd");
    PopBusyMessage();
    if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[0] = 0;
  }
  FinishWriteCorrectionValue();
}

ui::LRESULT CColorCalibrationDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_CALIB_PREPRINT_END:
      // The result travels in the unsigned wParam; the cast to int brings back negative codes such
      // as -5001.
      OnFinishPrePrint(static_cast<int>(w));
      return 0;
    case UM_CALIB_PRINT_END:
      FinishChartPrint(static_cast<int>(w));
      return 0;
    case UM_CALIB_WRITE_END:
      OnFinishSetCorrectionValue(static_cast<int>(w));
      return 0;
    case ui::WM_TIMER:
      if (w == kRefreshTimer || w == kDryingTimer || w == kJudgedTimer) {
        OnTimer(static_cast<ui::UINT_PTR>(w));
        return 0;
      }
      break;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::BN_CLICKED) {
        switch (id) {
          case kIdCcCreatePrint: OnBnClickedCreatePrint(); return 0;
          case kIdCcCreateMeasure: OnBnClickedCreateMeasure(); return 0;
          case kIdCcCreate: OnBnClickedCreate(); return 0;
          case kIdCcVerifyPrint: OnBnClickedVerifyPrint(); return 0;
          case kIdCcVerifyMeasure: OnBnClickedVerifyMeasure(); return 0;
          case kIdCcVerify: OnBnClickedVerify(); return 0;
          case kIdCcHelp: ShowHelp(u"M0341.htm"); return 0;
          case kIdCcTargetAll:
          case kIdCcTargetEach:
            // Both buttons are set by hand so that exactly one is checked. EnableSettings may then
            // turn the choice back to single target when the medium has no group.
            SetChecked(kIdCcTargetAll, id == kIdCcTargetAll);
            SetChecked(kIdCcTargetEach, id == kIdCcTargetEach);
            EnableSettings(true);
            UpdateStepButtons();
            return 0;
          case kIdCcSupportMedia: OpenInfoPopup(m_pMediaInfo, m_nPrinterID, 6, this, m_pBridge); return 0;
          case kIdCcAdjustTime: OpenInfoPopup(m_pMediaInfo, m_nPrinterID, 3, this, m_pBridge); return 0;
          default: break;
        }
      }
      if (code == ui::CBN_SELCHANGE) {
        if (id == kIdCcTargetList) {
          SetChecked(kIdCcTargetEach, true);
          SetChecked(kIdCcTargetAll, false);
          EnableSettings(true);
          UpdateStepButtons();
          return 0;
        }
        if (id == kIdCcInstrument) {
          const int index = static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdCcInstrument), ui::CB_GETCURSEL, 0, 0));
          if (const char16_t* instrument = InstrumentOfIndex(index)) {
            m_strPendingInstrument = instrument;
            // User targets are kept per instrument, so the list is refilled as soon as the
            // instrument changes.
            FillTargetList();
            UpdateStepButtons();
            // Stores the choice, which OnInitDialog reads back as the starting instrument the next
            // time.
            zel::calib::XMLAccesser().SetCCMeasurement(index);
          }
          return 0;
        }
        if (id == kIdCcPaper) {
          // Emptying the list first leaves FillTargetList no former choice to restore, so a target
          // picked for one roll is not carried over to another. In single target mode the creation
          // print then stays off until a target is chosen.
          ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdCcTargetList), ui::CB_RESETCONTENT, 0, 0);
          ShowPaper();
          FillTargetList();
          UpdateStepButtons();
          return 0;
        }
      }
      break;
    }
    default:
      break;
  }
  return CCalibrationBase::WindowProc(msg, w, l);
}

}  // namespace carepanel
