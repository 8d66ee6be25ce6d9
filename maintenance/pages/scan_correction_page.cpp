/*
 * Runs a correction in four button steps: restart the printer, print a pattern, scan the chart and
 * write the result. Each step turns the controls off, checks the printer, gives its order and
 * returns. The completion comes back through OnCallBackEvent, or for the scan through a poll
 * timer, and turns the controls on again. The flags m_bRestartDone, m_bDryingDone, m_bScanDone and
 * m_bWriteStarted carry the progress, and EnableControls and UpdatePrintButton turn them into
 * enabled buttons. A derived page supplies the Setup and the scanner calls.
 */
#include "maintenance/pages/scan_correction_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "common/module_path.h"
#include "maintenance/carepanel/length_units.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr int kReleaseDelay = 0;

// A data ID's folder; empty when it cannot be resolved.
std::u16string DataFolder(int data_id) {
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(data_id, folder) != 0) return {};
  return zel::U16Field(folder, kZELPathChars);
}

}  // namespace

// Copies at most kScanFolderChars units and cuts the rest. ScanPathsFit turns longer folders away
// beforehand, so a scan does not run with a cut name.
ScanFolderBuffer::ScanFolderBuffer(const std::u16string& folder) {
  std::memcpy(text, folder.data(), std::min(folder.size(), kScanFolderChars) * sizeof(char16_t));
}

const std::vector<ScannerModel>& ScannerModels() {
  // Configuration 2 is the libraries' standard flatbed set (ChartScanner's
  // six-ink chart at 720 dpi, ShadeMapper's chart at 600 dpi); 1 the finer
  // one (a four-ink chart, ShadeMapper at 720 dpi).
  static const std::vector<ScannerModel> models = {{u"StrScannerFlatScanStandard", 2},
                                                   {u"StrScannerFlatScanFine", 1}};
  return models;
}

// Replaces a single %d and returns the format unchanged if it holds no %, a second % or a %
// followed by anything but d. The text comes from a string table, so it is not handed to a printf
// function. "Wait %d min" with 5 gives "Wait 5 min".
std::u16string FormatDryingText(const std::u16string& format, std::int32_t minutes) {
  std::size_t at = std::u16string::npos;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (at != std::u16string::npos || i + 1 >= format.size() || format[i + 1] != u'd') return format;
    at = i++;
  }
  if (at == std::u16string::npos) return format;
  return format.substr(0, at) + zel::ToUtf16(std::to_string(minutes)) + format.substr(at + 2);
}

// Shifts the first 16-bit little-endian value of the table by an amount that depends on the paper
// width. With width 2540 the bytes 05 00 are 5, 5 - 12 = -7, stored as F9 FF. A table under two
// bytes or a sum outside the 16-bit range returns false and leaves the table and the value as they
// were.
bool CorrectFeedTable(std::string* table, std::int32_t paper_width, std::int32_t* value) {
  if (!table || table->size() < 2) return false;
  const auto low = static_cast<std::uint8_t>((*table)[0]);
  const auto high = static_cast<std::uint8_t>((*table)[1]);
  const auto first = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  const std::int32_t shift = paper_width == 2540 ? -12 : paper_width == 3050 ? -24 : 0;
  const std::int32_t sum = first + shift;
  if (sum < -32768 || sum > 32767) return false;
  const auto stored = static_cast<std::uint16_t>(static_cast<std::int16_t>(sum));
  (*table)[0] = static_cast<char>(stored & 0xFF);
  (*table)[1] = static_cast<char>(stored >> 8);
  if (value) *value = sum;
  return true;
}

// Lengths are counted in UTF-16 units. An empty folder fails too, since it means the folder could
// not be resolved.
bool ScanPathsFit(const std::u16string& work_folder, const std::u16string& log_folder,
                  const std::u16string& result_path) {
  return !work_folder.empty() && !log_folder.empty() && work_folder.size() <= kScanFolderChars &&
         log_folder.size() <= kScanFolderChars && result_path.size() <= kResultPathChars;
}

CScanCorrectionPage::CScanCorrectionPage(const PageArguments& a, ui::UINT template_id, const Setup& setup)
    : CAdjustPage(a, template_id, setup.help_button, kScanRollTimer), m_Setup(setup) {
  m_pHelpTopic = setup.help_topic;
  m_Rolls.push_back({setup.roll_combo, setup.width_text, setup.print_button, setup.adjust_kind});
}

// The entry points a derived page took from this module die with it; the derived destructor has
// already run by now.
CScanCorrectionPage::~CScanCorrectionPage() {
  if (m_hScanner) zel::FreeModule(m_hScanner);
}

// The order matters: labels and unit are read before UpdatePaperInfo builds its texts from them,
// and the scanner list is filled and selected before EnableControls reads the selection back.
ui::BOOL CScanCorrectionPage::OnInitDialog() {
  CAdjustPage::OnInitDialog();
  const std::u16string temporary = DataFolder(1);
  // The guide picture the window wrote for this printer.
  if (!temporary.empty()) {
    const std::u16string guide = temporary + u"/" + zel::ToUtf16(std::to_string(m_nPrinterID)) + u"_GuideDown.bmp";
    std::error_code ec;
    if (std::filesystem::exists(zel::ToUtf8(guide), ec))
      for (int id : m_Setup.guides)
        if (zel::uikit::CNvfPicture* picture = Picture(id)) picture->SetImage(guide);
  }
  char16_t module[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, m_Setup.module_id, 1, module) == 0)
    m_hScanner = zel::LoadModule(zel::ToUtf8(zel::U16Field(module, kZELPathChars)));
  // BindScanner is virtual and reaches the derived page because this runs after construction. If
  // the module did not load, the page still opens and the Scan button reports the error.
  if (m_hScanner) BindScanner();
  // The work folder and the library's log folder.
  m_strWorkFolder = temporary + u"/" + zel::ToUtf16(m_Setup.folder_prefix) + zel::ToUtf16(std::to_string(m_nPrinterID));
  std::error_code ec;
  // create_directories also returns false for a folder that already exists, so is_directory is
  // asked first. A failure is traced and the page still opens.
  if (temporary.empty() ||
      (!std::filesystem::is_directory(zel::ToUtf8(m_strWorkFolder), ec) &&
       !std::filesystem::create_directories(zel::ToUtf8(m_strWorkFolder), ec)))
    ZEL_TRACE_MSG(Method("OnInitDialog").c_str(), "CreateDirectory error ");
  m_strResultPath = m_strWorkFolder + u"/" + zel::ToUtf16(m_Setup.result_name);
  const std::u16string logs = DataFolder(4);
  m_strLogFolder = logs + u"/Element";
  if (!logs.empty()) std::filesystem::create_directories(zel::ToUtf8(m_strLogFolder), ec);
  // Worked out once here; when false, OnScanButton fails with -1 without calling the library.
  m_bPathsUsable = !temporary.empty() && !logs.empty() && ScanPathsFit(m_strWorkFolder, m_strLogFolder, m_strResultPath);
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  m_strPaperWidthLabel = String(u"LabelPaperWidth");
  m_strMediaLabel = String(u"LabelPaperKind");
  // EnableControls refills the roll list only for pages without feed_rules, so the others get
  // their first list here.
  if (m_Setup.feed_rules)
    if (ui::CWnd* combo = GetDlgItem(m_Setup.roll_combo); combo && m_pWindow) {
      m_pWindow->UpdatePaperSourceCombo(combo, m_Rolls[0].cache, false);
      ui::SendMessageW(combo->m_hWnd, ui::CB_SETCURSEL, 0, 0);
    }
  const ui::HWND scanners = ui::GetDlgItem(m_hWnd, m_Setup.scanner_combo);
  // Filled in step with the combo entries, because OnScanButton uses the selected index to look up
  // the configuration.
  m_ScannerConfigs.clear();
  for (const ScannerModel& model : ScannerModels()) {
    const std::u16string name = String(model.key);
    ui::SendMessageW(scanners, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name.c_str()));
    m_ScannerConfigs.push_back(model.config_id);
  }
  ui::SendMessageW(scanners, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(m_nScannerIndex), 0);
  if (m_Setup.feed_rules) UpdatePaperInfo();
  EnableControls(1, false);
  return ui::TRUE;
}

void CScanCorrectionPage::SetStatus(const char16_t* key) { SetItemText(m_Setup.status_text, String(key)); }

std::u16string CScanCorrectionPage::SelectedRollText() const {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, m_Setup.roll_combo);
  return ComboItemText(combo, ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0));
}

// Selects the roll again by its text, since its index may change when the list is refilled. A text
// that is empty or no longer listed falls back to the first entry.
void CScanCorrectionPage::SelectRollText(const std::u16string& text) {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, m_Setup.roll_combo);
  auto found = text.empty() ? -1
                            : ui::SendMessageW(combo, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                               reinterpret_cast<ui::LPARAM>(text.c_str()));
  if (found < 0) found = 0;
  ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
}

// Copies the 52-byte record of the selected roll. The item data, not the list index, is the key to
// the cache. Without a selection or a matching record it returns false and the output is zeros.
bool CScanCorrectionPage::SelectedRoll(std::uint8_t* out52) const {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, m_Setup.roll_combo);
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  std::memset(out52, 0, 52);
  if (selected < 0) return false;
  const auto position = ui::SendMessageW(combo, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
  const std::uint8_t* record = FindRollRecord(m_Rolls[0].cache, position);
  if (!record) return false;
  std::memcpy(out52, record, 52);
  return true;
}

// The field must have room for 1024 bytes. They are cleared first, so the space after a shorter
// path is zero; a path that is too long returns false and is not cut.
bool CScanCorrectionPage::PutResultPath(std::uint8_t* field) const {
  std::memset(field, 0, 1024);
  if (m_strResultPath.size() > kResultPathChars) return false;
  std::memcpy(field, m_strResultPath.data(), m_strResultPath.size() * sizeof(char16_t));
  return true;
}

// Brings the controls in line with the printer and the progress flags. The steps call it with
// keep_list false: 0 when an order begins, 1 when it ends, which also stops or starts the roll
// timer and moves the focus. OnRollTimer passes true to refresh the buttons alone, as it handles
// the list itself.
void CScanCorrectionPage::EnableControls(int enable, bool keep_list) {
  const Setup& s = m_Setup;
  m_nScannerIndex =
      static_cast<std::int32_t>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, s.scanner_combo), ui::CB_GETCURSEL, 0, 0));
  if (!enable && !keep_list) {
    StopRollTimer();
    // Noted only if nothing is noted yet, so a second disabling does not replace the user's
    // control with Help. Focus goes to Help because that button is not disabled here, and a
    // disabled control holding the focus would leave the keyboard dead.
    if (!m_pFocus) m_pFocus = GetFocusedChild(this);
    if (ui::CWnd* help = GetDlgItem(s.help_button))
      SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
  }
  m_nControlsEnabled = enable;
  const bool ready = IsPrinterReady();
  const bool on = ready && enable;
  EnableItem(s.start_button, on);
  EnableItem(s.scanner_combo, on);
  // The flags open the steps in turn: Scan needs finished drying, Write needs a finished scan.
  EnableItem(s.scan_button, on && m_bDryingDone);
  EnableItem(s.write_button, on && m_bScanDone);
  for (int id : InfoButtons()) EnableItem(id, on);
  // Print is switched on only by UpdatePrintButton, which the keep_list path does not reach; a
  // printer that drops out is therefore handled here.
  if (!ready) EnableItem(s.print_button, false);
  if (enable)
    ReleaseWindow(kReleaseDelay);
  else
    LockWindow();
  if (keep_list) return;
  // Cache and combo are emptied together so that the refill does not start from old entries. The
  // selected text is read before that, as the reset loses it.
  if (enable == 1 && !s.feed_rules) {
    const std::u16string noted = SelectedRollText();
    std::memset(m_Rolls[0].cache, 0, sizeof m_Rolls[0].cache);
    ui::CWnd* combo = GetDlgItem(s.roll_combo);
    if (combo) ui::SendMessageW(combo->m_hWnd, ui::CB_RESETCONTENT, 0, 0);
    if (combo && m_pWindow) m_pWindow->UpdatePaperSourceCombo(combo, m_Rolls[0].cache, false);
    UpdatePaperInfo();
    SelectRollText(noted);
  }
  // Must follow UpdatePaperInfo, which sets the width and media tested there.
  UpdatePrintButton();
  if (enable == 1) {
    RestoreFocus();
    StartRollTimer();
  }
}

// Reads width and media of the second 52-byte record, the lower roll. Media 255 means none and
// shows as "-". If the printer is ready but gives no record, the width text on screen is kept
// while m_nPaperWidth becomes 0.
void CScanCorrectionPage::UpdatePaperInfo() {
  m_nMedia = 255;
  const bool ready = IsPrinterReady();
  std::u16string width_text = m_strPaperWidthLabel + u"-";
  if (ready && m_pBridge) {
    const std::uint8_t* info = m_pBridge->GetPaperSourceInfo(m_nPrinterID);
    m_nPaperWidth = 0;
    if (info) {
      const std::uint8_t* lower = info + 52;
      std::int32_t width = 0;
      // Copied bytewise because the record gives no guarantee of alignment for a 32-bit read.
      std::memcpy(&width, lower + 16, 4);
      // With 0 or 1 in this byte the width stays 0 and the media 255, which also keeps the roll
      // list off in UpdatePrintButton.
      if (lower[1] != 0 && lower[1] != 1) {
        m_nMedia = lower[11];
        if (width != 0) {
          m_nPaperWidth = width;
          width_text =
              FormatPaperWidth(m_strPaperWidthLabel, width, m_nUnit, String(m_nUnit == 0 ? u"UnitMilli" : u"UnitInch"));
        }
      }
    } else {
      width_text = ui::GetWindowTextString(ui::GetDlgItem(m_hWnd, m_Setup.width_text));
    }
  } else {
    m_nPaperWidth = 0;
  }
  std::u16string media_text = m_strMediaLabel + u"-";
  // The media byte is passed on as a signed number, here and to IsAdjustable: 200 is asked for as
  // -56.
  if (ready && m_nMedia != 255 && m_pBridge) {
    const char16_t* name = m_pBridge->GetCommonStringById(static_cast<std::int8_t>(m_nMedia));
    if (name && *name) media_text = m_strMediaLabel + name;
  }
  SetItemText(m_Setup.width_text, width_text);
  SetItemText(m_Setup.media_text, media_text);
}

// Print needs a finished restart, a width and media that can be adjusted, and no write begun since
// that restart. Once Write was pressed, Print stays off until Start clears m_bWriteStarted.
void CScanCorrectionPage::UpdatePrintButton() {
  const bool ready = !m_Setup.feed_rules || IsPrinterReady();
  const bool adjustable =
      m_pMediaInfo && m_pMediaInfo->IsAdjustable(m_Setup.adjust_kind, m_nPaperWidth, static_cast<std::int8_t>(m_nMedia));
  EnableItem(m_Setup.print_button, m_nControlsEnabled && m_bRestartDone && !m_bWriteStarted && adjustable && ready);
  EnableItem(m_Setup.roll_combo, m_nControlsEnabled && m_nPaperWidth != 0 && ready);
}

void CScanCorrectionPage::OnRollTimer() {
  // A permission the printer refused to take back is tried again here as soon as the printer is
  // ready.
  if (m_bAidOwed && IsPrinterReady()) OnAidPermissionOn();
  EnableControls(m_nControlsEnabled, true);
  // Read before the update below, which may rebuild the list and lose the selection.
  const std::u16string noted = SelectedRollText();
  ui::CWnd* combo = GetDlgItem(m_Setup.roll_combo);
  if (combo && m_pWindow && m_pWindow->UpdatePaperSourceCombo(combo, m_Rolls[0].cache, false)) {
    SelectRollText(noted);
    UpdatePaperInfo();
    UpdatePrintButton();
  }
}

// Called after the controls were turned off. On false it has already shown the status and turned
// them on again, so the caller just returns.
bool CScanCorrectionPage::StepPrinterReady() {
  if (IsPrinterReady()) return true;
  SetStatus(u"Msg0029");
  EnableControls(1, false);
  return false;
}

void CScanCorrectionPage::OnStartButton() {
  const std::string method = Method("OnBnClickedStartButton");
  ZEL_TRACE_IN(method.c_str());
  EnableControls(0, false);
  if (m_pWindow) {
    m_pWindow->m_bRestartPending = 1;
    m_pWindow->m_nHeaterSetting = 1;
  }
  if (!StepPrinterReady()) return;
  // A restart begins the sequence anew, so results of an earlier pattern or scan no longer open
  // the later buttons.
  m_bRestartDone = m_bWriteStarted = m_bDryingDone = m_bScanDone = 0;
  if (m_Setup.feed_rules) std::memset(m_Rolls[0].cache, 0, sizeof m_Rolls[0].cache);
  const int rc = OrderWithoutData(m_Setup.start_id);
  // The controls stay off after an accepted order; OnPrintStartDone turns them on when the
  // completion arrives.
  if (rc == 0) {
    SetStatus(u"RestartingPrinter");
    return;
  }
  ZEL_TRACE_MSG(method.c_str(), "%s MaintenanceRequestNoParamWithCallback error : code = %d", m_Setup.word, rc);
  SetStatus(u"Msg0029");
  if (rc == kLockedByOther) ShowMessage(u"Msg0084");
  EnableControls(1, false);
}

// The flag is set before EnableControls, because that call decides from it whether Print becomes
// available.
void CScanCorrectionPage::OnPrintStartDone(std::int32_t result) {
  if (result == 0) {
    m_bRestartDone = 1;
    SetStatus(u"FinishRestartPrinter");
  } else {
    ZEL_TRACE_MSG(Method("OnPrintStartDone").c_str(),
                  "%s MaintenanceRequestNoParamWithCallback Result error : code = %d", m_Setup.word, result);
    SetStatus(u"Msg0029");
  }
  EnableControls(1, false);
}

void CScanCorrectionPage::StopDrying() {
  if (m_bDrying) KillTimer(kDryingTimer);
  m_bDrying = false;
  m_nDryingMinutes = 0;
}

void CScanCorrectionPage::OnPrintButton() {
  const std::string method = Method("OnBnClickedPrintButton");
  ZEL_TRACE_IN(method.c_str());
  EnableControls(0, false);
  if (!StepPrinterReady()) return;
  // A new pattern makes the previous drying and scan worthless, so a running countdown is stopped
  // and both flags are cleared.
  StopDrying();
  m_bDryingDone = m_bScanDone = 0;
  // The permission is taken away before the pattern is ordered and has to be given back on each
  // way out: below if the order is refused, otherwise through UM_PAGE_FOLLOW_UP after the print.
  const int off = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, 0) : kNoResult;
  if (off != 0) {
    ZEL_TRACE_MSG(method.c_str(), "%s SetAIDPermission Off error : code = %d", m_Setup.word, off);
    SetStatus(u"Msg0029");
    if (off == kLockedByOther) ShowMessage(u"Msg0084");
    EnableControls(1, false);
    return;
  }
  PrepareOrder(m_Setup.pattern_id);
  const int rc = m_pBridge->PrintAdjustPattern(m_Setup.pattern_id, m_nPrinterID, &m_OrderContext);
  if (rc == 0) {
    SetStatus(u"AdjustmentPatternPrinting");
    return;
  }
  ZEL_TRACE_MSG(method.c_str(), "%s PrintAdjustPattern error : code = %d", m_Setup.word, rc);
  const int back = m_pBridge->SetAIDPermission(m_nPrinterID, 1);
  // If giving it back fails as well, the debt is noted and OnRollTimer tries again.
  m_bAidOwed = back != 0;
  if (back != 0) ZEL_TRACE_MSG(method.c_str(), "SetAIDPermission error : code = %d", back);
  SetStatus(u"Msg0029");
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : PatternResultKey(rc));
  EnableControls(1, false);
}

// Starts the drying countdown after a good print. The Scan button stays off until the countdown
// ends, even if the minutes are 0, because m_bDryingDone is set by the timer.
void CScanCorrectionPage::OnPatternPrintDone(std::int32_t result) {
  if (result != 0) {
    ZEL_TRACE_MSG(Method("OnPatternPrintDone").c_str(), "%s PrintAdjustPattern Result error : code = %d",
                  m_Setup.word, result);
    SetStatus(u"Msg0029");
    ShowMessage(PatternResultKey(result));
  } else {
    m_nDryingMinutes = ZELUtilGetDeveloperSetting(kDefaultDryingMinutes, m_Setup.drying_kind);
    // OnDryingTimer ends at exactly 0, which a negative setting would never reach.
    if (m_nDryingMinutes < 0) m_nDryingMinutes = 0;
    ShowDryingStatus();
    m_bDrying = true;
    SetTimer(kDryingTimer, kDryingPeriod);
  }
  EnableControls(1, false);
  // Posted after success and failure alike, so the permission is given back once this handler has
  // returned.
  PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
}

// Reached from the posted follow-up and again from OnRollTimer while the permission is still owed;
// success clears m_bAidOwed.
void CScanCorrectionPage::OnAidPermissionOn() {
  // Refused while the printer is in error: asked again by the paper
  // refresh once it is ready, so the automatic check does not stay off.
  m_bAidOwed = !GiveAIDPermissionBack(Method("OnAidPermissionOn").c_str(),
                                      (std::string(m_Setup.word) + " SetAIDPermission On error").c_str(), !m_bAidOwed);
}

void CScanCorrectionPage::ShowDryingStatus() {
  if (m_nDryingMinutes < 1)
    SetStatus(u"FinishDrying");
  else
    SetItemText(m_Setup.status_text, FormatDryingText(String(u"DuringDryFmt"), m_nDryingMinutes));
}

// Counts one minute for each tick. From 2 the first tick shows 1; the second reaches 0, stops the
// timer and opens the Scan button. The status is written last so that it shows the new count.
void CScanCorrectionPage::OnDryingTimer() {
  if (m_nDryingMinutes > 0) --m_nDryingMinutes;
  if (m_nDryingMinutes == 0) {
    StopDrying();
    m_bDryingDone = 1;
    EnableControls(1, false);
  }
  ShowDryingStatus();
}

void CScanCorrectionPage::OnScanButton() {
  const std::string method = Method("OnBnClickedScanButton");
  ZEL_TRACE_IN(method.c_str());
  EnableControls(0, false);
  if (!StepPrinterReady()) return;
  // Cleared before the scan starts, so a failed scan cannot leave Write open for an older result.
  m_bScanDone = 0;
  if (!ScannerBound()) {
    ZEL_TRACE_MSG(method.c_str(), "%s DLL load error", m_Setup.word);
    SetStatus(u"Msg0029");
    ShowMessage(u"Msg0019");
    EnableControls(1, false);
    return;
  }
  // EnableControls above has just read the index from the combo. No selection is -1 and counts as
  // the first entry; an index past the list gives configuration 0.
  const std::size_t index = m_nScannerIndex < 0 ? 0 : static_cast<std::size_t>(m_nScannerIndex);
  const std::int32_t config = index < m_ScannerConfigs.size() ? m_ScannerConfigs[index] : 0;
  // A folder or result path the library or the record cannot hold whole
  // fails the scan rather than naming a cut path.
  const int rc = m_bPathsUsable ? StartScan(config) : -1;
  if (rc != 0) {
    ZEL_TRACE_MSG(method.c_str(), "%s Scan error : code = %d", m_Setup.word, rc);
    SetStatus(u"Msg0029");
    ShowMessage(u"Msg0019");
    EnableControls(1, false);
    return;
  }
  SetStatus(u"Scanning");
  // The scan runs on in the library while the timer polls it; the controls stay off until
  // OnScanFinished.
  SetTimer(kScanPollTimer, kScanPollPeriod);
}

// Looks at the scan once a tick. A failed status call, a finished scan and a failed scan each stop
// the timer, close the scanner and call OnScanFinished; another state just waits for the next
// tick.
void CScanCorrectionPage::OnScanPollTimer() {
  const std::string method = Method("OnTimer");
  std::uint32_t state = 0, size = 0, error = 0;
  const int rc = ScanStatus(&state, &size, &error);
  if (rc != 0) {
    CloseScanner();
    KillTimer(kScanPollTimer);
    ZEL_TRACE_MSG(method.c_str(), "%s %s error : code = %d", m_Setup.word,
                  m_Setup.feed_rules ? "GetStatus" : "ScanSts", rc);
    OnScanFinished(false);
    return;
  }
  if (state == kScanStateFinished) {
    // Stopped before OnScanFinished, which may show a message, so that no further tick handles the
    // same scan twice.
    KillTimer(kScanPollTimer);
    bool saved = false;
    // The scan counts as good only if the size is not 0, the block could be allocated, fetched and
    // accepted, and the file was written.
    if (size != 0) {
      std::string block;
      try {
        // The size comes from the library. If the memory is not there, the block stays empty, the
        // size test below fails and the scan is reported as failed.
        block.assign(size, '\0');
      } catch (const std::bad_alloc&) {
        block.clear();
      }
      // TakeResult gets the block by pointer before it is saved, so a change it makes goes into
      // the file.
      if (block.size() == size && FetchResult(block.data(), size) == 0 && TakeResult(&block))
        saved = SaveScanResult(block);
    }
    // Closed only now, because FetchResult still needs the open library.
    CloseScanner();
    OnScanFinished(saved);
  } else if (state == kScanStateFailed) {
    CloseScanner();
    KillTimer(kScanPollTimer);
    OnScanFinished(false);
    ZEL_TRACE_MSG(method.c_str(), "%s Scan Status error : code = %d", m_Setup.word, static_cast<int>(error));
  }
}

// Replaces the result file as a whole, so a failed write does not leave half a result under the
// path that SendWrite hands on. An empty block is refused.
bool CScanCorrectionPage::SaveScanResult(const std::string& block) {
  if (block.empty()) return false;
  return zel::WriteFileAtomic(zel::ToUtf8(m_strResultPath), block);
}

void CScanCorrectionPage::OnScanFinished(bool ok) {
  if (ok) {
    SetStatus(u"FinishScan");
    m_bScanDone = 1;
  } else {
    SetStatus(u"Msg0029");
    ShowMessage(u"Msg0019");
  }
  EnableControls(1, false);
}

void CScanCorrectionPage::OnWriteButton() {
  const std::string method = Method("OnBnClickedWcvButton");
  ZEL_TRACE_IN(method.c_str());
  // Set ahead of EnableControls and not cleared by a failure: Write can be pressed again, but
  // Print needs a new restart first.
  m_bWriteStarted = 1;
  EnableControls(0, false);
  if (!StepPrinterReady()) return;
  std::uint8_t roll[52] = {};
  const bool selected = SelectedRoll(roll);
  if (!selected && m_Setup.feed_rules) {
    // No roll to write for: no record of zeros goes out.
    ZEL_TRACE_MSG(method.c_str(), "%s AdjustSetDataWithFile without a selected roll", m_Setup.word);
    SetStatus(u"Msg0029");
    EnableControls(1, false);
    return;
  }
  // Pages without feed_rules fall back to the second record of the cache, bytes 52 to 103.
  if (!selected) std::memcpy(roll, m_Rolls[0].cache + 52, 52);
  PrepareOrder(m_Setup.write_id);
  const int rc = SendWrite(roll);
  if (rc == 0) {
    SetStatus(m_Setup.write_running);
    return;
  }
  ZEL_TRACE_MSG(method.c_str(), "%s AdjustSetDataWithFile error : code = %d", m_Setup.word, rc);
  SetStatus(u"Msg0029");
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : m_Setup.write_failed);
  EnableControls(1, false);
}

// Only a successful write takes back the pending restart that OnStartButton noted in the window;
// after a failure it stays set.
void CScanCorrectionPage::OnWriteDone(std::int32_t result) {
  if (result == 0) {
    SetStatus(m_Setup.write_done);
    if (m_pWindow) {
      m_pWindow->m_bRestartPending = 0;
      m_pWindow->m_nHeaterSetting = 2;
    }
  } else {
    SetStatus(u"Msg0029");
    ZEL_TRACE_MSG(Method("OnWriteDone").c_str(), "%s AdjustSetDataWithFile Result error : code = %d", m_Setup.word,
                  result);
    ShowMessage(m_Setup.write_failed);
  }
  EnableControls(1, false);
}

ui::LRESULT CScanCorrectionPage::OnCallBackEvent(ui::WPARAM notify) {
  // Taken out of the shared order context before a handler runs, and the reply fields are cleared
  // so that no old reply is left for the next order.
  const std::int32_t result = m_OrderContext.nResult;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  const auto id = static_cast<std::int32_t>(notify);
  // The notification carries the maintenance id of the finished order. An id that is none of the
  // three is ignored.
  if (id == m_Setup.start_id)
    OnPrintStartDone(result);
  else if (id == m_Setup.pattern_id)
    OnPatternPrintDone(result);
  else if (id == m_Setup.write_id)
    OnWriteDone(result);
  return 0;
}

// Handles the follow-up message, the drying and poll timers and the buttons. Other messages, among
// them the roll timer, go on to CAdjustPage.
ui::LRESULT CScanCorrectionPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_PAGE_FOLLOW_UP:
      OnAidPermissionOn();
      return 0;
    case ui::WM_TIMER:
      if (w == kDryingTimer) {
        OnDryingTimer();
        return 0;
      }
      if (w == kScanPollTimer) {
        OnScanPollTimer();
        return 0;
      }
      break;
    case ui::WM_COMMAND: {
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      const int id = ui::LOWORD(w);
      // Built from m_Setup because the control ids differ between the derived pages. The common
      // buttons are tried first, then the page's own through OnInfoButton.
      const std::pair<int, void (CScanCorrectionPage::*)()> buttons[] = {
          {m_Setup.start_button, &CScanCorrectionPage::OnStartButton},
          {m_Setup.print_button, &CScanCorrectionPage::OnPrintButton},
          {m_Setup.scan_button, &CScanCorrectionPage::OnScanButton},
          {m_Setup.write_button, &CScanCorrectionPage::OnWriteButton},
          {m_Setup.help_button, &CScanCorrectionPage::OnClickedHelpButton}};
      for (const auto& [button, handler] : buttons)
        if (id == button) {
          (this->*handler)();
          return 0;
        }
      if (OnInfoButton(id)) return 0;
      break;
    }
    default:
      break;
  }
  return CAdjustPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
