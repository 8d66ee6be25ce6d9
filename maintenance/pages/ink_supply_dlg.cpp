#include "maintenance/pages/ink_supply_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/uikit/control_utils.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr std::int32_t kGetSensorData = 1032;  // ZELMaintenanceID_SS_OutputCheck_GetSensorData
constexpr std::int32_t kMotor = 1033;          // ZELMaintenanceID_SS_OutputCheck_Motor
constexpr std::int32_t kAid = 1034;            // ZELMaintenanceID_SS_OutputCheck_AID
constexpr std::int32_t kRestartHeater = 2;
constexpr int kRadios[4] = {kIdSupplyCappingRadio, kIdSupplyPumpRadio, kIdSupplyCapMotorRadio, kIdSupplyAidRadio};
constexpr std::int32_t kCheckIds[4] = {kGetSensorData, kMotor, kMotor, kAid};

void PutInt(std::uint8_t* record, int at, std::int32_t value) { std::memcpy(record + at, &value, sizeof value); }
}  // namespace

CInkSupplyDlg::CInkSupplyDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kInkSupplyTemplate) {
  m_pPageKey = u"DialogInkSupply";
  m_Controls = {{kIdSupplySensorGroup, u"GrpSensor", ControlKind::Button},
                {kIdSupplyCappingRadio, u"adioCappingUnitPosition", ControlKind::Button},
                {kIdSupplyCappingResult, u"StaticCappingUnitPosition", ControlKind::Text},
                {kIdSupplyMotorGroup, u"GrpMotor", ControlKind::Button},
                {kIdSupplyPumpRadio, u"RadioDecompressionPumpMotor", ControlKind::Button},
                {kIdSupplyPumpEdit, u"EditDecompressionPumpMotor", ControlKind::Plain},
                {kIdSupplyPumpSpin, u"SpinDecompressionPumpMotor", ControlKind::Plain},
                {kIdSupplyCapMotorRadio, u"RadioCappingUnitMotorr", ControlKind::Button},
                {kIdSupplyCapMotorEdit, u"EditCappingUnitMotor", ControlKind::Plain},
                {kIdSupplyCapMotorSpin, u"SpinCappingUnitMotor", ControlKind::Plain},
                {kIdSupplyAidGroup, u"GrpAIDCheck", ControlKind::Button},
                {kIdSupplyAidRadio, u"adioAIDCheck", ControlKind::Button},
                {kIdSupplyAidResult, u"StaticAIDCheck", ControlKind::Text},
                {kIdSupplyExecute, u"BtnExecute", ControlKind::Button},
                {kIdSupplyHelp, u"BtnHelp", ControlKind::Button}};
  m_OwnMembers = {{kIdSupplyPumpEdit, &m_PumpEdit},
                  {kIdSupplyPumpSpin, &m_PumpSpin},
                  {kIdSupplyCapMotorEdit, &m_CapMotorEdit},
                  {kIdSupplyCapMotorSpin, &m_CapMotorSpin}};
  m_Spins = {&m_PumpSpin, &m_CapMotorSpin};
}

CMaintenancePage* MakeInkSupplyDlg(const PageArguments& a) { return new (std::nothrow) CInkSupplyDlg(a); }

ui::BOOL CInkSupplyDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_strNormal = String(u"Normal");
  m_strDisorder = String(u"Disorder");
  for (int id : {kIdSupplyCappingResult, kIdSupplyAidResult})
    if (zel::uikit::CExNvfText* t = Text(id)) {
      t->back_mode = ui::OPAQUE;
      t->back_color.Set(m_NeutralColor);
      t->SetBackColor(m_NeutralColor);
    }
  SetUpSecondsEdit(m_PumpEdit, m_PumpSpin, 10, 25);
  SetUpSecondsEdit(m_CapMotorEdit, m_CapMotorSpin, 10, 100);
  m_nSelectedCheck = 0;
  for (int i = 0; i < 4; ++i) SetChecked(kRadios[i], i == 0);
  SetItemText(kIdSupplyCappingResult, m_strSensorResult);
  SetItemText(kIdSupplyAidResult, m_strAidResult);
  if (!IsPrinterReady()) EnableControls(false);
  return ui::TRUE;
}

void CInkSupplyDlg::EnableControls(bool enable) {
  for (int id : {kIdSupplyCappingRadio, kIdSupplyPumpRadio, kIdSupplyCapMotorRadio, kIdSupplyAidRadio,
                 kIdSupplyPumpEdit, kIdSupplyPumpSpin, kIdSupplyCapMotorEdit, kIdSupplyCapMotorSpin,
                 kIdSupplyExecute})
    EnableItem(id, enable);
}

int CInkSupplyDlg::SelectedCheck() const {
  for (int i = 0; i < 4; ++i)
    if (IsChecked(kRadios[i])) return i;
  return -1;
}

bool CInkSupplyDlg::BuildRecord(int index, std::uint8_t (&record)[kOutputCheckRecordSize]) {
  std::memset(record, 0, sizeof record);
  switch (index) {
    case 0: record[kCappingCheckAt] = 1; return true;
    case 1:
      record[kPumpAt] = 1;
      PutInt(record, kPumpSecondsAt, m_PumpEdit.GetValue());
      return true;
    case 2:
      record[kCapMotorAt] = 1;
      PutInt(record, kCapMotorSecondsAt, m_CapMotorEdit.GetValue());
      return true;
    case 3: record[kAidCheckAt] = 1; return true;
    default: return false;
  }
}

void CInkSupplyDlg::OnBnClickedExecute() {
  static constexpr const char* kMethod = "CInkSupplyDlg::OnBnClickedExecute";
  ZEL_TRACE_IN(kMethod);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  m_nSelectedCheck = SelectedCheck();
  ZEL_TRACE_MSG(kMethod, "InkSupply select index = %d", m_nSelectedCheck);
  std::uint8_t record[kOutputCheckRecordSize];
  if (!BuildRecord(m_nSelectedCheck, record)) return;
  PrepareOrder(m_nSelectedCheck);
  const int rc = m_pBridge ? m_pBridge->OutputCheck(kCheckIds[m_nSelectedCheck], m_nPrinterID, record, &m_OrderContext)
                           : kNoResult;
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "OutputCheck error : code = %d", rc);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
    return;
  }
  EnableControls(false);
  LockWindow();
  if (m_pWindow) {
    m_pWindow->m_bRestartPending = 1;
    m_pWindow->m_nHeaterSetting = kRestartHeater;
  }
}

void CInkSupplyDlg::ShowResult(int id, std::u16string& text, bool normal) {
  text = normal ? m_strNormal : m_strDisorder;
  const ui::COLORREF back = normal ? m_NormalColor : m_DisorderColor;
  if (zel::uikit::CExNvfText* t = Text(id)) {
    t->back_color.Set(back);
    t->SetBackColor(back);
  }
  SetItemText(id, text);
  if (ui::CWnd* c = GetDlgItem(id)) c->Invalidate(ui::TRUE);
}

ui::LRESULT CInkSupplyDlg::OnCallBackEvent() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CInkSupplyDlg::OnCallBackEvent", "OutputCheck Result error : code = %d", result);
    ShowMessage(u"Msg0029");
  } else if (m_OrderContext.pReplyData && m_OrderContext.nReplySize == kOutputCheckRecordSize) {
    std::memcpy(m_Reply, m_OrderContext.pReplyData, sizeof m_Reply);
    if (m_Reply[kCappingCheckAt] != 0) ShowResult(kIdSupplyCappingResult, m_strSensorResult, m_Reply[kCappingResultAt] != 0);
    if (m_Reply[kAidCheckAt] != 0) ShowResult(kIdSupplyAidResult, m_strAidResult, m_Reply[kAidResultAt] != 0);
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  EnableControls(true);
  ReleaseWindow(0);
  return 0;
}

void CInkSupplyDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CInkSupplyDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0432.htm");
}

ui::LRESULT CInkSupplyDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_ORDER_COMPLETE) return OnCallBackEvent();
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    if (ui::LOWORD(w) == kIdSupplyExecute) {
      OnBnClickedExecute();
      return 0;
    }
    if (ui::LOWORD(w) == kIdSupplyHelp) {
      OnBnClickedHelpButton();
      return 0;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
