/*
 * Runs a print, dry, measure and create sequence from one dialog page. WindowProc turns clicks,
 * end-of-print messages and two timers into method calls, while the three phase flags say which
 * step is open and SetPhaseButtons puts them on the buttons. A print goes from PrePrint through
 * OnFinishPrePrint and Print to FinishChartPrint, and the end of the drying countdown opens
 * Measure. A successful measurement opens Create, which copies the measured file under the typed
 * name and records it through SaveInfo. Print, Measure and Create each need the calibration right
 * before they start.
 */
#include "maintenance/pages/calibration/standard_value_create_dlg.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/module_path.h"
#include "maintenance/calibration/info/xml_accesser.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/uikit/control_utils.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"

namespace carepanel {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {

constexpr ui::UINT_PTR kRefreshTimer = 1;
constexpr ui::UINT_PTR kDryingTimer = 2;
constexpr ui::UINT kRefreshPeriod = 5000;
// One tick is one minute, because WindowProc takes exactly one off m_nDryingMinutes at each tick.
constexpr ui::UINT kDryingPeriod = 60000;
constexpr const char* kSource = "StandardValueCreateDlg";

}  // namespace

CStandardValueCreateDlg::CStandardValueCreateDlg(const PageArguments& a)
    : CCalibrationBase(a, kStandardValueCreateTemplate) {
  m_pPageKey = u"DialogStandardValueCreate";
  m_Controls = {{kIdSvSettingGroup, u"GroupSetting", ControlKind::Button},
                {kIdSvPaperGroup, u"GroupPaper", ControlKind::Button},
                {kIdSvPaper, u"ComboPaperWidth", ControlKind::Combo},
                {kIdSvPaperWidth, u"StrPaperWidth", ControlKind::Text},
                {kIdSvPaperKind, u"StrPaperKind", ControlKind::Text},
                {kIdSvInstrumentCaption, u"StrColorimetry", ControlKind::Text},
                {kIdSvInstrument, u"ComboColorimetry", ControlKind::Combo},
                {kIdSvNameCaption, u"StrFileName", ControlKind::Text},
                {kIdSvName, u"EditFileName", ControlKind::Plain},
                {kIdSvPhaseGroup, u"GroupPhase", ControlKind::Button},
                {kIdSvPrint, u"BtnPrint", ControlKind::Button},
                {kIdSvMeasure, u"BtnColorimetry", ControlKind::Button},
                {kIdSvCreate, u"BtnCreate", ControlKind::Button},
                {kIdSvGuide1, u"IconGuide1", ControlKind::Picture},
                {kIdSvGuide2, u"IconGuide2", ControlKind::Picture},
                {kIdSvStatusGroup, u"GroupStatus", ControlKind::Button},
                {kIdSvStatus, u"EditStatus", ControlKind::Text},
                {kIdSvHelp, u"BtnHelp", ControlKind::Button}};
}

// Covers a page destroyed while it still holds the calibration right; hiding it through
// ShowPage(false) gives the right back as well.
CStandardValueCreateDlg::~CStandardValueCreateDlg() { GiveCalibrationRightBack(); }

CMaintenancePage* MakeStandardValueCreateDlg(const PageArguments& a) {
  return new (std::nothrow) CStandardValueCreateDlg(a);
}

ui::BOOL CStandardValueCreateDlg::OnInitDialog() {
  CCalibrationBase::OnInitDialog();
  LoadGuidePictures({kIdSvGuide1, kIdSvGuide2}, "CStandardValueCreateDlg::OnInitDialog");
  const ui::HWND name = ui::GetDlgItem(m_hWnd, kIdSvName);
  zel::uikit::CenterEditTextVertically(name);
  // The unit and both labels must be in place before Refresh below, which hands them to
  // ShowPaperInfo by way of OnCbnSelchangeSvcPaperCombo.
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  m_strWidthLabel = String(u"LabelPaperWidth");
  m_strKindLabel = String(u"LabelPaperKind");
  // Limits only what the user types, counted in characters. CheckCalibrationName still has to
  // judge the name at creation, since a file name is limited in encoded bytes and the extension
  // takes some of them.
  ui::SendMessageW(name, ui::EM_LIMITTEXT, kStandardValueNameChars, 0);
  SetItemText(kIdSvName, u"");
  SetStatusKey(kIdSvStatus, u"");
  EnablePage(true);
  Refresh();
  const ui::HWND instruments = ui::GetDlgItem(m_hWnd, kIdSvInstrument);
  // The labels must stay in the order of the instruments: the combo reports only an index, and
  // index 0 is paired with kCalibInstruments[0] below.
  for (const char16_t* label : kCalibInstrumentNames)
    ui::SendMessageW(instruments, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(label));
  ui::SendMessageW(instruments, ui::CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler does not run for this first selection and
  // the instrument has to be set by hand.
  m_strPendingInstrument = kCalibInstruments[0];
  SetTimer(kRefreshTimer, kRefreshPeriod);
  return ui::TRUE;
}

std::u16string CStandardValueCreateDlg::NameText() const {
  return ui::GetWindowTextString(ui::GetDlgItem(m_hWnd, kIdSvName));
}

// The flags are the truth and the buttons only mirror them, so every change of a flag needs this
// call, or EnablePage(true), before the user sees it.
void CStandardValueCreateDlg::SetPhaseButtons() {
  EnableItem(kIdSvPrint, m_bPrintEnabled != 0);
  EnableItem(kIdSvMeasure, m_bMeasureEnabled != 0);
  EnableItem(kIdSvCreate, m_bCreateEnabled != 0);
}

// Locks or unlocks the inputs without touching the phase flags, so unlocking brings back the step
// that was open before.
void CStandardValueCreateDlg::EnablePage(bool enable) {
  const ui::HWND focus = ui::GetFocus();
  if (focus && ui::GetParent(focus) == m_hWnd) m_hFocus = focus;
  const ui::HWND paper = ui::GetDlgItem(m_hWnd, kIdSvPaper);
  // The paper combo starts disabled and comes back only when it has entries; an empty one stays
  // off even on an enabled page.
  EnableItem(kIdSvPaper, false);
  if (enable && ui::SendMessageW(paper, ui::CB_GETCOUNT, 0, 0) > 0) {
    EnableItem(kIdSvPaper, true);
  } else if (m_hFocus == paper) {
    // A disabled control that keeps the focus would leave the keyboard dead, so the focus moves on
    // to Help, which this method does not disable.
    if (ui::CWnd* help = GetDlgItem(kIdSvHelp))
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
    m_hFocus = nullptr;
  }
  for (int id : {static_cast<int>(kIdSvInstrument), static_cast<int>(kIdSvName), static_cast<int>(kIdSvPrint),
                 static_cast<int>(kIdSvMeasure), static_cast<int>(kIdSvCreate)})
    EnableItem(id, enable);
  TellWindow(enable);
  // The loop above enabled all three phase buttons alike. With flags 1, 0, 0 this call leaves
  // Print on and turns Measure and Create off again.
  if (enable) SetPhaseButtons();
}

// Runs at start and at each refresh tick. An unchanged, non-empty roll list returns early, so the
// controls are not rebuilt under the user's hands every five seconds.
void CStandardValueCreateDlg::Refresh() {
  if (IsPrinterReady() && m_pWindow) {
    const bool changed = m_pWindow->UpdatePaperSourceCombo(GetDlgItem(kIdSvPaper), m_RollInfo, true);
    if (ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdSvPaper), ui::CB_GETCOUNT, 0, 0) <= 0) {
      OnCbnSelchangeSvcPaperCombo();
      EnableItem(kIdSvPaper, false);
      EnablePage(false);
    } else if (changed) {
      OnCbnSelchangeSvcPaperCombo();
      EnablePage(true);
    } else {
      return;
    }
  } else {
    // With the printer not ready, the remembered rolls and the list are both emptied, and the
    // selection handler then works out the paper texts and the Print flag anew.
    std::memset(m_RollInfo, 0, sizeof m_RollInfo);
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdSvPaper), ui::CB_RESETCONTENT, 0, 0);
    OnCbnSelchangeSvcPaperCombo();
    EnableItem(kIdSvPaper, false);
    EnablePage(false);
  }
  // EnablePage(false) turned off all the phase buttons; the flags are applied again, so a Measure
  // or Create step already open stays usable without a roll.
  SetPhaseButtons();
  // Reverses the false that EnablePage(false) has just passed to TellWindow in the branches
  // without paper.
  TellWindow(true);
}

void CStandardValueCreateDlg::OnCbnSelchangeSvcPaperCombo() {
  ZEL_TRACE_IN("CStandardValueCreateDlg::OnCbnSelchangeSvcPaperCombo");
  ShowPaperInfo(kIdSvPaper, kIdSvPaperWidth, kIdSvPaperKind, m_nUnit, m_strWidthLabel, m_strKindLabel);
  std::int32_t width = 0;
  // The width is a 32-bit value inside a byte buffer; memcpy reads it without depending on
  // alignment.
  std::memcpy(&width, m_PaperSource + 16, 4);
  // The medium is a single signed byte: 0x10 gives 16, while 0xFF gives -1 and not 255.
  const std::int32_t media = static_cast<std::int8_t>(m_PaperSource[11]);
  // Print opens only with media information, a width other than 0 and a medium that IsAdjustable
  // accepts; the null test has to come first.
  m_bPrintEnabled = m_pMediaInfo && width != 0 && m_pMediaInfo->IsAdjustable(5, width, media) ? 1 : 0;
  SetPhaseButtons();
}

void CStandardValueCreateDlg::OnCbnSelchangeSvcColorimetryCombo() {
  const int index =
      static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdSvInstrument), ui::CB_GETCURSEL, 0, 0));
  // With nothing selected the index is -1, and a null answer keeps the former choice. Only the
  // pending instrument changes here; Create files its target under m_strInstrument, so a new
  // selection alone does not redirect a chart already under way.
  if (const char16_t* instrument = InstrumentOfIndex(index)) m_strPendingInstrument = instrument;
}

void CStandardValueCreateDlg::OnBnClickedSvcPrintButton() {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::OnBnClickedSvcPrintButton";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Svc Print failed because another calibration is running.")) return;
  // The page is locked before the question, and the settings are applied only after a yes, so a no
  // leaves the phase flags as they were.
  EnablePage(false);
  if (ShowMessage(u"Msg0102", ui::MB_YESNO) != ui::IDYES) {
    EnablePage(true);
    return;
  }
  ApplySettings();
  // Both timers must rest during the print: a refresh tick could call EnablePage(true) in the
  // middle of it, and a drying tick of an earlier chart would count against the new one.
  KillTimer(kDryingTimer);
  KillTimer(kRefreshTimer);
  SetStatusKey(kIdSvStatus, u"CLBPrePrint");
  // -1 means that no message is held. A second print before Create finds the first message still
  // up and does not push another, so the single pop in EndRun is enough.
  if (m_nStatusMessage < 0 && m_pWindow) m_nStatusMessage = m_pWindow->PushStatusMessage(u"Msg0063");
  if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[1] = 1;
  // A new chart makes the earlier drying and measurement worthless, so both later steps close
  // until they are reached again.
  m_bMeasureEnabled = m_bCreateEnabled = 0;
  const int rc = PrePrint(kChartBase);
  // PrePrint could not even start, so no end message is to be awaited: the page, the run state and
  // the refresh timer are put back here.
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "CalibrationBaseChartStart error : code = %d", rc);
    SetStatusLine(kIdSvStatus, String(u"Msg0029"));
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0079");
    EnablePage(true);
    EndRun();
    SetTimer(kRefreshTimer, kRefreshPeriod);
    return;
  }
  m_bDryingShown = 0;
  m_nDryingMinutes = ZELUtilGetDeveloperSetting(30, ZELDeveloperSetting_StandardValueGeneration);
  // The countdown already runs while the chart prints, but m_bDryingShown keeps it silent. With 30
  // minutes and a print lasting four ticks, the first text shown is for 26.
  SetTimer(kDryingTimer, kDryingPeriod);
}

// May be called with no run open: the test for -1 prevents a pop without a push, and clearing the
// running flag twice does no harm.
void CStandardValueCreateDlg::EndRun() {
  if (m_pWindow && m_nStatusMessage >= 0) m_pWindow->PopStatusMessage(m_nStatusMessage);
  m_nStatusMessage = -1;
  if (m_pWindow) m_pWindow->m_nCalibrationChartRunning[1] = 0;
}

// Second link of the print chain. A good result starts Print, whose own end arrives later as
// UM_CALIB_PRINT_END; a failure of either goes to FinishChartPrint, so the clean-up stands in one
// place.
void CStandardValueCreateDlg::OnFinishPrePrint(int result) {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::OnFinishPrePrint";
  ZEL_TRACE_IN(kMethod);
  if (result != 0) {
    ZEL_TRACE_MSG(kMethod, "Fail : code = %d", result);
    FinishChartPrint(result);
    return;
  }
  SetStatusKey(kIdSvStatus, u"CLBPrint");
  const int rc = Print();
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "Print Fail : code = %d", rc);
    FinishChartPrint(rc);
  }
}

void CStandardValueCreateDlg::FinishChartPrint(int result) {
  if (result != 0) {
    ZEL_TRACE_MSG("CStandardValueCreateDlg::FinishChartPrint", "Calibration_PrintBaseChart Fail : code = %d", result);
    SetStatusLine(kIdSvStatus, String(u"Msg0029"));
    ShowChartFailure(result);
    EndRun();
    EnablePage(true);
  } else {
    // Must be set before ShowDryingStatus, which otherwise returns at once. EndRun is not called
    // on success: the status message and the running flag last until Create ends.
    m_bDryingShown = 1;
    ShowDryingStatus();
    EnablePage(true);
  }
  SetPhaseButtons();
  // Resumes the refresh that the Print button stopped, after success and failure alike.
  SetTimer(kRefreshTimer, kRefreshPeriod);
  CCalibrationBase::FinishChartPrint();
}

void CStandardValueCreateDlg::ShowDryingStatus() {
  if (!m_bDryingShown) return;
  if (m_nDryingMinutes > 0) {
    m_bDryingFinished = 0;
    SetStatusLine(kIdSvStatus, DryingText(m_nDryingMinutes));
    return;
  }
  // Reached at 0 minutes, either from the last tick or straight from FinishChartPrint if the print
  // outlasted the countdown. Clearing m_bDryingShown makes this happen once per chart.
  m_bDryingFinished = 1;
  SetStatusKey(kIdSvStatus, u"FinishDrying");
  m_bMeasureEnabled = 1;
  m_bDryingShown = 0;
  EnablePage(true);
  SetPhaseButtons();
}

void CStandardValueCreateDlg::RestoreDryingStatus() {
  if (m_bDryingFinished && ui::IsWindow(m_hWnd)) {
    const std::u16string text = String(u"FinishDrying");
    // The text is compared first so that an unchanged status is not written again.
    if (ui::GetWindowTextString(ui::GetDlgItem(m_hWnd, kIdSvStatus)) != text) SetStatusLine(kIdSvStatus, text);
  }
}

void CStandardValueCreateDlg::ShowPage(bool show) {
  if (!show)
    GiveCalibrationRightBack();
  else
    LoadInfo();
  ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CStandardValueCreateDlg::OnBnClickedSvcColorimetryButton() {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::OnBnClickedSvcColorimetryButton";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Svc colormetry failed because another calibration is running.")) return;
  SetStatusKey(kIdSvStatus, u"CLBMeasure");
  // The former measurement no longer counts once a new one starts; only result 0 opens Create
  // again.
  m_bCreateEnabled = 0;
  EnablePage(false);
  const int rc = MeasureTargets(kChartBase);
  if (rc == 0) {
    SetStatusKey(kIdSvStatus, u"CLBMeasureEnd");
    m_bCreateEnabled = 1;
  } else if (rc == 2 || rc == -1) {
    SetStatusKey(kIdSvStatus, u"FinishDrying");
  } else {
    SetStatusKey(kIdSvStatus, u"");
    ShowMessage(u"Msg0029");
  }
  EnablePage(true);
  SetPhaseButtons();
}

void CStandardValueCreateDlg::OnBnClickedSvcCreateButton() {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::OnBnClickedSvcCreateButton";
  ZEL_TRACE_IN(kMethod);
  if (!TakeCalibrationRight(kMethod, "Create print failed because another calibration is running.")) return;
  EnablePage(false);
  const std::u16string name = NameText();
  // Shared way out for a name that is not accepted. A null key means the user has just answered a
  // question and needs no further message.
  const auto refuse = [&](const char16_t* key) {
    if (key) ShowMessage(key);
    if (ui::CWnd* edit = GetDlgItem(kIdSvName)) SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(edit->m_hWnd), ui::TRUE);
    EnablePage(true);
    SetPhaseButtons();
  };
  // No existing names are passed, because a duplicate is not refused here: the loop below asks
  // about it, and only for the same medium. With "run1" stored for medium 16, "RUN1" for medium 3
  // raises no question.
  const CalibNameCheck check = CheckCalibrationName(name, u".bin", {});
  if (check == CalibNameCheck::Empty) return refuse(u"Msg0065");
  if (check == CalibNameCheck::NotAFileName) return refuse(u"Msg0098");
  std::vector<UserTargetInfo>& targets = m_lstUserTargetInfo[m_strInstrument];
  m_bOverwrite = 0;
  for (const UserTargetInfo& t : targets) {
    if (t.media != m_nChosenMedia || !zel::EqualsNoCase(t.title, name)) continue;
    if (ShowMessage(u"Msg0034", ui::MB_OKCANCEL) != ui::IDOK) return refuse(nullptr);
    m_bOverwrite = 1;
    break;
  }
  SetStatusKey(kIdSvStatus, u"CLBCreateBase");
  // The copying below keeps the message loop waiting, so the new status is painted now.
  if (m_pWindow) ui::UpdateWindow(m_pWindow->m_hWnd);
  // SaveInfo writes each entry whose added mark is set; clearing the marks first limits it to what
  // this click creates.
  for (UserTargetInfo& t : targets) t.added = 0;
  int rc = 0;
  for (m_nCurrentTarget = 0; m_nCurrentTarget < m_lstPrintTarget.size(); ++m_nCurrentTarget) {
    const PrintTargetInfo& target = m_lstPrintTarget[m_nCurrentTarget];
    std::u16string measured, folder;
    if (int r = GetFileName(measured, eTempTargetFile); r != 0)
      ZEL_TRACE_MSG(kMethod, "GetFileName(eTempTargetFile) error : code = %d", r);
    if (int r = GetFolderPath(folder, eTargetMeasureFolder); r != 0)
      ZEL_TRACE_MSG(kMethod, "GetFileName(eTargetMeasureFolder) error : code = %d", r);
    std::error_code ec;
    // The error_code form reports failure without throwing. Folder and name are joined as they
    // stand, so the folder text has to end in its own separator.
    fs::copy_file(fs::path(zel::ToUtf8(measured)), fs::path(zel::ToUtf8(folder + name + u".bin")),
                  fs::copy_options::overwrite_existing, ec);
    // Failures of the two path calls were only traced; an empty path is what stops the run here.
    // The first failure ends the loop, and rc then keeps SaveInfo from running.
    if (measured.empty() || folder.empty() || ec) {
      rc = -1001;
      ZEL_TRACE_MSG(kMethod, "CopyFile error : code = %d", rc);
      break;
    }
    // Every target has its file copied, but only mode 1 makes an entry in the list.
    if (target.mode != 1) continue;
    if (m_bOverwrite) {
      std::int32_t number = 0;
      // The old record leaves the XML, and its list entry is marked to be written again under the
      // same id. If nothing was deleted the number is 0, which the numbering below never hands
      // out.
      DeleteInfo(&number, target.media);
      for (UserTargetInfo& t : targets)
        if (t.id == number) {
          t.added = 1;
          t.selected = 0;
        }
    } else {
      std::int32_t& highest = m_nMaxTargetID[m_strInstrument];
      // Ids go on from the highest one: 3 gives 4, while 0 or a negative value gives 1.
      highest = highest > 0 ? highest + 1 : 1;
      UserTargetInfo t;
      t.id = highest;
      t.media = target.media;
      t.title = name;
      t.added = 1;
      targets.push_back(t);
    }
  }
  if (rc == 0) {
    if (SaveInfo() != 0) {
      rc = -1001;
      ZEL_TRACE_MSG(kMethod, "SaveInfo error : code = %d", rc);
    } else {
      SetStatusKey(kIdSvStatus, u"CLBFinish");
    }
  }
  if (rc != 0) {
    SetStatusKey(kIdSvStatus, u"");
    ShowMessage(u"Msg0029");
  }
  EndRun();
  EnablePage(true);
  SetPhaseButtons();
}

// The outcome is in number, not in the return value, which is 0 in every case: number holds the id
// of the deleted record, or 0 if none matched or the deletion failed.
int CStandardValueCreateDlg::DeleteInfo(std::int32_t* number, std::int32_t media) {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::DeleteInfo";
  ZEL_TRACE_IN(kMethod);
  if (number) *number = 0;
  try {
    const std::u16string name = NameText();
    for (const UserTargetInfo& t : m_lstUserTargetInfo[m_strInstrument]) {
      if (t.media != media || !zel::EqualsNoCase(t.title, name)) continue;
      zel::calib::XMLAccesser xml;
      // DelBasefile reports success as 1, whereas SaveInfo treats 0 from AddBasefile as success.
      if (xml.DelBasefile(m_strInstrument, {t.id, t.media, t.title}) == 1) {
        if (number) *number = t.id;
      } else {
        ZEL_TRACE_MSG(kMethod, "XMLAccesser.DelBasefile : code = %d", kNoResult);
      }
      break;
    }
  } catch (...) {
    ZEL_TRACE_MSG(kMethod, "UpdateInfo : code = %d", kNoResult);
  }
  return 0;
}

int CStandardValueCreateDlg::SaveInfo() {
  static constexpr const char* kMethod = "CStandardValueCreateDlg::SaveInfo";
  ZEL_TRACE_IN(kMethod);
  zel::calib::XMLAccesser xml;
  for (const UserTargetInfo& t : m_lstUserTargetInfo[m_strInstrument]) {
    if (!t.added) continue;
    // The try stands inside the loop so that one entry that throws does not keep the rest from
    // being written.
    try {
      if (xml.AddBasefile(m_strInstrument, {t.id, t.media, t.title}) != 0)
        ZEL_TRACE_MSG(kMethod, "XMLAccesser.AddBasefile : code = %d", -1001);
    } catch (...) {
      ZEL_TRACE_MSG(kMethod, "XMLAccesser.AddBasefile : code = %d", -1001);
    }
  }
  return CCalibrationBase::SaveInfo();
}

ui::LRESULT CStandardValueCreateDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_CALIB_PREPRINT_END:
      OnFinishPrePrint(static_cast<int>(w));
      return 0;
    case UM_CALIB_PRINT_END:
      ZEL_TRACE_IN("CStandardValueCreateDlg::OnFinishPrint");
      FinishChartPrint(static_cast<int>(w));
      return 0;
    case ui::WM_TIMER:
      if (w == kRefreshTimer) {
        Refresh();
        return 0;
      }
      if (w == kDryingTimer) {
        // Counts first and shows afterwards: at 1 the tick gives 0, the timer stops, and
        // ShowDryingStatus opens Measure in the same call.
        if (m_nDryingMinutes > 0) --m_nDryingMinutes;
        if (m_nDryingMinutes <= 0) KillTimer(kDryingTimer);
        ShowDryingStatus();
        return 0;
      }
      break;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::BN_CLICKED) {
        switch (id) {
          case kIdSvPrint: OnBnClickedSvcPrintButton(); return 0;
          case kIdSvMeasure: OnBnClickedSvcColorimetryButton(); return 0;
          case kIdSvCreate: OnBnClickedSvcCreateButton(); return 0;
          case kIdSvHelp:
            ZEL_TRACE_IN("CStandardValueCreateDlg::OnClickedHelpButton");
            ShowHelp(u"M0343.htm");
            return 0;
          default: break;
        }
      }
      if (code == ui::CBN_SELCHANGE && id == kIdSvPaper) {
        OnCbnSelchangeSvcPaperCombo();
        return 0;
      }
      if (code == ui::CBN_SELCHANGE && id == kIdSvInstrument) {
        OnCbnSelchangeSvcColorimetryCombo();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CCalibrationBase::WindowProc(msg, w, l);
}

}  // namespace carepanel
