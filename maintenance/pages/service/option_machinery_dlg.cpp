/*
 * Shows and changes a printer's back-print densities, sorter use and humidity control.
 * EnableOptionMachinery copies the printer's option bytes into members and enables controls to
 * match; LoadBackPrintSettings then puts those members on screen and reads the densities of the
 * chosen roll, so it runs second. A 5 s poll repeats this when the connection comes or goes and
 * otherwise just refreshes the roll list. UpdatePendingChanges compares the screen with the loaded
 * values, and ApplySettings sends them. A test print puts the slider densities on the printer,
 * stops the poll, and on its reply puts the loaded ones back and restarts it.
 */
#include "maintenance/pages/service/option_machinery_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/media_info.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kPollTimer = 1;
// In milliseconds, as SetTimer takes it.
constexpr ui::UINT kPollPeriod = 5000;
constexpr std::int32_t kTagOptionInfo = 1010;
constexpr std::int32_t kTestBackPrint = 9;  // ZELMaintenanceID_TestBackPrint
constexpr std::int32_t kNoPaper = -8014;
// m_Rolls has 104 bytes, exactly two of these records. In a density record the copy fills bytes 4
// to 55 and ends just before the flag at 56, so a larger size would overwrite the flag.
constexpr int kRollRecordSize = 52;
constexpr int kPaperKindAt = 11;  // of a roll's paper source record
constexpr int kSliderMax = 6;
constexpr std::int32_t kServiceLevel = 93;

// The controls of the back-print unit that follow its presence.
constexpr int kUnitControls[] = {kIdOptMachUnitGroup, kIdOptMachUnit,      kIdOptMachDensityGroup, kIdOptMachHead1Label,
                                 kIdOptMachThin1,     kIdOptMachDef1,      kIdOptMachThick1,       kIdOptMachHead2Label,
                                 kIdOptMachThin2,     kIdOptMachDef2,      kIdOptMachThick2,       kIdOptMachLine};
// The sorter's state text is not in this list: EnableOptionMachinery handles it separately because
// its wording changes along with its enabled state.
constexpr int kSorterControls[] = {kIdOptMachSorterGroup, kIdOptMachAvailable, kIdOptMachInvalid,
                                   kIdOptMachSorterEjectGroup};
// What a running test print disables.
constexpr int kTestPrintLocked[] = {kIdOptMachTestPrint, kIdOptMachRoll,      kIdOptMachHead1,
                                    kIdOptMachHead2,     kIdOptMachSorterGroup, kIdOptMachAvailable,
                                    kIdOptMachInvalid,   kIdOptMachSorterEjectGroup, kIdOptMachSorter,
                                    kIdOptMachHumidityGroup, kIdOptMachHumidity, kIdOptMachApply,
                                    kIdOptMachAdjustDate};

// Unlike a test print, Apply has no message of its own for missing paper: -8014 gives Msg0080
// here, as does any code other than the lock.
const char16_t* ApplyErrorKey(int code) { return code == kLockedByOther ? u"Msg0084" : u"Msg0080"; }

}  // namespace

const char16_t* TestPrintErrorKey(int code) {
  if (code == kLockedByOther) return u"Msg0084";
  if (code == kNoPaper) return u"Msg0075";
  return u"Msg0029";
}

COptionMachineryDlg::COptionMachineryDlg(const PageArguments& a, int help_kind)
    : CMaintenanceOrderPage(a, kOptionMachineryTemplate), m_nHelpKind(help_kind) {
  // OnInitDialog does not test the connection itself; EnableOptionMachinery and
  // LoadBackPrintSettings rely there on the state found here.
  m_bReachable = TestConnection();
  m_pPageKey = u"DialogOptionMachinery";
  // Ties the two slider members to their control ids. SliderPos and SetUpSliders send their
  // messages through these members' window handles, not through GetDlgItem.
  m_OwnMembers = {{kIdOptMachHead1, &m_Head1}, {kIdOptMachHead2, &m_Head2}};
  m_Controls = {{kIdOptMachUnitGroup, u"GroupUnit", ControlKind::Button},
                {kIdOptMachUnit, u"StaticUnit", ControlKind::Text},
                {kIdOptMachRoll, u"ComboUnit", ControlKind::Combo},
                {kIdOptMachPaperKind, u"StaticPaperKind", ControlKind::Text},
                {kIdOptMachDensityGroup, u"GroupDensity", ControlKind::Button},
                {kIdOptMachHead1Label, u"StaticHead1", ControlKind::Text},
                {kIdOptMachHead1, u"SliderHead1", ControlKind::Plain},
                {kIdOptMachThin1, u"StaticThin1", ControlKind::Text},
                {kIdOptMachDef1, u"StaticDef1", ControlKind::Text},
                {kIdOptMachThick1, u"StaticThick1", ControlKind::Text},
                {kIdOptMachHead2Label, u"StaticHead2", ControlKind::Text},
                {kIdOptMachHead2, u"SliderHead2", ControlKind::Plain},
                {kIdOptMachThin2, u"StaticThin2", ControlKind::Text},
                {kIdOptMachDef2, u"StaticDef2", ControlKind::Text},
                {kIdOptMachThick2, u"StaticThick2", ControlKind::Text},
                {kIdOptMachLine, u"Line1", ControlKind::Text},
                {kIdOptMachTestPrint, u"BtnTestPrint", ControlKind::Button},
                {kIdOptMachSorterEjectGroup, u"GroupSorterEject", ControlKind::Button},
                {kIdOptMachSorter, u"StaticSorter", ControlKind::Text},
                {kIdOptMachSorterGroup, u"GroupSorter", ControlKind::Button},
                {kIdOptMachAvailable, u"RadioAvailability", ControlKind::Button},
                {kIdOptMachInvalid, u"RadioInvalid", ControlKind::Button},
                {kIdOptMachHumidityGroup, u"GroupHumiduty", ControlKind::Button},
                {kIdOptMachHumidity, u"ChkHumiduty", ControlKind::Button},
                {kIdOptMachHelp, u"BtnHelp", ControlKind::Button},
                {kIdOptMachApply, u"BtnApplay", ControlKind::Button},
                {kIdOptMachAdjustDate, u"BtnAdjustDate", ControlKind::Button}};
}

// The adjustment-date window was opened with a pointer to this page, so it is closed before the
// page is gone.
COptionMachineryDlg::~COptionMachineryDlg() { CloseInfoPopup(m_nPrinterID); }

// A flag of 1 selects the second help topic, and any other value the first. The result is null
// when memory runs out, since the allocation does not throw.
CMaintenancePage* MakeOptionMachineryDlg(const PageArguments& a) {
  return new (std::nothrow) COptionMachineryDlg(a, a.flag == 1 ? 1 : 0);
}

// Overwrites m_bReachable. A caller that needs to notice a change has to save the old value first,
// as OnTimer does.
bool COptionMachineryDlg::TestConnection() {
  m_bReachable = IsPrinterReady();
  return m_bReachable;
}

// Gives a pointer into m_Rolls, not a copy, so its contents change when the combo is refilled. The
// item data picks the record: 0 is the one at byte 0, any other value the one at byte 52. With
// nothing selected CB_GETCURSEL is negative and the result is null, which callers must test.
const std::uint8_t* COptionMachineryDlg::GetSelectedRollRecord() const {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, kIdOptMachRoll);
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  if (selected < 0) return nullptr;
  const auto data = ui::SendMessageW(combo, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
  return data == 0 ? m_Rolls : m_Rolls + kRollRecordSize;
}

// False also when no roll is selected or there is no media information. The paper kind is read as
// a signed byte, so 0xFF is passed on as -1.
bool COptionMachineryDlg::IsBackPrintRollSelected() {
  const std::uint8_t* roll = GetSelectedRollRecord();
  return roll && m_pMediaInfo && m_pMediaInfo->IsBackPrint(static_cast<std::int8_t>(roll[kPaperKindAt]));
}

ui::BOOL COptionMachineryDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_strUnitExist = String(u"ZELUnitExist");
  m_strUnitNoExist = String(u"ZELUnitNoExist");
  m_strPaperKindLabel = String(u"LabelPaperKind");
  // The order matters: this fills the unit, sorter and humidity members that LoadBackPrintSettings
  // shows. The change mark is cleared last because loading ends by computing it anew, and the poll
  // starts once the page is filled.
  EnableOptionMachinery();
  LoadBackPrintSettings(false);
  SetSettingsChanged(false);
  StartPoll();
  return ui::TRUE;
}

void COptionMachineryDlg::StartPoll() { SetTimer(kPollTimer, kPollPeriod); }

int COptionMachineryDlg::SliderPos(const zel::uikit::CNvfSlider& slider) const {
  return static_cast<int>(ui::SendMessageW(slider.m_hWnd, ui::TBM_GETPOS, 0, 0));
}

// Takes slider positions, not densities: 2 stands for density 0. The range is set before the
// position because a trackbar limits a position to its current range.
void COptionMachineryDlg::SetUpSliders(int first, int second, bool redraw) {
  for (zel::uikit::CNvfSlider* s : {&m_Head1, &m_Head2}) {
    ui::SendMessageW(s->m_hWnd, ui::TBM_SETRANGE, ui::FALSE, ui::MAKELPARAM(0, kSliderMax));
    ui::SendMessageW(s->m_hWnd, ui::TBM_SETTICFREQ, 1, 0);
  }
  ui::SendMessageW(m_Head1.m_hWnd, ui::TBM_SETPOS, redraw ? ui::TRUE : ui::FALSE, first);
  ui::SendMessageW(m_Head2.m_hWnd, ui::TBM_SETPOS, redraw ? ui::TRUE : ui::FALSE, second);
}

// Leaves a dash after the label when the printer is out of reach, no roll is chosen or the kind
// has no name.
void COptionMachineryDlg::ShowPaperKind() {
  std::u16string text = m_strPaperKindLabel;
  const std::uint8_t* roll = m_bReachable ? GetSelectedRollRecord() : nullptr;
  const char16_t* name = roll && m_pBridge ? m_pBridge->GetCommonStringById(static_cast<std::int8_t>(roll[kPaperKindAt]))
                                           : nullptr;
  text += roll && name ? std::u16string(name) : std::u16string(u"-");
  SetItemText(kIdOptMachPaperKind, text);
}

void COptionMachineryDlg::EnableOptionMachinery() {
  // Comes first because the enabling further down depends on how many rolls the combo has and
  // which one is selected.
  RefreshRollChoice();
  if (m_bReachable) {
    // Bytes used from this record: 0 tells whether a sorter is present, 1 its setting, 2 the
    // back-print unit, 4 the humidity setting. Without the record all of them count as 0, so the
    // sorter and unit controls end up disabled.
    const std::uint8_t* option = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kTagOptionInfo) : nullptr;
    if (!option) {
      ZEL_TRACE_MSG("COptionMachineryDlg::EnableOptionMachinery", "GetPrinterOptionInfo Fail");
      ShowMessage(u"Msg0029");
      m_nBackPrintUnit = 0;
    } else {
      m_nBackPrintUnit = option[2];
    }
    option = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kTagOptionInfo) : nullptr;
    m_nSorterSetting = option ? option[1] : 0;
    m_nHumiditySetting = option ? option[4] : 0;
    // The humidity controls open at level 93 alone; a missing level pointer counts as a lower
    // level.
    const bool service = m_pUserLevel && *m_pUserLevel == kServiceLevel;
    EnableItem(kIdOptMachHumidityGroup, service);
    EnableItem(kIdOptMachHumidity, service);
    const bool sorter = option && option[0] != 0;
    for (int id : kSorterControls) EnableItem(id, sorter);
    SetItemText(kIdOptMachSorter, sorter ? m_strUnitExist : m_strUnitNoExist);
    EnableItem(kIdOptMachSorter, sorter);
    EnableItem(kIdOptMachApply, true);
    EnableItem(kIdOptMachAdjustDate, true);
  } else {
    m_nBackPrintUnit = 0;
    m_nSorterSetting = 0;
    m_nHumiditySetting = 0;
    for (int id : {kIdOptMachHumidityGroup, kIdOptMachHumidity, kIdOptMachSorterEjectGroup, kIdOptMachSorter,
                   kIdOptMachSorterGroup, kIdOptMachAvailable, kIdOptMachInvalid, kIdOptMachApply,
                   kIdOptMachAdjustDate})
      EnableItem(id, false);
  }
  const bool unit = m_nBackPrintUnit != 0;
  const auto count = ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdOptMachRoll), ui::CB_GETCOUNT, 0, 0);
  EnableItem(kIdOptMachRoll, count > 0 && unit);
  for (int id : kUnitControls) EnableItem(id, unit);
  // The sliders and the test print need more than the unit: the chosen roll must also hold
  // back-print paper. That is why they are left out of kUnitControls.
  const bool densities = unit && IsBackPrintRollSelected();
  for (int id : {kIdOptMachHead1, kIdOptMachHead2, kIdOptMachTestPrint}) EnableItem(id, densities);
}

// With keep set, the sorter radios and the humidity box stay as the user left them; the densities
// are reloaded either way. Used with keep when just the roll or the roll list changed, without it
// when the page must show the printer's settings again.
void COptionMachineryDlg::LoadBackPrintSettings(bool keep) {
  if (!m_bReachable) {
    SetItemText(kIdOptMachUnit, u"-");
    SetItemText(kIdOptMachSorter, u"-");
    SetChecked(kIdOptMachAvailable, false);
    SetChecked(kIdOptMachInvalid, false);
    // m_Density holds slider positions in its first two bytes between orders, so density 0 is
    // stored as 2.
    m_Density[0] = m_Density[1] = kDensityOffset;
    SetUpSliders(kDensityOffset, kDensityOffset, true);
    SetChecked(kIdOptMachHumidity, false);
    SetItemText(kIdOptMachPaperKind, m_strPaperKindLabel + u"-");
    return;
  }
  SetItemText(kIdOptMachUnit, m_nBackPrintUnit == 1 ? m_strUnitExist : m_strUnitNoExist);
  if (!keep) {
    SetChecked(kIdOptMachInvalid, m_nSorterSetting != 1);
    SetChecked(kIdOptMachAvailable, m_nSorterSetting == 1);
  }
  ShowPaperKind();
  SetUpSliders(SliderPos(m_Head1), SliderPos(m_Head2), false);
  // Density 0 is the fallback for both heads. It stays when no roll is chosen, the paper is not
  // for back print or the read fails.
  m_Density[0] = m_Density[1] = kDensityOffset;
  if (const std::uint8_t* roll = GetSelectedRollRecord()) {
    std::memcpy(m_Density + kDensityRollAt, roll, kRollRecordSize);
    if (IsBackPrintRollSelected()) {
      // The reply replaces the record only when the order succeeds.
      std::uint8_t record[kDensityRecordSize];
      std::memcpy(record, m_Density, sizeof record);
      const int rc = m_pBridge ? m_pBridge->GetBackPrintThickness(m_nPrinterID, record) : kNoResult;
      if (rc != 0) {
        ZEL_TRACE_MSG("COptionMachineryDlg::LoadBackPrintSettings", "GetBackPrintThickness Fail : code = %d", rc);
      } else {
        std::memcpy(m_Density, record, sizeof record);
        // Turns a signed density into a slider position. Density -1 arrives as 0xFF; 255 + 2 wraps
        // to 1 in a byte, which is position 1. Density 4 becomes 6, the right end.
        m_Density[0] = static_cast<std::uint8_t>(m_Density[0] + kDensityOffset);
        m_Density[1] = static_cast<std::uint8_t>(m_Density[1] + kDensityOffset);
      }
      EnableItem(kIdOptMachHead1, true);
      EnableItem(kIdOptMachHead2, true);
    } else {
      EnableItem(kIdOptMachHead1, false);
      EnableItem(kIdOptMachHead2, false);
    }
  } else {
    EnableItem(kIdOptMachHead1, false);
    EnableItem(kIdOptMachHead2, false);
  }
  // Both the stored positions and the sliders must be set before UpdatePendingChanges compares
  // them, or a slider still at its old place would count as a change by the user.
  SetUpSliders(static_cast<std::int8_t>(m_Density[0]), static_cast<std::int8_t>(m_Density[1]), true);
  m_bDensityChanged = false;
  if (!keep) SetChecked(kIdOptMachHumidity, m_nHumiditySetting == 1);
  UpdatePendingChanges();
}

void COptionMachineryDlg::UpdatePendingChanges() {
  // Once set, the density mark stays, even if the slider is moved back; a later load or a
  // successful density step in ApplySettings clears it.
  if (!m_bDensityChanged &&
      (SliderPos(m_Head1) != static_cast<std::int8_t>(m_Density[0]) ||
       SliderPos(m_Head2) != static_cast<std::int8_t>(m_Density[1])))
    m_bDensityChanged = true;
  // Looks at the radio opposite to the stored setting. With setting 1, a checked "invalid" radio
  // is a change; with any other value, a checked "available" radio is. If neither is checked,
  // nothing counts as changed.
  const bool sorter_differs = m_nSorterSetting == 1 ? IsChecked(kIdOptMachInvalid) : IsChecked(kIdOptMachAvailable);
  const bool humidity_differs = IsChecked(kIdOptMachHumidity) != (m_nHumiditySetting == 1);
  SetSettingsChanged(m_bDensityChanged || sorter_differs || humidity_differs);
}

void COptionMachineryDlg::RefreshRollChoice() {
  // Taken before the refill, so that the focus can be moved on if the combo ends up empty and is
  // disabled.
  const ui::HWND focus = ui::GetFocus();
  ui::CWnd* combo = GetDlgItem(kIdOptMachRoll);
  const bool refilled = combo && m_pWindow && m_pWindow->UpdatePaperSourceCombo(combo, m_Rolls, true);
  const ui::HWND box = ui::GetDlgItem(m_hWnd, kIdOptMachRoll);
  const bool empty = ui::SendMessageW(box, ui::CB_GETCOUNT, 0, 0) <= 0;
  if (empty) {
    EnableItem(kIdOptMachRoll, false);
    EnableItem(kIdOptMachTestPrint, false);
  }
  // Without a refill the settings on screen are left alone. This lets slider moves that are not
  // yet applied survive the poll every 5 s.
  if (!refilled) return;
  LoadBackPrintSettings(true);
  if (m_nBackPrintUnit != 1) return;
  if (empty) {
    // A disabled window can't take keyboard input, so the focus goes to the help button instead of
    // staying on the combo.
    if (focus == box) ui::SetFocus(ui::GetDlgItem(m_hWnd, kIdOptMachHelp));
    EnableItem(kIdOptMachRoll, false);
    EnableItem(kIdOptMachTestPrint, false);
  } else {
    EnableItem(kIdOptMachRoll, true);
    EnableItem(kIdOptMachTestPrint, IsBackPrintRollSelected());
  }
}

void COptionMachineryDlg::OnTimer() {
  // Read before TestConnection replaces it. Only a change of state reloads the whole page,
  // dropping edits not yet applied; while the printer stays out of reach nothing is done.
  const bool was = m_bReachable;
  const bool now = TestConnection();
  if (was && now) {
    RefreshRollChoice();
  } else if (was != now) {
    EnableOptionMachinery();
    LoadBackPrintSettings(false);
  }
}

// Positions become signed densities: slider 0 is stored as -2 (0xFE), slider 6 as 4. Without a
// selected roll its 52 bytes stay zero. The flag is 1 when settings are applied and 0 for a test
// print.
void COptionMachineryDlg::BuildDensityRecord(std::uint8_t* record, std::uint8_t flag) const {
  std::memset(record, 0, kDensityRecordSize);
  record[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(SliderPos(m_Head1) - kDensityOffset));
  record[1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(SliderPos(m_Head2) - kDensityOffset));
  if (const std::uint8_t* roll = GetSelectedRollRecord()) std::memcpy(record + kDensityRollAt, roll, kRollRecordSize);
  record[kDensityFlagAt] = flag;
}

// The densities read before the test print set again; the order's code.
int COptionMachineryDlg::RestoreDensities() {
  // Uses the roll selected now, and clears the flag that a record kept by ApplySettings still
  // carries as 1.
  if (const std::uint8_t* roll = GetSelectedRollRecord()) std::memcpy(m_Density + kDensityRollAt, roll, kRollRecordSize);
  m_Density[kDensityFlagAt] = 0;
  // The order takes densities while m_Density keeps positions, so both bytes are shifted for the
  // call and shifted back after it, whether or not it succeeds. Position 5 goes out as 3 and
  // returns to 5; position 1 goes out as 0xFF, or -1, and wraps back to 1.
  m_Density[0] = static_cast<std::uint8_t>(m_Density[0] - kDensityOffset);
  m_Density[1] = static_cast<std::uint8_t>(m_Density[1] - kDensityOffset);
  const int rc = m_pBridge ? m_pBridge->SetBackPrintThickness(m_nPrinterID, m_Density) : kNoResult;
  m_Density[0] = static_cast<std::uint8_t>(m_Density[0] + kDensityOffset);
  m_Density[1] = static_cast<std::uint8_t>(m_Density[1] + kDensityOffset);
  if (rc != 0) ZEL_TRACE_MSG("COptionMachineryDlg::RestoreDensities", "SetBackPrintThickness error : code = %d", rc);
  return rc;
}

void COptionMachineryDlg::OnBnClickedOptmachineTestprintButton() {
  static constexpr const char* kMethod = "COptionMachineryDlg::OnBnClickedOptmachineTestprintButton";
  ZEL_TRACE_IN(kMethod);
  if (!TestConnection()) {
    EnableOptionMachinery();
    ShowMessage(u"Msg0029");
    return;
  }
  std::uint8_t record[kDensityRecordSize];
  BuildDensityRecord(record, 0);
  // The slider densities have to reach the printer before the print order. m_Density is not
  // touched, so it still holds the loaded values for RestoreDensities.
  int rc = m_pBridge->SetBackPrintThickness(m_nPrinterID, record);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "SetBackPrintThickness error : code = %d", rc);
    ShowMessage(TestPrintErrorKey(rc));
    return;
  }
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, kIdOptMachRoll);
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  // The order takes the combo's item data, not the list position; 0 is sent when nothing is
  // selected.
  const std::int32_t roll =
      selected >= 0
          ? static_cast<std::int32_t>(ui::SendMessageW(combo, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0))
          : 0;
  PrepareOrder(kTestBackPrint);
  // The order gets a pointer to a member, not to a local, because its outcome is read in
  // OnMaintenanceReply after this method has returned.
  rc = m_pBridge->TestBackPrint(m_nPrinterID, roll, &m_OrderContext);
  if (rc == 0) {
    // The poll is stopped because its refresh could enable these controls again during the print.
    // OnMaintenanceReply undoes all three steps: it restarts the poll, enables by the current
    // state and releases the window.
    for (int id : kTestPrintLocked) EnableItem(id, false);
    LockWindow();
    KillTimer(kPollTimer);
    return;
  }
  ZEL_TRACE_MSG(kMethod, "TestBackPrint error : code = %d", rc);
  // The test densities are on the printer already: the ones read before go back.
  RestoreDensities();
  ShowMessage(TestPrintErrorKey(rc));
}

ui::LRESULT COptionMachineryDlg::OnMaintenanceReply() {
  if (m_OrderContext.nMessageParam == kTestBackPrint) {
    const std::int32_t result = m_OrderContext.nResult;
    // At most one message appears: if the print itself failed, a failure to restore the densities
    // is just traced.
    bool shown = false;
    if (result != 0) {
      ZEL_TRACE_MSG("COptionMachineryDlg::OnMaintenanceReply", "ZELMaintenanceID_TestBackPrint error : code = %d",
                    result);
      ShowMessage(u"Msg0079");
      shown = true;
    }
    const int rc = RestoreDensities();
    if (rc != 0 && !shown) ShowMessage(rc == kNoPaper ? u"Msg0075" : u"Msg0029");
    StartPoll();
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  // The sliders keep the densities just tried, unless the roll list is refilled on the way, so the
  // user can go on to apply them.
  TestConnection();
  EnableOptionMachinery();
  ReleaseWindow(0);
  return 0;
}

void COptionMachineryDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("COptionMachineryDlg::OnClickedApplayButton");
  ApplySettings();
}

void COptionMachineryDlg::ApplySettings() {
  static constexpr const char* kMethod = "COptionMachineryDlg::ApplySettings";
  // Held off for the whole sequence; each way out of this method must allow it again.
  SetRefreshAllowed(false);
  if (!TestConnection()) {
    EnableOptionMachinery();
    ShowMessage(u"Msg0029");
    SetRefreshAllowed(true);
    return;
  }
  // Stays null as long as nothing has failed. The first failing order sets it and the later ones
  // are skipped, but orders already accepted are not taken back: if the humidity order fails, the
  // sorter setting has been sent.
  const char16_t* key = nullptr;
  int rc = 0;
  if (m_bDensityChanged && GetSelectedRollRecord()) {
    std::uint8_t record[kDensityRecordSize];
    BuildDensityRecord(record, 1);
    rc = m_pBridge->SetBackPrintThickness(m_nPrinterID, record);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "SetBackPrintThickness error : code = %d", rc);
      key = ApplyErrorKey(rc);
    } else {
      // The accepted record becomes the new basis for comparison. It holds densities, so both
      // bytes are turned back into slider positions.
      std::memcpy(m_Density, record, sizeof record);
      m_Density[0] = static_cast<std::uint8_t>(m_Density[0] + kDensityOffset);
      m_Density[1] = static_cast<std::uint8_t>(m_Density[1] + kDensityOffset);
    }
  }
  if (!key) {
    m_bDensityChanged = false;
    rc = m_pBridge->SetSorterUnit(m_nPrinterID, IsChecked(kIdOptMachAvailable) ? 1 : 0);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "SetSorterUnit error : code = %d", rc);
      key = ApplyErrorKey(rc);
    }
  }
  if (!key) {
    rc = m_pBridge->SetMoistureControlUnit(m_nPrinterID, IsChecked(kIdOptMachHumidity) ? 1 : 0);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "SetMoistureControlUnit error : code = %d", rc);
      key = ApplyErrorKey(rc);
    }
  }
  if (!key) {
    // Asked for after the orders and before the page is reloaded below, which reads the option
    // record again. Success is reported only if this call succeeds too.
    rc = m_pBridge->m_pfnZEL_ClientUpdateStatus
             ? m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID))
             : kNoResult;
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "ClientUpdateStatus error : code = %d", rc);
      key = ApplyErrorKey(rc);
    } else {
      key = u"Msg0061";
    }
  }
  ShowMessage(key);
  TestConnection();
  // Runs after a failure as well, so the page returns to the values reported for the printer and
  // drops edits that were not accepted.
  EnableOptionMachinery();
  LoadBackPrintSettings(false);
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void COptionMachineryDlg::OnBnClickedOptmachineAjustDate() {
  ZEL_TRACE_IN("COptionMachineryDlg::OnBnClickedOptmachineAjustDate");
  // An open window of the printer stays where it is.
  OpenInfoPopup(m_pMediaInfo, m_nPrinterID, 1, this, m_pBridge);
}

void COptionMachineryDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("COptionMachineryDlg::OnClickedHelpButton");
  ShowHelp(m_nHelpKind == 1 ? u"M0750.htm" : u"M0120.htm");
}

ui::BOOL COptionMachineryDlg::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
      hdr && hdr->code == ui::NM_CUSTOMDRAW && (hdr->idFrom == kIdOptMachHead1 || hdr->idFrom == kIdOptMachHead2)) {
    ZEL_TRACE_IN(hdr->idFrom == kIdOptMachHead1 ? "COptionMachineryDlg::OnNMCustomdrawOptmachineHead1Slider"
                                                 : "COptionMachineryDlg::OnNMCustomdrawOptmachineHead2Slider");
    // The sliders' paint notice serves as the sign that one may have moved, so this runs on
    // repaints without a move too and must stay cheap and repeatable. The result 0 asks for the
    // default drawing.
    UpdatePendingChanges();
    if (result) *result = 0;
    return ui::TRUE;
  }
  return CMaintenanceOrderPage::OnNotify(w, l, result);
}

ui::LRESULT COptionMachineryDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE: return OnMaintenanceReply();
    case ui::WM_TIMER:
      // Other timers go on to the base class.
      if (w != kPollTimer) break;
      OnTimer();
      return 0;
    case ui::WM_DESTROY: KillTimer(kPollTimer); break;
    case ui::WM_COMMAND: {
      const int id = ui::LOWORD(w);
      const int code = ui::HIWORD(w);
      if (code == ui::CBN_SELCHANGE && id == kIdOptMachRoll) {
        const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
        // The densities belong to the roll, so they are read again, while sorter and humidity
        // edits are kept. Enabling follows because the new paper may not allow back print.
        LoadBackPrintSettings(true);
        EnableOptionMachinery();
        return r;
      }
      if (code != ui::BN_CLICKED) break;
      switch (id) {
        case kIdOptMachTestPrint: OnBnClickedOptmachineTestprintButton(); return 0;
        case kIdOptMachHelp: OnClickedHelpButton(); return 0;
        case kIdOptMachApply: OnClickedApplayButton(); return 0;
        case kIdOptMachAdjustDate: OnBnClickedOptmachineAjustDate(); return 0;
        case kIdOptMachHumidity:
        case kIdOptMachAvailable:
        case kIdOptMachInvalid: {
          // The base class gets the click first and its result is returned; the comparison with
          // the loaded settings comes after it.
          const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
          ZEL_TRACE_IN(id == kIdOptMachHumidity    ? "COptionMachineryDlg::OnBnClickedHumidutyCheck"
                       : id == kIdOptMachAvailable ? "COptionMachineryDlg::OnBnClickedOptmachineSorterRadio1"
                                                   : "COptionMachineryDlg::OnBnClickedOptmachineSorterRadio2");
          UpdatePendingChanges();
          return r;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
