/*
 * Lets the user choose no nozzle check, the check alone or the check with cleaning, and sends the
 * choice to the printer. The buttons are reduced to one mode byte, 0, 1 or 2, which is compared
 * with m_nAppliedMode, the last mode read from or accepted by the printer, to tell whether there
 * is something to apply. OnInitDialog sets the starting state and m_bSettingsRead, without which
 * the apply step sends nothing. Clicks come in through WindowProc.
 */
#include "maintenance/pages/auto_nozzle_check_dlg.h"

#include <memory>

#include "maintenance/core/delayed_message.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

CAutoNozzleCheckDlg::CAutoNozzleCheckDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kAutoNozzleCheckTemplate) {
  m_pPageKey = u"DialogAutoNozzleCheck";
  m_Controls = {{kIdAidGroup, u"GpAutoNozzleCheck", ControlKind::Button},
                {kIdAidOn, u"RadioBtnON", ControlKind::Button},
                {kIdAidOff, u"RadioBtnOFF", ControlKind::Button},
                {kIdAidCleaning, u"BtnCleaning", ControlKind::Button},
                {kIdAidApply, u"BtnApplay", ControlKind::Button},
                {kIdAidHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeAutoNozzleCheckDlg(const PageArguments& a) { return new (std::nothrow) CAutoNozzleCheckDlg(a); }

ui::BOOL CAutoNozzleCheckDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  SetChecked(kIdAidOn, true);
  SetChecked(kIdAidOff, false);
  SetChecked(kIdAidCleaning, false);
  if (IsPrinterReady()) {
    {
      // The inner block ends the life of the wait message as soon as the status update returns,
      // before the status is read.
      CWaitMessage busy(m_nPrinterID, m_pBridge, 100);
      if (m_pBridge->m_pfnZEL_ClientUpdateStatus)
        m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
    }
    if (const std::uint8_t* status = m_pBridge->GetClientInfo(m_nPrinterID, 1012)) {
      // Byte 1 of the status is the mode. Values other than 0 and 2 keep the defaults set above,
      // ON without cleaning.
      m_nAppliedMode = status[1];
      if (m_nAppliedMode == 0) {
        SetChecked(kIdAidOn, false);
        SetChecked(kIdAidOff, true);
        EnableItem(kIdAidCleaning, false);
      } else if (m_nAppliedMode == 2) {
        SetChecked(kIdAidCleaning, true);
      }
    }
    m_bSettingsRead = 1;
  } else {
    for (int id : {kIdAidOn, kIdAidOff, kIdAidCleaning, kIdAidApply}) EnableItem(id, false);
    m_bSettingsRead = 0;
  }
  SetSettingsChanged(false);
  return ui::TRUE;
}

std::uint8_t CAutoNozzleCheckDlg::ChosenMode() const {
  // ON is tested first, so a cleaning tick that remains while OFF is selected still gives 0.
  if (!IsChecked(kIdAidOn)) return 0;
  return IsChecked(kIdAidCleaning) ? 2 : 1;
}

void CAutoNozzleCheckDlg::OnBnClickedAutonozzle() {
  ZEL_TRACE_IN("CAutoNozzleCheckDlg::OnBnClickedAutonozzle");
  const std::uint8_t mode = ChosenMode();
  // The box is greyed but its tick is kept, so going from ON to OFF and back to ON brings mode 2
  // back.
  EnableItem(kIdAidCleaning, IsChecked(kIdAidOn));
  SetSettingsChanged(mode != m_nAppliedMode);
}

void CAutoNozzleCheckDlg::ShowMode(std::uint8_t mode) {
  SetChecked(kIdAidOn, mode != 0);
  SetChecked(kIdAidOff, mode == 0);
  SetChecked(kIdAidCleaning, mode == 2);
  EnableItem(kIdAidCleaning, mode != 0);
}

void CAutoNozzleCheckDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CAutoNozzleCheckDlg::OnClickedApplayButton");
  SetRefreshAllowed(false);
  if (IsPrinterReady() && m_bSettingsRead == 1) {
    const std::uint8_t mode = ChosenMode();
    const int rc = m_pBridge->SetAIDMode(m_nPrinterID, mode);
    if (rc != 0) {
      ZEL_TRACE_MSG("CAutoNozzleCheckDlg::OnClickedApplayButton", "SetAIDMode error : code = %d", rc);
      ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
    } else {
      m_nAppliedMode = mode;
      ShowMessage(u"Msg0061");
    }
  } else {
    ShowMessage(u"Msg0029");
  }
  // Runs after success and failure alike. After a refused order the buttons fall back to the last
  // accepted mode, so the page does not show a setting that the printer did not take.
  ShowMode(m_nAppliedMode);
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void CAutoNozzleCheckDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CAutoNozzleCheckDlg::OnClickedHelpButton");
  ShowHelp(u"M0313.htm");
}

ui::LRESULT CAutoNozzleCheckDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdAidOn:
      case kIdAidOff:
      case kIdAidCleaning: {
        // The base class handles the click before the buttons are read for the new mode, and its
        // result is what the caller gets.
        const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
        OnBnClickedAutonozzle();
        return r;
      }
      case kIdAidApply:
        OnClickedApplayButton();
        return 0;
      case kIdAidHelp:
        OnClickedHelpButton();
        return 0;
      default:
        break;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
