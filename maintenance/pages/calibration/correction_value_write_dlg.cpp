/*
 * Lists the colour corrections found as files and starts writing the selected one.
 * RefreshCorrectionList gathers the files in m_lstCibFileInfo, folds them by file title into the
 * rows of m_correctionContainer and gives the list control just a row count; the cell texts are
 * fetched later through OnGetDispInfo. Selecting a row marks the files behind it and enables the
 * write button. The write ends with a window message that leads to OnFinishSetCorrectionValue.
 * Rows and files are tied together by title alone, compared without regard to case, so both sides
 * must derive it the same way.
 */
#include "maintenance/pages/calibration/correction_value_write_dlg.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "common/module_path.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"

namespace carepanel {

namespace ui = zel::ui;

CCorrectionValueWriteDlg::CCorrectionValueWriteDlg(const PageArguments& a)
    : CCalibrationBase(a, kCorrectionValueWriteTemplate) {
  m_pPageKey = u"DialogCorrectionValueWrite";
  m_OwnMembers = {{kIdCvwList, &m_List}};
  m_Controls = {{kIdCvwGroup, u"GroupCorrect", ControlKind::Button},
                {kIdCvwCaption, u"StrCorrect1", ControlKind::Text},
                {kIdCvwList, u"ListCorrect", ControlKind::Plain},
                {kIdCvwWrite, u"BtnWrite", ControlKind::Button},
                {kIdCvwLine, u"Line1", ControlKind::Text},
                {kIdCvwStatusCaption, u"StrCorrect2", ControlKind::Text},
                {kIdCvwStatus, u"StrStatus", ControlKind::Text},
                {kIdCvwHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakeCorrectionValueWriteDlg(const PageArguments& a) {
  // Gives null when there is no memory for the object, so the caller has to check the result.
  return new (std::nothrow) CCorrectionValueWriteDlg(a);
}

ui::BOOL CCorrectionValueWriteDlg::OnInitDialog() {
  CCalibrationBase::OnInitDialog();
  m_List.SendMessage(ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
  const std::u16string list_key = zel::uikit::GetResourceKey(m_List.m_hWnd);
  zel::uikit::XmlResAccessor* res = zel::uikit::XmlResAccessor::GetInstance(0);
  const struct {
    const char16_t* key;
    int width;
  } columns[] = {{u"HeadDateTime", 120}, {u"HeadCorrectionName", 160}, {u"HeadMedia", 150}};
  int widths[3] = {std::max(columns[0].width, DateColumnWidth()), columns[1].width, columns[2].width};
  // The name and media columns share what the date leaves when the three
  // would not fit the list (the list has no horizontal scroll bar).
  ui::RECT client{};
  m_List.GetClientRect(&client);
  // With a client width of 400 and a date column of 130, room is 400 - 130 - 4 = 266. The other
  // two want 160 + 150 = 310, so the name gets 266 * 160 / 310 = 137 and the media the remaining
  // 129. Taking the rest by subtraction loses no pixel to rounding. If the date leaves no room at
  // all, the nominal widths stay.
  const int room = (client.right - client.left) - widths[0] - 4;
  if (room > 0 && widths[1] + widths[2] > room) {
    widths[1] = room * columns[1].width / (columns[1].width + columns[2].width);
    widths[2] = room - widths[1];
  }
  for (int n = 0; n < 3; ++n) {
    std::u16string caption = res ? res->GetAttribute(list_key + u"." + columns[n].key, zel::uikit::kAttrCaption, 0)
                                 : std::u16string(columns[n].key);
    // A caption absent from the resources falls back to its key, so the column still has a
    // heading.
    if (caption == zel::uikit::kResourceNotFound) caption = columns[n].key;
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_WIDTH | ui::LVCF_TEXT;
    col.fmt = ui::LVCFMT_LEFT;
    // The date column is at least as wide as a date and time in the list's
    // font, so the time is never cut.
    col.cx = widths[n];
    col.pszText = caption.data();
    col.iSubItem = n;
    m_List.SendMessage(ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(n), reinterpret_cast<ui::LPARAM>(&col));
  }
  // Nothing is selected yet; OnListItemChanged enables the button once a row is.
  EnableItem(kIdCvwWrite, false);
  if (!IsPrinterReady()) {
    EnableList(false);
    EnableItem(kIdCvwWrite, false);
    if (m_pWindow) {
      m_pWindow->ScheduleRefresh(0, true);
      if (!m_pWindow->m_bOwnLock) {
        m_pWindow->SetTimer(2, 1);
        m_pWindow->m_bBackReenablePending = 1;
      }
    }
  }
  return ui::TRUE;
}

// Measures a sample date in the list's own font. A text 114 pixels wide gives 130, which beats the
// nominal 120 in OnInitDialog; one of 90 gives 106 and the 120 stays. Without a device context the
// result is 0, so the nominal width wins too.
int CCorrectionValueWriteDlg::DateColumnWidth() {
  const ui::HWND list = m_List.m_hWnd;
  ui::HDC dc = ui::GetDC(list);
  if (!dc) return 0;
  const auto font = reinterpret_cast<ui::HFONT>(ui::SendMessageW(list, ui::WM_GETFONT, 0, 0));
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  static constexpr char16_t kSample[] = u"0000/00/00 00:00:00";
  ui::SIZE size{};
  ui::GetTextExtentPoint32W(dc, kSample, static_cast<int>(std::size(kSample) - 1), &size);
  // The font belongs to the list, so the context gets its old one back before it is released.
  if (old) ui::SelectObject(dc, old);
  ui::ReleaseDC(list, dc);
  return size.cx + 16;  // the cell's margins
}

void CCorrectionValueWriteDlg::EnableList(bool enable) { EnableItem(kIdCvwList, enable); }

int CCorrectionValueWriteDlg::SelectedRow() const {
  // Starting at -1 searches from the first row; the answer is -1 when no row is selected.
  return static_cast<int>(ui::SendMessageW(m_List.m_hWnd, ui::LVM_GETNEXTITEM, static_cast<ui::WPARAM>(-1),
                                           ui::LVNI_SELECTED));
}

void CCorrectionValueWriteDlg::SetStatusText(const char16_t* key) { SetItemText(kIdCvwStatus, String(key)); }

std::u16string CCorrectionValueWriteDlg::GetMediaNameText(std::int32_t media) {
  if (!m_pBridge) return {};
  // The low byte alone picks the name, read as a signed number: 0x0105 looks up 5, and 0xFF looks
  // up -1.
  const char16_t* name = m_pBridge->GetCommonStringById(static_cast<std::int8_t>(media & 0xFF));
  return name ? std::u16string(name) : std::u16string();
}

// Either output pointer may be null. When no row matches, both outputs keep their former values.
bool CCorrectionValueWriteDlg::FindCorrectionEntry(const std::u16string& name, CorrectionListEntry* copy,
                                                   std::size_t* index) const {
  for (std::size_t i = 0; i < m_correctionContainer.size(); ++i) {
    if (!zel::EqualsNoCase(m_correctionContainer[i].name, name)) continue;
    if (copy) *copy = m_correctionContainer[i];
    if (index) *index = i;
    return true;
  }
  return false;
}

// Adds the initial correction files of up to four media to m_lstCibFileInfo. The first 32 bytes of
// the printer's answer are read as eight numbers, where slot n prefers values[n + 4] and falls
// back to values[n] if that is -1 or -2. With values[4] = -1 and values[0] = 7, slot 0 uses medium
// 7. A slot with neither ends the whole method, so later slots are not looked at; entries already
// added stay.
void CCorrectionValueWriteDlg::SetDefaultCorrectionValue() {
  static constexpr const char* kMethod = "CCorrectionValueWriteDlg::SetDefaultCorrectionValue";
  ZEL_TRACE_IN(kMethod);
  std::uint8_t info[160] = {};
  if (!m_pBridge || m_pBridge->GetPrinterInitialSettingInfo(m_nPrinterID, info) != 0) return;
  std::int32_t values[8];
  std::memcpy(values, info, sizeof values);
  const std::u16string serial = SerialNumber();
  for (int n = 0; n < 4; ++n) {
    std::int32_t media = values[n + 4];
    if (media == -1 || media == -2) media = values[n];
    if (media == -1 || media == -2) return;
    for (std::int32_t mode : {1, 2}) {
      char16_t path[kZELPathChars] = {};
      const int rc = ZELUtilGetInitialCBFilePath(serial.c_str(), media, mode, path);
      if (rc != 0) {
        ZEL_TRACE_MSG(kMethod, "ZELUtilGetInitialCBFilePath error : code = %d", rc);
        return;
      }
      const std::u16string file = zel::U16Field(path, kZELPathChars);
      if (!CalibFileExists(file)) {
        ZEL_TRACE_MSG(kMethod, "PathFileExists error : code = %d", kCalibFileMissing);
        continue;  // mode 2 is looked for too
      }
      try {
        CorrectionValueInfo v;
        v.output_id = -1;
        v.serial = serial;
        v.time = GetFileModifiedTime(file.c_str());
        v.media = media;
        v.mode = mode;
        v.path = file;
        v.marked = 0;
        v.valid = 0;
        m_lstCibFileInfo.push_back(v);
      } catch (...) {
        ZEL_TRACE_MSG(kMethod, "m_lstCibFileInfo error : code = %d", kNoResult);
        return;
      }
      // Reached once the entry is stored. After a mode 1 file, mode 2 is tried just for media that
      // IsHighQualityPrint accepts; missing media information counts as a no.
      if (mode == 1 && !(m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(media))) break;
    }
  }
}

void CCorrectionValueWriteDlg::RefreshCorrectionList() {
  const int selected = SelectedRow();
  // The list remembers the selection by row number, and after the reload and sort that row may
  // hold another correction. Dropping it also raises a change notification, through which
  // OnListItemChanged disables the write button.
  if (selected >= 0) {
    ui::LVITEMW state;
    state.stateMask = ui::LVIS_SELECTED;
    state.state = 0;
    m_List.SendMessage(ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(selected), reinterpret_cast<ui::LPARAM>(&state));
  }
  LoadInfo();
  SetDefaultCorrectionValue();
  try {
    for (const CorrectionValueInfo& v : m_lstCibFileInfo) {
      if (!CalibFileExists(v.path)) continue;
      std::u16string name;
      GetFileTitleFromPath(name, v.path);
      CorrectionListEntry row;
      std::size_t index = 0;
      // Files with the same title share one row: "A" for media 3 and 5 becomes a single row with
      // both media names joined by a comma. A second file for a medium already in the row, such as
      // one for another mode, adds nothing. The row keeps the time of the first file found.
      if (FindCorrectionEntry(name, &row, &index)) {
        if (std::find(row.media.begin(), row.media.end(), v.media) != row.media.end()) continue;
        const std::u16string media_name = GetMediaNameText(v.media);
        // A medium without a name is left out here, or the text would end in a bare comma.
        if (media_name.empty()) continue;
        row.media_text += u"," + media_name;
        row.media.push_back(v.media);
        m_correctionContainer[index] = row;
      } else {
        m_correctionContainer.push_back({v.time, name, GetMediaNameText(v.media), {v.media}});
      }
    }
    // Newest first; rows with equal times keep the order in which they were gathered.
    std::stable_sort(m_correctionContainer.begin(), m_correctionContainer.end(),
                     [](const CorrectionListEntry& a, const CorrectionListEntry& b) { return a.time > b.time; });
  } catch (...) {
    ZEL_TRACE_MSG("CCorrectionValueWriteDlg::RefreshCorrectionList",
                  "m_lstCibFileInfo or m_correctionContainer Fail : code = %d", kNoResult);
    // The list keeps its former row count here, which may no longer match the container;
    // OnGetDispInfo therefore checks each index itself.
    return;
  }
  constexpr ui::LPARAM kNoInvalidateAll = 0x1;
  m_List.SendMessage(ui::LVM_SETITEMCOUNT, m_correctionContainer.size(), kNoInvalidateAll);
}

void CCorrectionValueWriteDlg::SetWriteFlag(const std::u16string& name) {
  ZEL_TRACE_IN("CCorrectionValueWriteDlg::SetWriteFlag");
  for (CorrectionValueInfo& v : m_lstCibFileInfo) {
    std::u16string title;
    GetFileTitleFromPath(title, v.path);
    // Sets or clears the mark on every file, so the previous choice is undone and all files
    // sharing the title, whatever their medium or mode, are chosen together.
    v.marked = zel::EqualsNoCase(title, name) ? 1 : 0;
  }
}

void CCorrectionValueWriteDlg::OnListItemChanged(const ui::NMLISTVIEW* change) {
  ZEL_TRACE_IN("CCorrectionValueWriteDlg::OnListItemChanged");
  // Moving the selection sends one change for the row left and another for the row entered, so the
  // current row is asked from the list instead of taken from the notification. The marks are
  // renewed just for a change that selects.
  const int row = SelectedRow();
  if (row >= 0 && static_cast<std::size_t>(row) < m_correctionContainer.size()) {
    if (change && (change->uNewState & ui::LVIS_SELECTED)) SetWriteFlag(m_correctionContainer[row].name);
    EnableItem(kIdCvwWrite, true);
  } else {
    EnableItem(kIdCvwWrite, false);
  }
}

void CCorrectionValueWriteDlg::OnGetDispInfo(ui::NMLVDISPINFOW* info) {
  if (!info || info->item.iItem < 0 || static_cast<std::size_t>(info->item.iItem) >= m_correctionContainer.size())
    return;
  if (!(info->item.mask & ui::LVIF_TEXT)) return;
  // Must be a reference: the list reads the text pointer after this handler returns, so it has to
  // point into the container, not into a local copy. For the same reason the date is formatted
  // into a member buffer.
  CorrectionListEntry& row = m_correctionContainer[info->item.iItem];
  switch (info->item.iSubItem) {
    case 0:
      FormatDateTime(m_szDateText, row.time, m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0);
      info->item.pszText = m_szDateText;
      break;
    case 1:
      info->item.pszText = row.name.data();
      break;
    case 2:
      info->item.pszText = row.media_text.data();
      break;
    default:
      break;
  }
}

// Locks the list and the button before starting, so that no second write or new selection can come
// in between. A result of 0 means just that the write has begun, and the controls stay locked
// until OnFinishSetCorrectionValue. On any other result the controls are unlocked here.
void CCorrectionValueWriteDlg::OnBnClickedCorrectvaluewWriteButton() {
  ZEL_TRACE_IN("CCorrectionValueWriteDlg::OnBnClickedCorrectvaluewWriteButton");
  SetStatusText(u"CLBWriting");
  EnableList(false);
  EnableItem(kIdCvwWrite, false);
  if (m_pWindow) {
    m_pWindow->ScheduleRefresh(1500, false);
    if (!m_pWindow->m_bOwnLock) {
      m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
      m_pWindow->m_bBackReenablePending = 0;
    }
  }
  const int rc = WriteCorrectionValue();
  if (rc == 0) return;  // the completion arrives as 0x801B
  ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0020");
  SetStatusText(u"CLBWriteErr");
  EnableList(true);
  EnableItem(kIdCvwWrite, true);
  ReleaseWindow(1500);
}

void CCorrectionValueWriteDlg::OnFinishSetCorrectionValue(int result) {
  ZEL_TRACE_IN("CCorrectionValueWriteDlg::OnFinishSetCorrectionValue");
  if (result != 0) {
    ZEL_TRACE_MSG("CCorrectionValueWriteDlg::OnFinishSetCorrectionValue", "Calibration_SetData Fail : code = %d",
                  result);
    ShowMessage(u"Msg0020");
    SetStatusText(u"CLBWriteErr");
  } else {
    SetStatusText(u"CLBWriteEnd");
  }
  // Unlocks after success and failure alike, so the user can retry or write another correction.
  EnableList(true);
  EnableItem(kIdCvwWrite, true);
  ReleaseWindow(1500);
}

void CCorrectionValueWriteDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CCorrectionValueWriteDlg::OnClickedHelpButton");
  ShowHelp(u"M0342.htm");
}

// Answers the list's selection changes and text requests; notifications from other controls, and
// other codes from the list, go on to the base class.
ui::BOOL CCorrectionValueWriteDlg::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
  if (hdr && hdr->idFrom == static_cast<ui::UINT_PTR>(kIdCvwList)) {
    if (hdr->code == ui::LVN_ITEMCHANGED) {
      OnListItemChanged(reinterpret_cast<const ui::NMLISTVIEW*>(l));
      if (result) *result = 0;
      return ui::TRUE;
    }
    if (hdr->code == ui::LVN_GETDISPINFOW) {
      OnGetDispInfo(reinterpret_cast<ui::NMLVDISPINFOW*>(l));
      if (result) *result = 0;
      return ui::TRUE;
    }
  }
  return CCalibrationBase::OnNotify(w, l, result);
}

ui::LRESULT CCorrectionValueWriteDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  // The first message parameter carries the result of the write, 0 for success.
  if (msg == UM_CALIB_WRITE_END) {
    OnFinishSetCorrectionValue(static_cast<int>(w));
    return 0;
  }
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    switch (ui::LOWORD(w)) {
      case kIdCvwWrite:
        OnBnClickedCorrectvaluewWriteButton();
        return 0;
      case kIdCvwHelp:
        OnClickedHelpButton();
        return 0;
      default:
        break;
    }
  }
  return CCalibrationBase::WindowProc(msg, w, l);
}

}  // namespace carepanel
