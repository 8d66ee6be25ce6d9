/*
 * Fills a list with a printer's stored errors and shows three counters, with clears and a text
 * save for level 93. ShowValue asks the bridge for the record file, moves it to m_strCopyPath and
 * reads the copy back; WriteHistoryFile reads that same copy, so a save does not fetch again.
 * Clear sends its order through the bridge and then runs ShowValue, which keeps the page in step
 * with the printer. m_bLoaded joins them: Clear sends nothing until ShowValue has run with a ready
 * printer. OnInitDialog sets m_nDateFormat before the first ShowValue because each row's date text
 * depends on it.
 */
#include "maintenance/pages/service/movement_history_dlg.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "common/maker_brand.h"
#include "common/module_path.h"
#include "common/working_record_file.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/core/received_files.h"
#include "maintenance/core/ref_table.h"
#include "maintenance/pages/service/file_choice.h"
#include "maintenance/uikit/control_utils.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {

// The buttons are shown and enabled as one set; WindowProc gives them the kinds 0, 1 and 2 in this
// same order.
constexpr int kClearButtons[3] = {kIdHistoryClear1, kIdHistoryClear2, kIdHistoryClear3};

// The error ID text and first message line of an error number; both empty
// when the lookup fails.
std::pair<std::u16string, std::u16string> ErrorTexts(CRefTable& table, bool branded, std::int32_t number) {
  auto info = std::make_unique<ErrorRefInfo>();
  *info = ErrorRefInfo{};
  // Both lookups return 0 on success. A branded build takes its text from GetErrorMessage, the
  // others from GetErrorInfo, and the callers pass the flag in so that it is read once per run and
  // not once per error.
  if ((branded ? table.GetErrorMessage(info.get(), number) : table.GetErrorInfo(info.get(), number)) != 0) return {};
  return {zel::U16Field(info->szErrorID, 16), zel::U16Field(info->szMessage[0], 256)};
}

// Turns a record's time into text in the date order the caller gives; the page passes
// m_nDateFormat, so the list and the saved file write dates alike.
std::u16string DateTimeText(std::int64_t time, int order) {
  char16_t text[kDateTextChars] = {};
  FormatDateTime(text, time, order);
  return zel::U16Field(text, kDateTextChars);
}

}  // namespace

// The loop skips a minus sign, so only digits count. For 987 the sum is 9 + 8 + 7 = 24, 24 % 10 is
// 4 and the letter is "E"; 1234 sums to 10 and gives "A", as does 0.
std::u16string TotalCountCheckLetter(std::int32_t total_print_count) {
  const std::string digits = std::to_string(total_print_count);
  int sum = 0;
  for (char c : digits)
    if (c >= '0' && c <= '9') sum += c - '0';
  return std::u16string(1, static_cast<char16_t>(u'A' + sum % 10));
}

std::u16string WorkingRecordCopyPath(std::int32_t printer) {
  char16_t folder[kZELPathChars] = {};
  ZELUtilGetAppDataPath(5, folder);
  return WorkingRecordPath(zel::U16Field(folder, kZELPathChars), printer);
}

CMovementHistoryDlg::CMovementHistoryDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kMovementHistoryTemplate) {
  m_pPageKey = u"DialogMovementHistory";
  // The column texts stand here in the order of their keys, which is not the order on screen:
  // kColumnLabels in OnInitDialog puts StrErrorList04 third, ahead of 02 and 03.
  m_Controls = {{kIdHistoryErrorGroup, u"GroupError", ControlKind::Button},
                {kIdHistoryList, u"ListError", ControlKind::Plain},
                {kIdHistoryColumn0, u"StrErrorList00", ControlKind::Text},
                {kIdHistoryColumn1, u"StrErrorList01", ControlKind::Text},
                {kIdHistoryColumn2, u"StrErrorList02", ControlKind::Text},
                {kIdHistoryColumn3, u"StrErrorList03", ControlKind::Text},
                {kIdHistoryColumn4, u"StrErrorList04", ControlKind::Text},
                {kIdHistoryClear1, u"BtnClear1", ControlKind::Button},
                {kIdHistoryGroup, u"GroupHistory", ControlKind::Button},
                {kIdHistoryTotalLabel, u"StrTotalPrint", ControlKind::Text},
                {kIdHistoryTotal, u"EditTotalPrint", ControlKind::Text},
                {kIdHistoryTotalUnit, u"StrTotalPrintUnit", ControlKind::Text},
                {kIdHistoryCheckGuide, u"StrChecksumGuide", ControlKind::Text},
                {kIdHistoryCheck, u"StrTotalPrintChecksum", ControlKind::Text},
                {kIdHistoryLine1, u"Line1", ControlKind::Plain},
                {kIdHistoryClear2, u"BtnClear2", ControlKind::Button},
                {kIdHistoryPrintLabel, u"StrPrint", ControlKind::Text},
                {kIdHistoryPrint, u"EditPrint", ControlKind::Text},
                {kIdHistoryPrintUnit, u"StrPrintUnit", ControlKind::Text},
                {kIdHistoryLine2, u"Line2", ControlKind::Plain},
                {kIdHistoryClear3, u"BtnClear3", ControlKind::Button},
                {kIdHistoryCleaningLabel, u"StrCleaning", ControlKind::Text},
                {kIdHistoryCleaning, u"EditCleaning", ControlKind::Text},
                {kIdHistoryCleaningUnit, u"StrCleaningUnit", ControlKind::Text},
                {kIdHistorySave, u"BtnSave", ControlKind::Button},
                {kIdHistoryHelp, u"BtnHelp", ControlKind::Button}};
}

// Gives null instead of throwing when there is no memory for the page object.
CMaintenancePage* MakeMovementHistoryDlg(const PageArguments& a) { return new (std::nothrow) CMovementHistoryDlg(a); }

ui::BOOL CMovementHistoryDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  LockWindow();
  // A branded build hides the check letter and its guide text. ShowValue still writes the letter,
  // into the hidden control.
  if (ZELUtilIsMakerBrand()) {
    ShowItem(kIdHistoryCheckGuide, false);
    ShowItem(kIdHistoryCheck, false);
  }
  for (int id : {kIdHistoryTotal, kIdHistoryPrint, kIdHistoryCleaning, kIdHistoryCheck}) SetItemText(id, u"");
  // The column titles' texts only give the titles and widths.
  for (int id : {kIdHistoryColumn0, kIdHistoryColumn1, kIdHistoryColumn2, kIdHistoryColumn3, kIdHistoryColumn4})
    ShowItem(id, false);
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdHistoryList);
  ui::SendMessageW(list, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
  // Column 0 untitled; titles of 2019, 2028, 2020, 2021; widths of the
  // title texts in the template.
  constexpr int kColumnLabels[5] = {kIdHistoryColumn0, kIdHistoryColumn1, kIdHistoryColumn4, kIdHistoryColumn2,
                                    kIdHistoryColumn3};
  // The title string has to live until the message returns, since pszText points into its buffer.
  // Column 0 gets an empty title even though its label exists; that label only lends its width.
  for (int c = 0; c < 5; ++c) {
    ui::CWnd* label = GetDlgItem(kColumnLabels[c]);
    std::u16string title = c == 0 || !label ? std::u16string() : label->GetWindowText();
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_TEXT | ui::LVCF_SUBITEM;
    col.fmt = ui::LVCFMT_LEFT;
    col.pszText = title.data();
    col.iSubItem = c;
    ui::SendMessageW(list, ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&col));
  }
  // A hidden label keeps its rectangle, so it can still be measured. A label 80 pixels wide gives
  // a column of 81; a missing label leaves the rectangle at zero and gives a width of 1.
  for (int c = 0; c < 5; ++c) {
    ui::RECT r{};
    if (ui::CWnd* label = GetDlgItem(kColumnLabels[c])) label->GetWindowRect(&r);
    ui::SendMessageW(list, ui::LVM_SETCOLUMNWIDTH, static_cast<ui::WPARAM>(c), r.right - r.left + 1);
  }
  // Must be set before ShowValue, which formats the rows with it. Without a bridge the format is
  // 0.
  m_nDateFormat = m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0;
  ShowValue(false);
  // Visibility depends on the user level and is decided once, here. ShowValue later only enables
  // or disables these buttons, so for other levels they stay hidden whatever the printer's state.
  const bool service = m_pUserLevel && *m_pUserLevel == 93;
  for (int id : kClearButtons) ShowItem(id, service);
  ShowItem(kIdHistorySave, service);
  ReleaseWindow(0);
  if (m_pWindow) m_pWindow->m_pFocusControl = &m_pWindow->m_Tree;
  return ui::TRUE;
}

// Clear and save are switched together, since both work on a record that ShowValue must have dealt
// with first.
void CMovementHistoryDlg::EnableClearAndSave(bool enable) {
  for (int id : kClearButtons) EnableItem(id, enable);
  EnableItem(kIdHistorySave, enable);
}

void CMovementHistoryDlg::ShowTotalCountCheck(std::int32_t total_print_count) {
  SetItemText(kIdHistoryCheck, TotalCountCheckLetter(total_print_count));
}

// Fetches the record, replaces the local copy and redraws everything from it. It can run
// repeatedly; after_clear tells it that Clear is the caller.
void CMovementHistoryDlg::ShowValue(bool after_clear) {
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdHistoryList);
  // With no ready printer the old rows and numbers are removed, so they cannot be taken for the
  // current state. Dashes replace the numbers, and m_bLoaded goes false so that Clear refuses to
  // send an order.
  if (!IsPrinterReady()) {
    ui::SendMessageW(list, ui::LVM_DELETEALLITEMS, 0, 0);
    ui::EnableWindow(list, ui::FALSE);
    for (int id : {kIdHistoryTotal, kIdHistoryPrint, kIdHistoryCleaning, kIdHistoryCheck}) SetItemText(id, u"-");
    m_bLoaded = false;
    EnableClearAndSave(false);
    return;
  }
  // Clear already holds a wait message of its own, so a second is not opened after a clear. The
  // optional keeps the message alive until the function returns.
  std::optional<CWaitMessage> busy;
  if (!after_clear) busy.emplace(100, m_pBridge, m_pWindow);
  m_strCopyPath = WorkingRecordCopyPath(m_nPrinterID);
  const std::int32_t kind = 1;
  char16_t fetched[512] = {};
  // 0 means that a path was delivered. A failed fetch does not end the method: the copy left by an
  // earlier fetch, if there is one, is loaded below.
  if (m_pBridge->GetMovementHistoryPath(m_nPrinterID, &kind, fetched) == 0) {
    const std::u16string received = zel::U16Field(fetched, 512);
    // Received files lie in the receive folder only: nothing else is
    // copied or deleted.
    if (IsReceivedFile(received)) {
      std::error_code ec;
      // copy_file does not create folders, so the parent must exist first. The result is not
      // tested here, because a folder that could not be made shows up as a failed copy, which is
      // traced.
      fs::create_directories(fs::path(zel::ToUtf8(m_strCopyPath)).parent_path(), ec);
      fs::copy_file(zel::ToUtf8(received), zel::ToUtf8(m_strCopyPath), fs::copy_options::overwrite_existing, ec);
      if (ec) ZEL_TRACE_MSG("CMovementHistoryDlg::ShowValue", "file write error");
      // remove returns false without an error when the file is already gone, so both the return
      // value and ec are looked at. The trace is the only effect; the display goes on.
      if (!fs::remove(zel::ToUtf8(received), ec) || ec) ZEL_TRACE_MSG("CMovementHistoryDlg::ShowValue", "file delete error");
    } else {
      ZEL_TRACE_MSG("CMovementHistoryDlg::ShowValue", "file outside the receive folder: not taken");
    }
  }
  CRefTable table;
  // Without a usable table the rows still appear with number, code and date; only the error ID and
  // the message stay blank.
  const bool table_usable = table.CheckFile() == 0;
  CZELWorkingRecordFile file;
  WorkingCounters counters;
  int count = 0;
  if (file.Load(m_strCopyPath.c_str()) == 0) {
    file.GetCounters(counters);
    count = file.GetErrorCount();
  }
  // The same converted value feeds the text and the check letter, so the letter fits the digits on
  // screen.
  const auto total = static_cast<std::int32_t>(counters.nTotalPrintCount);
  SetItemText(kIdHistoryTotal, zel::ToUtf16(std::to_string(total)));
  SetItemText(kIdHistoryPrint, zel::ToUtf16(std::to_string(static_cast<std::int32_t>(counters.nPrintCount))));
  SetItemText(kIdHistoryCleaning,
              zel::ToUtf16(std::to_string(static_cast<std::int32_t>(counters.nHeadCleaningCount))));
  ShowTotalCountCheck(total);
  // The rows are appended below, so those of an earlier run must go first or a refresh would show
  // them twice.
  ui::SendMessageW(list, ui::LVM_DELETEALLITEMS, 0, 0);
  ui::EnableWindow(list, ui::TRUE);
  const int level = m_pUserLevel ? *m_pUserLevel : 0;
  // The limit holds for the list only: levels 3 and 93 see up to 1000 errors, other levels 100,
  // while the save file is not cut by level.
  const int limit = level == 3 || level == 93 ? 1000 : 100;
  const bool branded = ZELUtilIsMakerBrand();
  // Each error number is looked up once per run. A failed lookup is kept too, as two empty texts,
  // and is not tried again.
  std::map<std::int32_t, std::pair<std::u16string, std::u16string>> texts;
  for (int n = 0; n < limit && n < count; ++n) {
    WorkingErrorRecord e;
    // Reads from the end, so the record stored last comes first. With 5 records, n = 0 reads index
    // 4 and n = 4 reads index 0. An unreadable record is skipped but keeps its number: if n = 1
    // fails, the first column runs 1, 3, 4, 5.
    if (file.GetError(count - 1 - n, e) != 0) continue;
    // The row comes from the present item count and not from n, so a skipped record leaves no
    // empty row.
    const int row = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
    zel::uikit::SetListCell(list, row, 0, zel::ToUtf16(std::to_string(n + 1)));
    zel::uikit::SetListCell(list, row, 2, FatalCodeText(zel::U16Field(e.szFatalErrorCode, kFatalErrorCodeChars)));
    zel::uikit::SetListCell(list, row, 3, DateTimeText(e.tTime, m_nDateFormat));
    if (table_usable) {
      auto found = texts.find(e.nErrorNo);
      if (found == texts.end()) found = texts.emplace(e.nErrorNo, ErrorTexts(table, branded, e.nErrorNo)).first;
      zel::uikit::SetListCell(list, row, 1, found->second.first);
      zel::uikit::SetListCell(list, row, 4, found->second.second);
    }
  }
  ui::InvalidateRect(list, nullptr, ui::TRUE);
  EnableClearAndSave(true);
  m_bLoaded = true;
}

// kind must be 0 to 2: it picks the trace name from kMethods and goes to the bridge unchanged as
// the kind of clear.
void CMovementHistoryDlg::Clear(std::int32_t kind) {
  static constexpr const char* kMethods[3] = {"CMovementHistoryDlg::OnBnClickedHistoryClearButton1",
                                              "CMovementHistoryDlg::OnBnClickedHistoryClearButton2",
                                              "CMovementHistoryDlg::OnBnClickedHistoryClearButton3"};
  ZEL_TRACE_IN(kMethods[kind]);
  LockWindow();
  if (IsPrinterReady() && m_bLoaded) {
    int rc = 0;
    {
      // The inner block ends the wait message before the result box opens. The refresh belongs
      // inside it, since ShowValue(true) shows no wait message itself.
      CWaitMessage busy(100, m_pBridge, m_pWindow);
      rc = m_pBridge->ClearMovementHistoryHelper(m_nPrinterID, kind);
      if (rc == 0) ShowValue(true);
      else ZEL_TRACE_MSG(kMethods[kind], "ClearMovementHistory error : code = %d", rc);
      busy.m_bBound = 0;
    }
    // The text depends on the clear order alone: Msg0070 for success, Msg0084 when someone else
    // holds the lock, Msg0029 for other failures. The outcome of the refresh does not change it.
    ShowMessage(rc == 0 ? u"Msg0070" : rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
  } else {
    ShowMessage(u"Msg0029");
  }
  ReleaseWindow(0);
}

bool CMovementHistoryDlg::WriteHistoryFile(const std::u16string& path, bool table_usable) {
  // Binary mode keeps the stream from altering line ends, which would break the two-byte
  // characters.
  std::ofstream out(zel::ToUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Writes UTF-16 with the low byte first, whatever the byte order of the machine: "A" (0x0041)
  // becomes the bytes 41 00. The FF FE mark written first tells readers this order.
  const auto put = [&](const std::u16string& line) {
    for (char16_t c : line) {
      const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      out.write(bytes, 2);
    }
  };
  // The result is cut at 511 characters. That is ample for the date and counter lines; error texts
  // do not pass through here but go straight to put.
  const auto line = [&](const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return zel::ToUtf16(text);
  };
  out.write("\xFF\xFE", 2);
  CZELWorkingRecordFile file;
  WorkingCounters counters;
  int count = 0;
  if (file.Load(m_strCopyPath.c_str()) == 0) {
    file.GetCounters(counters);
    count = file.GetErrorCount();
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  put(line("Date\t%02d/%02d/%02d %02d:%02d:%02d\r\n", (local.tm_year + 1900) % 1000, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
  put(u"Printer\tQM-8200\r\n");
  // The serial number is read from byte 4 of the saved printer record, at most 16 characters. When
  // the printer is not found the line is left out and the rest of the file is still written.
  if (const std::uint8_t* rec = m_pBridge ? m_pBridge->FindSavedPrinter(m_nPrinterID) : nullptr)
    put(u"Serial Number\t" + zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16) + u"\r\n");
  else
    ZEL_TRACE_MSG("CMovementHistoryDlg::OnBnClickedHistorySaveButton", "printer not in the printer table");
  put(line("Total Number Of Copies\t%d\r\n", static_cast<std::int32_t>(counters.nTotalPrintCount)));
  put(line("Number Of Copies\t%d\r\n", static_cast<std::int32_t>(counters.nPrintCount)));
  put(line("Number Of Head Cleaning\t%d\r\n", static_cast<std::int32_t>(counters.nHeadCleaningCount)));
  put(u"Error ID\tCode\tDate\tError Details\r\n");
  CRefTable table;
  const bool branded = ZELUtilIsMakerBrand();
  std::map<std::int32_t, std::pair<std::u16string, std::u16string>> texts;
  // Unlike the list, the file follows the stored order from index 0 and carries no row number.
  for (int i = 0; i < count; ++i) {
    WorkingErrorRecord e;
    if (file.GetError(i, e) != 0) break;
    // Stays empty without a usable table. The tabs are written all the same, so code and date keep
    // their columns.
    std::pair<std::u16string, std::u16string> cells;
    if (table_usable) {
      auto found = texts.find(e.nErrorNo);
      if (found == texts.end()) found = texts.emplace(e.nErrorNo, ErrorTexts(table, branded, e.nErrorNo)).first;
      cells = found->second;
    }
    const std::u16string code = FatalCodeText(zel::U16Field(e.szFatalErrorCode, kFatalErrorCodeChars));
    put(cells.first + u"\t" + code + u"\t" + DateTimeText(e.tTime, m_nDateFormat) + u"\t" + cells.second + u"\r\n");
  }
  // Closing flushes the last buffered bytes. The state is tested only afterwards, so a disk that
  // fills up at the very end still gives false.
  out.close();
  return static_cast<bool>(out);
}

// Every way out must pass ReleaseWindow, as the window is locked from here on, including while the
// file dialog is open.
void CMovementHistoryDlg::OnBnClickedHistorySaveButton() {
  ZEL_TRACE_IN("CMovementHistoryDlg::OnBnClickedHistorySaveButton");
  LockWindow();
  CRefTable table;
  const bool table_usable = table.CheckFile() == 0;
  const std::u16string path = AskFilePath(m_hWnd, true, String(u"FileKindMovementHistry"), u"txt",
                                          ui::OFN_OVERWRITEPROMPT | ui::OFN_PATHMUSTEXIST);
  if (path.empty()) {
    ReleaseWindow(0);
    return;
  }
  {
    // Append mode tests that the target can be opened without emptying a file that is already
    // there. WriteHistoryFile truncates it only after this test has passed.
    std::ofstream probe(zel::ToUtf8(path), std::ios::binary | std::ios::app);
    if (!probe) {
      // The target cannot be created: nothing saved, no message.
      ReleaseWindow(0);
      return;
    }
  }
  // A write or close that fails is reported as the failure it is.
  ShowMessage(WriteHistoryFile(path, table_usable) ? u"Msg0068" : u"Msg0029");
  ReleaseWindow(0);
}

void CMovementHistoryDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CMovementHistoryDlg::OnClickedHelpButton");
  ShowHelp(u"M0440.htm");
}

ui::LRESULT CMovementHistoryDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdHistoryClear1: Clear(0); return 0;
      case kIdHistoryClear2: Clear(1); return 0;
      case kIdHistoryClear3: Clear(2); return 0;
      case kIdHistorySave: OnBnClickedHistorySaveButton(); return 0;
      case kIdHistoryHelp: OnClickedHelpButton(); return 0;
      default: break;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
