/*
 * Prints the test patterns for two print timing corrections and writes the values chosen from
 * them. A pattern or a write may need several orders in a row: each accepted order locks the page
 * through BeginBusy, and OnCallBackEvent then advances m_nPatternStep1, m_nPatternStep2 or
 * m_nApplyState. If more is to do, it sends the page a message that runs the same button handler
 * for the next part; if not, ReturnToIdle unlocks the page. Apply() uses the same write handlers
 * while the window's navigation is deferred, and UM_RESUME_SELECTION tells the window that the
 * writes have ended.
 */
#include "maintenance/pages/print_timing_correction_dlg.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kTimingRollTimer = 0;
constexpr int kReleaseDelay = 1500;
// These ids go to PrepareOrder and are what OnCallBackEvent compares its notify value with, to
// tell which order has finished.
constexpr std::int32_t kTiming1Pattern = 1006;
constexpr std::int32_t kTiming1Write = 1007;
constexpr std::int32_t kTiming2Pattern = 1008;
constexpr std::int32_t kTiming2Write = 1009;
constexpr const char* kPage = "CPrintTimingCorrectionDlg";

// The 22 value choices: WAY of the ten pairs, RETURN of the ten pairs, then
// correction 2's standard and high-quality choices.
int ChoiceId(std::size_t i) {
  // The same index is used for m_nValueIndex. Index 3 is the WAY choice of pair 3, 13 the RETURN
  // choice of that pair, 20 the standard choice.
  if (i < 10) return kTimingWay[i];
  if (i < 20) return kTimingReturn[i - 10];
  return i == 20 ? kIdTiming2Standard : kIdTiming2High;
}

// Copies four bytes in the machine's own byte order, whatever the alignment of the target.
void Put(std::uint8_t* p, std::size_t at, std::int32_t v) { std::memcpy(p + at, &v, 4); }

std::string Method(const char* name) { return std::string(kPage) + "::" + name; }
}  // namespace

CPrintTimingCorrectionDlg::CPrintTimingCorrectionDlg(const PageArguments& a)
    : CAdjustPage(a, kPrintTimingTemplate, kIdTimingHelp, kTimingRollTimer) {
  m_pPageKey = u"DialogPrintTimingCorrection";
  m_pHelpMethod = "CPrintTimingCorrectionDlg::OnBnClickedHelpButton";
  m_pHelpTopic = u"M0323.htm";
  m_nValueIndex.fill(kTimingNeutral);
  // The order counts: the handlers use m_Rolls[0] for correction 1 and m_Rolls[1] for correction
  // 2.
  m_Rolls.push_back({kIdTiming1PaperSource, kIdTiming1PaperWidth, kIdTiming1Print, kAdjustPrintTiming});
  m_Rolls.push_back({kIdTiming2PaperSource, kIdTiming2PaperWidth, kIdTiming2Print, kAdjustPrintTiming});
  m_Controls = {{kIdTiming1Group, u"Group1", ControlKind::Button},
                {kIdTiming1PaperSource, u"Combo1PaperSource", ControlKind::Combo},
                {kIdTiming1Print, u"Btn1", ControlKind::Button},
                {kIdTiming1PaperWidth, u"Str1PaperWidth", ControlKind::Text},
                {kIdTiming1Line, u"Line1", ControlKind::Plain},
                {kIdTiming1QualityLabel, u"Str1QualityMode", ControlKind::Text},
                {kIdTiming1Standard, u"RadioBtn1StandardQuality", ControlKind::Button},
                {kIdTiming1High, u"RadioBtn1HighQuality", ControlKind::Button},
                {kIdTiming1Apply, u"Btn1Apply", ControlKind::Button},
                {kIdTiming1Message, u"Str1Message", ControlKind::Text},
                {kIdTiming2Group, u"Group2", ControlKind::Button},
                {kIdTiming2PaperSource, u"Combo2PaperSource", ControlKind::Combo},
                {kIdTiming2Print, u"Btn2", ControlKind::Button},
                {kIdTiming2PaperWidth, u"Str2PaperWidth", ControlKind::Text},
                {kIdTiming2Line, u"Line2", ControlKind::Plain},
                {kIdTiming2StandardLabel, u"Str2StandardQuality", ControlKind::Text},
                {kIdTiming2Standard, u"Combo2Apply", ControlKind::Combo},
                {kIdTiming2HighLabel, u"Str2HighQuality", ControlKind::Text},
                {kIdTiming2High, u"Combo2HighQuality", ControlKind::Combo},
                {kIdTiming2Apply, u"Btn2Apply", ControlKind::Button},
                {kIdTiming2Message, u"Str2Message", ControlKind::Text},
                {kIdTimingHelp, u"BtnHelp", ControlKind::Button}};
  // Columns are the WAY choice, the RETURN choice and their two labels. Rows must keep the order
  // of kTimingWay and its sister tables, since the loop below joins them by index.
  static constexpr const char16_t* kPairs[kTimingPairs][4] = {
      {u"Combo1AC", u"Combo1ACReturn", u"Str1AC", u"Str1ACReturn"},
      {u"Combo1AE", u"Combo1AEReturn", u"Str1AE", u"Str1AEReturn"},
      {u"Combo1AG", u"Combo1AGReturn", u"Str1AG", u"Str1AGReturn"},
      {u"Combo1AI", u"Combo1AIReturn", u"Str1AI", u"Str1AIReturn"},
      {u"Combo1AK", u"Combo1AKReturn", u"Str1AK", u"Str1AKReturn"},
      {u"Combo1BD", u"Combo1BDReturn", u"Str1BD", u"Str1BDReturn"},
      {u"Combo1BF", u"Combo1BFReturn", u"Str1BF", u"Str1BFReturn"},
      {u"Combo1BH", u"Combo1BHReturn", u"Str1BH", u"Str1BHReturn"},
      {u"Combo1BJ", u"Combo1BJReturn", u"Str1BJ", u"Str1BJReturn"},
      {u"Combo1BL", u"Combo1BLReturn", u"Str1BL", u"Str1BLReturn"}};
  for (int k = 0; k < kTimingPairs; ++k) {
    m_Controls.push_back({kTimingWay[k], kPairs[k][0], ControlKind::Combo});
    m_Controls.push_back({kTimingReturn[k], kPairs[k][1], ControlKind::Combo});
    m_Controls.push_back({kTimingWayLabel[k], kPairs[k][2], ControlKind::Text});
    m_Controls.push_back({kTimingReturnLabel[k], kPairs[k][3], ControlKind::Text});
  }
}

CMaintenancePage* MakePrintTimingCorrectionDlg(const PageArguments& a) {
  return new (std::nothrow) CPrintTimingCorrectionDlg(a);
}

ui::BOOL CPrintTimingCorrectionDlg::OnInitDialog() {
  CAdjustPage::OnInitDialog();
  InitAdjust();
  SetChecked(kIdTiming1Standard, m_nQuality == 0);
  SetChecked(kIdTiming1High, m_nQuality == 1);
  ShowPaperWidth();
  ResetCorrection1();
  ResetCorrection2();
  Enabling();
  // Started last, so the first tick finds the choices and buttons already set up.
  StartRollTimer();
  return ui::TRUE;
}

// Gives the number written in the selected line, not its position: a line reading "-3" yields -3.
// No selection, an empty line or text without a leading number yields 0.
std::int32_t CPrintTimingCorrectionDlg::ChoiceValue(int id) const {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, id);
  const auto index = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  if (index < 0) return 0;
  const auto n = ui::SendMessageW(combo, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index), 0);
  if (n <= 0) return 0;
  // CB_GETLBTEXT also writes a terminating null, hence one extra character; the resize afterwards
  // drops it.
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  ui::SendMessageW(combo, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return static_cast<std::int32_t>(std::strtol(zel::ToUtf8(text).c_str(), nullptr, 10));
}

// Stores positions in the lists, which are compared with kTimingNeutral to detect changes. It also
// brings m_nQuality up to date, so a handler that needs the former quality must read it before
// calling this.
void CPrintTimingCorrectionDlg::TransferFromControls() {
  for (std::size_t i = 0; i < m_nValueIndex.size(); ++i)
    m_nValueIndex[i] =
        static_cast<std::int32_t>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, ChoiceId(i)), ui::CB_GETCURSEL, 0, 0));
  m_nQuality = IsChecked(kIdTiming1High) ? 1 : 0;
}

// CB_SETCURSEL raises no CBN_SELCHANGE, so the stored positions are set by hand. m_bPending1 is
// not touched; that is left to the callers.
void CPrintTimingCorrectionDlg::ResetCorrection1() {
  for (std::size_t i = 0; i < 20; ++i) {
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, ChoiceId(i)), ui::CB_SETCURSEL, kTimingNeutral, 0);
    m_nValueIndex[i] = kTimingNeutral;
  }
}

void CPrintTimingCorrectionDlg::ResetCorrection2() {
  for (std::size_t i = 20; i < 22; ++i) {
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, ChoiceId(i)), ui::CB_SETCURSEL, kTimingNeutral, 0);
    m_nValueIndex[i] = kTimingNeutral;
  }
}

void CPrintTimingCorrectionDlg::Enabling() {
  const bool ready = IsPrinterReady();
  EnableRolls();
  // Comes after EnableRolls so that the pattern buttons end up disabled whenever the printer is
  // not ready.
  if (!ready)
    for (const AdjustRollChoice& roll : m_Rolls) EnableItem(roll.pattern, false);
  for (std::size_t i = 0; i < 22; ++i) EnableItem(ChoiceId(i), ready);
  for (int id : {kIdTiming1Apply, kIdTiming2Apply, kIdTiming1Standard, kIdTiming1High}) EnableItem(id, ready);
}

void CPrintTimingCorrectionDlg::DisableAll() {
  for (const AdjustRollChoice& roll : m_Rolls) {
    EnableItem(roll.pattern, false);
    EnableItem(roll.combo, false);
  }
  for (std::size_t i = 0; i < 22; ++i) EnableItem(ChoiceId(i), false);
  for (int id : {kIdTiming1Apply, kIdTiming2Apply, kIdTiming1Standard, kIdTiming1High}) EnableItem(id, false);
}

// The focus is noted before the controls are disabled, because a disabled control can't keep it.
// The timer has to stop as well: OnRollTimer calls Enabling, which would switch the controls on
// again in the middle of an order.
void CPrintTimingCorrectionDlg::BeginBusy() {
  RememberFocus();
  DisableAll();
  StopRollTimer();
  LockWindow();
}

// Counterpart of BeginBusy. The focus is restored last, when the controls can take it again.
void CPrintTimingCorrectionDlg::ReturnToIdle() {
  RememberFocus();
  ShowPaperWidth();
  Enabling();
  StartRollTimer();
  ReleaseWindow(kReleaseDelay);
  RestoreFocus();
}

// Ends a write sequence that could not be sent. With m_nApplyState at 0 none is under way and the
// window needs no message; otherwise it would go on waiting for the deferred navigation.
void CPrintTimingCorrectionDlg::EndLeaving() {
  if (m_nApplyState == 0) return;
  m_nApplyState = 0;
  if (m_pWindow) m_pWindow->PostMessage(UM_RESUME_SELECTION, 0, 0);
}

void CPrintTimingCorrectionDlg::OnRollTimer() {
  RememberFocus();
  // No change in the rolls means nothing to redraw or enable.
  if (!RefreshRollChoices()) return;
  ShowPaperWidth();
  Enabling();
}

void CPrintTimingCorrectionDlg::OnCbnSelchangePrinttimingcorrection1() {
  TransferFromControls();
  // Worked out afresh from the 20 choices, so moving the last changed one back to neutral also
  // clears the flag.
  m_bPending1 = 0;
  for (std::size_t i = 0; i < 20; ++i)
    if (m_nValueIndex[i] != kTimingNeutral) m_bPending1 = 1;
  SetSettingsChanged(m_bPending1 || m_bPending2);
}

void CPrintTimingCorrectionDlg::OnCbnSelchangePrinttimingcorrection2ApplyCombo() {
  TransferFromControls();
  m_bPending2 = m_nValueIndex[20] != kTimingNeutral || m_nValueIndex[21] != kTimingNeutral ? 1 : 0;
  // Either correction is enough to keep the page marked as changed.
  SetSettingsChanged(m_bPending1 || m_bPending2);
}

void CPrintTimingCorrectionDlg::OnBnClickedQualityModeButton() {
  const std::int32_t checked = IsChecked(kIdTiming1High) ? 1 : 0;
  // m_nQuality still holds the quality from the last transfer, so a click on the radio already in
  // force keeps the chosen values. A real change discards them, and the call at the end stores the
  // new quality and clears the pending flag.
  if (checked == m_nQuality) return;
  ResetCorrection1();
  OnCbnSelchangePrinttimingcorrection1();
}

// One part of pattern 1 (first_pattern) or pattern 2; the part is the
// page's pattern step.
void CPrintTimingCorrectionDlg::PatternPart(bool first_pattern) {
  const std::string method =
      Method(first_pattern ? "OnBnClickedPrinttimingcorrection1Button" : "OnBnClickedPrinttimingcorrection2Button");
  ZEL_TRACE_IN(method.c_str());
  std::int32_t& step = first_pattern ? m_nPatternStep1 : m_nPatternStep2;
  TransferFromControls();
  // 0 means no pattern is running, so a button press starts at part 1. Later parts arrive here
  // with the step already set by OnCallBackEvent.
  if (step == 0) step = 1;
  if (!IsPrinterReady()) {
    int back = 0;
    // From part 2 on, the pattern has already been begun and the page is still locked from the
    // part before. The permission is therefore given back and the page unlocked, which part 1
    // doesn't need.
    if (step != 1) back = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, 1) : kNoResult;
    ShowMessage(back == kLockedByOther ? u"Msg0084" : u"Msg0029");
    if (step != 1) ReturnToIdle();
    step = 0;
    return;
  }
  // BeginPattern runs once per pattern, before the first part. If it declines, the step returns to
  // 0 so that the next press starts over.
  if (step == 1) {
    if (!BeginPattern(method.c_str(), "PrintTimingCorrection")) {
      step = 0;
      return;
    }
  } else {
    m_pBridge->SetDateFormat(m_nPrinterID, m_pBridge->m_iDateDisplaySetting);
  }
  std::uint8_t request[72] = {};
  const std::size_t roll = first_pattern ? 0 : 1;
  if (first_pattern) {
    // The four parts combine two fields: steps 1 to 4 send 1/0, 1/1, 2/0 and 2/1 at bytes 0 and
    // 56. Pattern 2 simply sends its step, 1 or 2.
    Put(request, 0, step <= 2 ? 1 : 2);
    Put(request, 56, step == 2 || step == 4 ? 1 : 0);
  } else {
    Put(request, 0, step);
  }
  SelectedRecord(m_Rolls[roll], request + 4);
  const std::int32_t id = first_pattern ? kTiming1Pattern : kTiming2Pattern;
  PrepareOrder(id);
  const int rc = first_pattern ? m_pBridge->PrintTiming1PrintPattern(m_nPrinterID, request, &m_OrderContext)
                               : m_pBridge->PrintTiming2PrintPattern(m_nPrinterID, request, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection %s error : code = %d",
                  first_pattern ? "PrintTiming1PrintPattern" : "PrintTiming2PrintPattern", rc);
    ShowMessage(PatternRefused(method.c_str(), rc, true));
    // A refused later part leaves no completion to wait for, so the page has to be unlocked here.
    if (step != 1) ReturnToIdle();
    step = 0;
    return;
  }
  BeginBusy();
}

void CPrintTimingCorrectionDlg::OnBnClickedPrinttimingcorrection1Button() { PatternPart(true); }

void CPrintTimingCorrectionDlg::OnBnClickedPrinttimingcorrection2Button() { PatternPart(false); }

void CPrintTimingCorrectionDlg::OnBnClickedPrinttimingcorrection1ApplyButton() {
  const std::string method = Method("OnBnClickedPrinttimingcorrection1ApplyButton");
  ZEL_TRACE_IN(method.c_str());
  if (!IsPrinterReady()) {
    ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PrintTiming1SetPrint Offline error");
    ResetCorrection1();
    ShowMessage(u"Msg0029");
    // If the write came from Apply(), the window is waiting; each early exit has to release it.
    EndLeaving();
    return;
  }
  TransferFromControls();
  std::uint8_t record[148] = {};
  // Byte 0 holds 2 for high quality and 1 for standard, one more than the numbering of m_nQuality.
  Put(record, 0, IsChecked(kIdTiming1High) ? 2 : 1);
  SelectedRecord(m_Rolls[0], record + 4);
  // Eight bytes per pair, WAY first: pair 3 is at bytes 80 and 84, and pair 9 ends at byte 135.
  // The numbers shown in the lists are sent, not the positions.
  for (std::size_t k = 0; k < kTimingPairs; ++k) {
    Put(record, 56 + 8 * k, ChoiceValue(kTimingWay[k]));
    Put(record, 60 + 8 * k, ChoiceValue(kTimingReturn[k]));
  }
  PrepareOrder(kTiming1Write);
  const int rc = m_pBridge->PrintTiming1SetPrint(m_nPrinterID, record, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PrintTiming1SetPrint error : code = %d", rc);
    ResetCorrection1();
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
    EndLeaving();
    return;
  }
  BeginBusy();
}

void CPrintTimingCorrectionDlg::OnBnClickedPrinttimingcorrection2ApplyButton() {
  const std::string method = Method("OnBnClickedPrinttimingcorrection2ApplyButton");
  ZEL_TRACE_IN(method.c_str());
  if (!IsPrinterReady()) {
    ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PrintTiming2SetPrint Offline error");
    ResetCorrection2();
    SetSettingsChanged(false);
    ShowMessage(u"Msg0029");
    EndLeaving();
    return;
  }
  TransferFromControls();
  // Correction 2 takes two orders, state 2 for the standard value and state 3 for the high-quality
  // one. A button press starts at 2; UM_TIMING2_NEXT_WRITE comes back here with the state already
  // set.
  if (m_nApplyState == 0) m_nApplyState = 2;
  std::uint8_t record[148] = {};
  const bool standard = m_nApplyState == 2;
  Put(record, 0, standard ? 1 : 2);
  SelectedRecord(m_Rolls[1], record + 4);
  // Both orders put their value at byte 136; the number at byte 0 tells which quality it is for.
  Put(record, 136, ChoiceValue(standard ? kIdTiming2Standard : kIdTiming2High));
  PrepareOrder(kTiming2Write);
  const int rc = m_pBridge->PrintTiming2SetPrint(m_nPrinterID, record, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PrintTiming2SetPrint error : code = %d", rc);
    ResetCorrection2();
    SetSettingsChanged(false);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
    EndLeaving();
    return;
  }
  BeginBusy();
}

// Starts with correction 1 if both are pending; OnCallBackEvent carries on with correction 2. With
// nothing pending, no order is sent and navigation is not deferred. The state is 1 while
// correction 1 is written, 2 and 3 for the two parts of correction 2, and 4 once the sequence has
// finished or failed.
void CPrintTimingCorrectionDlg::Apply() {
  if (m_bPending1) {
    m_nApplyState = 1;
    if (m_pWindow) m_pWindow->m_bDeferredNavigation = 1;
    OnBnClickedPrinttimingcorrection1ApplyButton();
  } else if (m_bPending2) {
    m_nApplyState = 2;
    if (m_pWindow) m_pWindow->m_bDeferredNavigation = 1;
    OnBnClickedPrinttimingcorrection2ApplyButton();
  }
}

ui::LRESULT CPrintTimingCorrectionDlg::OnCallBackEvent(ui::WPARAM notify) {
  const std::string method = Method("OnCallBackEvent");
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  const auto id = static_cast<std::int32_t>(notify);
  const char16_t* failure = nullptr;
  // A paper jam gets its own message; other write errors share one.
  const char16_t* write_failure = result == kPrinterPaperJam ? u"Msg0075" : u"Msg0080";
  switch (id) {
    case kTiming1Pattern:
    case kTiming2Pattern: {
      // A part done: the next one, or the end of the pattern (4 or 2 parts).
      const bool first = id == kTiming1Pattern;
      std::int32_t& step = first ? m_nPatternStep1 : m_nPatternStep2;
      if (result != 0) {
        ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PTiming%d_PrintPattern Result error : code = %d",
                      first ? 1 : 2, result);
        failure = PatternResultKey(result);
        step = 0;
      } else {
        // Pattern 1 runs 1, 2, 3, 4, 0 and pattern 2 runs 1, 2, 0. A failure goes straight to 0.
        step = step >= (first ? 4 : 2) ? 0 : step + 1;
      }
      // Posted, not sent, so the permission is given back after this handler has returned.
      if (step == 0) PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
      break;
    }
    case kTiming1Write:
      if (result != 0) {
        ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PTiming1_SetPrint Result error : code = %d", result);
        ResetCorrection1();
        SetSettingsChanged(false);
        failure = write_failure;
        // State 4 ends the sequence, so a failed correction 1 is not followed by correction 2.
        m_nApplyState = 4;
      }
      m_bPending1 = 0;
      if (!m_bPending2) SetSettingsChanged(false);
      break;
    case kTiming2Write:
      if (result != 0) {
        ZEL_TRACE_MSG(method.c_str(), "PrintTimingCorrection PTiming2_SetPrint Result error : code = %d", result);
        ResetCorrection2();
        SetSettingsChanged(false);
        failure = write_failure;
        m_nApplyState = 4;
      }
      // After the first of the two writes the state is still 2 and the high-quality value has yet
      // to go out, so the pending flag stays.
      if (m_nApplyState == 3 || m_nApplyState == 4) {
        m_bPending2 = 0;
        if (!m_bPending1) SetSettingsChanged(false);
      }
      break;
    default:
      return 0;
  }
  if (failure) ShowMessage(failure);
  // With both corrections pending, leaving the page goes 1, 2, 3, 4; with correction 1 alone it
  // goes 1, 4. A press of the first apply button stays at 0. The success message waits for 0 or 4,
  // so it appears once and not after each order.
  if (result == 0 && (id == kTiming1Write || id == kTiming2Write)) {
    if (m_nApplyState == 1)
      m_nApplyState = m_bPending2 ? 2 : 4;
    else if (m_nApplyState == 2)
      m_nApplyState = 3;
    else if (m_nApplyState == 3)
      m_nApplyState = 4;
    if (m_nApplyState == 0 || m_nApplyState == 4) ShowMessage(u"Msg0061");
  }
  // While another part follows, the page stays locked; unlocking it in between would let the user
  // change values halfway through.
  const bool goes_on = (m_nPatternStep1 >= 2 && m_nPatternStep1 <= 4) || m_nPatternStep2 == 2 ||
                       m_nApplyState == 2 || m_nApplyState == 3;
  if (!goes_on) ReturnToIdle();
  if (m_nApplyState == 2 || m_nApplyState == 3) {
    // SendMessage returns after the next order has been tried, not after it has completed.
    SendMessage(UM_TIMING2_NEXT_WRITE, 0, 0);
  } else if (m_nApplyState == 4) {
    m_nApplyState = 0;
    if (m_pWindow) m_pWindow->PostMessage(UM_RESUME_SELECTION, 0, 0);
  }
  // The offset relies on the three part messages being numbered in sequence: step 2 gives
  // UM_TIMING1_PART2, step 4 gives UM_TIMING1_PART4.
  if (m_nPatternStep1 >= 2 && m_nPatternStep1 <= 4)
    SendMessage(UM_TIMING1_PART2 + static_cast<ui::UINT>(m_nPatternStep1 - 2), 0, 0);
  else if (m_nPatternStep2 == 2)
    SendMessage(UM_TIMING2_PART2, 0, 0);
  return 0;
}

ui::LRESULT CPrintTimingCorrectionDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_PAGE_FOLLOW_UP:
      GiveAIDPermissionBack(Method("OnPermissionOn").c_str(), "PrintTimingCorrection SetAIDPermission On error",
                            false);
      return 0;
    // The messages for follow-up parts reuse the button handlers, which tell a continuation from a
    // fresh press by the step or state alone.
    case UM_TIMING2_NEXT_WRITE:
      OnBnClickedPrinttimingcorrection2ApplyButton();
      return 0;
    case UM_TIMING1_PART2:
    case UM_TIMING1_PART3:
    case UM_TIMING1_PART4:
      OnBnClickedPrinttimingcorrection1Button();
      return 0;
    case UM_TIMING2_PART2:
      OnBnClickedPrinttimingcorrection2Button();
      return 0;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::CBN_SELCHANGE) {
        // Selection changes of combos outside the 22 choices, such as the paper sources, fall
        // through to the base class.
        for (std::size_t i = 0; i < 22; ++i) {
          if (id != ChoiceId(i)) continue;
          if (i < 20)
            OnCbnSelchangePrinttimingcorrection1();
          else
            OnCbnSelchangePrinttimingcorrection2ApplyCombo();
          return 0;
        }
        break;
      }
      if (code != ui::BN_CLICKED) break;
      switch (id) {
        case kIdTiming1Print: OnBnClickedPrinttimingcorrection1Button(); return 0;
        case kIdTiming2Print: OnBnClickedPrinttimingcorrection2Button(); return 0;
        case kIdTiming1Apply: OnBnClickedPrinttimingcorrection1ApplyButton(); return 0;
        case kIdTiming2Apply: OnBnClickedPrinttimingcorrection2ApplyButton(); return 0;
        case kIdTiming1Standard:
        case kIdTiming1High: {
          // The handler reads the radios, so the base class gets the click before it.
          const ui::LRESULT r = CAdjustPage::WindowProc(msg, w, l);
          OnBnClickedQualityModeButton();
          return r;
        }
        case kIdTimingHelp: OnClickedHelpButton(); return 0;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return CAdjustPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
