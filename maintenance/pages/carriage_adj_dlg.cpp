#include "maintenance/pages/carriage_adj_dlg.h"

#include <new>

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr std::int32_t kCarriageMotorMeasure = 1042;  // ZELMaintenanceID_SS_CarriageMotorMeasure
constexpr ui::UINT kStepPeriod = 890;                 // 91 steps: about 81 s, the measurement's usual length
}  // namespace

CCarriageAdjDlg::CCarriageAdjDlg(const PageArguments& a)
    : CProgressOrderPage(a, kCarriageAdjTemplate, kIdCarriageExecute, kIdCarriageProgress, kIdCarriageHelp) {
  m_pPageKey = u"DialogCarriageAdj";
  m_Controls = {{kIdCarriageGroup, u"GpMeasurement", ControlKind::Button},
                {kIdCarriageExecute, u"BtnMeasurement", ControlKind::Button},
                {kIdCarriageStatus, u"StrMeasurement", ControlKind::Text},
                {kIdCarriageProgress, u"MeasurementProgress", ControlKind::Plain},
                {kIdCarriageHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeCarriageAdjDlg(const PageArguments& a) { return new (std::nothrow) CCarriageAdjDlg(a); }

ui::BOOL CCarriageAdjDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  SetItemText(kIdCarriageStatus, u"");
  ShowItem(kIdCarriageStatus, true);
  if (!IsPrinterReady()) EnableItem(kIdCarriageExecute, false);
  if (ui::CWnd* bar = GetDlgItem(kIdCarriageProgress)) bar->SendMessage(ui::PBM_SETRANGE32, 0, 100);
  return ui::TRUE;
}

void CCarriageAdjDlg::OnBnClickedCarriageadjButton1() {
  ZEL_TRACE_IN("CCarriageAdjDlg::OnBnClickedCarriageadjButton1");
  m_nProgressCount = 0;
  SetProgress(kIdCarriageProgress, 0);
  if (!IsPrinterReady()) {
    SetItemText(kIdCarriageStatus, String(u"Msg0029"));
    return;
  }
  const int rc = OrderWithoutData(kCarriageMotorMeasure);
  if (rc != 0) {
    ZEL_TRACE_MSG("CCarriageAdjDlg::OnBnClickedCarriageadjButton1",
                  "CarriageAdj MaintenanceRequestNoParamWithCallback error : code = %d", rc);
    SetItemText(kIdCarriageStatus, String(u"Msg0029"));
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    return;
  }
  SetItemText(kIdCarriageStatus, String(u"Running"));
  EnableItem(kIdCarriageExecute, false);
  LockWindow();
  StartProgress(kStepPeriod);
}

ui::LRESULT CCarriageAdjDlg::OnCallBackEvent() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CCarriageAdjDlg::OnCallBackEvent",
                  "CarriageAdj MaintenanceRequestNoParamWithCallback Result error : code = %d", result);
    SetItemText(kIdCarriageStatus, String(u"Msg0029"));
  } else {
    SetItemText(kIdCarriageStatus, String(u"Finish"));
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  ShowItem(kIdCarriageStatus, true);
  EnableItem(kIdCarriageExecute, true);
  ReleaseWindow(1500);
  StopProgress(result != 0 ? 0 : 100);
  return 0;
}

void CCarriageAdjDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CCarriageAdjDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0471.htm");
}

}  // namespace carepanel
