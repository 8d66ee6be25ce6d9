/*
 * Shows a printer's saved entry and, for one user level, lets its name and installation date be
 * changed. ShowValue finds the entry in the bridge's saved list and puts its fields on the page,
 * keeping the shown name and date; the change handlers compare the edits with those to set the
 * changed mark. Apply sends the date, then the name, updates the status, re-reads the saved list
 * and shows the entry again, in that order, because ShowValue sees only the saved list.
 * m_bInitialised keeps the change handlers idle while OnInitDialog fills the fields.
 */
#include "maintenance/pages/service/hardware_settings_dlg.h"

#include <cstring>
#include <new>

#include "maintenance/core/maintenance_utility.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr int kSavedEntries = 10;
// Positions are in bytes and lengths in 16-bit characters: the serial number's 16 take 32 bytes,
// from 4 to 36, where the name begins; the name's 64 take 128 and end at 164, where the model
// begins.
constexpr std::size_t kSerialAt = 4, kSerialChars = 16;
constexpr std::size_t kNameAt = 36, kNameChars = 64;
constexpr std::size_t kModelAt = 164, kModelChars = 64;
constexpr std::size_t kInstallDateAt = 584;
// The page accepts 12 characters, although the entry has room for 64.
constexpr int kNameLimit = 12;
constexpr int kDateLimit = 20;

std::u16string Field(const std::uint8_t* entry, std::size_t at, std::size_t chars) {
  std::u16string text(chars, u'\0');
  // Copied because the position in the byte block need not be aligned for char16_t.
  std::memcpy(text.data(), entry + at, chars * 2);
  return zel::U16Field(text.c_str(), static_cast<int>(chars));
}

// Local midnight of 1 January 2000.
std::int64_t FirstDay() { return ParseDate(u"2000/01/01", kDateOrderYearMonthDay); }

}  // namespace

CHardwareSettingsDlg::CHardwareSettingsDlg(const PageArguments& a, bool service_item)
    : CMaintenanceOrderPage(a, kHardwareSettingsTemplate), m_bServiceItem(service_item) {
  m_pPageKey = u"DialogHardwareSetting";
  m_Controls = {{kIdHardwareGroup, u"GroupSetting", ControlKind::Button},
                {kIdHardwareNameLabel, u"StrPrinterName", ControlKind::Text},
                {kIdHardwareName, u"EditPrinterName", ControlKind::Plain},
                {kIdHardwareDateLabel, u"StrSetDay", ControlKind::Text},
                {kIdHardwareDate, u"DateTimeSetDay", ControlKind::Plain},
                {kIdHardwareModelLabel, u"StrModelName", ControlKind::Text},
                {kIdHardwareModel, u"EditModelName", ControlKind::Text},
                {kIdHardwareSerialLabel, u"StrCerealNo", ControlKind::Text},
                {kIdHardwareSerial, u"EditCerealNo", ControlKind::Text},
                {kIdHardwareHelp, u"BtnHelp", ControlKind::Button},
                {kIdHardwareApply, u"BtnApplay", ControlKind::Button}};
}

CHardwareSettingsDlg::~CHardwareSettingsDlg() {
  // The page owns the brush and hands it out for painting its edits, so the brush must live as
  // long as the page. It is null when OnInitDialog never ran.
  if (m_hFaceBrush) ui::DeleteObject(m_hFaceBrush);
}

CMaintenancePage* MakeHardwareSettingsDlg(const PageArguments& a) {
  return new (std::nothrow) CHardwareSettingsDlg(a, a.flag == 1);
}

// Without a level pointer the page is read-only.
bool CHardwareSettingsDlg::EditsLevel() const { return m_pUserLevel && *m_pUserLevel == 93; }

ui::BOOL CHardwareSettingsDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  for (int id : {kIdHardwareName, kIdHardwareDate})
    if (ui::CWnd* edit = GetDlgItem(id)) zel::uikit::CenterEditTextVertically(edit->m_hWnd);
  // Kept for the page's life, so Apply parses the date in the same order in which ShowValue wrote
  // it.
  m_nDateFormat = m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0;
  if (ui::CWnd* edit = GetDlgItem(kIdHardwareDate)) edit->SendMessage(ui::EM_SETLIMITTEXT, kDateLimit, 0);
  if (ui::CWnd* edit = GetDlgItem(kIdHardwareName)) edit->SendMessage(ui::EM_SETLIMITTEXT, kNameLimit, 0);
  for (int id : {kIdHardwareName, kIdHardwareDate, kIdHardwareModel, kIdHardwareSerial}) SetItemText(id, u"");
  ShowValue();
  m_FaceColor = ui::GetSysColor(ui::COLOR_BTNFACE);
  m_hFaceBrush = ui::CreateSolidBrush(m_FaceColor);
  const bool edits = EditsLevel();
  ShowItem(kIdHardwareApply, edits);
  // Other levels can still select and copy the text, which disabling would prevent.
  for (int id : {kIdHardwareName, kIdHardwareDate})
    if (ui::CWnd* edit = GetDlgItem(id)) edit->SendMessage(ui::EM_SETREADONLY, edits ? ui::FALSE : ui::TRUE, 0);
  if (!IsPrinterReady())
    for (int id : {kIdHardwareApply, kIdHardwareName, kIdHardwareDate, kIdHardwareModel, kIdHardwareSerial})
      EnableItem(id, false);
  m_bNameChanged = m_bDateChanged = 0;
  SetSettingsChanged(false);
  // Set last: filling the fields above raises change notices that are not the user's.
  m_bInitialised = true;
  return ui::TRUE;
}

void CHardwareSettingsDlg::ShowValue() {
  const std::uint8_t* entry = nullptr;
  if (m_pBridge)
    for (int i = 0; i < kSavedEntries && !entry; ++i) {
      std::int32_t id = 0;
      std::memcpy(&id, m_pBridge->m_SavedPrinters[i], 4);
      // An id of 0 never matches, even when m_nPrinterID is 0 as well. The first matching entry
      // ends the search.
      if (id == m_nPrinterID && id != 0) entry = m_pBridge->m_SavedPrinters[i];
    }
  if (!entry) {
    ZEL_TRACE_MSG("CHardwareSettingsDlg::ShowValue", "GetPrinterInfo Fail");
    ShowMessage(u"Msg0029");
    return;
  }
  // Stored before the edit is filled: setting the text raises a change notice, and the handler
  // must find the new text equal to the shown name. The date below follows the same order.
  m_strShownName = Field(entry, kNameAt, kNameChars);
  SetItemText(kIdHardwareName, m_strShownName);
  SetItemText(kIdHardwareModel, Field(entry, kModelAt, kModelChars));
  SetItemText(kIdHardwareSerial, Field(entry, kSerialAt, kSerialChars));
  std::u16string date = u"-";
  if (IsPrinterReady()) {
    std::int64_t time = 0;
    std::memcpy(&time, entry + kInstallDateAt, sizeof time);
    // A stored time out of range is shown as 1 January 2000.
    if (!IsDateInRange(time)) time = FirstDay();
    char16_t text[kDateTextChars] = {};
    FormatDate(text, time, m_nDateFormat);
    date = zel::U16Field(text, kDateTextChars);
  }
  m_strShownDate = date;
  SetItemText(kIdHardwareDate, m_strShownDate);
}

void CHardwareSettingsDlg::OnEnChangeHardwarePrinternameEdit() {
  if (!m_bInitialised) return;
  ZEL_TRACE_IN("CHardwareSettingsDlg::OnEnChangeHardwarePrinternameEdit");
  ui::CWnd* edit = GetDlgItem(kIdHardwareName);
  const std::u16string text = edit ? edit->GetWindowText() : std::u16string();
  // Empty text is accepted, so the user can clear the field before typing a new name.
  if (text.empty() || IsHalfWidthText(static_cast<int>(text.size()), text.c_str())) {
    m_bNameChanged = text != m_strShownName ? 1 : 0;
  } else {
    // A full-width or katakana character: the whole shown name comes back.
    if (edit) edit->SetWindowText(m_strShownName.c_str());
    m_bNameChanged = 0;
  }
  SetSettingsChanged(m_bNameChanged || m_bDateChanged);
}

void CHardwareSettingsDlg::OnEnChangeHardwareDatetime() {
  if (!m_bInitialised) return;
  ui::CWnd* edit = GetDlgItem(kIdHardwareDate);
  const std::u16string text = edit ? edit->GetWindowText() : std::u16string();
  // Half-typed dates are not judged here; Apply parses the text.
  m_bDateChanged = text != m_strShownDate ? 1 : 0;
  SetSettingsChanged(m_bNameChanged || m_bDateChanged);
}

void CHardwareSettingsDlg::RefreshAndShow() {
  if (m_pBridge && m_pBridge->m_pfnZEL_ClientUpdateStatus) {
    const int rc = m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
    // A failed update is only traced; the saved list is read and shown all the same.
    if (rc != 0) ZEL_TRACE_MSG("CHardwareSettingsDlg::OnClickedApplayButton", "ClientUpdateStatus error : code = %d", rc);
  }
  if (m_pBridge) m_pBridge->GetSavedPrinters();
  ShowValue();
}

void CHardwareSettingsDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CHardwareSettingsDlg::OnClickedApplayButton");
  constexpr const char* kMethod = "CHardwareSettingsDlg::OnClickedApplayButton";
  SetRefreshAllowed(false);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    ShowValue();
    m_bNameChanged = m_bDateChanged = 0;
    SetSettingsChanged(false);
    SetRefreshAllowed(true);
    return;
  }
  ui::CWnd* date_edit = GetDlgItem(kIdHardwareDate);
  ui::CWnd* name_edit = GetDlgItem(kIdHardwareName);
  const std::u16string date_text = date_edit ? date_edit->GetWindowText() : std::u16string();
  std::u16string name = name_edit ? name_edit->GetWindowText() : std::u16string();
  // EM_SETLIMITTEXT limits typing, not text set by the program, so a longer saved name can stand
  // in the edit and is cut here.
  if (name.size() > static_cast<std::size_t>(kNameLimit)) name.resize(kNameLimit);
  const std::int64_t time = ParseDate(date_text.c_str(), m_nDateFormat);
  int failure = 0;
  bool date_sent = false;
  bool bad_date = false;
  // Both values go out even if one alone was changed. The name waits for the date to be accepted,
  // and a date out of range sends neither.
  if (IsDateInRange(time)) {
    int rc = m_pBridge->SetPrinterInstallDate(m_nPrinterID, time);
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "SetPrinterInstallDate error : code = %d", rc);
      failure = rc;
    } else {
      date_sent = true;
      rc = m_pBridge->SetPrinterName(m_nPrinterID, name.c_str());
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "SetPrinterName error : code = %d", rc);
        failure = rc;
      }
    }
  } else {
    // Not counted as a failure: the status is still updated and the saved values are shown again,
    // but without the success message.
    bad_date = true;
  }
  if (failure != 0) {
    ShowMessage(failure == kLockedByOther ? u"Msg0084" : u"Msg0029");
    // What the printer holds now: the date may have gone in already.
    if (date_sent)
      RefreshAndShow();
    else
      ShowValue();
  } else {
    int rc = 0;
    if (m_pBridge->m_pfnZEL_ClientUpdateStatus)
      rc = m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
    if (rc != 0) {
      ZEL_TRACE_MSG(kMethod, "ClientUpdateStatus error : code = %d", rc);
      ShowMessage(u"Msg0029");
      ShowValue();
    } else {
      // Must come before ShowValue, which would otherwise show the values from before the change.
      m_pBridge->GetSavedPrinters();
      ShowValue();
      if (!bad_date) {
        ShowMessage(u"Msg0061");
      } else if (m_pWindow) {
        m_pWindow->m_pFocusControl = date_edit;
        m_pWindow->RaiseTopmost();
        m_pWindow->CheckFixedFunction();
      }
    }
  }
  // Whatever the outcome, the edits no longer count as pending changes.
  m_bNameChanged = m_bDateChanged = 0;
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void CHardwareSettingsDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CHardwareSettingsDlg::OnClickedHelpButton");
  ShowHelp(m_bServiceItem ? u"M0730.htm" : u"M0110.htm");
}

ui::LRESULT CHardwareSettingsDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  // A read-only edit asks for its colours with WM_CTLCOLORSTATIC, so both messages are handled.
  // The returned brush paints the background, and the text background must have the same colour or
  // it would stand out behind the letters.
  if ((msg == ui::WM_CTLCOLOREDIT || msg == ui::WM_CTLCOLORSTATIC) && !EditsLevel() && m_hFaceBrush) {
    const auto control = reinterpret_cast<ui::HWND>(l);
    if (control && (ui::GetDlgCtrlID(control) == kIdHardwareName || ui::GetDlgCtrlID(control) == kIdHardwareDate)) {
      const auto dc = reinterpret_cast<ui::HDC>(w);
      ui::SetBkColor(dc, m_FaceColor);
      ui::SetTextColor(dc, ui::RGB(0, 0, 0));
      return reinterpret_cast<ui::LRESULT>(m_hFaceBrush);
    }
  }
  if (msg == ui::WM_COMMAND) {
    const int id = ui::LOWORD(w);
    const int code = ui::HIWORD(w);
    if (code == ui::EN_CHANGE && (id == kIdHardwareName || id == kIdHardwareDate)) {
      // The base class handles the notice first and supplies the result.
      const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
      if (id == kIdHardwareName)
        OnEnChangeHardwarePrinternameEdit();
      else
        OnEnChangeHardwareDatetime();
      return r;
    }
    if (code == ui::BN_CLICKED && id == kIdHardwareApply) {
      OnClickedApplayButton();
      return 0;
    }
    if (code == ui::BN_CLICKED && id == kIdHardwareHelp) {
      OnClickedHelpButton();
      return 0;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
