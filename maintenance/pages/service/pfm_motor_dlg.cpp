#include "maintenance/pages/service/pfm_motor_dlg.h"

#include <new>

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kProgressTimer = 1;
constexpr ui::UINT kProgressPeriod = 1000;

struct Measurement {
  std::int32_t id;
  int button, status, progress;
  const char* order_error;
  const char* result_error;
};
constexpr Measurement kMeasurements[2] = {
    {1045, kIdPfMotorButton, kIdPfMotorStatus, kIdPfMotorProgress,
     "PfmMotor MaintenanceRequestNoParamWithCallback ZELMaintenanceID_SS_PFMotorMeasure error : code = %d",
     "PfmMotor ZELMaintenanceID_SS_PFMotorMeasure Result error : code = %d"},
    {1046, kIdCenterMotorButton, kIdCenterMotorStatus, kIdCenterMotorProgress,
     "PfmMotor MaintenanceRequestNoParamWithCallback ZELMaintenanceID_SS_PFCenterMotorMeasure error : code = %d",
     "PfmMotor ZELMaintenanceID_SS_PFCenterMotorMeasure Result error : code = %d"}};

}  // namespace

CPfmMotorDlg::CPfmMotorDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kPfmMotorTemplate) {
  m_pPageKey = u"DialogPfmMotor";
  m_Controls = {{kIdPfMotorGroup, u"GpPfMotor", ControlKind::Button},
                {kIdPfMotorButton, u"BtnPfMotor", ControlKind::Button},
                {kIdPfMotorStatus, u"StrPfMotor", ControlKind::Text},
                {kIdPfMotorProgress, u"PfMotorProgress", ControlKind::Plain},
                {kIdCenterMotorGroup, u"GpCenterMotor", ControlKind::Button},
                {kIdCenterMotorButton, u"BtnCenterMotor", ControlKind::Button},
                {kIdCenterMotorStatus, u"StrCenterMotor", ControlKind::Text},
                {kIdCenterMotorProgress, u"CenterMotorProgress", ControlKind::Plain},
                {kIdPfmMotorHelp, u"BtnHelp", ControlKind::Button}};
}

CPfmMotorDlg::~CPfmMotorDlg() {
  if (m_bTimer && ui::IsWindow(m_hWnd)) KillTimer(kProgressTimer);
}

CMaintenancePage* MakePfmMotorDlg(const PageArguments& a) { return new (std::nothrow) CPfmMotorDlg(a); }

void CPfmMotorDlg::UpdateStatus() {
  SetItemText(kIdPfMotorStatus, m_strStatus[0]);
  SetItemText(kIdCenterMotorStatus, m_strStatus[1]);
}

ui::BOOL CPfmMotorDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_strStatus[0].clear();
  m_strStatus[1].clear();
  UpdateStatus();
  for (int id : {kIdPfMotorProgress, kIdCenterMotorProgress})
    if (ui::CWnd* bar = GetDlgItem(id)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  if (!IsPrinterReady()) {
    EnableItem(kIdPfMotorButton, false);
    EnableItem(kIdCenterMotorButton, false);
  }
  return ui::TRUE;
}

void CPfmMotorDlg::StartMeasurement(int which) {
  const Measurement& m = kMeasurements[which];
  ZEL_TRACE_IN(which == 0 ? "CPfmMotorDlg::OnBnClickedPfmmotorButton" : "CPfmMotorDlg::OnBnClickedCentermotorButton");
  if (!IsPrinterReady()) {
    m_strStatus[which] = String(u"Msg0029");
    UpdateStatus();
    return;
  }
  m_nProgress = 0;
  SetProgress(m.progress, 0);
  const int rc = OrderWithoutData(m.id);
  if (rc != 0) {
    ZEL_TRACE_MSG("CPfmMotorDlg::StartMeasurement", m.order_error, rc);
    m_strStatus[which] = String(u"Msg0029");
    UpdateStatus();
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    return;
  }
  m_nRunning = which;
  m_strStatus[which] = String(u"Running");
  EnableItem(kIdPfMotorButton, false);
  EnableItem(kIdCenterMotorButton, false);
  LockWindow();
  SetTimer(kProgressTimer, kProgressPeriod);
  m_bTimer = true;
  UpdateStatus();
}

void CPfmMotorDlg::OnTimer() {
  if (m_nProgress > 90) {
    KillTimer(kProgressTimer);
    m_bTimer = false;
    return;
  }
  SetProgress(kMeasurements[m_nRunning].progress, ++m_nProgress);
}

ui::LRESULT CPfmMotorDlg::OnMaintenanceReply() {
  const std::int32_t result = m_OrderContext.nResult;
  std::u16string text;
  if (result != 0) {
    const Measurement& failed = m_OrderContext.nMessageParam == 1045 ? kMeasurements[0] : kMeasurements[1];
    ZEL_TRACE_MSG("CPfmMotorDlg::OnMaintenanceReply", failed.result_error, result);
    text = String(u"Msg0029");
    m_nProgress = 0;
  } else {
    text = String(u"Finish");
    m_nProgress = 100;
  }
  KillTimer(kProgressTimer);
  m_bTimer = false;
  m_strStatus[m_nRunning] = text;
  SetProgress(kMeasurements[m_nRunning].progress, m_nProgress);
  UpdateStatus();
  EnableItem(kIdPfMotorButton, true);
  EnableItem(kIdCenterMotorButton, true);
  ReleaseWindow(1500);
  return 0;
}

void CPfmMotorDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CPfmMotorDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0481.htm");
}

ui::LRESULT CPfmMotorDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnMaintenanceReply();
    case ui::WM_TIMER:
      OnTimer();
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        switch (ui::LOWORD(w)) {
          case kIdPfMotorButton: OnBnClickedPfmmotorButton(); return 0;
          case kIdCenterMotorButton: OnBnClickedCentermotorButton(); return 0;
          case kIdPfmMotorHelp: OnBnClickedHelpButton(); return 0;
          default: break;
        }
      }
      break;
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
