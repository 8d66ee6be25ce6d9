/*
 * Runs one chosen sensor check, motor run or heater switch at a time and shows what the printer
 * answers. OnBnClickedExecute sends the order with m_OrderContext and disables the controls;
 * UM_ORDER_COMPLETE then leads to OnMaintenanceReply, which reads the selector, result and data
 * from that context and enables them again. Temperature notices use the same context through
 * ReceiveRealTimeData, which must put the order's contents back afterwards. The heater's state
 * comes by another path: a timer reads it from the bridge's status block. m_nSelected ties it
 * together, being the radio index, the order selector and the index into kEntries.
 */
#include "maintenance/pages/service/option_chk_dlg.h"

#include <cstring>
#include <new>

#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kHeaterTimer = 1;
// In milliseconds, so the heater state is read every 3 seconds while the timer runs.
constexpr ui::UINT kHeaterPeriod = 3000;
constexpr std::int32_t kGetSensorData = 1032;  // ZELMaintenanceID_SS_OutputCheck_GetSensorData
constexpr std::int32_t kMotor = 1033;          // ZELMaintenanceID_SS_OutputCheck_Motor
constexpr std::uint32_t kBeginHeaterNotices = 1202, kEndHeaterNotices = 1203;
// Lies outside the check numbers 0 to 7, so OnMaintenanceReply can tell a notice from the answer
// to an order by the selector alone.
constexpr std::int32_t kTagHeaterTemperature = 7443;
constexpr std::int32_t kNoSorter = -5516;
constexpr std::int32_t kRestartHeater = 2;  // the heater left as it is
// A record holds 512 / 16 = 32 entries. The highest one used, 31, starts at byte 496 and ends
// exactly at the record's end, so a higher entry number would write past it.
constexpr int kRecordSize = 512, kEntrySize = 16, kParameterAt = 4, kResultAt = 8;
// Output-check entries of the checks 0 to 5.
constexpr int kEntries[6] = {26, 27, 28, 29, 30, 31};
// Same order as checks 0 to 2: the reply loop uses one index for this table, kEntries and
// m_strResult.
constexpr int kSensorFields[3] = {kIdOptionDispatchHome, kIdOptionReleaseHome, kIdOptionPaperOut};
constexpr int kHeaterStateAt = 146;  // of the consumable and heater status (tag 1013)

}  // namespace

COptionChkDlg::COptionChkDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kOptionChkTemplate) {
  m_pPageKey = u"DialogOptionChk";
  // The order is fixed: the position of a key is its check number. Positions 0 to 2 are sensors, 3
  // to 5 motors, 6 and 7 the heater, and the code tests these ranges directly.
  const char16_t* radio_keys[kOptionChecks] = {
      u"RadioLongPaperBinUnitDispatchHome", u"RadioLongPaperBinUnitRereaseHome", u"RadioLongPaperBinUnitOut",
      u"RadioLongPaperBinUnitMotor",        u"RadioLongPaperBinUnitRereaseMotor", u"RadioConveyorMotor",
      u"RadioHeaterOn",                     u"RadioHeaterOff"};
  for (int i = 0; i < kOptionChecks; ++i) m_Controls.push_back({kOptionRadios[i], radio_keys[i], ControlKind::Button});
  const PageControl others[] = {{kIdOptionSensorGroup, u"GrpSensor", ControlKind::Button},
                                {kIdOptionMotorGroup, u"GrpMotor", ControlKind::Button},
                                {kIdOptionHeaterGroup, u"GrpHeater", ControlKind::Button},
                                {kIdOptionDispatchHome, u"StaticLongPaperBinUnitDispatchHome", ControlKind::Text},
                                {kIdOptionReleaseHome, u"StaticLongPaperBinUnitRereaseHome", ControlKind::Text},
                                {kIdOptionPaperOut, u"StaticLongPaperBinUnitOut", ControlKind::Text},
                                {kIdOptionBinMotorEdit, u"EditLongPaperBinUnitMotor", ControlKind::Plain},
                                {kIdOptionBinMotorSpin, u"SpinLongPaperBinUnitMotor", ControlKind::Plain},
                                {kIdOptionReleaseMotorLabel, u"StaticLongPaperBinUnitRereaseMotor", ControlKind::Text},
                                {kIdOptionConveyorEdit, u"EditConveyorMotor", ControlKind::Plain},
                                {kIdOptionConveyorSpin, u"SpinConveyorMotor", ControlKind::Plain},
                                {kIdOptionHeaterState, u"StaticHeater", ControlKind::Text},
                                {kIdOptionTemperatureLabel, u"LabelTemperatureHeater", ControlKind::Text},
                                {kIdOptionTemperature, u"StaticTemperatureHeater", ControlKind::Text},
                                {kIdOptionExecute, u"BtnExecute", ControlKind::Button},
                                {kIdOptionHelp, u"BtnHelp", ControlKind::Button}};
  m_Controls.insert(m_Controls.end(), std::begin(others), std::end(others));
  // The two edits and their spins are members of this class, because BuildRecord reads the seconds
  // from them.
  m_OwnMembers = {{kIdOptionBinMotorEdit, &m_BinMotorEdit},
                  {kIdOptionBinMotorSpin, &m_BinMotorSpin},
                  {kIdOptionConveyorEdit, &m_ConveyorEdit},
                  {kIdOptionConveyorSpin, &m_ConveyorSpin}};
  m_Spins = {&m_BinMotorSpin, &m_ConveyorSpin};
}

CMaintenancePage* MakeOptionChkDlg(const PageArguments& a) { return new (std::nothrow) COptionChkDlg(a); }

// Sets text and background together. The repaint is asked for explicitly, since the colour can
// change while the text stays the same. If the id has no text object, the text is still set and
// only the colour is dropped.
void COptionChkDlg::SetField(int id, const std::u16string& text, ui::COLORREF back) {
  if (zel::uikit::CExNvfText* t = Text(id)) {
    t->back_mode = ui::OPAQUE;
    t->back_color.Set(back);
    t->SetBackColor(back);
  }
  SetItemText(id, text);
  if (ui::CWnd* c = GetDlgItem(id)) c->Invalidate(ui::TRUE);
}

ui::BOOL COptionChkDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  // The result words are loaded once here; OnMaintenanceReply picks among them for each reply.
  m_strNormal = String(u"Normal");
  m_strDisorder = String(u"Disorder");
  m_strNonExistPaper = String(u"NonExistPaper");
  m_strExistPaper = String(u"ExistPaper");
  for (int id : {kIdOptionDispatchHome, kIdOptionReleaseHome, kIdOptionPaperOut, kIdOptionHeaterState,
                 kIdOptionTemperature})
    SetField(id, u"-", m_NeutralColor);
  SetUpSecondsEdit(m_BinMotorEdit, m_BinMotorSpin, 10, 25);
  SetUpSecondsEdit(m_ConveyorEdit, m_ConveyorSpin, 10, 25);
  m_nSelected = 0;
  const bool reachable = IsPrinterReady();
  const std::uint8_t* option = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1010) : nullptr;
  // The unit counts as present only when the printer is reachable, its 1010 block is known and the
  // block's first byte is not 0. This must be settled before EnableControls, which reads
  // m_bOptionUnit.
  m_bOptionUnit = reachable && option && option[0] != 0;
  // Without the unit checks 0 to 5 are disabled, so the selection moves to a heater check that
  // does not need it.
  if (!m_bOptionUnit) m_nSelected = kOptionHeaterOn;
  EnableControls(true, reachable);
  CheckSelectedRadio();
  return ui::TRUE;
}

// Called with false once an order has been accepted and with true when its reply arrives, so a
// second order cannot start in between.
void COptionChkDlg::EnableControls(bool enable, bool reachable) {
  if (m_pWindow) {
    if (!m_pWindow->m_bOwnLock) {
      // Disabling greys the Back button at once and clears the pending flag. Enabling does not
      // touch the button here: it sets the flag and starts the window's timer 2 with 1 ms. Neither
      // is done while the window has m_bOwnLock set.
      if (enable) {
        m_pWindow->SetTimer(2, 1);
        m_pWindow->m_bBackReenablePending = 1;
      } else {
        m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
        m_pWindow->m_bBackReenablePending = 0;
      }
    }
    m_pWindow->ScheduleRefresh(0, enable);
  }
  // Two steps of permission: the heater radios and Execute need a reachable printer, the six unit
  // checks and their edits also need the unit. A reachable printer without the unit therefore
  // leaves radios 6 and 7 and Execute usable.
  const bool heater = enable && reachable;
  for (int id : {kOptionRadios[6], kOptionRadios[7], int{kIdOptionExecute}, int{kIdOptionTemperatureLabel}})
    EnableItem(id, heater);
  const bool unit = heater && m_bOptionUnit;
  for (int i = 0; i < 6; ++i) EnableItem(kOptionRadios[i], unit);
  for (int id : {kIdOptionBinMotorEdit, kIdOptionBinMotorSpin, kIdOptionConveyorEdit, kIdOptionConveyorSpin})
    EnableItem(id, unit);
}

void COptionChkDlg::CheckSelectedRadio() {
  // Writes every radio and not only the new one, so the mark of the earlier choice is removed.
  for (int i = 0; i < kOptionChecks; ++i) SetChecked(kOptionRadios[i], i == m_nSelected);
}

// record must have room for kRecordSize bytes, as all of it is cleared first. An index outside 0
// to 5 gives false and leaves the record untouched.
bool COptionChkDlg::BuildRecord(int index, std::uint8_t* record) {
  if (index < 0 || index > 5) return false;
  std::memset(record, 0, kRecordSize);
  // For check 3 the entry is 29, so at is 29 * 16 = 464 and the seconds go to byte 468. For check
  // 5 the entry is 31 and they go to byte 500.
  const int at = kEntries[index] * kEntrySize;
  // Marks the one entry this order is about; the reply handler tests the same byte to see which
  // entries carry a result.
  record[at] = 1;
  // -1 stands for "no duration". Only checks 3 and 5 have an edit, so for the sensors and for
  // motor check 4 the parameter stays 0.
  std::int32_t seconds = -1;
  if (index == 3) seconds = m_BinMotorEdit.GetValue();
  if (index == 5) seconds = m_ConveyorEdit.GetValue();
  if (seconds >= 0) {
    // The edits keep their value in 10 to 25 s.
    seconds = seconds < 10 ? 10 : seconds > 25 ? 25 : seconds;
    std::memcpy(record + at + kParameterAt, &seconds, sizeof seconds);
  }
  return true;
}

void COptionChkDlg::OnBnClickedExecute() {
  static constexpr const char* kMethod = "COptionChkDlg::OnBnClickedExecute";
  ZEL_TRACE_IN(kMethod);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  // A sensor or motor check ends the heater display: the timer stops and the state goes back to a
  // dash, since nothing would keep it up to date. A heater order leaves a running timer alone.
  if (m_nSelected >= 0 && m_nSelected <= 5 && m_nHeaterTimer != 0) {
    KillTimer(kHeaterTimer);
    SetField(kIdOptionHeaterState, u"-", m_NeutralColor);
    m_nHeaterTimer = 0;
  }
  // Temperature notices are stopped before any new order; the reply to a heater order starts them
  // again. If the stop order fails this is only traced, and the check goes ahead.
  if (m_pWindow && m_pWindow->m_bTemperatureNotices) {
    m_pWindow->SetRealTimeTemperature(0);
    if (m_pBridge && m_pBridge->m_pfnZEL_ClientOrderMaintenance) {
      const int rc = m_pBridge->m_pfnZEL_ClientOrderMaintenance(static_cast<std::uint32_t>(m_nPrinterID),
                                                                kEndHeaterNotices, nullptr, nullptr, nullptr);
      if (rc != 0)
        ZEL_TRACE_MSG(kMethod, "ZELMaintenanceID_SS_EndNotifyHeaterTemperature error : code = %d", rc);
    }
  }
  ZEL_TRACE_MSG(kMethod, "OptionChk select index = %d", m_nSelected);
  std::uint8_t record[kRecordSize] = {};
  std::uint8_t heater[16] = {};
  // The selection is given along as the selector, by which OnMaintenanceReply knows what was
  // ordered.
  PrepareOrder(m_nSelected);
  int rc = kNoResult;
  if (m_nSelected >= 0 && m_nSelected <= 5) {
    SetField(kIdOptionTemperature, u"-", m_NeutralColor);
    BuildRecord(m_nSelected, record);
    rc = m_pBridge->OutputCheck(m_nSelected <= 2 ? kGetSensorData : kMotor, m_nPrinterID, record, &m_OrderContext);
  } else if (m_nSelected == kOptionHeaterOn || m_nSelected == kOptionHeaterOff) {
    // The mode, 1 for on and 2 for off, fills the first 4 of the 16 bytes; the rest stay 0.
    const std::uint32_t mode = m_nSelected == kOptionHeaterOn ? 1 : 2;
    std::memcpy(heater, &mode, sizeof mode);
    rc = m_pBridge->HeaterOperate(m_nPrinterID, heater, &m_OrderContext);
  } else {
    return;
  }
  // The order was not accepted. The controls have not been disabled yet at this point, so
  // returning leaves the page usable for another try.
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "OutputCheck error : code = %d", rc);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
    return;
  }
  // Stays in force until OnMaintenanceReply enables the controls again.
  EnableControls(false, true);
  if (m_pWindow) {
    m_pWindow->m_bRestartPending = 1;
    m_pWindow->m_nHeaterSetting = kRestartHeater;
  }
}

ui::LRESULT COptionChkDlg::OnMaintenanceReply() {
  const std::int32_t selector = m_OrderContext.nMessageParam;
  const std::int32_t result = m_OrderContext.nResult;
  // A notice can arrive while an order is still running. It returns early so that it neither
  // enables the controls nor moves the focus before the order's own reply.
  if (selector == kTagHeaterTemperature) {
    // Only a block of exactly 64 bytes is read; the temperature is the 32-bit number at byte 8. 0
    // is shown as "0", a negative value as a dash.
    if (m_OrderContext.pReplyData && m_OrderContext.nReplySize == 64) {
      std::int32_t t = 0;
      std::memcpy(&t, static_cast<const std::uint8_t*>(m_OrderContext.pReplyData) + 8, sizeof t);
      SetItemText(kIdOptionTemperature, t < 0 ? u"-" : zel::ToUtf16(std::to_string(t)));
    }
    return 0;
  }
  if (selector >= 0 && selector <= 5) {
    if (result != 0) {
      // This result gets neither message nor trace, but the controls are still enabled below.
      if (result != kNoSorter) {
        ZEL_TRACE_MSG("COptionChkDlg::OnMaintenanceReply", "OutputCheck Result error : code = %d", result);
        ShowMessage(u"Msg0029");
      }
    } else if (m_OrderContext.pReplyData && m_OrderContext.nReplySize == kRecordSize) {
      // The exact size was tested just before, because the loop reads fixed offsets, up to 28 * 16
      // + 8 = 456, with no further check.
      std::memcpy(m_Reply, m_OrderContext.pReplyData, sizeof m_Reply);
      for (int i = 0; i < 3; ++i) {
        const int at = kEntries[i] * kEntrySize;
        // An entry that is not marked has no result, and its field keeps the text it had.
        if (m_Reply[at] == 0) continue;
        const bool set = m_Reply[at + kResultAt] != 0;
        // The meaning of a set result differs. For the two home sensors it is the normal state in
        // the good colour; for the paper sensor it means paper is present, shown in the alarm
        // colour.
        if (i < 2)
          SetField(kSensorFields[i], m_strResult[i] = set ? m_strNormal : m_strDisorder, set ? m_GoodColor : m_AlarmColor);
        else
          SetField(kSensorFields[i], m_strResult[i] = set ? m_strExistPaper : m_strNonExistPaper,
                   set ? m_AlarmColor : m_GoodColor);
      }
    }
  } else if (selector == kOptionHeaterOn || selector == kOptionHeaterOff) {
    if (result != 0) {
      ZEL_TRACE_MSG("COptionChkDlg::OnMaintenanceReply", "OutputCheck Result error : code = %d", result);
      ShowMessage(u"Msg0029");
    }
    // The timer is started only if none is noted, so a second heater order does not begin another
    // period.
    if (m_nHeaterTimer == 0) m_nHeaterTimer = SetTimer(kHeaterTimer, kHeaterPeriod);
    if (m_pWindow && !m_pWindow->m_bTemperatureNotices) {
      m_pWindow->SetRealTimeTemperature(1);
      if (m_pBridge && m_pBridge->m_pfnZEL_ClientOrderMaintenance) {
        const int rc = m_pBridge->m_pfnZEL_ClientOrderMaintenance(static_cast<std::uint32_t>(m_nPrinterID),
                                                                  kBeginHeaterNotices, nullptr, nullptr, nullptr);
        if (rc != 0)
          ZEL_TRACE_MSG("COptionChkDlg::OnMaintenanceReply",
                        "ZELMaintenanceID_SS_BeginNotifyHeaterTemperature error : code = %d", rc);
      }
    }
  }
  // The reply data belongs to this one reply, so the pointer is dropped to keep later code from
  // reading it.
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  // Must come before the focus change, as a disabled button cannot take the focus.
  EnableControls(true, true);
  if (ui::CWnd* execute = GetDlgItem(kIdOptionExecute))
    SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(execute->m_hWnd), ui::TRUE);
  return 0;
}

// Makes a notice look like a reply, so that OnMaintenanceReply can handle both. The data pointer
// is copied, not the bytes, so the notice's block must stay valid until that call is over.
void COptionChkDlg::TakeNotice() {
  if (!m_pBridge) return;
  const SOrderContext& notice = m_pBridge->m_MaintenanceObserverContext;
  m_OrderContext.hReplyWindow = nullptr;
  m_OrderContext.nMessageParam = kTagHeaterTemperature;
  m_OrderContext.nResult = notice.nResult;
  m_OrderContext.pOwner = m_pBridge;
  m_OrderContext.nReplySize = notice.nReplySize;
  m_OrderContext.pReplyData = notice.pReplyData;
}

void COptionChkDlg::ReceiveRealTimeData(std::int32_t tag) {
  if (tag != kTagHeaterTemperature) return;
  // A notice borrows the reply context: an order's selector comes back after it.
  const SOrderContext order = m_OrderContext;
  // With motor check 3 running, nMessageParam goes from 3 to 7443 for the notice and back to 3, so
  // the real reply is still recognised.
  TakeNotice();
  OnMaintenanceReply();
  m_OrderContext = order;
}

void COptionChkDlg::ReceivePrinterEvent(std::int32_t code, std::int32_t argument) {
  if (code != 5001 && code != 5002) return;
  // Only the low byte of the argument counts as the flag.
  SwitchHeaterMonitor(static_cast<std::uint8_t>(argument));
}

// Flag 1 stops the polling and blanks the state; other values start the timer. The temperature
// goes back to a dash either way, until the next notice brings a new one.
void COptionChkDlg::SwitchHeaterMonitor(std::uint8_t flag) {
  if (flag == 1) {
    KillTimer(kHeaterTimer);
    SetField(kIdOptionHeaterState, u"-", m_NeutralColor);
  } else {
    m_nHeaterTimer = SetTimer(kHeaterTimer, kHeaterPeriod);
  }
  SetField(kIdOptionTemperature, u"-", m_NeutralColor);
}

void COptionChkDlg::OnTimer() {
  const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, 1013) : nullptr;
  if (!status) return;  // nothing known: the last state stays
  const std::uint8_t state = status[kHeaterStateAt];
  // States 0, 1 and 2 have words of their own in the good colour; from 3 upwards the byte is shown
  // as Disorder in the alarm colour.
  const char16_t* key = state == 0 ? u"Off" : state == 1 ? u"Temperature_control" : state == 2 ? u"Normal" : u"Disorder";
  const std::u16string text = String(key);
  // Returns when the text is unchanged, which spares a repaint every 3 seconds.
  if (ui::CWnd* c = GetDlgItem(kIdOptionHeaterState); c && c->GetWindowText() == text) return;
  SetField(kIdOptionHeaterState, text, state <= 2 ? m_GoodColor : m_AlarmColor);
}

void COptionChkDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("COptionChkDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0433.htm");
}

ui::LRESULT COptionChkDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE: return OnMaintenanceReply();
    case ui::WM_TIMER:
      // Other timer ids are passed on to the base class.
      if (w != kHeaterTimer) break;
      OnTimer();
      return 0;
    case ui::WM_DESTROY:
      // The timer must not outlive the window. The break then lets the base class do its own part
      // of the destruction.
      KillTimer(kHeaterTimer);
      m_nHeaterTimer = 0;
      break;
    case ui::WM_COMMAND: {
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      const int id = ui::LOWORD(w);
      if (id == kIdOptionExecute) {
        OnBnClickedExecute();
        return 0;
      }
      if (id == kIdOptionHelp) {
        OnBnClickedHelpButton();
        return 0;
      }
      for (int i = 0; i < kOptionChecks; ++i)
        if (id == kOptionRadios[i]) {
          // The base class handles the click first; the marks are written afterwards, so they
          // follow m_nSelected whatever it did to the radios.
          const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
          m_nSelected = i;
          CheckSelectedRadio();
          return r;
        }
      break;
    }
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
