#include "maintenance/pages/cutter_adj_dlg.h"

#include <new>

#include "platform/trace.h"

namespace carepanel {

namespace {

constexpr const char* kApplyMethod = "CCutterAdjDlg::OnBnClickedCutteradjCorrectionValueButton";

// The cutter's correction range as the printer takes it: 4.4 to 5.6 mm
// around the nominal 5.0 mm cut, 0.17 to 0.22 inch.
CMeasuredAdjustPage::Setup CutterSetup() {
  CMeasuredAdjustPage::Setup s{};
  s.word = "CutterAdj";
  s.print_method = "CCutterAdjDlg::OnBnClickedCutteradjPrintButton";
  s.result_method = "CCutterAdjDlg::OnCallBackEvent";
  s.permission_method = "CCutterAdjDlg::OnPermissionOn";
  s.pattern_id = 1040;
  s.apply_id = kIdCutterApply;
  s.range_id = kIdCutterRange;
  s.millimetres = {u"%.1f", 4.4, 5.6, u"5.0", u"UnitMilli"};
  s.inches = {u"%.2f", 0.17, 0.22, u"0.20", u"UnitInch"};
  s.permission_messages = true;
  return s;
}

}  // namespace

CCutterAdjDlg::CCutterAdjDlg(const PageArguments& a)
    : CMeasuredAdjustPage(a, kCutterAdjTemplate, kIdCutterHelp, CutterSetup(),
                          {{kIdCutterEdit1, kIdCutterSpin1, kIdCutterUnit1},
                           {kIdCutterEdit2, kIdCutterSpin2, kIdCutterUnit2},
                           {kIdCutterEdit3, kIdCutterSpin3, kIdCutterUnit3}}) {
  m_pPageKey = u"DialogCutterAdj";
  m_pHelpMethod = "CCutterAdjDlg::OnBnClickedHelpButton";
  m_pHelpTopic = u"M0460.htm";
  m_Rolls.push_back({kIdCutterPaperSource, kIdCutterPaperWidth, kIdCutterPrint, kAdjustCutter});
  m_Controls = {{kIdCutterGroup, u"GroupCutterAdj", ControlKind::Button},
                {kIdCutterPaperSource, u"ComboCutterAdjPaperSource", ControlKind::Combo},
                {kIdCutterPaperWidth, u"StrCutterAdjPaperWidth", ControlKind::Text},
                {kIdCutterPrint, u"BtnCutterAdjPrint", ControlKind::Button},
                {kIdCutterLine, u"LineCutterAdj", ControlKind::Plain},
                {kIdCutterValueLabel, u"StrCutterAdjPaperCorrectionValue", ControlKind::Text},
                {kIdCutterApply, u"BtnCutterAdjPaperCorrectionValue", ControlKind::Button},
                {kIdCutterHelp, u"BtnHelp", ControlKind::Button},
                {kIdCutterGlossy, u"StaticUseGlossy", ControlKind::Text},
                {kIdCutterRange, u"StaticRange", ControlKind::Text},
                {kIdCutterEdit1, u"EditCutterAdjPaperCorrectionValue", ControlKind::Plain},
                {kIdCutterSpin1, u"SpinCutterAdjCorrectionValue", ControlKind::Plain},
                {kIdCutterUnit1, u"StrCutterAdjMM", ControlKind::Text},
                {kIdCutterPoint1, u"LabelPoint1", ControlKind::Text},
                {kIdCutterEdit2, u"EditPoint2", ControlKind::Plain},
                {kIdCutterSpin2, u"SpinPoint2", ControlKind::Plain},
                {kIdCutterUnit2, u"LabelUnitPoint2", ControlKind::Text},
                {kIdCutterPoint2, u"LabelPoint2", ControlKind::Text},
                {kIdCutterEdit3, u"EditPoint3", ControlKind::Plain},
                {kIdCutterSpin3, u"SpinPoint3", ControlKind::Plain},
                {kIdCutterUnit3, u"LabelUnitPoint3", ControlKind::Text},
                {kIdCutterPoint3, u"LabelPoint3", ControlKind::Text}};
}

CMaintenancePage* MakeCutterAdjDlg(const PageArguments& a) { return new (std::nothrow) CCutterAdjDlg(a); }

void CCutterAdjDlg::OnBnClickedCutteradjCorrectionValueButton() {
  ApplyMeasurements(kApplyMethod, "CutterAdj SetCutterAdjustInfo error", [this](const std::vector<std::int32_t>& p) {
    return m_pBridge->SetCutterAdjustInfo(m_nPrinterID, (p[0] + p[1] + p[2]) / 3);
  });
}

}  // namespace carepanel
