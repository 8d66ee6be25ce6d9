#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>

#include "common/maker_brand.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "common/working_record_file.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/core/ref_table.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "maintenance/devicepicker/picker_common.h"
#include "maintenance/devicepicker/save_log.h"
#include "maintenance/uikit/control_utils.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;
namespace fs = std::filesystem;

namespace {
constexpr const char* kSource = "CumulativeErrorDlg";
enum : int { kIdList = 1071, kIdClose = 1072 };
constexpr ui::UINT_PTR kForegroundTimer = 1;
constexpr SkinKey kLabels[] = {{1073, u"StrErrorList00"},
                               {1074, u"StrErrorList01"},
                               {1075, u"StrErrorList02"},
                               {1076, u"StrErrorList03"},
                               {1077, u"StrErrorList04"}};

}  // namespace

CCumulativeErrorDlg::CCumulativeErrorDlg(ui::CWnd* parent, CCumulativeErrorDlg** slot, std::int32_t* user_level,
                                         CDataInterface* bridge, std::int32_t printer)
    : CNvfDialog(kSkinFamily, 108, nullptr),
      m_ppSlot(slot),
      m_pUserLevel(user_level),
      m_pBridge(bridge),
      m_nPrinterID(printer),
      m_pParent(parent) {}

void CCumulativeErrorDlg::PreApplyResources() {
  SetWindowText(u"DialogCumulativeError");
  m_List.SetWindowText(u"ListError");
  SetSkinKeys(this, kLabels);
  m_Close.SetWindowText(u"BtnClose");
}

ui::BOOL CCumulativeErrorDlg::OnInitDialog() {
  ZEL_TRACE_IN("CCumulativeErrorDlg::OnInitDialog");
  m_List.SubclassDlgItem(kIdList, this);
  m_Close.SubclassDlgItem(kIdClose, this);
  SubclassTexts(this, kLabels, &m_Texts);
  CNvfDialog::OnInitDialog();
  const int level = m_pUserLevel ? *m_pUserLevel : 1;
  std::u16string caption = GetWindowText() + u"  [P0011]";
  if (level == 93) caption += u"  [SS]";
  else if (level == 92) caption += u"  [AD]";
  if (const std::uint8_t* r = SavedRecordOf(m_pBridge, m_nPrinterID))
    caption += u"  " + RecordName(r) + u"  (" + RecordIdText(r) + u")";
  SetWindowText(caption);
  const ui::HWND list = m_List.m_hWnd;
  ui::SendMessageW(list, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
  // Column 0 untitled; 1 to 4 from labels 1074, 1077, 1075, 1076; widths
  // from the labels 1073, 1074, 1077, 1075, 1076.
  constexpr int kWidthLabels[5] = {1073, 1074, 1077, 1075, 1076};
  for (int c = 0; c < 5; ++c) {
    ui::CWnd* label = GetDlgItem(kWidthLabels[c]);
    std::u16string title = c == 0 || !label ? std::u16string() : label->GetWindowText();
    ui::RECT r{};
    if (label) label->GetWindowRect(&r);
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_TEXT | ui::LVCF_WIDTH | ui::LVCF_SUBITEM;
    col.fmt = ui::LVCFMT_LEFT;
    col.cx = r.right - r.left + 1;
    col.pszText = title.data();
    col.iSubItem = c;
    ui::SendMessageW(list, ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&col));
  }
  m_nDateDisplaySetting = m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0;
  ShowValue();
  return ui::TRUE;
}

void CCumulativeErrorDlg::ShowValue() {
  const std::u16string title = PickerText(m_pBridge, u"AppTitle");
  const std::u16string text = PickerText(m_pBridge, u"Msg0047");
  const std::u16string progress = PickerText(m_pBridge, u"Msg0072");
  CPickerWaitMessage busy(m_nPrinterID, title.c_str(), text.c_str(), progress.c_str(), m_hWnd, UM_TO_FOREGROUND, 100);
  char16_t folder[kZELPathChars] = {};
  ZELUtilGetAppDataPath(5, folder);
  m_strWorkingRecordPath = WorkingRecordPath(zel::U16Field(folder, kZELPathChars), m_nPrinterID);
  char16_t fetched[512] = {};
  if (m_pBridge && m_pBridge->GetErrorHistoryPath(m_nPrinterID, fetched) == 0) {
    const std::u16string temporary = zel::U16Field(fetched, 512);
    if (IsReceivedFile(temporary)) {
      std::error_code ec;
      fs::copy_file(zel::ToUtf8(temporary), zel::ToUtf8(m_strWorkingRecordPath), fs::copy_options::overwrite_existing,
                    ec);
      if (ec) ZEL_TRACE_MSG(kSource, "file write error");
      if (!fs::remove(zel::ToUtf8(temporary), ec) || ec) ZEL_TRACE_MSG(kSource, "file delete error");
    } else {
      // Received files are stored in the temporary folder only.
      ZEL_TRACE_MSG(kSource, "file outside the temporary folder: not taken");
    }
  }
  const ui::HWND list = m_List.m_hWnd;
  ui::SendMessageW(list, ui::LVM_DELETEALLITEMS, 0, 0);
  // The table of module ID 21; without it the rows lack its numbers and texts.
  CRefTable table;
  if (table.CheckFile() != 0) ZEL_TRACE_MSG(kSource, "error reference table not found");
  CZELWorkingRecordFile file;
  if (file.Load(m_strWorkingRecordPath.c_str()) != 0) {
    m_List.EnableWindow(ui::FALSE);
    return;
  }
  m_List.EnableWindow(ui::TRUE);
  const int level = m_pUserLevel ? *m_pUserLevel : 1;
  const int limit = level == 3 || level == 93 ? 1000 : 100;
  const int n = file.GetErrorCount();
  const bool branded = ZELUtilIsMakerBrand();
  std::map<std::int32_t, std::pair<std::u16string, std::u16string>> texts;
  for (int i = 0; i < limit && i < n; ++i) {
    WorkingErrorRecord e;
    if (file.GetError(n - 1 - i, e) != 0) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%d", i + 1);
    const int row = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
    zel::uikit::SetListCell(list, row, 0, zel::ToUtf16(number));
    zel::uikit::SetListCell(list, row, 2, FatalCodeText(zel::U16Field(e.szFatalErrorCode, kFatalErrorCodeChars)));
    char16_t date[kDateTextChars] = {};
    FormatDateTime(date, e.tTime, m_nDateDisplaySetting);
    zel::uikit::SetListCell(list, row, 3, zel::U16Field(date, kDateTextChars));
    // An error recurs: its texts are read from the table once.
    auto found = texts.find(e.nErrorNo);
    if (found == texts.end()) {
      auto info = std::make_unique<ErrorRefInfo>();
      *info = ErrorRefInfo{};
      std::pair<std::u16string, std::u16string> cells;
      if ((branded ? table.GetErrorMessage(info.get(), e.nErrorNo) : table.GetErrorInfo(info.get(), e.nErrorNo)) == 0)
        cells = {zel::U16Field(info->szErrorID, 16), zel::U16Field(info->szMessage[0], 256)};
      found = texts.emplace(e.nErrorNo, std::move(cells)).first;
    }
    if (!found->second.first.empty() || !found->second.second.empty()) {
      zel::uikit::SetListCell(list, row, 1, found->second.first);
      zel::uikit::SetListCell(list, row, 4, found->second.second);
    }
  }
}

void CCumulativeErrorDlg::OnBnClickedHistoryCloseButton() {
  ZEL_TRACE_IN("CCumulativeErrorDlg::OnBnClickedHistoryCloseButton");
  if (m_ppSlot) *m_ppSlot = nullptr;
  m_ppSlot = nullptr;
  DestroyWindow();
}

void CCumulativeErrorDlg::PostNcDestroy() { delete this; }

ui::BOOL CCumulativeErrorDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0 && static_cast<int>(w & 0xFFFF) == kIdClose) {
    OnBnClickedHistoryCloseButton();
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

ui::LRESULT CCumulativeErrorDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (IsSystemClose(msg, w)) return 0;
  switch (msg) {
    case UM_TO_FOREGROUND:
      SetTopMost(this, true);
      SetTimer(kForegroundTimer, 1);
      return 0;
    case ui::WM_TIMER:
      if (w == kForegroundTimer) {
        KillTimer(kForegroundTimer);
        ui::SetForegroundWindow(m_hWnd);
        SetTopMost(this, false);
      }
      return 0;
    default:
      break;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

bool OpenCumulativeErrorDialog(ui::CWnd* parent, CCumulativeErrorDlg** slot, std::int32_t* user_level,
                               CDataInterface* bridge, std::int32_t printer) {
  // Owned by the desktop.
  return ShowModeless(new (std::nothrow) CCumulativeErrorDlg(parent, slot, user_level, bridge, printer), slot, 108,
                      nullptr);
}

}  // namespace devicepicker
