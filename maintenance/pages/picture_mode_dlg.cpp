/*
 * Shows the printer's print quality as two radio buttons and writes the selected one back.
 * m_nAppliedQuality holds the value last reported or accepted, with 1 assumed when the printer is
 * not ready at opening. The click handlers compare against it to decide whether there is a change
 * to save, and the apply handler redraws the radios from it, which undoes a refused choice. The
 * write is settled by the return code of one call, so there is no completion message to wait for.
 */
#include "maintenance/pages/picture_mode_dlg.h"

#include "maintenance/core/delayed_message.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

CPictureModeDlg::CPictureModeDlg(const PageArguments& a, bool service_item)
    : CMaintenanceOrderPage(a, kPictureModeTemplate), m_bServiceItem(service_item) {
  m_pPageKey = u"DialogPictureMode";
  m_Controls = {{kIdPictureGroup, u"GroupPictureMode", ControlKind::Button},
                {kIdPictureNormal, u"RadioNormal", ControlKind::Button},
                {kIdPictureHigh, u"RadioHighQuality", ControlKind::Button},
                {kIdPictureHelp, u"BtnHelp", ControlKind::Button},
                {kIdPictureApply, u"BtnApplay", ControlKind::Button}};
}

CMaintenancePage* MakePictureModeDlg(const PageArguments& a) {
  // A flag of 1 makes the page the service item, which changes only the help topic.
  return new (std::nothrow) CPictureModeDlg(a, a.flag == 1);
}

ui::BOOL CPictureModeDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  // 0 stands for an unknown quality. It remains if the status can't be read, and is then treated
  // like normal quality.
  m_nAppliedQuality = 0;
  ShowQuality(1);
  if (!IsPrinterReady()) {
    m_nAppliedQuality = 1;
    for (int id : {kIdPictureNormal, kIdPictureHigh, kIdPictureApply}) EnableItem(id, false);
  } else {
    {
      // The inner block ends the wait message before an error message can be shown.
      CWaitMessage busy(m_nPrinterID, m_pBridge, 100);
      if (m_pBridge->m_pfnZEL_ClientUpdateStatus)
        m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
    }
    // Read after the status update, so that the record reflects the printer's answer to it.
    if (const std::uint8_t* status = m_pBridge->GetClientInfo(m_nPrinterID, 1012)) {
      m_nAppliedQuality = static_cast<std::int8_t>(status[0]);
      if (m_nAppliedQuality == 2) ShowQuality(2);
    } else {
      ZEL_TRACE_MSG("CPictureModeDlg::OnInitDialog", "GetPrinterSettingInfo Fail");
      ShowMessage(u"Msg0029");
    }
  }
  SetSettingsChanged(false);
  return ui::TRUE;
}

// Sets both radios so that they can't end up both on or both off. Any value but 2, including 0,
// shows as normal.
void CPictureModeDlg::ShowQuality(std::int8_t quality) {
  SetChecked(kIdPictureHigh, quality == 2);
  SetChecked(kIdPictureNormal, quality != 2);
}

void CPictureModeDlg::OnClickedNormal() {
  ZEL_TRACE_IN("CPictureModeDlg::OnBnClickedRadioNormal");
  // Choosing the applied quality again withdraws the change: with 2 applied, High then Normal then
  // High ends with nothing to save.
  SetSettingsChanged(m_nAppliedQuality == 2);
}

void CPictureModeDlg::OnClickedHighQuality() {
  ZEL_TRACE_IN("CPictureModeDlg::OnBnClickedRadioHighQuality");
  SetSettingsChanged(m_nAppliedQuality != 2);
}

void CPictureModeDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CPictureModeDlg::OnClickedApplayButton");
  // Refreshing is held off until the end of the handler, and no path returns early, so it is
  // switched on again in each case.
  SetRefreshAllowed(false);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    EnableItem(kIdPictureNormal, false);
    EnableItem(kIdPictureHigh, false);
  } else {
    std::int32_t value = IsChecked(kIdPictureNormal) ? 1 : IsChecked(kIdPictureHigh) ? 2 : 0;
    // Quality 0 is no mode of the printer: with neither radio selected
    // the applied quality is sent again.
    if (value == 0) value = m_nAppliedQuality == 2 ? 2 : 1;
    const int rc = m_pBridge->SetPrintQuality(m_nPrinterID, value);
    if (rc != 0) {
      ZEL_TRACE_MSG("CPictureModeDlg::OnClickedApplayButton", "SetPrintQuality error : code = %d", rc);
      ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0018");
    } else {
      // Updated on success only. With 1 applied and High refused, the value stays 1 and
      // ShowQuality below moves the selection back to Normal.
      m_nAppliedQuality = static_cast<std::int8_t>(value);
      ShowMessage(u"Msg0061");
    }
    EnableItem(kIdPictureNormal, true);
    EnableItem(kIdPictureHigh, true);
  }
  ShowQuality(m_nAppliedQuality);
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void CPictureModeDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CPictureModeDlg::OnClickedHelpButton");
  ShowHelp(m_bServiceItem ? u"M0770.htm" : u"M0210.htm");
}

ui::LRESULT CPictureModeDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdPictureNormal:
      case kIdPictureHigh: {
        // The base class sees the click first, and its result is what the caller gets.
        const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
        if (ui::LOWORD(w) == kIdPictureNormal)
          OnClickedNormal();
        else
          OnClickedHighQuality();
        return r;
      }
      case kIdPictureApply:
        OnClickedApplayButton();
        return 0;
      case kIdPictureHelp:
        OnClickedHelpButton();
        return 0;
      default:
        break;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
