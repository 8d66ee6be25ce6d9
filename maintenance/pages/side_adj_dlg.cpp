/*
 * Configures the shared measured-adjustment page for the side position and sends its two readings
 * to the printer. The constructor hands the base class the setup record and the two edit, spin and
 * unit triples, then fills the roll and control tables. On Apply, the base class turns the edits
 * into numbers and calls back with them, and only a successful write arms the window's leave
 * notice.
 */
#include "maintenance/pages/side_adj_dlg.h"

#include <new>

#include "platform/trace.h"

namespace carepanel {

namespace {

constexpr const char* kApplyMethod = "CSideAdjDlg::OnBnClickedBtnApply";

// The print's position read off the pattern: 0 to 10 mm with the nominal
// position at 5.0 mm, 0 to 0.39 inch.
CMeasuredAdjustPage::Setup SideSetup() {
  CMeasuredAdjustPage::Setup s{};
  s.word = "SideAdj";
  s.print_method = "CSideAdjDlg::OnBnClickedSideadjPrintButton";
  s.result_method = "CSideAdjDlg::OnCallBackEvent";
  s.permission_method = "CSideAdjDlg::OnPermissionOn";
  s.pattern_id = 1043;
  s.apply_id = kIdSideApply;
  s.range_id = kIdSideRange;
  // The two ranges do not end at the same place: 0.39 inch is 9.9 mm, so an inch reading gives 99
  // tenths of a millimetre at most, while 10.0 mm gives 100.
  s.millimetres = {u"%.1f", 0.0, 10.0, u"5.0", u"UnitMilli"};
  s.inches = {u"%.2f", 0.0, 0.39, u"0.20", u"UnitInch"};
  s.permission_messages = false;
  return s;
}

}  // namespace

CSideAdjDlg::CSideAdjDlg(const PageArguments& a)
    : CMeasuredAdjustPage(a, kSideAdjTemplate, kIdSideHelp, SideSetup(),
                          {{kIdSideHomeEdit, kIdSideHomeSpin, kIdSideHomeUnit},
                           {kIdSideFullEdit, kIdSideFullSpin, kIdSideFullUnit}}) {
  m_pPageKey = u"DialogSideAdj";
  m_pHelpMethod = "CSideAdjDlg::OnBnClickedHelpButton";
  m_pHelpTopic = u"M0472.htm";
  m_Rolls.push_back({kIdSidePaperSource, kIdSidePaperWidth, kIdSidePrint, kAdjustSidePosition});
  m_Controls = {{kIdSideGroup, u"GroupSideAdj", ControlKind::Button},
                {kIdSidePaperSource, u"ComboSideAdjPaperSource", ControlKind::Combo},
                {kIdSidePaperWidth, u"StrSideAdjPaperWidth", ControlKind::Text},
                {kIdSidePrint, u"BtnSideAdjPrint", ControlKind::Button},
                {kIdSideLine, u"Line", ControlKind::Plain},
                {kIdSideApply, u"BtnApply", ControlKind::Button},
                {kIdSideHelp, u"BtnHelp", ControlKind::Button},
                {kIdSideMessage, u"StrSideAdjMessage", ControlKind::Text},
                {kIdSideRange, u"StaticRange", ControlKind::Text},
                {kIdSideHomeEdit, u"EditSideAdjHome", ControlKind::Plain},
                {kIdSideHomeSpin, u"SpinSideAdjHome", ControlKind::Plain},
                {kIdSideHomeLabel, u"StrSideAdjHome", ControlKind::Text},
                {kIdSideHomeUnit, u"StrSideAdjuunit1", ControlKind::Text},
                {kIdSideFullEdit, u"EditSideAdjFull", ControlKind::Plain},
                {kIdSideFullSpin, u"SpinSideAdjFull", ControlKind::Plain},
                {kIdSideFullLabel, u"StrSideAdjFull", ControlKind::Text},
                {kIdSideFullUnit, u"StrSideAdjunit2", ControlKind::Text}};
}

// Null when the page's memory cannot be had, so the caller has to test the result. An exception
// from the constructor itself still gets out.
CMaintenancePage* MakeSideAdjDlg(const PageArguments& a) { return new (std::nothrow) CSideAdjDlg(a); }

void CSideAdjDlg::OnBnClickedBtnApply() {
  const bool written =
      ApplyMeasurements(kApplyMethod, "SideAdj SetSideAdjustInfo error", [this](const std::vector<std::int32_t>& p) {
        // The order follows the edit triples given to the constructor: home first, full side
        // second. Readings of 5.0 and 6.2 mm go out as 50 and 62. Swapping the triples would swap
        // the two sides in the printer.
        const std::int32_t record[2] = {p[0], p[1]};
        return m_pBridge->SetSideAdjustInfo(m_nPrinterID, record);
      });
  // Told once when the operator next leaves through the window.
  if (written && m_pWindow) {
    m_pWindow->m_bDeferredErrorPending = 1;
    m_pWindow->m_strDeferredError = u"Msg0066";
  }
}

}  // namespace carepanel
