/*
 * Shows a popup listing a printer's adjustment dates or paper groups, at most one registered popup
 * per printer. OpenInfoPopup creates a CInfoDlg, whose OnInitDialog builds one panel; the panel
 * fills its list during its own initialisation and reports failure through the popup's
 * m_nErrorCode, which OpenInfoPopup reads once Create has returned. Only a popup that passes this
 * check enters the Popups map, through which closing and message translation find it. The
 * maintenance window is disabled while the popup is open and is enabled again by CloseInfoPopup or
 * by the destructor, whichever takes the map entry out.
 */
#include "maintenance/carepanel/info/info_popup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include "common/maintenance_info.h"
#include "common/module_path.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/core/maintenance_utility.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/ex_message_box.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/image_list.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// The open popups by printer; the user-interface thread's only.
std::map<std::uint32_t, CInfoDlg*>& Popups() {
  static std::map<std::uint32_t, CInfoDlg*> popups;
  return popups;
}

// Ids and keys run in parallel, and their index is also that of m_Labels: LabelText(3) gives the
// heading made from StrAdjustedDate.
constexpr int kDateLabelIds[4] = {2334, 2335, 2336, 2337};
constexpr const char16_t* kDateLabelKeys[4] = {u"StrPaperSurface", u"StrPictureQuality", u"StrPaperWidth",
                                               u"StrAdjustedDate"};
constexpr int kPaperLabelIds[4] = {2327, 2328, 2346, 2345};
constexpr const char16_t* kPaperLabelKeys[4] = {u"PaperToUse", u"PaperAdjusted", u"PaperAdjustedInALump",
                                                u"PaperAdjustedIndividually"};
// The widths of view 0 (0.1 mm): 4, 5, 6, 8, 210 mm, 10 and 12 inch rolls.
constexpr std::int32_t kWidths[] = {1020, 1270, 1520, 2030, 2100, 2540, 3050};
// The stored adjustment item of each date view and group kind of each paper view.
constexpr int kDateItems[5] = {1101, 8, 1012, 1028, 1056};
// Indexed by the view kind minus 5: views 5, 6 and 7 ask for groups 3, 4 and 10.
constexpr int kGroupKinds[3] = {3, 4, 10};

std::u16string MediaName(CDataInterface* bridge, std::int32_t code) {
  // Only the low byte of the code is passed, as a signed value: 200 goes in as -56.
  const char16_t* name = bridge ? bridge->GetMediaNameById(static_cast<std::int8_t>(code & 0xFF)) : nullptr;
  return name ? std::u16string(name) : std::u16string();
}

// The key's text under the application's caption.
void ShowMessage(CDataInterface* bridge, const char16_t* key) {
  // Without a bridge the key itself is shown as the text.
  const std::u16string text = bridge ? bridge->GetCommonString(key) : std::u16string(key);
  const std::u16string caption = bridge ? bridge->GetCommonString(u"AppTitle") : std::u16string();
  zel::uikit::CExMessageBox(nullptr).Show(text, ui::MB_OK, caption.empty() ? nullptr : caption.c_str());
}

}  // namespace

// Gives the printer's paper codes in ascending order, each once: entries 5, 3, 5, 0, -1 become 3,
// 5. A missing bridge or a failed query gives an empty list, not an error.
std::vector<std::int32_t> PrinterPapers(CDataInterface* bridge, std::int32_t printer) {
  std::vector<std::int32_t> papers;
  std::uint8_t info[160] = {};
  if (!bridge || bridge->GetPrinterInitialSettingInfo(printer, info) != 0) return papers;
  for (int i = 0; i < 8; ++i) {
    std::int32_t code;
    // The first 32 bytes are read as eight 32-bit codes; memcpy does so without relying on the
    // alignment of a byte buffer.
    std::memcpy(&code, info + 4 * i, 4);
    // 0 marks an unused entry of the print server's record.
    if (code != -1 && code != -2 && code != 0) papers.push_back(code);
  }
  std::sort(papers.begin(), papers.end());
  papers.erase(std::unique(papers.begin(), papers.end()), papers.end());
  return papers;
}

// Takes a width in 0.1 mm. Unit 0 prints whole millimetres, so 1270 becomes 127; any other unit
// prints inches with one decimal, so 1270 becomes 5.0.
std::u16string PopupWidthText(std::int32_t width, int unit, CDataInterface* bridge) {
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%.0f", width * 0.1);
  } else {
    // In ten-thousandths of an inch, computed in 64 bits because the product leaves the 32-bit
    // range once the width passes 214748.
    std::int64_t t = static_cast<std::int64_t>(width) * 10000 / 254;
    // Adding 5 away from zero before the last digit is dropped rounds to thousandths: 1520 gives
    // 59842, then 5984, which prints as 6.0.
    t = t >= 0 ? t + 5 : t - 5;
    const std::int64_t n = t / 10;
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(n) * 0.001);
  }
  const std::u16string word = bridge ? bridge->GetCommonString(unit == 0 ? u"UnitMilli" : u"UnitInch") : u"";
  return zel::ToUtf16(text) + u" " + word;
}

// ---- entry points ----

int OpenInfoPopup(CMediaInfo* media, std::int32_t printer, int view_kind, ui::CWnd* page, CDataInterface* bridge) {
  ZEL_TRACE_IN("OpenInfoPopup");
  // Held while the popup is created and its list filled; it is released before a message box is
  // shown or the popup is raised.
  auto busy = std::make_unique<CWaitMessage>(printer, bridge, 100);
  const auto key = static_cast<std::uint32_t>(printer);
  // A second request for the same printer returns 0 and leaves the open popup as it is.
  if (Popups().count(key)) return 0;
  CInfoDlg* popup = new (std::nothrow) CInfoDlg(bridge, media, printer, view_kind, page);
  if (!popup) return 0;
  try {
    if (!popup->Create(kInfoPopupTemplate, page)) {
      // Without a window the object has to be deleted here; once the window exists, destroying it
      // deletes the object, and a delete as well would be a second one.
      delete popup;
      busy.reset();
      ShowMessage(bridge, u"Msg0029");
      return 0;
    }
    // The panel pointer is tested too, because a failed panel allocation leaves m_nErrorCode at 0.
    if (popup->m_nErrorCode != 0 || !popup->m_pPanel) {
      const char16_t* message = popup->m_nErrorCode == -5001 ? u"Msg0084" : u"Msg0029";
      busy.reset();
      ShowMessage(bridge, message);
      popup->DestroyWindow();  // deletes the popup
      return 0;
    }
  } catch (...) {
    if (ui::IsWindow(popup->m_hWnd)) popup->DestroyWindow();
    return 0;
  }
  Popups()[key] = popup;
  busy.reset();
  ui::BringWindowToTop(popup->m_hWnd);
  return 1;
}

// Closes the printer's popup and returns 1, or returns 0 if none is registered. The order of the
// steps matters, as destroying the windows deletes the objects behind them.
int CloseInfoPopup(std::int32_t printer) {
  auto& popups = Popups();
  const auto it = popups.find(static_cast<std::uint32_t>(printer));
  if (it == popups.end()) return 0;
  CInfoDlg* popup = it->second;
  // Taken out of the map before the windows go, so that the destructor finds no entry and does not
  // repeat the work done here.
  popups.erase(it);
  // Enabled while the popup still exists: if its owner were still disabled when the popup
  // vanished, the system could activate a window of another application.
  if (popup->m_hMaintenance && ui::IsWindow(popup->m_hMaintenance)) ui::EnableWindow(popup->m_hMaintenance, ui::TRUE);
  if (popup->m_hPanel && ui::IsWindow(popup->m_hPanel)) ui::DestroyWindow(popup->m_hPanel);
  // The popup's own window goes last, because destroying it deletes the object from which these
  // handles are read.
  if (popup->m_hOwnWindow && ui::IsWindow(popup->m_hOwnWindow)) ui::DestroyWindow(popup->m_hOwnWindow);
  return 1;
}

CInfoDlg* FindInfoPopup(std::int32_t printer) {
  const auto it = Popups().find(static_cast<std::uint32_t>(printer));
  return it == Popups().end() ? nullptr : it->second;
}

int TranslateInfoPopupMessage(std::int32_t printer, ui::MSG* msg) {
  const auto it = Popups().find(static_cast<std::uint32_t>(printer));
  // The handle is tested before m_pPanel is used, since a panel is deleted along with its window.
  if (it == Popups().end() || !it->second->m_pPanel || !it->second->m_hPanel || !ui::IsWindow(it->second->m_hPanel))
    return 0;
  return it->second->m_pPanel->PreTranslateMessage(msg);
}

// ---- the popup ----

CInfoDlg::CInfoDlg(CDataInterface* bridge, CMediaInfo* media, std::int32_t printer, int view_kind, ui::CWnd* page)
    : CNvfDialog(zel::uikit::ApplyAll, kInfoPopupTemplate, page),
      m_pBridge(bridge),
      m_pMediaInfo(media),
      m_nPrinterID(printer),
      m_nViewKind(view_kind),
      m_pPage(page),
      m_pMaintenance(page ? page->GetTopLevelParent() : nullptr),
      m_hMaintenance(m_pMaintenance ? m_pMaintenance->m_hWnd : nullptr) {}

CInfoDlg::~CInfoDlg() {
  // A popup destroyed by its page's window leaves the registry too.
  auto& popups = Popups();
  const auto it = popups.find(static_cast<std::uint32_t>(m_nPrinterID));
  // Comparing the pointer keeps a popup that was never registered from removing another popup's
  // entry or enabling the maintenance window under it.
  if (it != popups.end() && it->second == this) {
    popups.erase(it);
    if (m_hMaintenance && ui::IsWindow(m_hMaintenance)) ui::EnableWindow(m_hMaintenance, ui::TRUE);
  }
}

void CInfoDlg::PreApplyResources() {
  SetWindowText(u"DialogShowInfo");
  if (ui::CWnd* b = GetDlgItem(kInfoCloseButtonId)) b->SetWindowText(u"BtnClose");
}

ui::BOOL CInfoDlg::OnInitDialog() {
  ZEL_TRACE_IN("CInfoDlg::OnInitDialog");
  if (ui::CWnd* b = GetDlgItem(kInfoCloseButtonId)) m_CloseButton.SubclassWindow(b->m_hWnd);
  CNvfDialog::OnInitDialog();
  // The panel builds its view in its own initialisation.
  CShowInfoPnlBase* panel = nullptr;
  // Kinds 5 to 7 get the paper panel; every other kind gets the date panel.
  if (m_nViewKind >= 5 && m_nViewKind <= 7)
    panel = new (std::nothrow) CShowInfoPaperPnl(this, m_nViewKind);
  else
    panel = new (std::nothrow) CShowInfoDatePnl(this, m_nViewKind);
  if (!panel) return ui::TRUE;
  const ui::UINT panel_template = m_nViewKind >= 5 && m_nViewKind <= 7 ? kPaperPanelTemplate : kDatePanelTemplate;
  if (!panel->Create(panel_template, this)) {
    delete panel;
    // A code already set by the panel is kept, since OpenInfoPopup chooses its message by it:
    // -5001 shows Msg0084, anything else Msg0029.
    if (m_nErrorCode == 0) m_nErrorCode = -1999;
    return ui::TRUE;
  }
  // The panel's window can exist although its data could not be loaded; m_pPanel then stays null
  // and the popup is discarded by OpenInfoPopup.
  if (m_nErrorCode != 0) {
    panel->DestroyWindow();  // deletes the panel
    return ui::TRUE;
  }
  m_pPanel = panel;
  m_hPanel = panel->m_hWnd;
  // Disabled only after the panel has succeeded. A popup that OpenInfoPopup rejects is not in the
  // map, so its destructor would not enable the window again.
  if (m_hMaintenance) ui::EnableWindow(m_hMaintenance, ui::FALSE);
  m_hOwnWindow = m_hWnd;
  Layout();
  SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_SHOWWINDOW);
  SetTimer(1, 10);
  return ui::TRUE;
}

// Sizes the popup round its panel, with the close button in a strip below. For a 600 by 400 panel,
// an 80 by 24 button with left offset 10 and a frame of 16 by 39, the window becomes 616 by 473
// and the button goes to (510, 400).
void CInfoDlg::Layout() {
  ui::RECT panel{}, window{}, client{}, button{};
  m_pPanel->GetWindowRect(&panel);
  GetWindowRect(&window);
  GetClientRect(&client);
  m_CloseButton.GetWindowRect(&button);
  ScreenToClient(&button);
  // The button's left offset in the template serves as the margin to its right and below it, so it
  // has to be read before the button is moved.
  const int m = button.left;
  const int panel_w = panel.right - panel.left;
  const int panel_h = panel.bottom - panel.top;
  const int button_w = button.right - button.left;
  const int button_h = button.bottom - button.top;
  m_pPanel->SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_NOSIZE);  // top of the z-order
  const int width = panel_w + ((window.right - window.left) - (client.right - client.left));
  const int height = panel_h + button_h + m + ((window.bottom - window.top) - (client.bottom - client.top));
  ui::RECT work{0, 0, 0, 0};
  ui::SystemParametersInfoW(ui::SPI_GETWORKAREA, 0, &work, 0);
  const int x = ((work.right - work.left) - width) / 2;
  const int y = ((work.bottom - work.top) - height) / 2;
  SetWindowPos(nullptr, x, y, width, height, ui::SWP_NOZORDER);
  m_CloseButton.SetWindowPos(nullptr, panel_w - m - button_w, panel_h, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);

  std::u16string caption = m_pPanel->GetWindowText() + m_pPanel->PanelTag();
  if (auto* maintenance = dynamic_cast<CMaintenanceDlg*>(m_pMaintenance)) {
    const int level = maintenance->m_nUserLevel;
    if (level == 2 || level == 92) caption += u"  [AD]";
    if (level == 3 || level == 93) caption += u"  [SS]";
  }
  if (m_pBridge) {
    m_pBridge->GetSavedPrinters();
    if (const std::uint8_t* rec = m_pBridge->FindSavedPrinter(m_nPrinterID)) {
      // The record has a 16-character field at byte 4 and a 64-character field right behind it, at
      // 4 + 16 * 2 = 36; the caption shows the second one first.
      caption += u" " + zel::U16Field(reinterpret_cast<const char16_t*>(rec + 36), 64) + u"  (" +
                 zel::U16Field(reinterpret_cast<const char16_t*>(rec + 4), 16) + u")";
    }
  }
  SetWindowText(caption);
  m_pPanel->ShowWindow(ui::SW_SHOW);
}

void CInfoDlg::OnBnClickedBtnCloseInfo() {
  ZEL_TRACE_IN("CInfoDlg::OnBnClickedBtnCloseInfo");
  CloseInfoPopup(m_nPrinterID);
}

void CInfoDlg::OnSize() { ZEL_TRACE_IN("CInfoDlg::OnSize"); }

ui::LRESULT CInfoDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  // The timer set in OnInitDialog is used once. Its message arrives through the queue, so raising
  // the window and moving the focus happen after the initialisation has finished.
  if (msg == ui::WM_TIMER && w == 1) {
    KillTimer(1);
    ui::BringWindowToTop(m_hWnd);
    m_CloseButton.SetFocus();
    return 0;
  }
  if (msg == ui::WM_COMMAND && (w & 0xFFFF) == static_cast<ui::WPARAM>(kInfoCloseButtonId) && (w >> 16) == 0) {
    OnBnClickedBtnCloseInfo();
    return 0;
  }
  // The window's close command does not close the popup.
  if (msg == ui::WM_SYSCOMMAND && (w & 0xFFF0) == ui::SC_CLOSE) return 0;
  if (msg == ui::WM_SIZE) OnSize();
  return CNvfDialog::WindowProc(msg, w, l);
}

// ---- panels ----

CShowInfoPnlBase::CShowInfoPnlBase(ui::UINT template_id, CInfoDlg* popup)
    : CNvfDialog(zel::uikit::ApplyAll, template_id, popup),
      m_pBridge(popup->m_pBridge),
      m_pMediaInfo(popup->m_pMediaInfo),
      m_nPrinterID(popup->m_nPrinterID) {}

CShowInfoPnlBase::~CShowInfoPnlBase() {
  if (m_hRowImages) ui::ImageList_Destroy(m_hRowImages);
}

// Rebuilds the list from nothing, then fits row height and column widths to the new contents. It
// has to run after the list is subclassed and has its final size and font, because all three are
// measured here.
void CShowInfoPnlBase::FillList(ui::CWnd* list, const std::vector<std::u16string>& headers,
                                const std::vector<std::vector<std::u16string>>& rows) {
  const ui::HWND h = list->m_hWnd;
  ui::SendMessageW(h, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
  const ui::HWND header = reinterpret_cast<ui::HWND>(ui::SendMessageW(h, ui::LVM_GETHEADER, 0, 0));
  if (header) ui::EnableWindow(header, ui::TRUE);
  ui::SendMessageW(h, ui::LVM_DELETEALLITEMS, 0, 0);
  // The remaining columns move down after each deletion, so column 0 is deleted until the control
  // reports that there is none left.
  while (ui::SendMessageW(h, ui::LVM_DELETECOLUMN, 0, 0)) {
  }
  for (std::size_t c = 0; c < headers.size(); ++c) {
    // LVCOLUMNW takes a pointer to non-const text, hence the copy. The width of 50 is provisional
    // and is replaced at the end.
    std::u16string text = headers[c];
    ui::LVCOLUMNW col;
    col.mask = ui::LVCF_FMT | ui::LVCF_TEXT | ui::LVCF_WIDTH | ui::LVCF_SUBITEM;
    col.fmt = ui::LVCFMT_LEFT;
    col.cx = 50;
    col.pszText = text.data();
    col.iSubItem = static_cast<int>(c);
    ui::SendMessageW(h, ui::LVM_INSERTCOLUMNW, c, reinterpret_cast<ui::LPARAM>(&col));
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Cells beyond the last heading are dropped, and a row shorter than the headings leaves its
    // last cells unset.
    for (std::size_t c = 0; c < rows[r].size() && c < headers.size(); ++c)
      zel::uikit::SetListCell(h, static_cast<int>(r), static_cast<int>(c), rows[r][c]);
  }

  // Row height: the rows share the list's height, at least four of them.
  ui::RECT client{};
  list->GetClientRect(&client);
  ui::RECT header_rect{};
  if (header) ui::GetWindowRect(header, &header_rect);
  const int header_h = header_rect.bottom - header_rect.top;
  int h0 = 1;
  if (!rows.empty()) {
    ui::RECT first{};
    first.left = 0;  // LVIR_BOUNDS
    ui::SendMessageW(h, ui::LVM_GETITEMRECT, 0, reinterpret_cast<ui::LPARAM>(&first));
    h0 = first.bottom - first.top + 1;
  }
  const int list_h = client.bottom - client.top;
  // Fewer than four rows are sized as if there were four, so that they do not grow to fill the
  // list. With a list height of 300, a header of 24 and a spacing of 1, two rows get 274 / 4 - 1 =
  // 67 pixels each.
  const int shown = std::max<int>(4, static_cast<int>(rows.size()));
  int row_h = (list_h - header_h - m_nRowSpacing - 1) / shown - m_nRowSpacing;
  // Many rows would become too low to read, so the measured height is the minimum: 20 rows in the
  // same list would get 12 pixels and are raised to h0.
  if (row_h < h0) row_h = h0;
  int usable = client.right - client.left;
  // When the rows do not fit, a vertical scroll bar will take part of the width; leaving it out of
  // the columns' share avoids a horizontal one.
  if ((m_nRowSpacing + row_h) * static_cast<int>(rows.size()) > list_h - header_h - 2)
    usable -= ui::GetSystemMetrics(ui::SM_CXVSCROLL);
  if (m_hRowImages) ui::ImageList_Destroy(m_hRowImages);
  // A list view in report mode makes its rows at least as high as its small images, so a
  // one-pixel-wide image list sets the row height without showing a picture.
  m_hRowImages = ui::ImageList_Create(1, row_h, ui::ILC_COLOR32, 1, 1);
  if (m_hRowImages) ui::SendMessageW(h, ui::LVM_SETIMAGELIST, ui::LVSIL_SMALL, reinterpret_cast<ui::LPARAM>(m_hRowImages));

  // Column widths in proportion to their widest text.
  if (headers.empty()) return;
  ui::CClientDC dc(list);
  const ui::HFONT font = reinterpret_cast<ui::HFONT>(ui::SendMessageW(h, ui::WM_GETFONT, 0, 0));
  // A fresh device context has the system font; without the list's own font the measured widths
  // would not match what is drawn.
  const ui::HGDIOBJ old = font ? ui::SelectObject(dc.GetSafeHdc(), font) : nullptr;
  std::vector<int> natural(headers.size(), 0);
  for (std::size_t c = 0; c < headers.size(); ++c) {
    natural[c] = dc.GetTextExtent(headers[c]).cx;
    for (const auto& row : rows)
      if (c < row.size()) natural[c] = std::max<int>(natural[c], dc.GetTextExtent(row[c]).cx);
  }
  if (old) ui::SelectObject(dc.GetSafeHdc(), old);
  long long sum = 0;
  for (int n : natural) sum += n;
  // Guards the division below when every heading and cell is empty.
  if (sum <= 0) sum = 1;
  int used = 0;
  for (std::size_t c = 0; c < headers.size(); ++c) {
    int width;
    if (c + 1 < headers.size()) {
      // Multiplied in 64 bits and divided last, so the share keeps its precision and the product
      // does not overflow.
      width = static_cast<int>(static_cast<long long>(usable) * natural[c] / sum);
      used += width + m_nColumnGap;
    } else {
      // The last column takes what is left, including the pixels lost to rounding. With 400
      // usable, a gap of 1 and natural widths 100, 60 and 40, the columns get 200, 120 and 77.
      width = usable - used - m_nColumnGap;
    }
    ui::SendMessageW(h, ui::LVM_SETCOLUMNWIDTH, c, width);
  }
}

// ---- the date panel ----

CShowInfoDatePnl::CShowInfoDatePnl(CInfoDlg* popup, int view_kind)
    : CShowInfoPnlBase(kDatePanelTemplate, popup), m_nViewKind(view_kind), m_pPopup(popup) {}

void CShowInfoDatePnl::PreApplyResources() {
  SetWindowText(u"PanelShowInfoDate");
  if (ui::CWnd* l = GetDlgItem(kDateListId)) l->SetWindowText(u"ListAdjustDate");
  for (int i = 0; i < 4; ++i)
    if (ui::CWnd* c = GetDlgItem(kDateLabelIds[i])) c->SetWindowText(kDateLabelKeys[i]);
}

ui::BOOL CShowInfoDatePnl::OnInitDialog() {
  if (ui::CWnd* l = GetDlgItem(kDateListId)) m_List.SubclassWindow(l->m_hWnd);
  for (int i = 0; i < 4; ++i)
    if (ui::CWnd* c = GetDlgItem(kDateLabelIds[i])) m_Labels[i].SubclassWindow(c->m_hWnd);
  CNvfDialog::OnInitDialog();
  // Kinds 0 and 4 have lists of their own; the others that reach this panel are listed by paper.
  if (m_nViewKind == 0) ShowDateInfoByWidth();
  else if (m_nViewKind == 4) ShowDateInfoByQuality();
  else ShowDateInfoByPaper();
  return ui::TRUE;
}

std::u16string CShowInfoDatePnl::LabelText(int index) { return m_Labels[index].m_hWnd ? m_Labels[index].GetWindowText() : u""; }

// Sets the path only on success. A returned or thrown failure ends up in the popup's m_nErrorCode,
// which makes CInfoDlg::OnInitDialog destroy the panel again.
bool CShowInfoDatePnl::FetchFile(const char* trace, std::u16string* path) {
  char16_t copy[512] = {};
  int code = -1999;
  try {
    code = m_pBridge ? m_pBridge->GetPrinterDataFile(m_nPrinterID, copy) : -1999;
  } catch (...) {
    code = -1999;
  }
  if (code != 0) {
    ZEL_TRACE_MSG("CShowInfoDatePnl", "%s error : code = %d", trace, code);
    m_pPopup->m_nErrorCode = code;
    return false;
  }
  *path = zel::U16Field(copy, 512);
  return true;
}

void CShowInfoDatePnl::DropFile(const std::u16string& path) {
  // Only StationCore's received copies go; a path elsewhere is not ours.
  if (path.empty()) return;
  char16_t temporary[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(25, temporary) != 0) return;
  std::error_code ec;
  // Both paths are resolved first, so that links and ".." parts cannot distort the comparison of
  // the two locations.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(zel::ToUtf8(zel::U16Field(temporary, kZELPathChars)), ec);
  const std::filesystem::path file = std::filesystem::weakly_canonical(zel::ToUtf8(path), ec);
  // The second call overwrites the error of the first, but a failed first call leaves the folder
  // empty, which is why both are tested.
  if (ec || folder.empty()) return;
  const auto rel = file.lexically_relative(folder);
  // A file inside the folder gives a plain relative path such as x.dat and is removed; one beside
  // it gives ../other/x.dat and is kept.
  if (rel.empty() || rel.native().rfind("..", 0) == 0 || rel.is_absolute()) return;
  // A failed removal only sets ec: the file stays behind and the list is shown all the same.
  std::filesystem::remove(file, ec);
}

// Looks up one cell's date; callers pass 0 for a width or quality by which their view does not
// split the rows. A failed lookup, an exception and a stored time of 0 all give "-", so one
// missing entry does not spoil the whole list.
std::u16string CShowInfoDatePnl::DateText(const std::u16string& file, int width, int quality, int item,
                                          std::int32_t paper) {
  std::int64_t time = 0;
  try {
    CZELMaintenanceInfo info(0, u"");
    if (info.SetFilePath(file.c_str()) != 0 || info.GetEntryTime(width, quality, item, paper, &time) != 0) time = 0;
  } catch (...) {
    time = 0;
  }
  if (time == 0) return u"-";
  char16_t text[kDateTextChars] = {};
  FormatDateTime(text, time, m_pBridge ? m_pBridge->m_iDateDisplaySetting : 0);
  return zel::U16Field(text, kDateTextChars);
}

// One row per paper. The view kind indexes kDateItems, so it must lie within that table: kind 2
// reads item 1012.
void CShowInfoDatePnl::ShowDateInfoByPaper() {
  std::u16string file;
  const std::vector<std::int32_t> papers = PrinterPapers(m_pBridge, m_nPrinterID);
  if (!FetchFile("ShowDateInfoByPaper", &file)) return;
  try {
    std::vector<std::vector<std::u16string>> rows;
    for (std::int32_t paper : papers)
      rows.push_back({MediaName(m_pBridge, paper), DateText(file, 0, 0, kDateItems[m_nViewKind], paper)});
    FillList(&m_List, {LabelText(0), LabelText(3)}, rows);
  } catch (...) {
    m_pPopup->m_nErrorCode = -1999;
  }
  // Also reached after an exception, as the handler above does not return; the other two lists
  // drop their file in the same way.
  DropFile(file);
}

void CShowInfoDatePnl::ShowDateInfoByQuality() {
  std::u16string file;
  const std::vector<std::int32_t> papers = PrinterPapers(m_pBridge, m_nPrinterID);
  if (!FetchFile("ShowDateInfoByQuality", &file)) return;
  try {
    std::vector<std::vector<std::u16string>> rows;
    for (std::int32_t paper : papers) {
      const std::u16string name = MediaName(m_pBridge, paper);
      for (int quality = 1; quality <= 2; ++quality) {
        // Quality 1 gets a row for every paper, quality 2 only where IsHighQualityPrint allows it,
        // so without media information each paper has a single row.
        if (quality == 2 && !(m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(paper))) break;
        const char16_t* text = m_pBridge ? m_pBridge->GetQualityText(static_cast<std::int8_t>(quality)) : u"";
        rows.push_back({name, text ? text : u"", DateText(file, 0, quality, 1056, paper)});
      }
    }
    FillList(&m_List, {LabelText(0), LabelText(1), LabelText(3)}, rows);
  } catch (...) {
    m_pPopup->m_nErrorCode = -1999;
  }
  DropFile(file);
}

// Each paper gets one row per entry of kWidths, so three papers give 21 rows, including those
// whose date is "-".
void CShowInfoDatePnl::ShowDateInfoByWidth() {
  std::u16string file;
  const std::vector<std::int32_t> papers = PrinterPapers(m_pBridge, m_nPrinterID);
  if (!FetchFile("ShowDateInfoByWidth", &file)) return;
  try {
    std::vector<std::vector<std::u16string>> rows;
    // The unit changes only the text shown; the lookup always uses the width in 0.1 mm.
    const int unit = m_pBridge ? m_pBridge->m_iUnit : 0;
    for (std::int32_t paper : papers) {
      const std::u16string name = MediaName(m_pBridge, paper);
      for (std::int32_t width : kWidths)
        rows.push_back({name, PopupWidthText(width, unit, m_pBridge), DateText(file, width, 0, 1101, paper)});
    }
    FillList(&m_List, {LabelText(0), LabelText(2), LabelText(3)}, rows);
  } catch (...) {
    m_pPopup->m_nErrorCode = -1999;
  }
  DropFile(file);
}

// ---- the paper panel ----

CShowInfoPaperPnl::CShowInfoPaperPnl(CInfoDlg* popup, int view_kind)
    : CShowInfoPnlBase(kPaperPanelTemplate, popup), m_nViewKind(view_kind), m_pPopup(popup) {}

void CShowInfoPaperPnl::PreApplyResources() {
  SetWindowText(u"PanelShowInfoPaper");
  if (ui::CWnd* l = GetDlgItem(kPaperListId)) l->SetWindowText(u"ListPaperInfo");
  for (int i = 0; i < 4; ++i)
    if (ui::CWnd* c = GetDlgItem(kPaperLabelIds[i])) c->SetWindowText(kPaperLabelKeys[i]);
}

ui::BOOL CShowInfoPaperPnl::OnInitDialog() {
  if (ui::CWnd* l = GetDlgItem(kPaperListId)) m_List.SubclassWindow(l->m_hWnd);
  for (int i = 0; i < 4; ++i)
    if (ui::CWnd* c = GetDlgItem(kPaperLabelIds[i])) m_Labels[i].SubclassWindow(c->m_hWnd);
  CNvfDialog::OnInitDialog();
  ShowPaperInfo();
  return ui::TRUE;
}

// Fetches the groups of all papers first and builds rows only if every query succeeded, so a
// partial list is not shown. A failed query leaves the headings over an empty list and does not
// set m_nErrorCode, so the popup still opens; only an exception makes it fail.
void CShowInfoPaperPnl::ShowPaperInfo() {
  ZEL_TRACE_IN("CShowInfoPaperPnl::ShowPaperInfo");
  try {
    // The clamp keeps the index within the three entries whatever kind was passed.
    const int kind = kGroupKinds[std::clamp(m_nViewKind, 5, 7) - 5];
    const std::vector<std::int32_t> papers = PrinterPapers(m_pBridge, m_nPrinterID);
    std::vector<std::vector<std::int32_t>> groups;
    bool failed = !m_pMediaInfo;
    for (std::int32_t paper : papers) {
      if (failed) break;
      std::vector<std::int32_t> group;
      if (m_pMediaInfo->GetGroupeMedia(kind, group, paper) != 0) failed = true;
      // One group is added per paper, in the same order, so groups[i] belongs to papers[i] below.
      groups.push_back(std::move(group));
    }
    auto label = [&](int i) { return m_Labels[i].m_hWnd ? m_Labels[i].GetWindowText() : std::u16string(); };
    std::vector<std::u16string> headers{label(0)};
    // View 6 has three columns: the paper, its group, and the paper's own name again under the
    // last heading. The rows below must match this count.
    if (m_nViewKind == 6) {
      headers.push_back(label(2));
      headers.push_back(label(3));
    } else {
      headers.push_back(label(1));
    }
    std::vector<std::vector<std::u16string>> rows;
    if (!failed) {
      std::map<std::int32_t, std::u16string> names;
      for (std::int32_t paper : papers) names[paper] = MediaName(m_pBridge, paper);
      for (std::size_t i = 0; i < papers.size(); ++i) {
        std::u16string members;
        // The message stands for a group that came back empty. A group whose members are all
        // skipped below leaves the cell blank instead.
        if (groups[i].empty()) {
          members = m_pBridge ? m_pBridge->GetCommonString(u"Msg0097") : u"Msg0097";
        } else {
          for (std::int32_t m : groups[i]) {
            const auto it = names.find(m);
            // Only papers of this printer have a name here, so other members are left out: with
            // papers 3 and 5, the group 3, 5, 9 shows the names of 3 and 5.
            if (it == names.end()) continue;
            if (!members.empty()) members += u",";
            members += it->second;
          }
        }
        std::vector<std::u16string> row{names[papers[i]], members};
        if (m_nViewKind == 6) row.push_back(names[papers[i]]);
        rows.push_back(std::move(row));
      }
    }
    FillList(&m_List, headers, rows);
  } catch (...) {
    m_pPopup->m_nErrorCode = -1999;
  }
}

}  // namespace carepanel
