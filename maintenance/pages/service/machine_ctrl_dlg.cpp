/*
 * Loads five machine settings from the printer into combo and check boxes, tracks whether the user
 * changed them, and sends them back one after another. OnInitDialog fills the controls and the
 * remembered values; WindowProc calls UpdateChangedMark on each edit; Apply sends the orders and
 * stops at the first failure. For sleep time and buzzer there is a shown and an applied value,
 * which are equal except while Apply runs. The other three settings have one remembered value
 * each, changed only after the printer took the order.
 */
#include "maintenance/pages/service/machine_ctrl_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/core/delayed_message.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr std::int32_t kTagPrinterSetting = 1012;
// The position in this list is the value read from the record and sent by SetEcoSetting, so the
// order of the keys must not change.
constexpr const char16_t* kSleepKeys[] = {u"NoWait",         u"FiveMinutes",  u"TenMinutes", u"FifteenMinutes",
                                          u"ThirtyMinutes", u"OneHour",      u"TwoHour"};
constexpr const char16_t* kBuzzerKeys[] = {u"BuzzerOn", u"BuzzerOff"};
// Eight entries, matching the range 0 to 7 that OnInitDialog accepts; a longer or shorter list
// needs that check changed too.
constexpr const char16_t* kOverStackKeys[] = {u"NoWait",        u"FiveSeconds",           u"TenSeconds",
                                              u"TwentySeconds", u"ThirtySeconds",         u"SixtySeconds",
                                              u"OneHundredTwentySeconds", u"OneHundredEightySeconds"};
// An index into kSleepKeys, so without a record the box shows FifteenMinutes.
constexpr std::int16_t kSleepWithoutRecord = 3;
constexpr std::int32_t kMessageSuppressed = 2, kMessageShown = 1;
constexpr std::int32_t kSpeedUpOn = 16, kSpeedUpOff = 32;

// Gives -1 (CB_ERR) when nothing is selected.
int Selection(const zel::uikit::CNvfComboBox& c) {
  return static_cast<int>(ui::SendMessageW(c.m_hWnd, ui::CB_GETCURSEL, 0, 0));
}
// CB_SETCURSEL does not raise CBN_SELCHANGE, so setting a box from code does not run
// UpdateChangedMark.
void Select(zel::uikit::CNvfComboBox& c, int index) {
  ui::SendMessageW(c.m_hWnd, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
}

}  // namespace

CMachineCtrlDlg::CMachineCtrlDlg(const PageArguments& a, bool service_item)
    : CMaintenanceOrderPage(a, kMachineCtrlTemplate), m_bServiceItem(service_item) {
  m_pPageKey = u"DialogMachineCtrl";
  m_OwnMembers = {{kIdMachineSleep, &m_Sleep}, {kIdMachineBuzzer, &m_Buzzer}, {kIdMachineOverStack, &m_OverStack}};
  m_Controls = {{kIdMachineSleepGroup, u"GroupEnergySave", ControlKind::Button},
                {kIdMachineSleepLabel, u"StrEnergySave", ControlKind::Text},
                {kIdMachineSleep, u"ComboEnergySave", ControlKind::Combo},
                {kIdMachineBuzzerGroup, u"GroupWarnBuzz", ControlKind::Button},
                {kIdMachineBuzzerLabel, u"StrWarnBuzz", ControlKind::Text},
                {kIdMachineBuzzer, u"ComboWarnBuzz", ControlKind::Combo},
                {kIdMachineOverStackGroup, u"GroupOverStackBuzz", ControlKind::Button},
                {kIdMachineOverStackLabel, u"StrOverStackBuzz", ControlKind::Text},
                {kIdMachineOverStack, u"ComboOverStackBuzz", ControlKind::Combo},
                {kIdMachineBannerGroup, u"GroupBanner", ControlKind::Button},
                {kIdMachineBanner, u"ChkBanner", ControlKind::Button},
                {kIdMachineSpeedUpGroup, u"GroupSpeedUp", ControlKind::Button},
                {kIdMachineSpeedUp, u"ChkSpeedUp", ControlKind::Button},
                {kIdMachineHelp, u"BtnHelp", ControlKind::Button},
                {kIdMachineApply, u"BtnApplay", ControlKind::Button}};
}

// Flag 1 opens the page as the service item, which here changes the help topic. The result is null
// when memory runs out.
CMaintenancePage* MakeMachineCtrlDlg(const PageArguments& a) {
  return new (std::nothrow) CMachineCtrlDlg(a, a.flag == 1);
}

ui::BOOL CMachineCtrlDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  {
    // The inner block destroys the wait message before the record is read and before Msg0029 can
    // appear.
    CWaitMessage busy(m_nPrinterID, m_pBridge, 100);
    busy.m_bBound = 1;
    if (m_pBridge && m_pBridge->m_pfnZEL_ClientUpdateStatus)
      m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
  }
  const std::uint8_t* record = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kTagPrinterSetting) : nullptr;
  for (const char16_t* key : kSleepKeys)
    ui::SendMessageW(m_Sleep.m_hWnd, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(key).c_str()));
  if (record) {
    // The sleep index is the two bytes at offset 4, copied bytewise so that the record needs no
    // alignment.
    std::memcpy(&m_nSleepShown, record + 4, 2);
  } else {
    m_nSleepShown = kSleepWithoutRecord;
    ZEL_TRACE_MSG("CMachineCtrlDlg::OnInitDialog", "GetPrinterSettingInfo Fail");
    ShowMessage(u"Msg0029");
  }
  Select(m_Sleep, m_nSleepShown);
  m_nSleepApplied = m_nSleepShown;

  for (const char16_t* key : kBuzzerKeys)
    ui::SendMessageW(m_Buzzer.m_hWnd, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(key).c_str()));
  // The list has "on" first, so a zero byte in the record becomes index 1 and any other value
  // index 0. Without a record the box shows "on".
  m_nBuzzerShown = record && record[2] == 0 ? 1 : 0;
  Select(m_Buzzer, m_nBuzzerShown);
  m_nBuzzerApplied = m_nBuzzerShown;

  for (const char16_t* key : kOverStackKeys)
    ui::SendMessageW(m_OverStack.m_hWnd, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(key).c_str()));
  m_nOverStackApplied = 0;
  if (record) {
    std::int16_t index = 0;
    std::memcpy(&index, record + 8, 2);
    // A value outside the list, such as 8 or -1, leaves the index at 0, which is NoWait.
    if (index >= 0 && index <= 7) m_nOverStackApplied = index;
  }
  Select(m_OverStack, m_nOverStackApplied);

  std::int32_t value = 0;
  // Counts as suppressed only when the call succeeds and yields 2; a failed call or a missing
  // bridge leaves the box unchecked.
  m_bMessageSuppressed = m_pBridge && m_pBridge->GetLongPrintMessage(m_nPrinterID, &value) == 0 &&
                                 value == kMessageSuppressed
                             ? 1
                             : 0;
  SetChecked(kIdMachineBanner, m_bMessageSuppressed == 1);
  value = 0;
  m_bSpeedUp = m_pBridge && m_pBridge->GetLongPrintSpeed(m_nPrinterID, &value) == 0 && value == kSpeedUpOn ? 1 : 0;
  SetChecked(kIdMachineSpeedUp, m_bSpeedUp == 1);
  const bool service = m_pUserLevel && *m_pUserLevel == 93;
  // The box was filled above even if it is hidden now, because Apply reads it at every user level.
  // A hidden box thus sends back the state that was read.
  ShowItem(kIdMachineSpeedUp, service);
  ShowItem(kIdMachineSpeedUpGroup, service);
  if (m_bSpeedUp == 1) EnableItem(kIdMachineBanner, false);
  if (!IsPrinterReady()) {
    EnableEdits(false);
    EnableItem(kIdMachineApply, false);
  }
  SetSettingsChanged(false);
  return ui::TRUE;
}

void CMachineCtrlDlg::EnableEdits(bool enable) {
  for (int id : {kIdMachineSleep, kIdMachineBuzzer, kIdMachineOverStack, kIdMachineBanner, kIdMachineSpeedUp})
    EnableItem(id, enable);
}

// Called after each edit. The speed-up rule may check the banner box itself, so that box is
// compared only after the rule has run. If neither was set and the user ticks speed-up, the banner
// is checked too and both differ from the remembered values. Clearing speed-up enables the banner
// box again but does not uncheck it.
void CMachineCtrlDlg::UpdateChangedMark() {
  const bool speed_up = IsChecked(kIdMachineSpeedUp);
  const bool differs = Selection(m_Sleep) != m_nSleepShown || Selection(m_Buzzer) != m_nBuzzerShown ||
                       Selection(m_OverStack) != m_nOverStackApplied || speed_up != (m_bSpeedUp == 1);
  // The speed-up implies the suppressed message.
  if (speed_up) {
    SetChecked(kIdMachineBanner, true);
    EnableItem(kIdMachineBanner, false);
  } else {
    EnableItem(kIdMachineBanner, true);
  }
  SetSettingsChanged(IsChecked(kIdMachineBanner) != (m_bMessageSuppressed == 1) || differs);
}

// Sets the controls only. The caller brings the shown values for sleep and buzzer back in line
// itself.
void CMachineCtrlDlg::RestoreAppliedValues() {
  Select(m_Sleep, m_nSleepApplied);
  Select(m_Buzzer, m_nBuzzerApplied);
  Select(m_OverStack, m_nOverStackApplied);
  SetChecked(kIdMachineBanner, m_bMessageSuppressed == 1);
  SetChecked(kIdMachineSpeedUp, m_bSpeedUp == 1);
}

// Sends all five settings, changed or not, in a fixed order, each only if the one before it was
// accepted. The count of accepted orders then decides which values are remembered and which are
// put back. Refreshing is switched off at the start, so every way out must switch it on again.
void CMachineCtrlDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CMachineCtrlDlg::OnClickedApplayButton");
  constexpr const char* kMethod = "CMachineCtrlDlg::OnClickedApplayButton";
  SetRefreshAllowed(false);
  // Nothing has been sent yet, so all controls go back to the remembered values and the change
  // mark is cleared.
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    Select(m_Sleep, m_nSleepShown);
    Select(m_Buzzer, m_nBuzzerShown);
    Select(m_OverStack, m_nOverStackApplied);
    SetChecked(kIdMachineBanner, m_bMessageSuppressed == 1);
    SetChecked(kIdMachineSpeedUp, m_bSpeedUp == 1);
    EnableEdits(false);
    SetSettingsChanged(false);
    SetRefreshAllowed(true);
    return;
  }
  const int over_stack = Selection(m_OverStack);
  const bool banner = IsChecked(kIdMachineBanner);
  const bool speed_up = IsChecked(kIdMachineSpeedUp);
  int rc = 0;
  int sent = 0;  // the orders the printer took, in order
  m_nSleepShown = static_cast<std::int16_t>(Selection(m_Sleep));
  rc = m_pBridge->SetEcoSetting(m_nPrinterID, m_nSleepShown);
  if (rc != 0) ZEL_TRACE_MSG(kMethod, "SetEcoSetting error : code = %d", rc);
  if (rc == 0) {
    ++sent;
    m_nBuzzerShown = Selection(m_Buzzer);
    // List index and printer value run opposite ways: index 1, "off", is sent as 0 and index 0,
    // "on", as 1. This mirrors the reading in OnInitDialog.
    rc = m_pBridge->SetBuzzerMode(m_nPrinterID, m_nBuzzerShown == 1 ? 0 : 1);
    if (rc != 0) ZEL_TRACE_MSG(kMethod, "SetBuzzerMode error : code = %d", rc);
  }
  if (rc == 0) {
    ++sent;
    rc = m_pBridge->SetOverStackBuzzer(m_nPrinterID, over_stack);
    if (rc != 0) ZEL_TRACE_MSG(kMethod, "SetOverStackBuzzer error : code = %d", rc);
  }
  if (rc == 0) {
    ++sent;
    rc = m_pBridge->SetLongPrintMessage(m_nPrinterID, banner ? kMessageSuppressed : kMessageShown);
    if (rc != 0) ZEL_TRACE_MSG(kMethod, "SetLongPrintMessage error : code = %d", rc);
  }
  if (rc == 0) {
    ++sent;
    rc = m_pBridge->SetLongPrintSpeed(m_nPrinterID, speed_up ? kSpeedUpOn : kSpeedUpOff);
    if (rc != 0) ZEL_TRACE_MSG(kMethod, "SetLongPrintSpeed error : code = %d", rc);
  }
  if (rc == 0) ++sent;
  // What the printer took is applied, also when a later order failed; only
  // the rest is put back.
  if (sent >= 1) m_nSleepApplied = m_nSleepShown;
  if (sent >= 2) m_nBuzzerApplied = m_nBuzzerShown;
  if (sent >= 3) m_nOverStackApplied = static_cast<std::int16_t>(over_stack);
  if (sent >= 4) m_bMessageSuppressed = banner ? 1 : 0;
  if (sent >= 5) m_bSpeedUp = speed_up ? 1 : 0;
  if (rc != 0) {
    // Runs after the applied values were updated, so accepted settings survive and only refused or
    // unsent ones are undone.
    m_nSleepShown = m_nSleepApplied;
    m_nBuzzerShown = m_nBuzzerApplied;
    RestoreAppliedValues();
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0080");
  } else {
    ShowMessage(u"Msg0061");
  }
  for (int id : {kIdMachineSleep, kIdMachineBuzzer, kIdMachineOverStack}) EnableItem(id, true);
  // Has to follow the restoring above, which may have changed the speed-up box that decides
  // whether the banner can be edited.
  EnableItem(kIdMachineBanner, !IsChecked(kIdMachineSpeedUp));
  EnableItem(kIdMachineSpeedUp, true);
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void CMachineCtrlDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CMachineCtrlDlg::OnClickedHelpButton");
  ShowHelp(m_bServiceItem ? u"M0760.htm" : u"M0130.htm");
}

ui::LRESULT CMachineCtrlDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND) {
    const int id = ui::LOWORD(w);
    const int code = ui::HIWORD(w);
    if (code == ui::CBN_SELCHANGE &&
        (id == kIdMachineSleep || id == kIdMachineBuzzer || id == kIdMachineOverStack)) {
      // The base class handles the message first and its result is returned; the change mark is
      // worked out afterwards from the new selection.
      const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
      ZEL_TRACE_IN(id == kIdMachineSleep    ? "CMachineCtrlDlg::OnCbnSelchangeMachinectrlEnergysaveModeCombo"
                   : id == kIdMachineBuzzer ? "CMachineCtrlDlg::OnCbnSelchangeMachinectrlWarnbuzzCombo"
                                            : "CMachineCtrlDlg::OnCbnSelchangeMachinectrlOverstackbuzzCombo");
      UpdateChangedMark();
      return r;
    }
    if (code == ui::BN_CLICKED) {
      switch (id) {
        case kIdMachineBanner:
        case kIdMachineSpeedUp: {
          const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
          ZEL_TRACE_IN(id == kIdMachineBanner ? "CMachineCtrlDlg::OnBnClickedMachinectrlBannerCheck"
                                              : "CMachineCtrlDlg::OnBnClickedMachinectrlSpeedUpCheck");
          UpdateChangedMark();
          return r;
        }
        // Apply and Help are finished here and do not reach the base class, unlike the edits
        // above.
        case kIdMachineApply: OnClickedApplayButton(); return 0;
        case kIdMachineHelp: OnClickedHelpButton(); return 0;
        default: break;
      }
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
