#include "maintenance/pages/service/clear_counter2_dlg.h"

#include <new>

#include "maintenance/core/data_interface.h"

namespace carepanel {

namespace {

struct RowSpec {
  const char16_t* label_key;
  const char16_t* value_key;
  const char16_t* button_key;
  int label, value, button, offset;
  bool clear_at_93, roll;
};
constexpr RowSpec kRowSpecs[kCounter2Rows] = {
    {u"StrCarriageStatic", u"StrCarriageResult", u"BtnCarriage", 1082, 1078, 1074, 0, true, false},
    {u"StrCarriageMotorStatic", u"StrCarriageMotorResult", u"BtnCarriageMotor", 1077, 1076, 1075, 4, true, false},
    {u"StrCarriageSensorStatic", u"StrCarriageSensorResult", u"BtnCarriageSensor", 1081, 1080, 1079, 8, false, false},
    {u"StrHeadStatic", u"StrHeadResult", u"BtnHead", 1090, 1089, 1088, 12, true, false},
    {u"StrPFARStatic", u"StrPFARResult", u"BtnPFAR", 1104, 1103, 1102, 16, false, false},
    {u"StrATRStatic", u"StrATRResult", u"BtnATR", 1070, 1069, 1068, 20, true, false},
    {u"StrLEJRStatic", u"StrLEJRResult", u"BtnLEJR", 1097, 1096, 1095, 24, true, false},
    {u"StrCEXCStatic", u"StrCEXCResult", u"BtnCEXC", 1086, 1085, 1084, 28, true, false},
    {u"StrBPUEXPStatic", u"StrBPUEXPResult", u"BtnBPUEXP", 1073, 1072, 1071, 32, true, false},
    {u"StrUARUStatic", u"StrUARUResult", u"BtnUARU", 1110, 1109, 1108, 40, true, true},
    {u"StrLARUStatic", u"StrLARUResult", u"BtnLARU", 1094, 1093, 1092, 44, true, true},
};

}  // namespace

CClearCounter2Dlg::CClearCounter2Dlg(const PageArguments& a) : CClearCounterPage(a, kClearCounter2Template) {
  m_pPageKey = u"DialogClearCounter2";
  m_nApplyId = kIdCounter2Apply;
  m_nHelpId = kIdCounter2Help;
  m_pHelpTopic = u"M0453.htm";
  m_pApplyMethod = "CClearCounter2Dlg::OnBnClickedApplayButton";
  m_nUpperRollRow = kRowUARU;
  m_Controls = {{kIdCounter2Group, u"GroupClearCounter", ControlKind::Button},
                {kIdCounter2CarriageGroup, u"GroupCDP", ControlKind::Button},
                {kIdCounter2Help, u"BtnHelp", ControlKind::Button},
                {kIdCounter2Apply, u"BtnApplay", ControlKind::Button}};
  for (const RowSpec& r : kRowSpecs) {
    m_Rows.push_back({r.label, r.value, r.button, r.offset, r.clear_at_93, r.roll});
    m_Controls.push_back({r.label, r.label_key, ControlKind::Text});
    m_Controls.push_back({r.value, r.value_key, ControlKind::Text});
    m_Controls.push_back({r.button, r.button_key, ControlKind::Button});
  }
}

void CClearCounter2Dlg::BeforeFirstRead() {
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  if (!IsPrinterReady()) return;
  // Fitted unless the option information says otherwise.
  const std::uint8_t* option = m_pBridge->GetClientInfo(m_nPrinterID, 1010);
  m_bUpperRollFitted = !option || option[5] == 1;
}

CMaintenancePage* MakeClearCounter2Dlg(const PageArguments& a) { return new (std::nothrow) CClearCounter2Dlg(a); }

}  // namespace carepanel
