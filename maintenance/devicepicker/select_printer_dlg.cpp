/*
 * Runs the printer-selection window, which lists the saved printers and opens the start, end,
 * information, maintenance and log functions for them. Requests come from buttons or as six
 * integers, at start and later by WM_COPYDATA, and the latter pass through DoCtrl. An entry in
 * m_Entries holds a printer's state and the slots of its child windows; children report their end
 * by private messages that WindowProc turns into state changes. UpdateButtons derives the buttons
 * from state, connection and user level, so it follows nearly any change. List row and entry index
 * must agree.
 */
#include "maintenance/devicepicker/select_printer_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/module_path.h"
#include "maintenance/carepanel/info/prn_info_dlg.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/pass_word_dlg.h"
#include "maintenance/devicepicker/save_log.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

// Rows by (connected + 2 x levelClass) x 7 + status; columns start check,
// end check, information, maintenance, cumulative error, register, service
// start/end, help, close.
const int kButtonStateTable[42][9] = {
    // levelClass 0, not connected
    {2, 1, 1, 1, 2, 0, 0, 2, 2}, {1, 1, 1, 1, 2, 0, 0, 2, 1}, {1, 1, 1, 1, 2, 0, 0, 2, 1},
    {1, 1, 1, 1, 2, 0, 0, 2, 2}, {1, 1, 1, 1, 2, 0, 0, 2, 2}, {1, 1, 1, 1, 1, 0, 0, 2, 2},
    {2, 1, 1, 1, 2, 0, 0, 2, 2},
    // levelClass 0, connected
    {1, 2, 2, 2, 2, 0, 0, 2, 2}, {1, 1, 1, 1, 2, 0, 0, 2, 1}, {1, 1, 1, 1, 2, 0, 0, 2, 1},
    {1, 2, 2, 2, 2, 0, 0, 2, 2}, {1, 2, 2, 2, 2, 0, 0, 2, 2}, {1, 1, 1, 1, 1, 0, 0, 2, 2},
    {2, 1, 1, 1, 2, 0, 0, 2, 2},
    // levelClass 1, not connected
    {2, 1, 1, 1, 2, 2, 0, 2, 2}, {1, 1, 1, 1, 2, 1, 0, 2, 1}, {1, 1, 1, 1, 2, 1, 0, 2, 1},
    {1, 1, 1, 1, 2, 2, 0, 2, 2}, {1, 1, 1, 1, 2, 2, 0, 2, 2}, {1, 1, 1, 1, 1, 2, 0, 2, 2},
    {2, 1, 1, 1, 2, 2, 0, 2, 2},
    // levelClass 1, connected
    {1, 2, 2, 2, 2, 2, 0, 2, 2}, {1, 1, 1, 1, 2, 1, 0, 2, 1}, {1, 1, 1, 1, 2, 1, 0, 2, 1},
    {1, 2, 2, 2, 2, 2, 0, 2, 2}, {1, 2, 2, 2, 2, 2, 0, 2, 2}, {1, 1, 1, 1, 1, 2, 0, 2, 2},
    {2, 1, 1, 1, 2, 2, 0, 2, 2},
    // levelClass 2, not connected
    {2, 1, 1, 1, 2, 2, 3, 2, 2}, {1, 1, 1, 1, 2, 1, 5, 2, 1}, {1, 1, 1, 1, 2, 1, 5, 2, 1},
    {1, 1, 1, 1, 2, 2, 5, 2, 2}, {1, 1, 1, 1, 2, 2, 5, 2, 2}, {1, 1, 1, 1, 1, 2, 5, 2, 2},
    {2, 1, 1, 1, 2, 2, 3, 2, 2},
    // levelClass 2, connected
    {1, 2, 2, 2, 2, 2, 4, 2, 2}, {1, 1, 1, 1, 2, 1, 5, 2, 1}, {1, 1, 1, 1, 2, 1, 5, 2, 1},
    {1, 2, 2, 2, 2, 2, 4, 2, 2}, {1, 2, 2, 2, 2, 2, 4, 2, 2}, {1, 1, 1, 1, 1, 2, 5, 2, 2},
    {2, 1, 1, 1, 2, 2, 3, 2, 2},
};

namespace {

constexpr const char* kSource = "SelectPrinterDlg";
// While the window is hidden, the same timer ID serves the check for windows still held, with
// another period.
constexpr ui::UINT_PTR kRefreshTimer = 1;
constexpr ui::UINT_PTR kForegroundTimer = 2;
constexpr int kResendDelayMs = 500;
// Hidden, the window looks every 2 s whether a printer window is still
// held and ends once none is; or the settings file's "HiddenRefreshTime"
// in milliseconds (not in the shipped file: tests ask for less).
constexpr int kHiddenRefreshMs = 2000;

int HiddenRefreshMs(CDataInterface* b) {
  return b ? ReadXmlTimeValue(b->m_szSettingsFile, u"HiddenRefreshTime", kHiddenRefreshMs) : kHiddenRefreshMs;
}
// Hides the window after a show the layer gives without WM_WINDOWPOSCHANGING.
constexpr ui::UINT kHideNow = ui::WM_USER + 100;
// The big (1) and small (0) window icon.
constexpr ui::UINT kSetIcon = 0x0080;

// Buttons and their keys; the index is the m_Buttons slot.
constexpr SkinKey kButtonKeys[] = {
    {kIdStartCheck, u"BtnStartCheck"},   {kIdEndCheck, u"BtnEndCheck"},         {kIdPrinterInfo, u"BtnPrnInfo"},
    {kIdMaintenance, u"BtnMaintenance"}, {kIdCumulativeError, u"BtnCumulativeError"}, {kIdSaveLog, u"BtnSaveLog"},
    {kIdRegisterPrinter, u"BtnRegistPrinter"}, {kIdServiceStartEnd, u"BtnSelectFunction"}, {kIdHelp, u"BtnHelp"},
    {kIdClose, u"BtnClose"},
};
constexpr SkinKey kTextKeys[] = {
    {kIdListTitle, u"StrRegPrnList"}, {kIdLine, u"Line1"},   {1016, u"StrGuid03"},        {1018, u"StrGuid05"},
    {1020, u"StrGuid07"},             {1022, u"StrGuid09"},  {1024, u"StrGuid11"},        {1080, u"StrGuid12"},
    {1023, u"StrGuid13"},             {1025, u"StrGuid15"},  {1002, u"StrSelPrnList01"},  {1003, u"StrSelPrnList02"},
    {1004, u"StrSelPrnList03"},       {1005, u"StrSelPrnList04"},
};

using CreatePrinterInfoDlgFn = void (*)(carepanel::CPrnInfoDlg**, ui::CWnd*, int*, CDataInterface*, int, std::int32_t,
                                        int, int, int, int);

// Used for the paint trace in WindowProc and nothing else.
int g_paint_count = 0;

// CarePanel's window is reached only through its vtable: CarePanel is
// loaded after this library, so no check may ask for its type information.
__attribute__((no_sanitize("vptr"))) ui::CWnd* AsWnd(carepanel::CPrnInfoDlg* window) {
  // The cast does not adjust the address, so it relies on the CWnd part lying at the start of the
  // CarePanel object.
  return reinterpret_cast<ui::CWnd*>(window);
}
__attribute__((no_sanitize("vptr"))) int RelayTo(carepanel::CPrnInfoDlg* window, ui::MSG* msg) {
  return window->RelayPreTranslateMessage(msg);
}
__attribute__((no_sanitize("vptr"))) bool MaintenanceOpen(carepanel::CPrnInfoDlg* window) {
  return window->m_pMaintenance != nullptr;
}

// GetKeyState reports a key that is down in the high bit; the low bit is the toggle state and is
// masked out.
bool KeyHeld(int vk) { return (ui::GetKeyState(vk) & 0x8000) != 0; }

void ListText(ui::HWND list, int row, int column, const std::u16string& text) {
  ui::LVITEMW item;
  item.mask = ui::LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  // The item structure wants a writable buffer, so the text is copied first.
  std::u16string copy = text;
  item.pszText = copy.data();
  ui::SendMessageW(list, ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&item));
}

void SelectRow(ui::HWND list, int row) {
  ui::LVITEMW item;
  item.stateMask = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
  item.state = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
  ui::SendMessageW(list, ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&item));
}

// The maintenance temporary folder's contents, the folder kept.
void EmptyFolder(const std::u16string& folder) {
  // The name is empty when the constructor got no application data path; nothing is removed then.
  if (folder.empty()) return;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(zel::ToUtf8(folder), ec)) {
    std::error_code rec;
    // The error code is dropped, so an entry that can't be removed does not stop the removal of
    // the rest.
    std::filesystem::remove_all(e.path(), rec);
  }
}

}  // namespace

// Folds the user levels into the three groups of the button table: 2 and 92 give 1, 3 and 93 give
// 2, and other values, 1 among them, give 0.
int LevelClass(int level) {
  if (level == 2 || level == 92) return 1;
  if (level == 3 || level == 93) return 2;
  return 0;
}

// Status must be 0 to 6 and the class 0 to 2, which spans the 42 rows. Class 1, connected, status
// 3 gives (1 + 2) x 7 + 3 = row 24.
int ButtonStateRow(int level_class, bool connected, int status) {
  return ((connected ? 1 : 0) + 2 * level_class) * 7 + status;
}

ui::BOOL CExListCtrl::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  return CNvfListCtrl::OnChildNotify(msg, w, l, result);
}

ui::LRESULT CExListCtrl::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_NOTIFY) {
    // The header's columns keep their widths and order.
    const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
    // A nonzero answer to the start of tracking makes the header refuse the drag.
    if (hdr && (hdr->code == ui::HDN_BEGINTRACKW || hdr->code == ui::HDN_ENDTRACKW)) return 1;
    // Answered here, so the base class does not see header clicks.
    if (hdr && (hdr->code == ui::HDN_ITEMCLICKW)) return 0;
  }
  return CNvfListCtrl::WindowProc(msg, w, l);
}

// ---- the window ----

CSelectPrinterDlg::CSelectPrinterDlg(std::int32_t* user_level, CDataInterface* bridge)
    : CNvfDialog(kSkinFamily, kSelectPrinterTemplate, nullptr), m_pUserLevel(user_level), m_pBridge(bridge) {
  char16_t folder[kZELPathChars] = {};
  // If the path can't be had, the folder name stays empty and the destructor's clean-up does
  // nothing.
  if (ZELUtilGetAppDataPath(1, folder) == 0) {
    m_strTemporaryFolder = zel::U16Field(folder, kZELPathChars);
    std::error_code ec;
    std::filesystem::create_directories(zel::ToUtf8(m_strTemporaryFolder), ec);
  }
}

CSelectPrinterDlg::~CSelectPrinterDlg() {
  // The workers are joined before the rest is released, because destroying a joinable std::thread
  // ends the program and a running worker still uses the bridge. This can wait a while: a resend
  // sleeps 500 ms first, and a log save runs until its transfer is done.
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  m_pSaveLogBusy.reset();
  if (row_images_) ui::ImageList_Destroy(row_images_);
  if (m_hCarePanel) zel::FreeModule(m_hCarePanel);
  EmptyFolder(m_strTemporaryFolder);
}

ui::INT_PTR CSelectPrinterDlg::DoModal() {
  PickerResourceScope scope;
  scope_ = &scope;
  const ui::INT_PTR result = CNvfDialog::DoModal();
  scope_ = nullptr;
  // Later boxes of this thread find no owner that is gone.
  if (ui::GetThreadMainWnd() == this) ui::SetThreadMainWnd(nullptr);
  return result;
}

void CSelectPrinterDlg::PreApplyResources() {
  SetWindowText(u"DialogPrinterSelect");
  SetSkinKeys(this, kButtonKeys);
  SetSkinKeys(this, kTextKeys);
  if (ui::CWnd* c = GetDlgItem(kIdPrinterList)) c->SetWindowText(u"ListPrinter");
}

ui::BOOL CSelectPrinterDlg::OnInitDialog() {
  ZEL_TRACE_IN("CSelectPrinterDlg::OnInitDialog");
  // The modal loop starts after this, and other windows opened from it need their own bundle, so
  // the picker's bundle is not kept longer than the template needs it.
  if (scope_) scope_->Restore();
  for (std::size_t i = 0; i < std::size(kButtonKeys); ++i) m_Buttons[i].SubclassDlgItem(kButtonKeys[i].id, this);
  SubclassTexts(this, kTextKeys, &m_Texts);
  m_List.SubclassDlgItem(kIdPrinterList, this);
  CNvfDialog::OnInitDialog();

  if (ui::HICON icon = ui::LoadIconW(PickerBundle(), ui::MAKEINTRESOURCEW(113))) {
    SendMessage(kSetIcon, 1, reinterpret_cast<ui::LPARAM>(icon));
    SendMessage(kSetIcon, 0, reinterpret_cast<ui::LPARAM>(icon));
  }
  ui::SetThreadMainWnd(this);
  // Centred on the work area.
  ui::RECT work{};
  ui::SystemParametersInfoW(ui::SPI_GETWORKAREA, 0, &work, 0);
  ui::RECT own{};
  GetWindowRect(&own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  SetWindowPos(nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, 0,
               0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  // UpdateButtons builds the caption from this saved text each time; starting from the current
  // caption would pile up the suffixes.
  m_strSavedTitle = GetWindowText();

  // Four equal columns titled by the hidden header labels.
  const ui::HWND list = m_List.m_hWnd;
  ui::RECT client{};
  m_List.GetClientRect(&client);
  ui::SendMessageW(list, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
  for (int c = 0; c < 4; ++c) {
    ui::CWnd* label = GetDlgItem(1002 + c);
    std::u16string title = label ? label->GetWindowText() : std::u16string();
    if (label) label->ShowWindow(ui::SW_HIDE);
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_TEXT | ui::LVCF_WIDTH | ui::LVCF_SUBITEM;
    col.fmt = ui::LVCFMT_LEFT;
    col.cx = (client.right - client.left) / 4;
    col.pszText = title.data();
    col.iSubItem = c;
    ui::SendMessageW(list, ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&col));
  }
  if (const ui::HWND header = reinterpret_cast<ui::HWND>(ui::SendMessageW(list, ui::LVM_GETHEADER, 0, 0)))
    ui::EnableWindow(header, ui::FALSE);
  // A 1 x 24 image list is there to make the rows 24 pixels high.
  row_images_ = ui::ImageList_Create(1, 24, ui::ILC_COLOR32, 1, 0);
  if (row_images_) ui::SendMessageW(list, ui::LVM_SETIMAGELIST, ui::LVSIL_SMALL, reinterpret_cast<ui::LPARAM>(row_images_));

  // The entries must exist before DoCtrl below, which looks the requested printer up in them and
  // falls back to plain selection when it finds none.
  RefreshPrnList();
  if (ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0) > 0) SelectRow(list, 0);
  m_strPowerOn = PickerText(m_pBridge, u"PowerOn");
  m_strPowerOff = PickerText(m_pBridge, u"PowerOff");
  UpdateButtons();
  // The request given at start takes the same way as one that arrives later by WM_COPYDATA.
  DoCtrl(m_nRequestKind, m_nCurrentPrinter, m_nRequestedLevel, m_nSelectVisible, m_nInfoVisible,
         m_nMaintenanceVisible);
  if (m_pBridge) {
    WriteXmlHwnd(m_pBridge->m_szSettingsFile, reinterpret_cast<std::uintptr_t>(m_hWnd));
    // The resend worker finds its target window through this field.
    m_pBridge->m_hSelectWindow = m_hWnd;
  }
  SetTimer(kRefreshTimer, 5000);
  return ui::TRUE;
}

// ---- list and buttons ----

void CSelectPrinterDlg::RefreshPrnList() {
  const ui::HWND list = m_List.m_hWnd;
  // Row i and m_Entries[i] are written in the same pass from the same sorted order. The rest of
  // the class relies on that and uses the selected row as an entry index, so rows must not be
  // sorted or inserted elsewhere.
  ui::SendMessageW(list, ui::LVM_DELETEALLITEMS, 0, 0);
  m_nPrinterCount = 0;
  if (!m_pBridge || !m_pBridge->GetSavedPrinters()) return;
  const int count = m_pBridge->m_iSavedPrinterCount;
  // A count outside the entry array leaves the list empty and m_nPrinterCount at 0.
  if (count < 1 || count > kMaxEntries) return;
  m_nPrinterCount = count;
  std::vector<const std::uint8_t*> records;
  for (int i = 0; i < count; ++i) records.push_back(m_pBridge->m_SavedPrinters[i]);
  // Sorts pointers by name; printers with equal names keep the bridge's order, so the rows don't
  // swap between refreshes.
  std::stable_sort(records.begin(), records.end(),
                   [](const std::uint8_t* a, const std::uint8_t* b) { return RecordName(a) < RecordName(b); });
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* r = records[static_cast<std::size_t>(i)];
    PrinterEntry& e = m_Entries[i];
    e.printerId = RecordPrinterId(r);
    // A refresh sets the listed entries to idle. A caller that must keep running states has to
    // save them first, as EndChild does.
    e.state = kEntryIdle;
    std::u16string name = RecordName(r);
    std::memset(e.name, 0, sizeof e.name);
    // A name of 64 characters fills the field without a terminator, so it must be read with its
    // length, as OnTimer does.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 64), e.name);
    ui::LVITEMW item;
    item.mask = ui::LVIF_TEXT | ui::LVIF_PARAM;
    item.iItem = i;
    item.pszText = name.data();
    item.lParam = static_cast<ui::LPARAM>(e.printerId);
    ui::SendMessageW(list, ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
    ListText(list, i, 1, RecordSecondText(r));
    ListText(list, i, 2, RecordIdText(r));
    // Online needs both a connection and a printer state other than 0; a connected printer in
    // state 0 is shown as offline.
    const bool online = m_pBridge->m_pfnZEL_ClientIsConnected(e.printerId) == 1 &&
                        m_pBridge->m_pfnZEL_ClientGetPrinterState(e.printerId) != 0;
    e.onlineFlag = online ? 16 : 0;
    ListText(list, i, 3, online ? m_pBridge->m_szOnlineText : m_pBridge->m_szOfflineText);
  }
}

// Gives -1 when no row is selected, so callers check the range before they index m_Entries.
int CSelectPrinterDlg::SelectedIndex() const {
  return static_cast<int>(ui::SendMessageW(m_List.m_hWnd, ui::LVM_GETNEXTITEM, static_cast<ui::WPARAM>(-1),
                                           ui::LVNI_SELECTED));
}

// Free slots are skipped because their ID has no meaning. Messages carry printer IDs and not
// indexes, and -1 tells their handlers that the printer is not listed.
int CSelectPrinterDlg::EntryOf(std::int32_t printer) const {
  for (int i = 0; i < kMaxEntries; ++i)
    if (m_Entries[i].state != kEntryFree && m_Entries[i].printerId == printer) return i;
  return -1;
}

void CSelectPrinterDlg::EnableButton(int id, bool enable) {
  if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(enable ? ui::TRUE : ui::FALSE);
}

void CSelectPrinterDlg::UpdateButtons() {
  const int level = m_pUserLevel ? *m_pUserLevel : 1;
  const int level_class = LevelClass(level);
  // Levels 2 and 3 share their table rows with 92 and 93 but do not get the log button, so it is
  // decided here and not by the table.
  const bool save_log_shown = level == 92 || level == 93;
  for (int id : {kIdSaveLog, kIdSaveLogGuide})
    if (ui::CWnd* c = GetDlgItem(id)) c->ShowWindow(save_log_shown ? ui::SW_SHOW : ui::SW_HIDE);
  const int selected = SelectedIndex();
  bool connected = false;
  // Status 5 stands for no usable selection, and its rows disable the printer functions. It also
  // catches entry states outside 0 to 4.
  int status = 5;
  if (selected >= 0 && selected < kMaxEntries && m_pBridge && m_pBridge->m_pfnZEL_ClientIsConnected) {
    const PrinterEntry& e = m_Entries[selected];
    connected = m_pBridge->m_pfnZEL_ClientIsConnected(e.printerId) == 1;
    status = e.state >= 0 && e.state <= 4 ? e.state : 5;
    // Printer state 0 selects the rows of status 6, except over status 1 and 2: their rows keep
    // the close button disabled while a start or end is running, and that must not be lost.
    if (status != 1 && status != 2 && m_pBridge->m_pfnZEL_ClientGetPrinterState(e.printerId) == 0) status = 6;
  }
  EnableButton(kIdSaveLog, selected >= 0 && selected < kMaxEntries && m_Entries[selected].saveLogRunning == 0);
  int values[9];
  std::copy_n(kButtonStateTable[ButtonStateRow(level_class, connected, status)], 9, values);
  // The table knows just the selected printer, so this loop adds what the others forbid. An
  // information or maintenance state on any entry disables registration; a starting or ending one
  // disables closing too. After the latter nothing more can be taken away, hence the break.
  for (const PrinterEntry& e : m_Entries) {
    if ((e.state == kEntryInformation || e.state == kEntryMaintenance) && values[5] == 2) values[5] = 1;
    if (e.state == kEntryStarting || e.state == kEntryEnding) {
      if (values[5] == 2) values[5] = 1;
      if (values[8] == 2) values[8] = 1;
      break;
    }
  }
  ui::CWnd* focus = ui::CWnd::GetFocus();
  for (int i = 0; i < 9; ++i) {
    ui::CWnd* button = GetDlgItem(kTableButtons[i]);
    if (!button) continue;
    // Table values: 0 hides the button, 1 shows it disabled, 2 enables it, 3 enables it with the
    // power-on caption, 4 enables it with the power-off caption, and 5 shows the power-on caption
    // disabled. Row 35, class 2 connected and status 0, has 4 in the service column, so that
    // button is enabled and reads power off.
    const int v = values[i];
    button->ShowWindow(v == 0 ? ui::SW_HIDE : ui::SW_SHOW);
    button->EnableWindow(v == 2 || v == 3 || v == 4 ? ui::TRUE : ui::FALSE);
    const std::u16string* caption = v == 3 || v == 5 ? &m_strPowerOn : v == 4 ? &m_strPowerOff : nullptr;
    // This runs on each refresh tick, so the text is set when it differs and the button isn't
    // repainted for nothing.
    if (caption && !caption->empty() && button->GetWindowText() != *caption) button->SetWindowText(*caption);
    // The first seven table columns have a guide text, which is shown and hidden with its button.
    if (i < 7)
      if (ui::CWnd* guide = GetDlgItem(kTableGuides[i])) guide->ShowWindow(v == 0 ? ui::SW_HIDE : ui::SW_SHOW);
  }
  // A disabled control that keeps the focus would leave the keyboard dead. The focus goes to the
  // next usable tab stop, or to the list if there is none.
  if (focus && !focus->IsWindowEnabled()) {
    ui::HWND next = ui::GetNextDlgTabItem(m_hWnd, focus->m_hWnd, ui::FALSE);
    if (next && next != focus->m_hWnd && ui::IsWindowEnabled(next) && ui::IsWindowVisible(next))
      ui::SetFocus(next);
    else
      m_List.SetFocus();
  }
  std::u16string title = m_strSavedTitle + u"  [P0001]";
  if (level_class == 2) title += u"  [SS]";
  else if (level_class == 1) title += u"  [AD]";
  if (GetWindowText() != title) SetWindowText(title);
}

// ---- requests ----

void CSelectPrinterDlg::DoCtrl(std::int32_t kind, std::int32_t printer, std::int32_t level,
                               std::int32_t select_visible, std::int32_t info_visible,
                               std::int32_t maintenance_visible) {
  ZEL_TRACE_IN("CSelectPrinterDlg::DoCtrl");
  if (m_pUserLevel) {
    const int current = *m_pUserLevel;
    // A request can raise the level but not lower it: 1 may become 92 or 93, and 92 may become 93.
    // A request for 92 at level 93 changes nothing, and levels 2 and 3 are left alone.
    if ((current == 1 && (level == 92 || level == 93)) || (current == 92 && level == 93)) {
      *m_pUserLevel = level;
      m_nRequestedLevel = level;
    }
    if (m_pBridge) WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"UserLevel", *m_pUserLevel);
  }
  UpdateButtons();
  const int index = EntryOf(printer);
  // A printer that is not in the list turns the request into kind 0, which shows this window
  // instead.
  if (index < 0) kind = 0;
  if (kind == 0) {
    ZEL_TRACE_MSG(kSource, "Showing the Printer select dialog");
    // The value 1 is a one-time order to the WM_WINDOWPOSCHANGING handler, which turns a hide into
    // a show and sets it back to 0. It must be set before the calls below that trigger that
    // message.
    m_nSelectVisible = 1;
    ui::SetForegroundWindow(m_hWnd);
    ShowWindow(ui::SW_SHOW);
    if (index >= 0) m_Entries[index].state = kEntryIdle;
    UpdateButtons();
    return;
  }
  PrinterEntry& e = m_Entries[index];
  m_nSelectedIndex = index;
  if (kind == 1) {
    ZEL_TRACE_MSG(kSource, "Showing a startup dialog");
    if (e.state == kEntryEnding) {
      ShowPickerMessage(this, m_pBridge, u"Msg0035");
    } else if (CanStartCheck(index)) {
      StartUp(index, 1);
      // StartUp may have failed and left the slot null; it has then told the user itself. The end
      // check below follows the same pattern.
      if (e.startUpDialog) ui::SetForegroundWindow(reinterpret_cast<ui::CWnd*>(e.startUpDialog)->m_hWnd);
    }
    return;
  }
  if (kind == 2) {
    ZEL_TRACE_MSG(kSource, "Showing an end check dialog");
    if (e.state == kEntryStarting) {
      ShowPickerMessage(this, m_pBridge, u"Msg0035");
    } else if (CanEndCheck(index, 1)) {
      EndCheck(index, 1);
      if (e.endCheckDialog) ui::SetForegroundWindow(reinterpret_cast<ui::CWnd*>(e.endCheckDialog)->m_hWnd);
    }
    return;
  }
  ZEL_TRACE_MSG(kSource, "Showing a printer info dialog");
  if (e.state == kEntryStarting) {
    // The printer is still starting, so the request is sent again later. Requests 1 to 4 raise the
    // count from 0 to 4 and wait 500 ms each; the fifth finds 4 and gives up with a message, about
    // two seconds after the first. A nonzero count also keeps OnTimer from ending a hidden window
    // meanwhile.
    if (m_nRetryCount < 4) {
      ++m_nRetryCount;
      ZEL_TRACE_MSG(kSource, "Starting retry thread");
      StartResend(kind, printer, level, select_visible, info_visible, maintenance_visible);
    } else {
      ZEL_TRACE_MSG(kSource, "Failed to show printer info dialog by retry count expired");
      ShowPickerMessage(this, m_pBridge, u"Msg0035");
      m_nRetryCount = 0;
      if (m_pBridge && ReadXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction") != 0)
        WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"FixedFunction", 0);
    }
    return;
  }
  m_nRetryCount = 0;
  if (e.state == kEntryEnding) {
    ShowPickerMessage(this, m_pBridge, u"Msg0035");
    return;
  }
  // At least one of the two windows must be asked for with 0; otherwise the request ends here
  // without a change.
  if (info_visible == 0 || maintenance_visible == 0)
    DoPrnInfo(index, kind, printer, level, select_visible, info_visible, maintenance_visible);
}

void CSelectPrinterDlg::StartResend(std::int32_t kind, std::int32_t printer, std::int32_t level,
                                    std::int32_t select_visible, std::int32_t info_visible,
                                    std::int32_t maintenance_visible) {
  // The request is copied into the closure by value, so the worker does not depend on the dialog's
  // members or on this stack frame.
  struct Block {
    CDataInterface* bridge;
    std::int32_t values[6];
  } block{m_pBridge, {kind, printer, level, select_visible, info_visible, maintenance_visible}};
  workers_.emplace_back([block] {
    // doBeginThread_ReSendMsg: touches no window state, only sends.
    if (!block.bridge) return;
    const ui::HWND window = block.bridge->m_hSelectWindow;
    if (!window) return;
    ui::UiSleep(kResendDelayMs);
    ZEL_TRACE_MSG(kSource, "Sending WM_COPYDATA to this PrnUtility. kind = %d, visible = %d,%d,%d)", block.values[0],
                  block.values[3], block.values[4], block.values[5]);
    std::int32_t data[6];
    std::memcpy(data, block.values, sizeof data);
    ui::COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = sizeof data;
    cds.lpData = data;
    // SendMessageW returns after the window has handled the message, so the data on this stack
    // lives long enough. Its six 32-bit values make the 24 bytes that WindowProc checks for.
    ui::SendMessageW(window, ui::WM_COPYDATA, 0, reinterpret_cast<ui::LPARAM>(&cds));
    ZEL_TRACE_MSG(kSource, "Message sent to this PrnUtility.");
  });
}

bool CSelectPrinterDlg::CanStartCheck(int index) {
  PrinterEntry& e = m_Entries[index];
  // A start dialog that is already open is brought forward, and the answer is no so that a second
  // one isn't made.
  if (e.startUpDialog) {
    ui::SetForegroundWindow(reinterpret_cast<ui::CWnd*>(e.startUpDialog)->m_hWnd);
    return false;
  }
  // Brings the client's status up to date before it is read on the next line.
  m_pBridge->m_pfnZEL_ClientUpdateStatus(e.printerId);
  // The start applies to a printer in state 0; in another state the request ends without a
  // message.
  if (m_pBridge->m_pfnZEL_ClientGetPrinterState(e.printerId) != 0) return false;
  if (e.infoWindow) {
    ShowPickerMessage(this, m_pBridge, u"Msg0012");
    return false;
  }
  return true;
}

void CSelectPrinterDlg::StartUp(int index, int start_kind) {
  PrinterEntry& e = m_Entries[index];
  // Set before the dialog opens, so the buttons are already locked when it appears. If it can't be
  // opened, the entry goes back to idle.
  e.state = kEntryStarting;
  UpdateButtons();
  CtrlPcTarget target{};
  // An unknown record gives address 0, and without the client info the hardware address keeps the
  // zeros of the initializer.
  target.address = RecordAddress(SavedRecordOf(m_pBridge, e.printerId));
  if (const std::uint8_t* info = m_pBridge->GetClientInfo(e.printerId, 1008)) std::memcpy(target.mac, info + 4, 6);
  if (!OpenStartUpDialog(this, &e.startUpDialog, target, start_kind, m_pBridge, e.printerId)) {
    ShowPickerMessage(this, m_pBridge, u"Msg0054");
    e.state = kEntryIdle;
    UpdateButtons();
  }
}

bool CSelectPrinterDlg::CanEndCheck(int index, int end_kind) {
  PrinterEntry& e = m_Entries[index];
  // An end check is under way if either of its two dialogs is open; the later one, the shutdown,
  // is preferred when bringing it forward.
  if (e.shutDownDialog || e.endCheckDialog) {
    ui::CWnd* w = e.shutDownDialog ? reinterpret_cast<ui::CWnd*>(e.shutDownDialog)
                                   : reinterpret_cast<ui::CWnd*>(e.endCheckDialog);
    ui::SetForegroundWindow(w->m_hWnd);
    return false;
  }
  m_pBridge->m_pfnZEL_ClientUpdateStatus(e.printerId);
  const int state = m_pBridge->m_pfnZEL_ClientGetPrinterState(e.printerId);
  // End kind 1 and the service end have different refusal texts.
  const char16_t* refusal = end_kind == 1 ? u"Msg0032" : u"Msg0076";
  switch (state) {
    case 2:
    case 3:
    case 8:
      // These printer states allow the end, but an open information window has to be closed first.
      if (e.infoWindow) {
        ShowPickerMessage(this, m_pBridge, u"Msg0012");
        return false;
      }
      return true;
    case 6: {
      // The lock is a probe: if it is granted it is released at once. State 6 refuses the end in
      // each case, and -5008 adds a message of its own before the refusal.
      const int lock = m_pBridge->m_pfnZEL_ClientLock(e.printerId, 3);
      if (lock == -5008) ShowPickerMessage(this, m_pBridge, u"Msg0082");
      if (lock == 0) {
        const int unlock = m_pBridge->m_pfnZEL_ClientUnlock(e.printerId, 3);
        if (unlock != 0) ZEL_TRACE_MSG(kSource, "ClientUnlock Fail : code = %d", unlock);
      }
      ShowPickerMessage(this, m_pBridge, e.infoWindow ? u"Msg0012" : refusal);
      return false;
    }
    case 0:
      ShowPickerMessage(this, m_pBridge, u"Msg0071");
      return false;
    default:
      ShowPickerMessage(this, m_pBridge, refusal);
      return false;
  }
}

void CSelectPrinterDlg::EndCheck(int index, int end_kind) {
  PrinterEntry& e = m_Entries[index];
  e.state = kEntryEnding;
  // Kept in the entry because the shutdown dialog is opened later, when the user's answer arrives
  // as UM_END_ENDCHECK, and OpenShutDown reads the kind from here.
  e.endKind = end_kind;
  UpdateButtons();
  if (!OpenEndCheckDialog(this, &e.endCheckDialog, end_kind, m_pBridge, e.printerId)) {
    ShowPickerMessage(this, m_pBridge, u"Msg0054");
    e.state = kEntryIdle;
    UpdateButtons();
  }
}

// Second step of an end check, reached from answer 1 or from a forced shutdown. Both have set the
// state to ending and stored endKind before.
void CSelectPrinterDlg::OpenShutDown(int index) {
  PrinterEntry& e = m_Entries[index];
  if (!OpenShutDownDialog(this, &e.shutDownDialog, e.endKind, m_pBridge, e.printerId)) {
    ShowPickerMessage(this, m_pBridge, u"Msg0054");
    return;
  }
  UpdateButtons();
}

void CSelectPrinterDlg::DoPrnInfo(int index, std::int32_t kind, std::int32_t printer, std::int32_t level,
                                  std::int32_t select_visible, std::int32_t info_visible,
                                  std::int32_t maintenance_visible) {
  auto create = m_hCarePanel ? zel::GetModuleFunction<CreatePrinterInfoDlgFn>(m_hCarePanel, "CreatePrinterInfoDlg")
                             : nullptr;
  // Without CarePanel or its function nothing can be opened, so this returns before the entry's
  // state is changed.
  if (!create) return;
  PrinterEntry& e = m_Entries[index];
  // Kinds 3 and 4 are also the entry states for information and maintenance, so the value is
  // stored as it is.
  if (kind == 3 || kind == 4) e.state = kind;
  UpdateButtons();
  if (!e.infoWindow) {
    ZEL_TRACE_MSG(kSource, "Starting printer info dialog");
    m_nCurrentPrinter = printer;
    // CarePanel's windows find their templates in CarePanel's bundle.
    if (ui::HINSTANCE bundle = CarePanelBundle()) ui::SetResourceInstance(bundle);
    // CarePanel writes the window into the slot whose address it gets. A slot that is still null
    // afterwards means the creation failed, and the entry goes back to idle.
    create(&e.infoWindow, this, m_pUserLevel, m_pBridge, kind, printer, level, select_visible, info_visible,
           maintenance_visible);
    ui::CWnd* window = e.infoWindow ? AsWnd(e.infoWindow) : nullptr;
    if (!window) {
      e.state = kEntryIdle;
      UpdateButtons();
    } else if (info_visible != 2) {
      window->ShowWindow(ui::SW_SHOW);
      ui::SetForegroundWindow(window->m_hWnd);
      window->EnableWindow(ui::TRUE);
      const ui::HWND foreground = ui::GetForegroundWindow();
      const ui::DWORD other = foreground ? ui::GetWindowThreadProcessId(foreground, nullptr) : 0;
      const ui::DWORD mine = ui::GetCurrentThreadId();
      // Windows limits which thread may change the foreground. Joining the input of the thread
      // that owns it lets the call below take effect; the join is undone at once, and it is left
      // out when both are the same thread.
      if (other && other != mine) ui::AttachThreadInput(mine, other, ui::TRUE);
      ui::BringWindowToTop(m_hWnd);
      if (other && other != mine) ui::AttachThreadInput(mine, other, ui::FALSE);
    }
  } else if (kind == 3 && info_visible != 2) {
    ZEL_TRACE_MSG(kSource, "Setting existing printer info to foreground.");
    // The window exists already and is shown again; creating another one would overwrite the slot
    // and lose the first.
    AsWnd(e.infoWindow)->ShowWindow(ui::SW_SHOW);
    ui::SetForegroundWindow(AsWnd(e.infoWindow)->m_hWnd);
    AsWnd(e.infoWindow)->EnableWindow(ui::TRUE);
  } else if (kind == 4 && maintenance_visible != 2) {
    ZEL_TRACE_MSG(kSource, "Setting maintenance dialog to foreground.");
    ZEL_TRACE_MSG(kSource, "Posting UM_SHOW_MAINTENANCE to myself.");
    // The existing information window gets the request, since the maintenance window belongs to it
    // and not to this dialog.
    AsWnd(e.infoWindow)->PostMessage(UM_SHOW_MAINTENANCE, 0, 0);
  }
  ZEL_TRACE_MSG(kSource, "Exitting DoPrinInfo.");
}

void CSelectPrinterDlg::ShowPassWordDlg(ui::HWND asker) {
  // The modal loop below keeps handling messages, so a second request can arrive while the prompt
  // is open. The pointer to the dialog on the stack marks that time and is cleared as soon as
  // DoModal returns.
  if (m_pPassWordDlg) {
    ui::SetForegroundWindow(m_pPassWordDlg->m_hWnd);
    return;
  }
  CPassWordDlg dlg(m_pUserLevel);
  m_pPassWordDlg = &dlg;
  dlg.DoModal();
  m_pPassWordDlg = nullptr;
  // The prompt has written a new level into the shared integer, or left it alone on cancel; the
  // settings file gets the value in both cases.
  if (m_pBridge && m_pUserLevel) WriteXmlIntValue(m_pBridge->m_szSettingsFile, u"UserLevel", *m_pUserLevel);
  UpdateButtons();
  if (asker) ui::SendMessageW(asker, UM_BRING_TO_TOP, 0, 0);
  // Later calls of DoPrnInfo pass this member on, so it has to follow the new level.
  if (m_pUserLevel) m_nRequestedLevel = *m_pUserLevel;
}

// ---- buttons ----

void CSelectPrinterDlg::OnBnClickedStartCheck() {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  m_nSelectedIndex = i;
  if (CanStartCheck(i)) StartUp(i, 1);
}

void CSelectPrinterDlg::OnBnClickedEndCheck() {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  m_nSelectedIndex = i;
  if (CanEndCheck(i, 1)) EndCheck(i, 1);
}

void CSelectPrinterDlg::OnBnClickedPrinterInfo(bool maintenance) {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  m_nSelectedIndex = i;
  m_nRequestKind = maintenance ? 4 : 3;
  m_nCurrentPrinter = m_Entries[i].printerId;
  // For the visibility values 0 asks for the window and 2 keeps it hidden. Information gives kind
  // 3 with 0 and 2, maintenance gives kind 4 with 2 and 0.
  m_nInfoVisible = maintenance ? 2 : 0;
  m_nMaintenanceVisible = maintenance ? 0 : 2;
  DoPrnInfo(i, m_nRequestKind, m_nCurrentPrinter, m_nRequestedLevel, m_nSelectVisible, m_nInfoVisible,
            m_nMaintenanceVisible);
}

void CSelectPrinterDlg::OnBnClickedServiceStartEnd() {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  m_nSelectedIndex = i;
  // One button serves both directions: a connected printer is ended and another one is started.
  // The kind 93 travels along and selects the service variants, such as the other refusal text in
  // CanEndCheck.
  if (m_pBridge->m_pfnZEL_ClientIsConnected(m_Entries[i].printerId) == 1) {
    if (CanEndCheck(i, 93)) EndCheck(i, 93);
  } else if (CanStartCheck(i)) {
    StartUp(i, 93);
  }
}

void CSelectPrinterDlg::OnBnClickedRegisterPrinter() {
  if (RunRegistPrinterDialog(m_pUserLevel, m_pBridge) < 0) ShowPickerMessage(this, m_pBridge, u"Msg0054");
  // Registration can change both the set and the order of the printers, so the list is built anew.
  // The reset to idle loses no running state, because UpdateButtons disables this button while an
  // entry is starting, ending or in information or maintenance.
  RefreshPrnList();
  if (ui::SendMessageW(m_List.m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0) > 0) SelectRow(m_List.m_hWnd, 0);
  UpdateButtons();
}

void CSelectPrinterDlg::OnBnClickedCumulativeError() {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  PrinterEntry& e = m_Entries[i];
  // The slot is filled while the dialog is open, so a second press shows the same dialog again.
  // This function leaves the entry's state alone and thus locks no other button.
  if (e.cumulativeErrorDialog) {
    auto* w = reinterpret_cast<ui::CWnd*>(e.cumulativeErrorDialog);
    w->ShowWindow(ui::SW_SHOW);
    ui::SetForegroundWindow(w->m_hWnd);
    w->EnableWindow(ui::TRUE);
    return;
  }
  if (!OpenCumulativeErrorDialog(this, &e.cumulativeErrorDialog, m_pUserLevel, m_pBridge, e.printerId))
    ShowPickerMessage(this, m_pBridge, u"Msg0054");
}

void CSelectPrinterDlg::OnBnClickedHelp() {
  const int level = m_pUserLevel ? *m_pUserLevel : 1;
  const std::u16string file = GetHelpFilePath(m_pBridge, level == 3 || level == 93);
  if (file.empty()) return;
  const std::u16string topic = file + u"::html/M0001.htm";
  ui::HtmlHelpW(ui::GetDesktopWindow(), topic.c_str(), ui::HH_DISPLAY_TOPIC, 0);
}

void CSelectPrinterDlg::OnBnClickedClose() {
  for (const PrinterEntry& e : m_Entries) {
    // Child dialogs keep pointers to slots in m_Entries, which go away with this object, so
    // closing is refused while an entry holds a window.
    if (e.HoldsWindow()) {
      ShowPickerMessage(this, m_pBridge, u"Msg0059");
      return;
    }
  }
  EndDialog(ui::IDOK);
}

void CSelectPrinterDlg::OnBnClickedSelprnSaveLogButton() {
  const int i = SelectedIndex();
  if (i < 0 || i >= kMaxEntries) {
    ShowPickerMessage(this, m_pBridge, u"Msg0001");
    return;
  }
  PrinterEntry& e = m_Entries[i];
  // Set before the save dialog opens: the refresh timer can run UpdateButtons during it, and this
  // flag keeps the log button disabled.
  e.saveLogRunning = 1;
  m_pFocusBeforeSaveLog = ui::CWnd::GetFocus();
  EnableButton(kIdSaveLog, false);
  std::u16string id_text(32, u'\0');
  {
    ui::LVITEMW item;
    // Column 2 shows the identification text, which becomes part of the proposed file name.
    item.iSubItem = 2;
    item.pszText = id_text.data();
    item.cchTextMax = static_cast<int>(id_text.size());
    const auto n = ui::SendMessageW(m_List.m_hWnd, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(i),
                                    reinterpret_cast<ui::LPARAM>(&item));
    id_text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  }
  std::u16string chosen;
  if (!AskSaveLogPath(this, m_pBridge, id_text, &chosen)) {
    // The user cancelled, so the flag, the button and the focus are put back; the timer was not
    // stopped yet.
    e.saveLogRunning = 0;
    UpdateButtons();
    if (m_pFocusBeforeSaveLog && ui::IsWindow(m_pFocusBeforeSaveLog->m_hWnd)) m_pFocusBeforeSaveLog->SetFocus();
    return;
  }
  // A refresh tick would call UpdateButtons and enable the buttons switched off below. EndSaveLog
  // starts the timer again.
  KillTimer(kRefreshTimer);
  for (int id : {kIdStartCheck, kIdEndCheck, kIdPrinterInfo, kIdMaintenance, kIdCumulativeError, kIdSaveLog,
                 kIdRegisterPrinter, kIdServiceStartEnd, kIdClose})
    EnableButton(id, false);
  // Help stays enabled and takes the focus, since the button that had it may just have been
  // disabled.
  if (ui::CWnd* help = GetDlgItem(kIdHelp)) help->SetFocus();
  const std::u16string title = PickerText(m_pBridge, u"AppTitle");
  const std::u16string text = PickerText(m_pBridge, u"Msg0095");
  m_pSaveLogBusy = std::make_unique<CPickerWaitMessage>(e.printerId, title.c_str(), text.c_str(), nullptr, m_hWnd,
                                                        UM_TO_FOREGROUND, 100);
  // The thread gets its own copy of the path but the plain bridge pointer, so the bridge must
  // outlive it; the destructor's join waits for it.
  workers_.emplace_back(SaveLogThread, m_hWnd, e.printerId, m_pBridge, chosen);
}

void CSelectPrinterDlg::EndSaveLog(std::int32_t printer, int result) {
  // The wait message is taken down before the result box appears. The entry is then looked up by
  // ID, and a printer no longer listed still gets its result shown.
  m_pSaveLogBusy.reset();
  const int i = EntryOf(printer);
  if (i >= 0) m_Entries[i].saveLogRunning = 0;
  UpdateButtons();
  SetTimer(kRefreshTimer, 5000);
  const char16_t* key = result == 0 ? u"Msg0068" : IsNetworkCode(result) ? u"Msg0096" : u"Msg0029";
  ShowPickerMessage(this, m_pBridge, key);
  if (m_pFocusBeforeSaveLog && ui::IsWindow(m_pFocusBeforeSaveLog->m_hWnd)) m_pFocusBeforeSaveLog->SetFocus();
}

// ---- messages ----

int CSelectPrinterDlg::RelayToInformationWindows(ui::MSG* msg) {
  for (PrinterEntry& e : m_Entries) {
    if (!e.infoWindow) continue;
    // A key is offered just to the information window it was typed in, that is, to the window
    // itself or the parent of the control with the focus.
    if (msg->hwnd != AsWnd(e.infoWindow)->m_hWnd && !ui::IsChild(AsWnd(e.infoWindow)->m_hWnd, msg->hwnd)) continue;
    if (const int handled = RelayTo(e.infoWindow, msg))
      return handled;
  }
  return 0;
}

ui::BOOL CSelectPrinterDlg::PreTranslateMessage(ui::MSG* msg) {
  if (msg && (msg->message == ui::WM_KEYDOWN || msg->message == ui::WM_SYSKEYDOWN)) {
    bool in_info = false;
    for (const PrinterEntry& e : m_Entries)
      in_info = in_info || (e.infoWindow && (msg->hwnd == AsWnd(e.infoWindow)->m_hWnd ||
                                             ui::IsChild(AsWnd(e.infoWindow)->m_hWnd, msg->hwnd)));
    const bool in_this = msg->hwnd == m_hWnd || ui::IsChild(m_hWnd, msg->hwnd);
    // Ctrl+Alt+S asks for the access code. Testing both the message's key and the held state makes
    // the order in which the keys go down irrelevant. It works from this window unless that is
    // hidden, and from an information window.
    if (KeyHeld(ui::VK_CONTROL) && KeyHeld(ui::VK_MENU) && (msg->wParam == 'S' || KeyHeld('S')) &&
        ((in_this && m_nSelectVisible != 2) || in_info)) {
      const int level = m_pUserLevel ? *m_pUserLevel : 1;
      bool maintaining = false;
      for (const PrinterEntry& e : m_Entries) {
        maintaining = maintaining || e.state == kEntryMaintenance;
        if (e.infoWindow && MaintenanceOpen(e.infoWindow)) maintaining = true;
      }
      // At levels 3 and 93 there is nothing higher to reach, and during maintenance the level must
      // stay as it is. The keystroke is consumed in these cases too.
      if (level != 3 && level != 93 && !maintaining) {
        // Climbs from the control with the focus to the first window that isn't a child, which
        // ShowPassWordDlg brings to the top again afterwards.
        ui::HWND top = msg->hwnd;
        while (top && (ui::GetWindowLongPtrW(top, ui::GWL_STYLE) & ui::WS_CHILD)) top = ui::GetParent(top);
        // Posted, so the modal prompt does not start inside the translation of this key message.
        PostMessage(UM_SHOW_PASSWORD, reinterpret_cast<ui::WPARAM>(top), 0);
      }
      return ui::TRUE;
    }
    if (in_info && RelayToInformationWindows(msg)) return ui::TRUE;
  }
  return CNvfDialog::PreTranslateMessage(msg);
}

void CSelectPrinterDlg::EndChild(std::int32_t printer, bool shut_down) {
  // The child windows hold their slots: states go back slot by slot.
  std::int32_t states[kMaxEntries], forced[kMaxEntries];
  // RefreshPrnList below sets the listed entries to idle, so the states of printers still busy are
  // saved before it.
  for (int i = 0; i < kMaxEntries; ++i) {
    states[i] = m_Entries[i].state;
    forced[i] = m_Entries[i].forcedShutDown;
  }
  RefreshPrnList();
  for (int i = 0; i < kMaxEntries; ++i) {
    PrinterEntry& e = m_Entries[i];
    const bool ended = e.printerId == printer && e.state != kEntryFree;
    e.state = ended ? kEntryIdle : states[i];
    // The forced mark is cleared just by the end of a shutdown; after a start it keeps the value
    // it has.
    if (shut_down) e.forcedShutDown = ended ? 0 : forced[i];
  }
  // Rebuilding the list dropped the selection, so the row last worked on is selected again if it
  // still exists.
  if (m_nSelectedIndex >= 0 && m_nSelectedIndex < m_nPrinterCount) SelectRow(m_List.m_hWnd, m_nSelectedIndex);
  m_List.SetFocus();
  UpdateButtons();
}

void CSelectPrinterDlg::OnTimer(ui::UINT_PTR id) {
  // A hidden window can't be closed by the user, so it ends itself once no entry holds a window. A
  // retry in progress counts as work, because its request is still to come back.
  if (m_nSelectVisible == 2 && m_nRetryCount == 0 &&
      std::none_of(std::begin(m_Entries), std::end(m_Entries), [](const PrinterEntry& e) { return e.HoldsWindow(); })) {
    KillTimer(kRefreshTimer);
    EndDialog(ui::IDOK);
    return;
  }
  if (id == kRefreshTimer) {
    if (!m_pBridge || !m_pBridge->GetSavedPrinters()) return;
    const int items = static_cast<int>(ui::SendMessageW(m_List.m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < items && i < kMaxEntries; ++i) {
      PrinterEntry& e = m_Entries[i];
      const std::uint8_t* r = SavedRecordOf(m_pBridge, e.printerId);
      // A listed printer without a saved record ends this pass; the next tick tries again.
      if (!r) return;
      const std::u16string name = RecordName(r);
      // The stored name is compared first, so an unchanged name causes no redraw on each tick.
      if (name != zel::U16Field(e.name, 64)) {
        ListText(m_List.m_hWnd, i, 0, name);
        std::memset(e.name, 0, sizeof e.name);
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 64), e.name);
      }
      const bool online = m_pBridge->m_pfnZEL_ClientIsConnected(e.printerId) == 1 &&
                          m_pBridge->m_pfnZEL_ClientGetPrinterState(e.printerId) != 0;
      e.onlineFlag = online ? 16 : 0;
      ListText(m_List.m_hWnd, i, 3, online ? m_pBridge->m_szOnlineText : m_pBridge->m_szOfflineText);
    }
    UpdateButtons();
  } else if (id == kForegroundTimer) {
    KillTimer(kForegroundTimer);
    // Second half of UM_TO_FOREGROUND: the window was made topmost to get it above the others, and
    // one tick later that is taken back so that it does not stay there.
    ui::SetForegroundWindow(m_hWnd);
    SetTopMost(this, false);
  }
}

ui::BOOL CSelectPrinterDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdStartCheck: OnBnClickedStartCheck(); return ui::TRUE;
      case kIdEndCheck: OnBnClickedEndCheck(); return ui::TRUE;
      case kIdPrinterInfo: OnBnClickedPrinterInfo(false); return ui::TRUE;
      case kIdMaintenance: OnBnClickedPrinterInfo(true); return ui::TRUE;
      case kIdCumulativeError: OnBnClickedCumulativeError(); return ui::TRUE;
      case kIdRegisterPrinter: OnBnClickedRegisterPrinter(); return ui::TRUE;
      case kIdServiceStartEnd: OnBnClickedServiceStartEnd(); return ui::TRUE;
      case kIdHelp: OnBnClickedHelp(); return ui::TRUE;
      case kIdClose: OnBnClickedClose(); return ui::TRUE;
      case kIdSaveLog: OnBnClickedSelprnSaveLogButton(); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

ui::BOOL CSelectPrinterDlg::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
  if (hdr && hdr->idFrom == static_cast<ui::UINT_PTR>(kIdPrinterList) && hdr->code == ui::LVN_ITEMCHANGED) {
    // A new selection changes the table row, so the buttons follow it at once and don't wait for
    // the refresh timer.
    UpdateButtons();
    if (result) *result = 0;
    return ui::TRUE;
  }
  return CNvfDialog::OnNotify(w, l, result);
}

ui::LRESULT CSelectPrinterDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  const auto printer = static_cast<std::int32_t>(w);
  switch (msg) {
    case ui::WM_COPYDATA: {
      // Taken only with the record's size and data.
      const auto* cds = reinterpret_cast<const ui::COPYDATASTRUCT*>(l);
      // Six 32-bit integers make 24 bytes. Another size or a null pointer is turned away with 0
      // before anything is copied.
      if (!cds || cds->cbData != 24 || !cds->lpData) return 0;
      std::int32_t v[6];
      std::memcpy(v, cds->lpData, sizeof v);
      DoCtrl(v[0], v[1], v[2], v[3], v[4], v[5]);
      return 1;
    }
    case ui::WM_TIMER:
      OnTimer(static_cast<ui::UINT_PTR>(w));
      return 0;
    case ui::WM_WINDOWPOSCHANGING:
      if (auto* pos = reinterpret_cast<ui::WINDOWPOS*>(l)) {
        if (m_nSelectVisible == 1) {
          ZEL_TRACE_MSG(kSource, "to front");
          if (pos->flags & ui::SWP_HIDEWINDOW) pos->flags = (pos->flags & ~ui::SWP_HIDEWINDOW) | ui::SWP_SHOWWINDOW;
          // The order to show is used up with this one message; later hides then go through as
          // asked.
          m_nSelectVisible = 0;
        } else if (m_nSelectVisible == 2) {
          ZEL_TRACE_MSG(kSource, "to hide");
          // The value 2 stays set, unlike 1, so each later attempt to show the window is turned
          // into a hide as well.
          if (pos->flags & ui::SWP_SHOWWINDOW) pos->flags = (pos->flags & ~ui::SWP_SHOWWINDOW) | ui::SWP_HIDEWINDOW;
          // Starting a timer with an ID in use replaces its period, so the 5000 ms refresh becomes
          // the shorter check, 2000 ms unless the settings file says otherwise.
          SetTimer(kRefreshTimer, HiddenRefreshMs(m_pBridge));
        }
      }
      break;
    case ui::WM_SHOWWINDOW:
      // A show that bypassed WM_WINDOWPOSCHANGING is turned the same way.
      if (w && m_nSelectVisible == 2) PostMessage(kHideNow, 0, 0);
      break;
    case kHideNow:
      // Tested again because the message was posted, and a request to show the window may have
      // come in between.
      if (m_nSelectVisible == 2 && IsWindowVisible()) {
        ZEL_TRACE_MSG(kSource, "to hide");
        ShowWindow(ui::SW_HIDE);
        SetTimer(kRefreshTimer, HiddenRefreshMs(m_pBridge));
      }
      return 0;
    case ui::WM_ACTIVATE:
      // The low word is nonzero on activation and l is the window that lost it. A hidden window
      // must not keep the activation, so it is handed back.
      if (!IsWindowVisible() && (w & 0xFFFF) != 0 && l != 0) {
        ui::SetActiveWindow(reinterpret_cast<ui::HWND>(l));
        return 0;
      }
      break;
    case ui::WM_PAINT:
      if (++g_paint_count >= 100) {
        ZEL_TRACE_MSG(kSource, "OnPaint is called 100 times");
        g_paint_count = 0;
      }
      break;
    case UM_TO_FOREGROUND:
      SetTopMost(this, true);
      SetTimer(kForegroundTimer, 1);
      return 0;
    case UM_SHOW_PASSWORD:
      // w carries the top window from which the code was asked for.
      ShowPassWordDlg(reinterpret_cast<ui::HWND>(w));
      return 0;
    case UM_END_STARTUP:
      EndChild(printer, false);
      return 0;
    case UM_END_SHUTDOWN:
      EndChild(printer, true);
      return 0;
    case UM_REFRESH:
      RefreshPrnList();
      UpdateButtons();
      return 0;
    case UM_END_ENDCHECK: {
      const int i = EntryOf(printer);
      if (i < 0) return 0;
      // The answers come from CEndCheckDlg: 2 cancels and returns the entry to idle, 1 goes on to
      // the shutdown dialog.
      if (l == 2) {
        m_Entries[i].state = kEntryIdle;
        UpdateButtons();
        m_List.SetFocus();
      } else if (l == 1) {
        OpenShutDown(i);
      }
      return 0;
    }
    case UM_FORCE_SHUTDOWN: {
      const int i = EntryOf(printer);
      if (i < 0) return 0;
      m_Entries[i].state = kEntryEnding;
      m_Entries[i].endKind = 1;
      // Marks the end as forced. The information window may close while the shutdown runs, and
      // without this mark its messages UM_END_MAINTENANCE and UM_END_PRNINFO would overwrite the
      // ending state. EndChild clears it when the shutdown reports its end.
      m_Entries[i].forcedShutDown = 1;
      UpdateButtons();
      OpenShutDown(i);
      return 0;
    }
    case UM_START_MAINTENANCE:
      if (const int i = EntryOf(printer); i >= 0) m_Entries[i].state = kEntryMaintenance;
      UpdateButtons();
      return 0;
    case UM_END_MAINTENANCE:
      // The information window outlives the maintenance window, so the entry falls back to
      // information and not to idle.
      if (const int i = EntryOf(printer); i >= 0 && !m_Entries[i].forcedShutDown) m_Entries[i].state = kEntryInformation;
      UpdateButtons();
      return 0;
    case UM_END_PRNINFO: {
      if (const int i = EntryOf(printer); i >= 0 && !m_Entries[i].forcedShutDown) m_Entries[i].state = kEntryIdle;
      // With the selection window hidden and the last information window gone, the raised level is
      // dropped to 1, so the next request starts from the lowest one.
      if (m_nSelectVisible == 2 && m_pUserLevel &&
          std::none_of(std::begin(m_Entries), std::end(m_Entries), [](const PrinterEntry& e) { return e.infoWindow; }))
        *m_pUserLevel = 1;
      UpdateButtons();
      return 0;
    }
    case UM_END_SAVELOG:
      EndSaveLog(printer, static_cast<int>(l));
      return 0;
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

}  // namespace devicepicker

extern "C" ZEL_EXPORT void DispSelectPrinterDlg(std::int32_t* user_level, CDataInterface* bridge, std::int32_t kind,
                                                std::int32_t printer, std::int32_t level, std::int32_t select_visible,
                                                std::int32_t info_visible, std::int32_t maintenance_visible) {
  try {
    auto dlg = std::make_unique<devicepicker::CSelectPrinterDlg>(user_level, bridge);
    // The request has to be stored before DoModal, because OnInitDialog hands it to DoCtrl.
    dlg->m_nRequestKind = kind;
    dlg->m_nCurrentPrinter = printer;
    dlg->m_nRequestedLevel = level;
    dlg->m_nSelectVisible = select_visible;
    dlg->m_nInfoVisible = info_visible;
    dlg->m_nMaintenanceVisible = maintenance_visible;
    char16_t care_panel[kZELPathChars] = {};
    if (ZELUtilGetModulePath(ZELSide_Operator, 16, 1, care_panel) == 0)
      dlg->m_hCarePanel = zel::LoadModule(zel::ToUtf8(care_panel));
    // Set before the dialog runs, since its first request can already show a message box that
    // takes its strings from the bridge.
    devicepicker::SetPickerBridge(bridge);
    // Blocks until the window ends; the dialog object is then destroyed, which joins the workers
    // and frees CarePanel.
    dlg->DoModal();
  } catch (const std::bad_alloc&) {
  }
}
