#include "maintenance/pages/service/store_rpp_history_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_utility.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr int kEdits[2] = {kIdRppCutterEdit, kIdRppPumpEdit};
constexpr int kButtons[2] = {kIdRppCutterApply, kIdRppPumpApply};
constexpr std::uint32_t kParts[2] = {kPartCutter, kPartPump};

// Local midnight of 1 January 2000, the date shown for a time outside the range.
std::int64_t FirstDay() {
  std::tm t{};
  t.tm_year = 100;
  t.tm_mday = 1;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

}  // namespace

CStoreRppHistoryDlg::CStoreRppHistoryDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kStoreRppHistoryTemplate) {
  m_pPageKey = u"DialogStoreRppHistory";
  m_Controls = {{kIdRppGroup, u"GroupStoreRppHistory", ControlKind::Button},
                {kIdRppCutterLabel, u"StrCutter", ControlKind::Text},
                {kIdRppCutterEdit, u"EditCutter", ControlKind::Plain},
                {kIdRppCutterApply, u"BtnCutter", ControlKind::Button},
                {kIdRppPumpLabel, u"StrVP", ControlKind::Text},
                {kIdRppPumpEdit, u"EditVP", ControlKind::Plain},
                {kIdRppPumpApply, u"BtnVP", ControlKind::Button},
                {kIdRppHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeStoreRppHistoryDlg(const PageArguments& a) { return new (std::nothrow) CStoreRppHistoryDlg(a); }

void CStoreRppHistoryDlg::BeginBusy() {
  if (m_nBusyCount == 0 && !m_Busy) m_Busy.emplace(100, m_pBridge, m_pWindow);
  ++m_nBusyCount;
}

void CStoreRppHistoryDlg::EndBusy() {
  if (m_nBusyCount > 0) --m_nBusyCount;
  m_Busy.reset();
}

void CStoreRppHistoryDlg::Closing() {
  if (m_nBusyCount > 1) {
    --m_nBusyCount;
  } else if (m_nBusyCount == 1) {
    m_nBusyCount = 0;
    m_Busy.reset();
  }
}

ui::BOOL CStoreRppHistoryDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  for (int id : kEdits) {
    SetItemText(id, u"-");
    if (ui::CWnd* edit = GetDlgItem(id)) {
      zel::uikit::CenterEditTextVertically(edit->m_hWnd);
      edit->SendMessage(ui::EM_SETLIMITTEXT, 20, 0);
    }
  }
  m_nDateFormat = m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0;
  ApplyLevelRights();
  BeginBusy();
  m_nLastCutterRead = ShowValueCutter();
  ShowValueVP();
  Closing();
  m_bInitialised = true;
  m_bShowSuccess = true;
  m_bChanged[0] = m_bChanged[1] = false;
  return ui::TRUE;
}

void CStoreRppHistoryDlg::ApplyLevelRights() {
  const int level = m_pUserLevel ? *m_pUserLevel : 0;
  if (level == 2 || level == 92) {
    for (int i = 0; i < 2; ++i) {
      ShowItem(kEdits[i], true);
      EnableItem(kEdits[i], false);
      ShowItem(kButtons[i], false);
    }
  } else if (level == 3 || level == 93) {
    for (int i = 0; i < 2; ++i) {
      for (int id : {kEdits[i], kButtons[i]}) {
        ShowItem(id, true);
        EnableItem(id, true);
      }
    }
  }
}

int CStoreRppHistoryDlg::ReadDate(int which) {
  if (!IsPrinterReady()) {
    for (int i = 0; i < 2; ++i) {
      SetItemText(kEdits[i], u"-");
      EnableItem(kEdits[i], false);
      EnableItem(kButtons[i], false);
    }
    m_bUsable = false;
    return 0;
  }
  const std::uint32_t part = kParts[which];
  std::memcpy(m_Record, &part, sizeof part);
  const int rc = m_pBridge->GetReplacementPartsDate(m_nPrinterID, m_Record);
  if (which == 1) m_bUsable = true;
  if (rc != 0) {
    ZEL_TRACE_MSG(which == 0 ? "CStoreRppHistoryDlg::ShowValueCutter" : "CStoreRppHistoryDlg::ShowValueVP",
                  "GetReplacementPartsDate error : code = %d", rc);
    EndBusy();
    if (which == 0 || m_nLastCutterRead == 0) ShowMessage(u"Msg0029");
    return rc;
  }
  std::int64_t time = 0;
  std::memcpy(&time, m_Record + 8, sizeof time);
  if (!IsDateInRange(time)) time = FirstDay();
  char16_t text[kDateTextChars] = {};
  FormatDate(text, time, m_nDateFormat);
  m_strShown[which] = zel::U16Field(text, kDateTextChars);
  SetItemText(kEdits[which], m_strShown[which]);
  return 0;
}

int CStoreRppHistoryDlg::ShowValueCutter() { return ReadDate(0); }

void CStoreRppHistoryDlg::ShowValueVP() { ReadDate(1); }

void CStoreRppHistoryDlg::OnTextChange(int which) {
  if (!m_bInitialised) return;
  ui::CWnd* edit = GetDlgItem(kEdits[which]);
  const std::u16string text = edit ? edit->GetWindowText() : std::u16string();
  m_bChanged[which] = text != m_strShown[which];
  SetSettingsChanged(m_bChanged[0] || m_bChanged[1]);
}

CStoreRppHistoryDlg::Outcome CStoreRppHistoryDlg::SendDate(int which) {
  const char* method = which == 0 ? "CStoreRppHistoryDlg::SetStorerpphistoryCutter"
                                  : "CStoreRppHistoryDlg::SetStorerpphistoryVp";
  SetRefreshAllowed(false);
  BeginBusy();
  Outcome outcome = Outcome::Failed;
  if (!IsPrinterReady() || !m_bUsable) {
    EndBusy();
    ShowMessage(u"Msg0029");
  } else {
    const std::uint32_t part = kParts[which];
    std::memcpy(m_Record, &part, sizeof part);
    ui::CWnd* edit = GetDlgItem(kEdits[which]);
    std::u16string text = edit ? edit->GetWindowText() : std::u16string();
    if (text.size() > 127) text.resize(127);
    const std::int64_t time = ParseDate(text.c_str(), m_nDateFormat);
    std::memcpy(m_Record + 8, &time, sizeof time);
    if (!IsDateInRange(time)) {
      if (m_pWindow) m_pWindow->CheckFixedFunction();
      if (which == 1) m_nLastCutterRead = 0;
      ReadDate(which);
      outcome = Outcome::Invalid;
    } else {
      if (m_Busy) m_Busy->m_bBound = 0;
      EndBusy();
      const int rc = m_pBridge->SetReplacementPartsDate(m_nPrinterID, m_Record);
      if (rc != 0) {
        ZEL_TRACE_MSG(method, "SetReplacementPartsDate error : code = %d", rc);
        ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
        outcome = Outcome::Failed;
      } else {
        if (which == 1) m_nLastCutterRead = 0;
        ReadDate(which);
        if (m_bShowSuccess) ShowMessage(u"Msg0061");
        outcome = Outcome::Sent;
      }
    }
    m_bChanged[which] = false;
    SetSettingsChanged(m_bChanged[1 - which]);
  }
  Closing();
  SetRefreshAllowed(true);
  return outcome;
}

void CStoreRppHistoryDlg::OnApplyButton(int which) {
  ZEL_TRACE_IN(which == 0 ? "CStoreRppHistoryDlg::OnBnClickedStorerpphistoryCutterButton"
                          : "CStoreRppHistoryDlg::OnBnClickedStorerpphistoryVpButton");
  BeginBusy();
  if (SendDate(which) == Outcome::Invalid)
    if (ui::CWnd* edit = GetDlgItem(kEdits[which])) edit->SetFocus();
  Closing();
}

void CStoreRppHistoryDlg::ApplyAll() {
  BeginBusy();
  bool go_on = true;
  if (m_bChanged[0]) {
    if (m_bChanged[1]) m_bShowSuccess = false;
    const Outcome o = SendDate(0);
    if (o == Outcome::Invalid) {
      m_nLastCutterRead = ShowValueCutter();
      ShowValueVP();
      if (m_pWindow) m_pWindow->m_pFocusControl = GetDlgItem(kIdRppCutterEdit);
      go_on = false;
    } else if (o == Outcome::Failed) {
      go_on = false;
    }
  }
  if (go_on && m_bChanged[1]) {
    m_bShowSuccess = true;
    if (SendDate(1) == Outcome::Invalid) {
      m_nLastCutterRead = ShowValueCutter();
      ShowValueVP();
      if (m_pWindow) m_pWindow->m_pFocusControl = GetDlgItem(kIdRppPumpEdit);
    }
  }
  m_bShowSuccess = true;
  Closing();
}

void CStoreRppHistoryDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CStoreRppHistoryDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0451.htm");
}

ui::LRESULT CStoreRppHistoryDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND) {
    const int id = ui::LOWORD(w);
    if (ui::HIWORD(w) == ui::EN_CHANGE && (id == kIdRppCutterEdit || id == kIdRppPumpEdit)) {
      const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
      OnTextChange(id == kIdRppCutterEdit ? 0 : 1);
      return r;
    }
    if (ui::HIWORD(w) == ui::BN_CLICKED) {
      switch (id) {
        case kIdRppCutterApply: OnApplyButton(0); return 0;
        case kIdRppPumpApply: OnApplyButton(1); return 0;
        case kIdRppHelp: OnBnClickedHelpButton(); return 0;
        default: break;
      }
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
