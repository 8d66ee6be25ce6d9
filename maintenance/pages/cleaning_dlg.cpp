#include "maintenance/pages/cleaning_dlg.h"

#include <cstring>

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kProgressTimer = 1;
constexpr ui::UINT kProgressPeriod = 3330;  // 91 steps: about 303 s, the cleaning's usual length
constexpr std::int32_t kAutoCleaning = 19;
}  // namespace

CCleaningDlg::CCleaningDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kCleaningTemplate) {
  m_bEscapeFilter = true;
  m_pPageKey = u"DialogCleaning";
  m_Controls = {{kIdCleanGroup, u"GpAutoCleaning", ControlKind::Button},
                {kIdCleanButton, u"BtnAutoCleaning", ControlKind::Button},
                {kIdCleanStatus, u"StrAutoCleaning", ControlKind::Text},
                {kIdCleanProgress, u"AutoCleaningProgress", ControlKind::Plain},
                {kIdCleanResultGroup, u"GpResult", ControlKind::Button},
                {kIdCleanHeadLabel, u"StrHead", ControlKind::Text},
                {kIdCleanResult, u"StrResult", ControlKind::Text},
                {kIdCleanHelp, u"BtnHelp", ControlKind::Button}};
  for (int i = 0; i < kHeadCount; ++i) {
    m_Controls.push_back({kCleanHeadPictures[i], kHeadPictureKeys[i], ControlKind::Picture});
    m_Controls.push_back({kCleanHeadNumbers[i], kHeadNumberKeys[i + 1], ControlKind::Text});
  }
}

CCleaningDlg::~CCleaningDlg() {
  if (m_nProgressTimer && ui::IsWindow(m_hWnd)) KillTimer(kProgressTimer);
}

CMaintenancePage* MakeCleaningDlg(const PageArguments& a) { return new (std::nothrow) CCleaningDlg(a); }

bool CCleaningDlg::ShowAllHeads(HeadImage image, const char* method) {
  return carepanel::ShowAllHeads(*this, kCleanHeadPictures, m_strImagePaths, image, method);
}

ui::BOOL CCleaningDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  MakeResultFonts(kIdCleanResult);
  if (!BuildHeadImagePaths(m_strImagePaths)) {
    ZEL_TRACE_MSG("CCleaningDlg::OnInitDialog", "ZELModuleID_MaintenanceAppImage get Fail");
    return ui::FALSE;
  }
  ShowAllHeads(kHeadWhite, "CCleaningDlg::OnInitDialog");
  if (ui::CWnd* bar = GetDlgItem(kIdCleanProgress)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  m_nProgressCount = 0;
  SetProgress(kIdCleanProgress, 0);
  if (ui::CWnd* status = GetDlgItem(kIdCleanStatus)) m_strStatusCaption = status->GetWindowText();
  ShowItem(kIdCleanStatus, false);
  ShowItem(kIdCleanResult, false);
  // Checked only here and at the click: a button disabled now stays so.
  if (!IsPrinterReady()) EnableItem(kIdCleanButton, false);
  return ui::TRUE;
}

void CCleaningDlg::StopProgress(int position) {
  if (m_nProgressTimer) KillTimer(kProgressTimer);
  m_nProgressTimer = 0;
  m_nProgressCount = position;
  SetProgress(kIdCleanProgress, position);
}

void CCleaningDlg::OnBnClickedCleanAutoButton() {
  ZEL_TRACE_IN("CCleaningDlg::OnBnClickedCleanAutoButton");
  ShowItem(kIdCleanResult, false);
  SetProgress(kIdCleanProgress, 0);
  LockWindow(false);
  ShowAllHeads(kHeadWhite, "CCleaningDlg::OnBnClickedCleanAutoButton");
  if (!IsPrinterReady()) {
    SetItemText(kIdCleanStatus, String(u"Msg0029"));
    ShowItem(kIdCleanStatus, true);
    ReleaseWindow(0);
    return;
  }
  EnableItem(kIdCleanButton, false);
  SetItemText(kIdCleanStatus, m_strStatusCaption);
  ShowItem(kIdCleanStatus, true);
  m_nProgressCount = 0;
  m_nProgressTimer = SetTimer(kProgressTimer, kProgressPeriod);
  const int rc = OrderWithoutData(kAutoCleaning);
  if (rc == 0) return;
  ZEL_TRACE_MSG("CCleaningDlg::OnBnClickedCleanAutoButton", "AutomaticallyHeadCleaning error : code = %d", rc);
  StopProgress(0);
  SetItemText(kIdCleanStatus, String(u"Msg0029"));
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0057");
  EnableItem(kIdCleanButton, true);
  ReleaseWindow(0);
}

void CCleaningDlg::OnTimerTick(ui::UINT_PTR id) {
  if (id != kProgressTimer || !m_nProgressTimer) return;
  if (m_nProgressCount <= 90) SetProgress(kIdCleanProgress, ++m_nProgressCount);
}

ui::LRESULT CCleaningDlg::OnCallBackEvent() {
  StopProgress(m_nProgressCount);
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CCleaningDlg::OnCallBackEvent", "CheckNozzle error : code = %d", result);
    StopProgress(0);
    SetItemText(kIdCleanStatus, String(u"Msg0029"));
    ShowMessage(result == -8016 ? u"Msg0078" : u"Msg0057");
  } else {
    StopProgress(100);
    std::uint8_t record[kNozzleRecordSize] = {};
    if (m_OrderContext.pReplyData && m_OrderContext.nReplySize > 0 && m_OrderContext.nReplySize <= kNozzleRecordSize)
      std::memcpy(record, m_OrderContext.pReplyData, static_cast<std::size_t>(m_OrderContext.nReplySize));
    std::int64_t total = 0;
    bool shown = true;
    for (int head = 0; head < kHeadCount && shown; ++head) {
      const std::int64_t value = HeadValue(record, head);
      total += value;
      shown = LoadPicture(kCleanHeadPictures[head], m_strImagePaths[ImageOfHeadValue(value)],
                          "CCleaningDlg::OnCallBackEvent");
    }
    if (shown) {
      SetItemText(kIdCleanStatus, String(u"Msg0055"));
      if (total != 0)
        SetResultText(kIdCleanResult, String(u"Msg0009"), false, ui::RGB(0, 0, 0));
      else
        SetResultText(kIdCleanResult, String(u"Msg0010"), true, ui::RGB(0, 0, 255));
      ShowItem(kIdCleanResult, true);
    }
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  ReleaseWindow(0);
  EnableItem(kIdCleanButton, true);
  return 0;
}

void CCleaningDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CCleaningDlg::OnClickedHelpButton");
  ShowHelp(u"M0311.htm");
}

ui::LRESULT CCleaningDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnCallBackEvent();
    case ui::WM_TIMER:
      OnTimerTick(w);
      break;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        if (ui::LOWORD(w) == kIdCleanButton) {
          OnBnClickedCleanAutoButton();
          return 0;
        }
        if (ui::LOWORD(w) == kIdCleanHelp) {
          OnClickedHelpButton();
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
