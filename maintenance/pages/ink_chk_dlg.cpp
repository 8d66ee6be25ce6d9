#include "maintenance/pages/ink_chk_dlg.h"

#include <new>

#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr std::int32_t kMoveMaintenance = 1022;  // ZELMaintenanceID_SS_CPUnit_MoveMaintenance
constexpr std::int32_t kMoveHome = 1023;         // ZELMaintenanceID_SS_CPUnit_MoveHome
}  // namespace

CInkChkDlg::CInkChkDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kInkChkTemplate) {
  m_pPageKey = u"DialogInkChk";
  m_Controls = {{kIdInkChkGroup, u"GrpCappingUnit", ControlKind::Button},
                {kIdInkChkMaintenanceLabel, u"LabelMoveMaintenance", ControlKind::Text},
                {kIdInkChkMoveMaintenance, u"BtnMoveMaintenance", ControlKind::Button},
                {kIdInkChkHomeLabel, u"LabelMoveHome", ControlKind::Text},
                {kIdInkChkMoveHome, u"BtnMoveHome", ControlKind::Button},
                {kIdInkChkHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeInkChkDlg(const PageArguments& a) { return new (std::nothrow) CInkChkDlg(a); }

ui::BOOL CInkChkDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  if (IsPrinterReady()) {
    UpdateMoveButtons(true);
  } else {
    EnableItem(kIdInkChkMoveMaintenance, false);
    EnableItem(kIdInkChkMoveHome, false);
    ReleaseWindow(0);
  }
  return ui::TRUE;
}

void CInkChkDlg::UpdateMoveButtons(bool ready) {
  if (!ready) {
    EnableItem(kIdInkChkMoveMaintenance, false);
    EnableItem(kIdInkChkMoveHome, false);
    LockWindow();
    return;
  }
  const bool home = m_bCarriageAtHome != 0;
  EnableItem(kIdInkChkMoveMaintenance, home);
  EnableItem(kIdInkChkMoveHome, !home);
  if (home)
    ReleaseWindow(0);
  else
    LockWindow();
}

bool CInkChkDlg::OrderMove(std::int32_t maintenance_id, const char* method, const char* refused_text) {
  const int rc = OrderWithoutData(maintenance_id);
  if (rc == 0) {
    EnableItem(kIdInkChkMoveMaintenance, false);
    EnableItem(kIdInkChkMoveHome, false);
    LockWindow();
    return true;
  }
  ZEL_TRACE_MSG(method, "%s : code = %d", refused_text, rc);
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
  return false;
}

void CInkChkDlg::OnBnClickedBtnMoveMaintenance() {
  ZEL_TRACE_IN("CInkChkDlg::OnBnClickedBtnMoveMaintenance");
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  if (OrderMove(kMoveMaintenance, "CInkChkDlg::OnBnClickedBtnMoveMaintenance", "InkChk MoveMaintenance error"))
    m_bCarriageAtHome = 0;
}

void CInkChkDlg::OnBnClickedBtnMoveHome() {
  ZEL_TRACE_IN("CInkChkDlg::OnBnClickedBtnMoveHome");
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    m_bCarriageAtHome = 1;
    UpdateMoveButtons(true);
    return;
  }
  if (OrderMove(kMoveHome, "CInkChkDlg::OnBnClickedBtnMoveHome", "InkChk MoveHome error")) m_bCarriageAtHome = 1;
}

ui::LRESULT CInkChkDlg::OnCallBackEvent() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CInkChkDlg::OnCallBackEvent", "%s : code = %d",
                  m_OrderContext.nMessageParam == kMoveHome ? "InkChk MoveHome Result error"
                                                            : "InkChk MoveMaintenance Result error",
                  result);
    ShowMessage(u"Msg0029");
    m_bCarriageAtHome = 1;
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  UpdateMoveButtons(true);
  return 0;
}

void CInkChkDlg::OnBnClickedBtnHelp() {
  ZEL_TRACE_IN("CInkChkDlg::OnBnClickedBtnHelp");
  // The page's own topic, not its item code's.
  ShowHelp(u"M0330.htm");
}

ui::LRESULT CInkChkDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_ORDER_COMPLETE) return OnCallBackEvent();
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdInkChkMoveMaintenance: OnBnClickedBtnMoveMaintenance(); return 0;
      case kIdInkChkMoveHome: OnBnClickedBtnMoveHome(); return 0;
      case kIdInkChkHelp: OnBnClickedBtnHelp(); return 0;
      default: break;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
