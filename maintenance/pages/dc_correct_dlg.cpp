#include "maintenance/pages/dc_correct_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/length_units.h"
#include "maintenance/pages/adjust_page.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kDCPaperTimer = 1;
constexpr ui::UINT kDCPaperPeriod = 5000;
constexpr std::int32_t kDCPatternId = 1100;
constexpr std::int32_t kDCApplyId = 1101;
constexpr int kSupportedMediaView = 7;
constexpr int kAdjustDateView = 0;
constexpr int kBusyCount = 100;
constexpr int kReleaseDelay = 0;

}  // namespace

CDCCorrectDlg::CDCCorrectDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kDCCorrectTemplate) {
  m_pPageKey = u"DialogDCCorrect";
  m_Controls = {{kIdDCGroup, u"GpDCCorrect", ControlKind::Button},
                {kIdDCPaperSource, u"CbPaperSource", ControlKind::Combo},
                {kIdDCPaperWidth, u"StPaperWidth", ControlKind::Text},
                {kIdDCPaperKind, u"StPaperKind", ControlKind::Text},
                {kIdDCSupportMedia, u"BtnSupportMedia", ControlKind::Button},
                {kIdDCPrint, u"BtPrint", ControlKind::Button},
                {kIdDCLine, u"LnSeparate", ControlKind::Plain},
                {kIdDCPatternTitle, u"StPatternTitle", ControlKind::Text},
                {kIdDCValue, u"CbValue", ControlKind::Combo},
                {kIdDCApply, u"BtApply", ControlKind::Button},
                {kIdDCAdjustTime, u"BtnAdjustTime", ControlKind::Button},
                {kIdDCHelp, u"BtHelp", ControlKind::Button}};
}

CDCCorrectDlg::~CDCCorrectDlg() {
  CloseInfoPopup(m_nPrinterID);
  delete m_pBusy;
}

CMaintenancePage* MakeDCCorrectDlg(const PageArguments& a) { return new (std::nothrow) CDCCorrectDlg(a); }

ui::BOOL CDCCorrectDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  const ui::HWND values = ui::GetDlgItem(m_hWnd, kIdDCValue);
  for (int v = -6; v <= 7; ++v) {
    const std::u16string text = zel::ToUtf16(std::to_string(v));
    ui::SendMessageW(values, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
  }
  ResetValue();
  if (ui::CWnd* combo = GetDlgItem(kIdDCPaperSource); combo && m_pWindow) {
    m_pWindow->UpdatePaperSourceCombo(combo, m_Cache, true);
    ui::SendMessageW(combo->m_hWnd, ui::CB_SETCURSEL, 0, 0);
  }
  m_strPaperWidthLabel = String(u"LabelPaperWidth");
  m_strMediaLabel = String(u"LabelPaperKind");
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  UpdatePaperInfo();
  SetTimer(kDCPaperTimer, kDCPaperPeriod);
  m_nControlsEnabled = 1;
  ReleaseWindow(kReleaseDelay);
  UpdateControls();
  const bool ready = IsPrinterReady();
  EnableItem(kIdDCSupportMedia, ready);
  EnableItem(kIdDCAdjustTime, ready);
  return ui::TRUE;
}

void CDCCorrectDlg::ResetValue() {
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDCValue), ui::CB_SETCURSEL, kDCNeutralEntry, 0);
}

void CDCCorrectDlg::UpdatePaperInfo() {
  const std::int32_t before = m_nSelectedRoll;
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, kIdDCPaperSource);
  const std::uint8_t* info = m_pBridge ? m_pBridge->GetPaperSourceInfo(m_nPrinterID) : nullptr;
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  std::u16string width_text = m_strPaperWidthLabel + u"-";
  std::u16string media_text = m_strMediaLabel + u"-";
  m_nSelectedRoll = kDCNoRoll;
  if (info && selected >= 0) {
    const std::u16string text = ComboItemText(combo, selected);
    if (text == String(u"StrUpperRoll")) m_nSelectedRoll = 0;
    if (text == String(u"StrLowerRoll")) m_nSelectedRoll = 1;
    if (const std::uint8_t* record = FindRollRecord(info, m_nSelectedRoll)) {
      std::memcpy(m_PatternRecord, record, 52);
      std::int32_t width = 0;
      std::memcpy(&width, record + 16, 4);
      width_text = FormatPaperWidth(m_strPaperWidthLabel, width, m_nUnit, String(m_nUnit == 0 ? u"UnitMilli" : u"UnitInch"));
      const char16_t* name = m_pBridge->GetCommonStringById(static_cast<std::int8_t>(record[11]));
      if (name && *name) media_text = m_strMediaLabel + name;
    } else {
      m_nSelectedRoll = kDCNoRoll;
    }
  }
  SetItemText(kIdDCPaperWidth, width_text);
  SetItemText(kIdDCPaperKind, media_text);
  if (m_nSelectedRoll != before) {
    ResetValue();
    SetSettingsChanged(false);
  }
}

void CDCCorrectDlg::UpdateControls() {
  const bool listed = ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDCPaperSource), ui::CB_GETCOUNT, 0, 0) > 0;
  const bool on = listed && m_nControlsEnabled;
  if (!on && m_bControlsOn) {
    if (ui::CWnd* focused = GetFocusedChild(this)) m_pFocus = focused;
    if (ui::CWnd* help = GetDlgItem(kIdDCHelp))
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
  }
  for (int id : {kIdDCPaperSource, kIdDCPrint, kIdDCValue, kIdDCApply}) EnableItem(id, on);
  if (on && !m_bControlsOn && m_pFocus) {
    if (ui::IsWindow(m_pFocus->m_hWnd) && m_pFocus->IsWindowEnabled())
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(m_pFocus->m_hWnd), ui::TRUE);
    m_pFocus = nullptr;
  }
  m_bControlsOn = on;
}

void CDCCorrectDlg::EnableControls(bool enable) {
  m_nControlsEnabled = enable ? 1 : 0;
  if (enable)
    ReleaseWindow(kReleaseDelay);
  else
    LockWindow();
  UpdateControls();
  const bool info = enable && IsPrinterReady();
  EnableItem(kIdDCSupportMedia, info);
  EnableItem(kIdDCAdjustTime, info);
  if (!enable)
    if (ui::CWnd* help = GetDlgItem(kIdDCHelp))
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
}

void CDCCorrectDlg::EndAttempt(const char16_t* key) {
  ShowMessage(key);
  EnableControls(true);
  SetTimer(kDCPaperTimer, kDCPaperPeriod);
}

void CDCCorrectDlg::OnBnClickedDccorrectPrintButton() {
  static constexpr const char* kMethod = "CDCCorrectDlg::OnBnClickedDccorrectPrintButton";
  ZEL_TRACE_IN(kMethod);
  EnableControls(false);
  KillTimer(kDCPaperTimer);
  if (m_nSelectedRoll == kDCNoRoll) {
    ZEL_TRACE_MSG(kMethod, "OnBnClickedDccorrectPrintButton is called without a selecting paper roll.");
    EndAttempt(u"Msg0029");
    return;
  }
  if (!IsPrinterReady()) {
    EndAttempt(u"Msg0029");
    return;
  }
  const int off = m_pBridge->SetAIDPermission(m_nPrinterID, 0);
  if (off != 0) {
    ZEL_TRACE_MSG(kMethod, "DCCorrection SetAIDPermission Off error : code = %d", off);
    EndAttempt(off == kLockedByOther ? u"Msg0084" : u"Msg0029");
    return;
  }
  m_pBridge->SetDateFormat(m_nPrinterID, m_pBridge->m_iDateDisplaySetting);
  PrepareOrder(kDCPatternId);
  const int rc = m_pBridge->PFEXPrintPattern(m_nPrinterID, m_PatternRecord, &m_OrderContext);
  if (rc == 0) return;
  ZEL_TRACE_MSG(kMethod, "DCCorrect ZELMaintenanceID_SS_PFEX_PrintPattern error : code = %d", rc);
  const char16_t* key = rc == kLockedByOther ? u"Msg0084" : rc == -8014 ? u"Msg0075" : u"Msg0079";
  const int back = m_pBridge->SetAIDPermission(m_nPrinterID, 1);
  m_bAidOwed = back != 0;
  if (back != 0) {
    ZEL_TRACE_MSG(kMethod, "SetAIDPermission error : code = %d", back);
    if (back == kLockedByOther) key = u"Msg0084";
  }
  EndAttempt(key);
}

void CDCCorrectDlg::ResumeNavigation() {
  if (!m_bApplyPending) return;
  m_bApplyPending = 0;
  if (m_pWindow) m_pWindow->PostMessage(UM_RESUME_SELECTION, 0, 0);
}

void CDCCorrectDlg::OnBnClickedDccorrectApplyButton() {
  static constexpr const char* kMethod = "CDCCorrectDlg::OnBnClickedDccorrectApplyButton";
  ZEL_TRACE_IN(kMethod);
  if (!IsPrinterReady()) {
    ResetValue();
    ShowMessage(u"Msg0029");
    ResumeNavigation();
    return;
  }
  if (m_nSelectedRoll == kDCNoRoll) {
    ZEL_TRACE_MSG(kMethod, "OnBnClickedDccorrectApplyButton is called without a selecting paper roll.");
    ResetValue();
    ShowMessage(u"Msg0029");
    ResumeNavigation();
    return;
  }
  const auto entry = static_cast<std::int32_t>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDCValue), ui::CB_GETCURSEL, 0, 0));
  delete m_pBusy;
  m_pBusy = new (std::nothrow) CWaitMessage(m_nPrinterID, m_pBridge, kBusyCount);
  std::memcpy(m_ApplyRecord, m_PatternRecord, 52);
  PrepareOrder(kDCApplyId);
  const int rc = m_pBridge->PFEXSetData(m_nPrinterID, m_ApplyRecord, (entry < 0 ? kDCNeutralEntry : entry) - 6,
                                        &m_OrderContext);
  if (rc == 0) {
    EnableControls(false);
    KillTimer(kDCPaperTimer);
    return;
  }
  ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_SS_PFEX_SetData error at issuing: code = %d", rc);
  ResetValue();
  delete m_pBusy;
  m_pBusy = nullptr;
  SetSettingsChanged(false);
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
  ResumeNavigation();
}

void CDCCorrectDlg::OnBnClickedDccorrectHelpButton() {
  ZEL_TRACE_IN("CDCCorrectDlg::OnBnClickedDccorrectHelpButton");
  m_pFocus = nullptr;
  ShowHelp(u"M0483.htm");
}

void CDCCorrectDlg::OnCbnSelchangeDccorrectValueCombo() {
  const auto entry = static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDCValue), ui::CB_GETCURSEL, 0, 0));
  ZEL_TRACE_MSG("CDCCorrectDlg::OnCbnSelchangeDccorrectValueCombo", "Selected value = %d", entry - 6);
  SetSettingsChanged(entry != kDCNeutralEntry);
}

void CDCCorrectDlg::OnCbnSelchangeDccorrectPapersourceCombo() {
  const auto entry =
      static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdDCPaperSource), ui::CB_GETCURSEL, 0, 0));
  ZEL_TRACE_MSG("CDCCorrectDlg::OnCbnSelchangeDccorrectPapersourceCombo", "Selected choice = %d", entry);
  UpdatePaperInfo();
}

ui::LRESULT CDCCorrectDlg::OnOrderComplete(ui::WPARAM notify) {
  static constexpr const char* kMethod = "CDCCorrectDlg::OnOrderComplete";
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  const auto id = static_cast<std::int32_t>(notify);
  const char16_t* key = nullptr;
  if (id == kDCPatternId) {
    if (result != 0) {
      ZEL_TRACE_MSG(kMethod, "DCCorrect ZELMaintenanceID_SS_PFEX_PrintPattern Result error : code = %d", result);
      key = result == -8014 ? u"Msg0075" : u"Msg0079";
    }
    PostMessage(UM_DC_AID_PERMISSION_ON, 0, 0);
  } else if (id == kDCApplyId) {
    if (result != 0) {
      ZEL_TRACE_MSG(kMethod, "DCCorrect ZELMaintenanceID_SS_PFEX_SetData Result error : code = %d", result);
      key = u"Msg0080";
    } else {
      key = u"Msg0061";
    }
    delete m_pBusy;
    m_pBusy = nullptr;
    ResetValue();
    SetSettingsChanged(false);
  } else {
    return 0;
  }
  if (key) ShowMessage(key);
  UpdatePaperInfo();
  EnableControls(true);
  SetTimer(kDCPaperTimer, kDCPaperPeriod);
  ResumeNavigation();
  return 0;
}

void CDCCorrectDlg::OnAidPermissionOn() {
  // Refused while the printer is in error: asked again once it is ready,
  // so the automatic check does not stay withdrawn.
  m_bAidOwed = !GiveAIDPermissionBack("CDCCorrectDlg::OnAidPermissionOn", "DCCorrect failed to enable AID", false);
}

void CDCCorrectDlg::OnPaperTimer() {
  if (m_bAidOwed && IsPrinterReady()) OnAidPermissionOn();
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, kIdDCPaperSource);
  const std::u16string noted = ComboItemText(combo, ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0));
  if (m_pWindow && m_pWindow->UpdatePaperSourceCombo(GetDlgItem(kIdDCPaperSource), m_Cache, true)) {
    auto found = noted.empty() ? -1
                               : ui::SendMessageW(combo, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                                  reinterpret_cast<ui::LPARAM>(noted.c_str()));
    if (found < 0) found = 0;
    ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
    UpdatePaperInfo();
  }
  EnableControls(m_nControlsEnabled != 0);
}

ui::LRESULT CDCCorrectDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnOrderComplete(w);
    case UM_DC_AID_PERMISSION_ON:
      OnAidPermissionOn();
      return 0;
    case ui::WM_TIMER:
      if (w == kDCPaperTimer) {
        OnPaperTimer();
        return 0;
      }
      break;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::CBN_SELCHANGE && id == kIdDCPaperSource) {
        OnCbnSelchangeDccorrectPapersourceCombo();
        return 0;
      }
      if (code == ui::CBN_SELCHANGE && id == kIdDCValue) {
        OnCbnSelchangeDccorrectValueCombo();
        return 0;
      }
      if (code != ui::BN_CLICKED) break;
      switch (id) {
        case kIdDCPrint: OnBnClickedDccorrectPrintButton(); return 0;
        case kIdDCApply: OnBnClickedDccorrectApplyButton(); return 0;
        case kIdDCHelp: OnBnClickedDccorrectHelpButton(); return 0;
        case kIdDCSupportMedia:
        case kIdDCAdjustTime:
          OpenInfoPopup(m_pMediaInfo, m_nPrinterID, id == kIdDCSupportMedia ? kSupportedMediaView : kAdjustDateView,
                        this, m_pBridge);
          return 0;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
