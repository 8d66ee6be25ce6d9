/*
 * Runs the printer's sensor and motor checks one at a time and shows the answers. The item number
 * ties the parts together: it picks the control ids and text keys from parallel tables, the order
 * type, and the 16-byte entry in the request and reply records. An accepted order locks the page;
 * UM_ORDER_COMPLETE later leads to OnCheckComplete, which fills in the results and unlocks it
 * again. Both sides share m_OrderContext. The fan and width toggles are kept in the page's own
 * flags, and leaving the page uses the fan flag to decide whether a stop order is due.
 */
#include "maintenance/pages/pf_chk_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/uikit/control_utils.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr std::int32_t kGetSensorData = 1032;  // ZELMaintenanceID_SS_OutputCheck_GetSensorData
constexpr std::int32_t kMotor = 1033;          // ZELMaintenanceID_SS_OutputCheck_Motor
// Stored in the window's m_nHeaterSetting, together with m_bRestartPending, once an order has been
// accepted.
constexpr std::int32_t kRestartHeater = 2;
// Bytes per item in the request and in the reply. Item 13 starts at byte 208, and the 22 items
// fill 352 of the 512 bytes.
constexpr int kEntry = 16;
constexpr std::int32_t kFourInch = 512, kTwelveInch = 2048;
// Byte 5 of the status record of tag 1010: 1 with the front roll unit.
constexpr std::int32_t kStatusTag = 1010;
constexpr int kFrontRollByte = 5;

// The position is the item number, so the order must match kPfRadios: 0 to 10 are sensors, 11 to
// 21 motors.
constexpr const char16_t* kRadioKeys[kPfChkItems] = {
    u"RadioCarriageHome",         u"RadioPaperFeedHome",        u"RadioCutterHome",
    u"RadioPaperAdsorbAreaHome",  u"RadioRearCarryRereaseHome", u"RadioRearCarryDecurlHome",
    u"RadioRearCarryDecurlFP",    u"RadioBackPrintFrontPaper",  u"RadioCarriageEncodeSensor",
    u"RadioPaperFeedEncodeSensor", u"RadioCenterAxisEncodeSensor", u"RadioFrontRollMotor",
    u"RadioRearRollMotor",        u"RadioCarriageMotor",        u"RadioPaperFeedMotor",
    u"RadioCenterAxisMotor",      u"RadioCutterMotor",          u"RadioAdsorbFanMotor",
    u"RadioAreaSucMotor",         u"RadioRearCarryMotor",       u"RadioRearCarryRereaseMotor",
    u"RadioRearCarryDecurlMotor"};
constexpr const char16_t* kResultKeys[kPfChkSensors] = {
    u"StaticCarriageHome",        u"StaticPaperFeedHome",        u"StaticCutterHome",
    u"StaticPaperAdsorbAreaHome", u"StaticRearCarryRereaseHome", u"StaticRearCarryDecurlHome",
    u"StaticRearCarryDecurlFP",   u"StaticBackPrintFrontPaper",  u"StaticCarriageEncodeSensor",
    u"StaticPaperFeedEncodeSensor", u"StaticCenterAxisEncodeSensor"};
// Follows the rows of kPfTimedMotors, not the item numbers: index 6 is item 19, because items 17
// and 18 take a switch and a width instead of a run time.
constexpr const char16_t* kEditKeys[kPfChkTimedMotors] = {u"EditFrontRollMotor",  u"EditRearRollMotor",
                                                          u"EditCarriageMotor",   u"EditPaperFeedMotor",
                                                          u"EditCenterAxisMotor", u"EditCutterMotor",
                                                          u"EditRearCarryMotor"};
constexpr const char16_t* kSpinKeys[kPfChkTimedMotors] = {u"SpinFrontRollMotor",  u"SpinRearRollMotor",
                                                          u"SpinCarriageMotor",   u"SpinPaperFeedMotor",
                                                          u"SpinCenterAxisMotor", u"SpinCutterMotor",
                                                          u"SpinRearCarryMotor"};

// Writes four bytes in the machine's own byte order; memcpy puts no alignment demand on the target
// address.
void PutInt(std::uint8_t* record, int at, std::int32_t value) { std::memcpy(record + at, &value, sizeof value); }
}  // namespace

CPfChkDlg::CPfChkDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kPfChkTemplate) {
  m_pPageKey = u"DialogPfChk";
  m_strSensorResults.fill(u"-");
  m_Controls = {{kIdPfSensorGroup, u"GrpSensor", ControlKind::Button},
                {kIdPfMotorGroup, u"GrpMotor", ControlKind::Button},
                {kIdPfExecute, u"BtnExecute", ControlKind::Button},
                {kIdPfHelp, u"BtnHelp", ControlKind::Button},
                {kIdPfFanState, u"StaticAdsorbFanMotor", ControlKind::Text},
                {kIdPfAreaWidth, u"StaticAreaSucMotor", ControlKind::Text},
                {kIdPfReleaseText, u"StaticRearCarryRereaseMotor", ControlKind::Text},
                {kIdPfDecurlText, u"StaticRearCarryDecurlMotor", ControlKind::Text}};
  for (int i = 0; i < kPfChkItems; ++i) m_Controls.push_back({kPfRadios[i], kRadioKeys[i], ControlKind::Button});
  for (int i = 0; i < kPfChkSensors; ++i)
    m_Controls.push_back({kPfSensorResults[i], kResultKeys[i], ControlKind::Text});
  for (int i = 0; i < kPfChkTimedMotors; ++i) {
    m_Controls.push_back({kPfTimedMotors[i].edit, kEditKeys[i], ControlKind::Plain});
    m_Controls.push_back({kPfTimedMotors[i].spin, kSpinKeys[i], ControlKind::Plain});
    // The registered pointers lead to array elements inside this object, so the page must stay at
    // its address for as long as they are used.
    m_OwnMembers.push_back({kPfTimedMotors[i].edit, &m_Edits[i]});
    m_OwnMembers.push_back({kPfTimedMotors[i].spin, &m_RunSpins[i]});
    m_Spins.push_back(&m_RunSpins[i]);
  }
}

// Returns null when there is no memory for the page object.
CMaintenancePage* MakePfChkDlg(const PageArguments& a) { return new (std::nothrow) CPfChkDlg(a); }

ui::BOOL CPfChkDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_strOn = String(u"On");
  m_strOff = String(u"Off");
  m_strLight = String(u"LightReceve");
  m_strNoLight = String(u"NoLightReceve");
  m_strNormal = String(u"Normal");
  m_strDisorder = String(u"Disorder");
  // Grey stands for a sensor without an answer yet; OnCheckComplete turns it blue or red.
  for (int id : kPfSensorResults)
    if (zel::uikit::CExNvfText* t = Text(id)) t->text_color.Set(m_Grey);
  // The limits differ by motor: the cutter motor takes 10 to 50 seconds, the rear carry motor 10
  // to 180.
  for (int i = 0; i < kPfChkTimedMotors; ++i)
    SetUpSecondsEdit(m_Edits[i], m_RunSpins[i], kPfTimedMotors[i].minimum, kPfTimedMotors[i].maximum);
  // The text names what the next press will do, not the present state, so it starts as "On" while
  // m_bFanNextOff is 1.
  m_strFanState = m_strOn;
  m_strAreaWidth = String(u"UnitFourInch");
  m_nSelectedItem = 0;
  for (int i = 0; i < kPfChkItems; ++i) SetChecked(kPfRadios[i], i == 0);
  for (int i = 0; i < kPfChkSensors; ++i) SetItemText(kPfSensorResults[i], m_strSensorResults[i]);
  SetItemText(kIdPfFanState, m_strFanState);
  SetItemText(kIdPfAreaWidth, m_strAreaWidth);
  // Items 20 and 21 are sent without a parameter, so their fields just hold a dash.
  SetItemText(kIdPfReleaseText, u"-");
  SetItemText(kIdPfDecurlText, u"-");
  if (IsPrinterReady()) {
    if (!FrontRollAvailable()) {
      EnableItem(kPfRadios[kPfFrontRollItem], false);
      EnableItem(kPfTimedMotors[0].edit, false);
      EnableItem(kPfTimedMotors[0].spin, false);
      SetItemText(kPfTimedMotors[0].edit, u"-");
    }
  } else {
    EnableItems(false);
  }
  return ui::TRUE;
}

// A missing bridge or status record counts as available, so the front roll controls are held back
// only when the printer has really reported a value other than 1.
bool CPfChkDlg::FrontRollAvailable() {
  const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kStatusTag) : nullptr;
  return !status || status[kFrontRollByte] == 1;
}

// Front roll controls need both the caller's request and the unit itself, so unlocking the page
// after an order can't switch them on for a printer without it. Help is left out and stays as it
// was.
void CPfChkDlg::EnableItems(bool enable) {
  const bool front_roll = enable && FrontRollAvailable();
  for (int i = 0; i < kPfChkItems; ++i) EnableItem(kPfRadios[i], i == kPfFrontRollItem ? front_roll : enable);
  for (int i = 0; i < kPfChkTimedMotors; ++i) {
    const bool on = kPfTimedMotors[i].item == kPfFrontRollItem ? front_roll : enable;
    EnableItem(kPfTimedMotors[i].edit, on);
    EnableItem(kPfTimedMotors[i].spin, on);
  }
  EnableItem(kIdPfExecute, enable);
}

int CPfChkDlg::SelectedItem() const {
  for (int i = 0; i < kPfChkItems; ++i)
    if (IsChecked(kPfRadios[i])) return i;
  return -1;
}

void CPfChkDlg::OnBnClickedExecute() {
  static constexpr const char* kMethod = "CPfChkDlg::OnBnClickedExecute";
  ZEL_TRACE_IN(kMethod);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  m_nSelectedItem = SelectedItem();
  ZEL_TRACE_MSG(kMethod, "PfChk select index = %d", m_nSelectedItem);
  const int item = m_nSelectedItem;
  // Guards the write into the record below: with no radio set the item is -1, which would point in
  // front of the buffer.
  if (item < 0 || item >= kPfChkItems) return;
  std::uint8_t record[512] = {};
  std::uint8_t* entry = record + kEntry * item;
  entry[0] = 1;
  // Sensor items ask for a reading, the others run a motor. Item 10 goes out as kGetSensorData,
  // item 11 as kMotor.
  const std::int32_t id = item < kPfChkSensors ? kGetSensorData : kMotor;
  // The parameter sits at byte 4 of the entry. For item 13 set to 30 seconds, byte 208 is 1 and
  // the value 30 starts at byte 212. Items matching none of these cases keep the zero from the
  // initializer.
  for (int i = 0; i < kPfChkTimedMotors; ++i)
    if (kPfTimedMotors[i].item == item) PutInt(entry, 4, m_Edits[i].GetValue());
  if (item == kPfFanItem) PutInt(entry, 4, m_bFanNextOff);
  if (item == kPfAreaItem) PutInt(entry, 4, m_bAreaWide ? kTwelveInch : kFourInch);
  PrepareOrder(item);
  const int rc = m_pBridge ? m_pBridge->OutputCheck(id, m_nPrinterID, record, &m_OrderContext) : kNoResult;
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "OutputCheck error : code = %d", rc);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
    return;
  }
  // The toggles follow what the printer was told: a refused order leaves
  // them naming the same action.
  if (item == kPfFanItem) {
    m_bFanNextOff = m_bFanNextOff ? 0 : 1;
    m_strFanState = m_bFanNextOff ? m_strOn : m_strOff;
    SetItemText(kIdPfFanState, m_strFanState);
  }
  if (item == kPfAreaItem) {
    m_bAreaWide = m_bAreaWide ? 0 : 1;
    m_strAreaWidth = String(m_bAreaWide ? u"UnitTwelveInch" : u"UnitFourInch");
    SetItemText(kIdPfAreaWidth, m_strAreaWidth);
  }
  // Reached after an accepted order only; OnCheckComplete undoes the disabling and the lock.
  EnableItems(false);
  LockWindow();
  if (m_pWindow) {
    m_pWindow->m_bRestartPending = 1;
    m_pWindow->m_nHeaterSetting = kRestartHeater;
  }
}

// Failed, malformed and good replies all run through to the end, since the page would otherwise
// stay locked.
ui::LRESULT CPfChkDlg::OnCheckComplete() {
  const std::int32_t result = m_OrderContext.nResult;
  if (result != 0) {
    ZEL_TRACE_MSG("CPfChkDlg::OnCheckComplete", "OutputCheck Result error : code = %d", result);
    ShowMessage(u"Msg0029");
  } else if (m_OrderContext.pReplyData && m_OrderContext.nReplySize == static_cast<std::int32_t>(sizeof m_Reply)) {
    // The copy happens only when the reply has exactly the size of m_Reply, so the entry offsets
    // below stay inside it.
    std::memcpy(m_Reply, m_OrderContext.pReplyData, sizeof m_Reply);
    for (int i = 0; i < kPfChkSensors; ++i) {
      const std::uint8_t* entry = m_Reply + kEntry * i;
      // Byte 0 of an entry marks an item that was answered. Skipping the others keeps the results
      // of earlier checks on the page.
      if (entry[0] == 0) continue;
      // Byte 8 carries the reading. For item 6 the entry starts at byte 96, so the reading is at
      // byte 104.
      const bool sound = entry[8] != 0;
      // Items 6 and 7 are worded as light received or not; the other sensors as normal or
      // disorder.
      const bool light = i == 6 || i == 7;
      m_strSensorResults[i] = light ? (sound ? m_strLight : m_strNoLight) : (sound ? m_strNormal : m_strDisorder);
      if (zel::uikit::CExNvfText* t = Text(kPfSensorResults[i])) t->text_color.Set(sound ? m_Blue : m_Red);
      SetItemText(kPfSensorResults[i], m_strSensorResults[i]);
      if (ui::CWnd* c = GetDlgItem(kPfSensorResults[i])) c->Invalidate(ui::TRUE);
    }
  }
  // The reply has been copied or rejected by now, so the context no longer needs to point at it.
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  EnableItems(true);
  ReleaseWindow(0);
  return 0;
}

// Runs from Leave(). A flag of 0 means the last accepted fan order switched it on; otherwise
// nothing is sent. The order goes out with a null context and without locking the page, so
// m_OrderContext is not involved.
void CPfChkDlg::StopAdsorbFan() {
  if (m_bFanNextOff != 0) return;
  std::uint8_t record[512] = {};
  record[kEntry * kPfFanItem] = 1;  // parameter 0: off
  const int rc = m_pBridge ? m_pBridge->OutputCheck(kMotor, m_nPrinterID, record, nullptr) : kNoResult;
  if (rc != 0) {
    ZEL_TRACE_MSG("CPfChkDlg::StopAdsorbFan", "OutputCheck error : code = %d", rc);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
  }
}

void CPfChkDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CPfChkDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0431.htm");
}

// Radio clicks are not handled here and go on to the base class; the choice is read when Execute
// is pressed.
ui::LRESULT CPfChkDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_ORDER_COMPLETE) return OnCheckComplete();
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    if (ui::LOWORD(w) == kIdPfExecute) {
      OnBnClickedExecute();
      return 0;
    }
    if (ui::LOWORD(w) == kIdPfHelp) {
      OnBnClickedHelpButton();
      return 0;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
