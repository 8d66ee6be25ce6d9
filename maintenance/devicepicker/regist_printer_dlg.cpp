/*
 * Lets the user move printers between a list of registered ones and a list of search results.
 * Update fills the candidates through the bridge's search, and Register and Delete both run
 * MoveSelected, which moves rows and calls the client library for each printer. The two list
 * controls hold the working state: a row carries its texts and, as item data, the printer ID.
 * UpdateButtons derives the button states from the lists after a change, and m_bMoving holds it
 * off while rows are being moved in bulk.
 */
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

namespace {
enum : int {
  kIdRegistered = 1032,
  kIdUpdate = 1033,
  kIdRegist = 1034,
  kIdBack = 1035,
  kIdCandidates = 1036,
  kIdDelete = 1037,
  kIdHelp = 1069,
};
constexpr ui::UINT_PTR kSearchTimer = 1;
// The order fixes the m_Buttons index: 0 update, 1 register, 2 delete, 3 help, 4 back. Later code
// uses 0 to 2 as plain numbers, so a reordering here has to be followed there.
constexpr SkinKey kButtonKeys[5] = {{kIdUpdate, u"BtnUpdate"}, {kIdRegist, u"BtnRegist"}, {kIdDelete, u"BtnDelete"},
                                    {kIdHelp, u"BtnHelp"},     {kIdBack, u"BtnBack"}};
constexpr SkinKey kTextKeys[] = {{1039, u"Text1"},           {1040, u"Text2"},           {1066, u"StrRegist"},
                                 {1067, u"StrDelete"},       {1038, u"Line1"},           {1041, u"StrRegPrnList01"},
                                 {1042, u"StrRegPrnList02"}, {1043, u"StrRegPrnList03"}, {1044, u"StrRegPrnList04"},
                                 {1045, u"StrRegPrnList05"}, {1046, u"StrRegPrnList06"}};

std::u16string ItemText(ui::HWND list, int row, int column) {
  std::u16string text(260, u'\0');
  ui::LVITEMW item;
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const auto n = ui::SendMessageW(list, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(row),
                                  reinterpret_cast<ui::LPARAM>(&item));
  // The message returns the number of characters copied, which cuts the 260-character buffer to
  // the real text; a failure gives an empty string.
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

// Reads back the ID that AppendItem stored as item data with the first column.
std::int32_t ItemPrinter(ui::HWND list, int row) {
  ui::LVITEMW item;
  item.mask = ui::LVIF_PARAM;
  item.iItem = row;
  ui::SendMessageW(list, ui::LVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
  return static_cast<std::int32_t>(item.lParam);
}

int AppendItem(ui::HWND list, std::int32_t printer, const std::vector<std::u16string>& columns) {
  // The present count is the index after the last row, so the new row goes to the end.
  const int row = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::u16string text = columns[c];
    ui::LVITEMW item;
    // Item data belongs to the row and not to a column, so it is set just with the insertion of
    // column 0. The remaining columns are then written as texts of the existing row.
    item.mask = ui::LVIF_TEXT | (c == 0 ? ui::LVIF_PARAM : 0);
    item.iItem = row;
    item.iSubItem = static_cast<int>(c);
    item.pszText = text.data();
    item.lParam = static_cast<ui::LPARAM>(printer);
    ui::SendMessageW(list, c == 0 ? ui::LVM_INSERTITEMW : ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(row),
                     reinterpret_cast<ui::LPARAM>(&item));
  }
  return row;
}

int Count(ui::HWND list) { return static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0)); }
// The search starts after the given row: -1 begins at the top, and -1 comes back when no further
// row is selected.
int NextSelected(ui::HWND list, int after) {
  return static_cast<int>(ui::SendMessageW(list, ui::LVM_GETNEXTITEM, static_cast<ui::WPARAM>(after), ui::LVNI_SELECTED));
}
int Focused(ui::HWND list) {
  return static_cast<int>(ui::SendMessageW(list, ui::LVM_GETNEXTITEM, static_cast<ui::WPARAM>(-1), ui::LVNI_FOCUSED));
}
// Changing the state makes the list send LVN_ITEMCHANGED, so this leads back through OnNotify into
// UpdateButtons.
void Select(ui::HWND list, int row) {
  ui::LVITEMW item;
  item.stateMask = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
  item.state = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
  ui::SendMessageW(list, ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(row), reinterpret_cast<ui::LPARAM>(&item));
}
}  // namespace

CRegistPrinterDlg::CRegistPrinterDlg(std::int32_t* user_level, CDataInterface* bridge)
    : CNvfDialog(kSkinFamily, 104, nullptr), m_pUserLevel(user_level), m_pBridge(bridge) {}

ui::INT_PTR CRegistPrinterDlg::DoModal() {
  PickerResourceScope scope;
  scope_ = &scope;
  const ui::INT_PTR result = CNvfDialog::DoModal();
  scope_ = nullptr;
  // The image list from OnInitDialog is needed for as long as the lists are shown, hence the
  // release after the modal loop.
  if (row_images_) ui::ImageList_Destroy(row_images_);
  row_images_ = nullptr;
  return result;
}

void CRegistPrinterDlg::PreApplyResources() {
  SetWindowText(u"DialogRegistPrinter");
  m_Registered.SetWindowText(u"RegistPrinter");
  m_Candidates.SetWindowText(u"CandidatePrinter");
  for (int i = 0; i < 5; ++i) m_Buttons[i].SetWindowText(kButtonKeys[i].key);
  SetSkinKeys(this, kTextKeys);
}

ui::BOOL CRegistPrinterDlg::OnInitDialog() {
  ZEL_TRACE_IN("CRegistPrinterDlg::OnInitDialog");
  // The template has been read by now, so the former bundle goes back before the modal loop runs
  // on.
  if (scope_) scope_->Restore();
  m_Registered.SubclassDlgItem(kIdRegistered, this);
  m_Candidates.SubclassDlgItem(kIdCandidates, this);
  for (int i = 0; i < 5; ++i) m_Buttons[i].SubclassDlgItem(kButtonKeys[i].id, this);
  SubclassTexts(this, kTextKeys, &m_Texts);
  CNvfDialog::OnInitDialog();
  m_bMoving = false;
  m_strSavedTitle = GetWindowText();
  // Paired with ZEL_ClientQuitUtilization, which the Back button calls. Both are optional function
  // pointers and are tested before the call.
  if (m_pBridge && m_pBridge->m_pfnZEL_ClientBeginUtilization) m_pBridge->m_pfnZEL_ClientBeginUtilization();
  m_nSearchWait = 0;
  bool control_pc = false;
  // A failed query counts as no control PC. The result decides between five columns with network
  // details and four columns, so it has to be known before the columns are made.
  m_bControlPc = ZELUtilHasControlPC(control_pc) == 0 && control_pc;
  const int level = m_pUserLevel ? *m_pUserLevel : 1;
  SetWindowText(m_strSavedTitle + (m_bControlPc ? u"  [P0002]" : u"  [P0003]") + LevelSuffix(level));
  // The images are not meant to be seen: a list row is at least as high as its small image, so a 1
  // x 24 list makes the rows 24 pixels high.
  row_images_ = ui::ImageList_Create(1, 24, ui::ILC_COLOR32, 1, 0);
  for (ui::HWND list : {m_Registered.m_hWnd, m_Candidates.m_hWnd}) {
    ui::SendMessageW(list, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    ui::RECT client{};
    ui::GetClientRect(list, &client);
    const int width = client.right - client.left;
    const int columns = ColumnCount();
    const int part = m_bControlPc ? width / 5 : width / 4;
    for (int c = 0; c < columns; ++c) {
      // With a control PC the titles come from labels 1041 to 1045. Without one, the first three
      // come from 1041 to 1043 and the fourth from 1046.
      const int label = m_bControlPc ? 1041 + c : (c < 3 ? 1041 + c : 1046);
      ui::CWnd* l = GetDlgItem(label);
      std::u16string title = l ? l->GetWindowText() : std::u16string();
      ui::LVCOLUMNW col;
      col.mask = ui::LVCF_FMT | ui::LVCF_TEXT | ui::LVCF_WIDTH | ui::LVCF_SUBITEM;
      col.fmt = ui::LVCFMT_LEFT;
      // The fifth column takes what the division leaves over: at a width of 503, part is 100 and
      // this column gets 503 - 400 = 103.
      col.cx = m_bControlPc && c == 4 ? width - 4 * part : part;
      col.pszText = title.data();
      col.iSubItem = c;
      ui::SendMessageW(list, ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&col));
    }
    // A disabled header takes no mouse input, so the columns can't be resized or clicked.
    if (const ui::HWND header = reinterpret_cast<ui::HWND>(ui::SendMessageW(list, ui::LVM_GETHEADER, 0, 0)))
      ui::EnableWindow(header, ui::FALSE);
    if (row_images_) ui::SendMessageW(list, ui::LVM_SETIMAGELIST, ui::LVSIL_SMALL, reinterpret_cast<ui::LPARAM>(row_images_));
  }
  // These labels serve as the source of the column titles and are hidden once both lists have been
  // set up.
  for (int id = 1041; id <= 1046; ++id)
    if (ui::CWnd* l = GetDlgItem(id)) l->ShowWindow(ui::SW_HIDE);
  FillRegistered();
  if (Count(m_Registered.m_hWnd) > 0) Select(m_Registered.m_hWnd, 0);
  UpdateButtons();
  return ui::TRUE;
}

// Builds the columns in the order of the titles set in OnInitDialog; both branches must give as
// many texts as there are columns. FillRegistered and the search share it, so both lists look
// alike.
void CRegistPrinterDlg::InsertRecord(ui::HWND list, const std::uint8_t* r) {
  std::vector<std::u16string> columns = {RecordName(r), RecordSecondText(r), RecordIdText(r)};
  if (m_bControlPc) {
    const std::uint32_t a = RecordAddress(r);
    char dotted[32];
    // The highest byte comes first: 0x01020304 is written as 1, 2, 3 and 4 from left to right.
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    columns.push_back(zel::ToUtf16(dotted));
    std::u16string mac;
    // The hardware address is in bytes 4 to 9 of this block. Without the block the text stays
    // empty but is still pushed, so the row keeps five columns.
    if (const std::uint8_t* info = m_pBridge->GetClientInfo(RecordPrinterId(r), 1008)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", info[4], info[5], info[6], info[7], info[8],
                    info[9]);
      mac = zel::ToUtf16(text);
    }
    columns.push_back(mac);
  } else {
    columns.push_back(RecordThirdText(r));
  }
  AppendItem(list, RecordPrinterId(r), columns);
}

void CRegistPrinterDlg::FillRegistered() {
  const ui::HWND list = m_Registered.m_hWnd;
  ui::SendMessageW(list, ui::LVM_DELETEALLITEMS, 0, 0);
  // Zeroed before the early returns, so a missing bridge, a failed read or a count out of range
  // leaves an empty list and a matching count.
  m_nRegisteredCount = 0;
  if (!m_pBridge || !m_pBridge->GetSavedPrinters()) return;
  const int count = m_pBridge->m_iSavedPrinterCount;
  if (count < 1 || count > kBridgeSlots) return;
  std::vector<const std::uint8_t*> records;
  for (int i = 0; i < count; ++i) records.push_back(m_pBridge->m_SavedPrinters[i]);
  // Pointers are sorted and the bridge's records stay in place. Names compare by code unit, so
  // capitals come before small letters, and equal names keep the bridge's order.
  std::stable_sort(records.begin(), records.end(),
                   [](const std::uint8_t* a, const std::uint8_t* b) { return RecordName(a) < RecordName(b); });
  for (const std::uint8_t* r : records) InsertRecord(list, r);
  m_nRegisteredCount = count;
}

void CRegistPrinterDlg::OnBnClickedUpdate() {
  for (int id : std::initializer_list<int>{kIdRegistered, kIdCandidates, kIdUpdate, kIdHelp, kIdBack, 1039, 1040, 1066, 1067, kIdRegist, kIdDelete})
    if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(ui::FALSE);
  ui::SendMessageW(m_Candidates.m_hWnd, ui::LVM_DELETEALLITEMS, 0, 0);
  // Each press searches with a larger wait, 5, then 10, then 15, until the dialog is opened again.
  m_nSearchWait += 5;
  std::int32_t count = 0;
  std::uint8_t* found = m_pBridge ? m_pBridge->SearchNewPrinter(m_nSearchWait, &count) : nullptr;
  m_bMoving = true;
  // The result is one block of records laid end to end; a null result skips the loop.
  for (int i = 0; found && i < count; ++i) InsertRecord(m_Candidates.m_hWnd, found + static_cast<std::size_t>(i) * kSavedPrinterSize);
  m_bMoving = false;
  // The search hands over ownership of its buffer.
  delete[] found;
  // The controls come back in the timer handler and not here: clicks queued while the search held
  // up this thread then meet disabled controls and are dropped.
  SetTimer(kSearchTimer, 10);
}

void CRegistPrinterDlg::MoveSelected(ui::HWND from, ui::HWND to, int limit, bool regist) {
  m_bMoving = true;
  const int focused = Focused(from);
  int moved = 0;
  // The search restarts at the top after each move, because the deletion shifts the later rows.
  // With rows 1 and 3 selected, row 1 goes first and the old row 3 is then found as row 2.
  for (int row = NextSelected(from, -1); row >= 0 && moved < limit; row = NextSelected(from, -1)) {
    std::vector<std::u16string> columns;
    for (int c = 0; c < ColumnCount(); ++c) columns.push_back(ItemText(from, row, c));
    // Text and ID are read before the deletion below, which discards both.
    const std::int32_t printer = ItemPrinter(from, row);
    AppendItem(to, printer, columns);
    if (m_pBridge) {
      if (regist && m_pBridge->m_pfnZEL_ClientRegisterPrinter) m_pBridge->m_pfnZEL_ClientRegisterPrinter(printer);
      if (!regist && m_pBridge->m_pfnZEL_ClientUnregisterPrinter) m_pBridge->m_pfnZEL_ClientUnregisterPrinter(printer);
    }
    ui::SendMessageW(from, ui::LVM_DELETEITEM, static_cast<ui::WPARAM>(row), 0);
    ++moved;
  }
  m_bMoving = false;
  // Counted from the registered list in both directions, since it can be the source or the target;
  // the next registration takes its limit from this.
  m_nRegisteredCount = Count(m_Registered.m_hWnd);
  const int left = Count(from);
  // Selects the row that moved up into the old place, or the last one. If row 4 had the focus and
  // 3 rows are left, row 2 is taken.
  if (left > 0) Select(from, focused >= 0 && focused < left ? focused : left - 1);
  if (Count(to) > 0 && Focused(to) < 0) Select(to, 0);
}

void CRegistPrinterDlg::OnBnClickedRegist() {
  // The limit is the number of free slots, so surplus selected rows stay among the candidates.
  MoveSelected(m_Candidates.m_hWnd, m_Registered.m_hWnd, kBridgeSlots - m_nRegisteredCount, true);
  UpdateButtons();
  // The focus is placed after UpdateButtons, which may have disabled the button just pressed.
  if (Count(m_Candidates.m_hWnd) > 0) m_Buttons[1].SetFocus();
  else if (Count(m_Registered.m_hWnd) > 0) m_Registered.SetFocus();
  else m_Buttons[0].SetFocus();
}

void CRegistPrinterDlg::OnBnClickedDelete() {
  // Removal isn't bound by free slots, so the limit is set far above the number of printers the
  // registered list holds.
  MoveSelected(m_Registered.m_hWnd, m_Candidates.m_hWnd, kBridgeSlots * 100, false);
  UpdateButtons();
  if (Count(m_Registered.m_hWnd) > 0) m_Buttons[2].SetFocus();
  else if (Count(m_Candidates.m_hWnd) > 0) m_Candidates.SetFocus();
  else m_Buttons[0].SetFocus();
}

void CRegistPrinterDlg::UpdateButtons() {
  // Changes made in bulk would otherwise run this for row after row; the callers run it once
  // afterwards.
  if (m_bMoving) return;
  const int registered = Count(m_Registered.m_hWnd);
  m_Buttons[1].EnableWindow(registered < kBridgeSlots && Count(m_Candidates.m_hWnd) > 0 &&
                                    NextSelected(m_Candidates.m_hWnd, -1) >= 0
                                ? ui::TRUE
                                : ui::FALSE);
  m_Buttons[2].EnableWindow(registered > 0 && NextSelected(m_Registered.m_hWnd, -1) >= 0 ? ui::TRUE : ui::FALSE);
}

ui::BOOL CRegistPrinterDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdUpdate: OnBnClickedUpdate(); return ui::TRUE;
      case kIdRegist: OnBnClickedRegist(); return ui::TRUE;
      case kIdDelete: OnBnClickedDelete(); return ui::TRUE;
      case kIdHelp: {
        const int level = m_pUserLevel ? *m_pUserLevel : 1;
        const std::u16string file = GetHelpFilePath(m_pBridge, level == 3 || level == 93);
        if (!file.empty()) {
          const std::u16string topic = file + (m_bControlPc ? u"::html/M0002.htm" : u"::html/M0003.htm");
          ui::HtmlHelpW(ui::GetDesktopWindow(), topic.c_str(), ui::HH_DISPLAY_TOPIC, 0);
        }
        return ui::TRUE;
      }
      case kIdBack:
        if (m_pBridge && m_pBridge->m_pfnZEL_ClientQuitUtilization) m_pBridge->m_pfnZEL_ClientQuitUtilization();
        EndDialog(ui::IDOK);
        return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

ui::BOOL CRegistPrinterDlg::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
  if (hdr && hdr->code == ui::LVN_ITEMCHANGED &&
      (hdr->idFrom == static_cast<ui::UINT_PTR>(kIdRegistered) || hdr->idFrom == static_cast<ui::UINT_PTR>(kIdCandidates))) {
    UpdateButtons();
    if (result) *result = 0;
    return ui::TRUE;
  }
  return CNvfDialog::OnNotify(w, l, result);
}

ui::LRESULT CRegistPrinterDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_TIMER && w == kSearchTimer) {
    KillTimer(kSearchTimer);
    // Register and Delete are left out on purpose: UpdateButtons below decides them from the lists
    // and the selection.
    for (int id : std::initializer_list<int>{kIdRegistered, kIdCandidates, kIdUpdate, kIdHelp, kIdBack, 1039, 1040, 1066, 1067})
      if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(ui::TRUE);
    if (Count(m_Candidates.m_hWnd) > 0) Select(m_Candidates.m_hWnd, 0);
    UpdateButtons();
    m_Buttons[0].SetFocus();
    return 0;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

int RunRegistPrinterDialog(std::int32_t* user_level, CDataInterface* bridge) {
  try {
    CRegistPrinterDlg dlg(user_level, bridge);
    return static_cast<int>(dlg.DoModal());
  } catch (...) {
    // A negative result tells the caller that the dialog failed, and it shows a message for it.
    return -1;
  }
}

}  // namespace devicepicker
