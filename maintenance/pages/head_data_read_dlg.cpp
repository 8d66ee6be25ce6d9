#include "maintenance/pages/head_data_read_dlg.h"

#include <new>
#include <string>

#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr std::int32_t kSetHeadData = 1003;  // ZELMaintenanceID_SS_SetHeadData
constexpr ui::UINT kStepPeriod = 170;        // 91 steps: about 15.5 s, the writing's usual length
constexpr std::int32_t kFileMissing = -1002;
constexpr std::int32_t kHeadDataConvert = -5501;  // the print server's code for data that does not convert

// A filter text of the resources ("Head data (*.txt)|*.txt|...") in the
// dialog's form: '|' or a line break separates, two zeros end.
std::u16string DialogFilter(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'|' || c == u'\n') c = u'\0';
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (text.empty()) text = u"*";
  text.push_back(u'\0');
  text.push_back(u'\0');
  return text;
}
}  // namespace

CHeadDataReadDlg::CHeadDataReadDlg(const PageArguments& a)
    : CProgressOrderPage(a, kHeadDataReadTemplate, kIdHeadDataSet, kIdHeadDataProgress, kIdHeadDataHelp) {
  m_pPageKey = u"DialogHeadDataRead";
  m_Controls = {{kIdHeadDataGroup, u"GpHeadDataRead", ControlKind::Button},
                {kIdHeadDataSet, u"BtnHeadDataRead", ControlKind::Button},
                {kIdHeadDataStatus, u"StrHeadDataRead", ControlKind::Text},
                {kIdHeadDataProgress, u"HeadDataReadDlgProgress", ControlKind::Plain},
                {kIdHeadDataHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeHeadDataReadDlg(const PageArguments& a) { return new (std::nothrow) CHeadDataReadDlg(a); }

ui::BOOL CHeadDataReadDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  SetItemText(kIdHeadDataStatus, u"");
  ShowItem(kIdHeadDataStatus, true);
  if (ui::CWnd* bar = GetDlgItem(kIdHeadDataProgress)) bar->SendMessage(ui::PBM_SETRANGE32, 0, 100);
  if (!IsPrinterReady()) EnableItem(kIdHeadDataSet, false);
  return ui::TRUE;
}

void CHeadDataReadDlg::OnBnClickedButton() {
  static constexpr const char* kMethod = "CHeadDataReadDlg::OnBnClickedButton";
  ZEL_TRACE_IN(kMethod);
  if (!IsPrinterReady()) {
    SetItemText(kIdHeadDataStatus, String(u"Msg0029"));
    return;
  }
  LockWindow();
  const std::u16string filter = DialogFilter(String(u"FileKindHeadDataRead"));
  char16_t chosen[kHeadDataPathChars] = {};
  ui::OPENFILENAMEW ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = kHeadDataPathChars;
  ofn.Flags = ui::OFN_HIDEREADONLY | ui::OFN_FILEMUSTEXIST;
  if (!ui::GetOpenFileNameW(&ofn)) {
    // A path longer than the request's field is refused, never cut.
    if (ui::CommDlgExtendedError() == ui::FNERR_BUFFERTOOSMALL) {
      ZEL_TRACE_MSG(kMethod, "HeadDataRead path longer than %d characters", kHeadDataPathChars - 1);
      SetItemText(kIdHeadDataStatus, String(u"Msg0029"));
      ShowMessage(u"Msg0022");
    }
    ReleaseWindow(0);
    return;
  }
  m_nProgressCount = 0;
  SetProgress(kIdHeadDataProgress, 0);
  std::char_traits<char16_t>::copy(m_szPath, chosen, kHeadDataPathChars);
  m_szPath[kHeadDataPathChars - 1] = 0;
  PrepareOrder(kSetHeadData);
  const int rc = m_pBridge ? m_pBridge->AdjustSetDataWithFile(m_nPrinterID, m_szPath, &m_OrderContext) : kNoResult;
  if (rc == 0) {
    SetItemText(kIdHeadDataStatus, String(u"SettingHeadData"));
    EnableItem(kIdHeadDataSet, false);
    StartProgress(kStepPeriod);
    return;
  }
  ZEL_TRACE_MSG(kMethod, "HeadDataRead AdjustSetDataWithFile error : code = %d", rc);
  SetItemText(kIdHeadDataStatus, String(u"Msg0029"));
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : rc == kFileMissing ? u"Msg0021" : u"Msg0022");
  ReleaseWindow(0);
}

ui::LRESULT CHeadDataReadDlg::OnCallBackEvent() {
  StopProgress(100);
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  if (result != 0) {
    ZEL_TRACE_MSG("CHeadDataReadDlg::OnCallBackEvent", "HeadDataRead AdjustSetDataWithFile Result error : code = %d",
                  result);
    SetItemText(kIdHeadDataStatus, String(u"Msg0029"));
    StopProgress(0);
    ShowMessage(result == kHeadDataConvert ? u"Msg0021" : u"Msg0022");
    ReleaseWindow(0);
  } else {
    SetItemText(kIdHeadDataStatus, String(u"SetHeadDataFinish"));
    ReleaseWindow(1500);
  }
  EnableItem(kIdHeadDataSet, true);
  return 0;
}

void CHeadDataReadDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CHeadDataReadDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0321.htm");
}

}  // namespace carepanel
