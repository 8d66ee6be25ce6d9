#include "maintenance/pages/service/clear_counter1_dlg.h"

#include <new>

namespace carepanel {

CClearCounter1Dlg::CClearCounter1Dlg(const PageArguments& a) : CClearCounterPage(a, kClearCounter1Template) {
  m_pPageKey = u"DialogClearCounter1";
  m_nApplyId = kIdCounter1Apply;
  m_nHelpId = kIdCounter1Help;
  m_pHelpTopic = u"M0452.htm";
  m_pApplyMethod = "CClearCounter1Dlg::OnBnClickedApplyButton";
  m_Rows = {{1956, 1957, 1958, 88, true, false},    // supply ink tube
            {1959, 1960, 1961, 104, true, false},   // ink decompression pump
            {1962, 1963, 1964, 108, true, false}};  // ink flow-path pump
  m_Controls = {{kIdCounter1Group, u"GroupClearCounter", ControlKind::Button},
                {kIdCounter1PartsGroup, u"GroupLifeManagementParts", ControlKind::Button},
                {1956, u"StrTubeStatic", ControlKind::Text},   {1957, u"StrTubeResult", ControlKind::Text},
                {1958, u"BtnTube", ControlKind::Button},       {1959, u"StrPumpStatic1", ControlKind::Text},
                {1960, u"StrPumpResult1", ControlKind::Text},  {1961, u"BtnPump1", ControlKind::Button},
                {1962, u"StrPumpStatic2", ControlKind::Text},  {1963, u"StrPumpResult2", ControlKind::Text},
                {1964, u"BtnPump2", ControlKind::Button},      {kIdCounter1Help, u"BtnHelp", ControlKind::Button},
                {kIdCounter1Apply, u"BtnApply", ControlKind::Button}};
}

CMaintenancePage* MakeClearCounter1Dlg(const PageArguments& a) { return new (std::nothrow) CClearCounter1Dlg(a); }

}  // namespace carepanel
