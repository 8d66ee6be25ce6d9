/*
 * Lets the user pick a paper roll and an image quality, then opens the gray adjustment window for
 * that choice. A timer refreshes the roll list; after a rebuild, UpdatePaperInfo copies the chosen
 * roll's record into m_PaperRecord and UpdateQualityList fits the quality entries to the paper.
 * While the gray window is open the timer is stopped and the choice is disabled, because that
 * window is given pointers into this page. Its closing message leads to OnGrayWindowClosed, which
 * lifts the locks, rebuilds the list and restarts the timer.
 */
#include "maintenance/gray/gray_adjustment_dlg.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/length_units.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "maintenance/pages/adjust_page.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kRollTimer = 1;
constexpr int kInfoViewDates = 4;

// Gives an empty text for no selection (index -1) and for a negative length, the combo's error
// answer. CB_GETLBTEXTLEN leaves out the terminator that CB_GETLBTEXT writes, so a text of 4 units
// gets a buffer of 5 and is cut back to 4 afterwards.
std::u16string ComboText(ui::HWND combo, int index) {
  if (index < 0) return {};
  const auto n = ui::SendMessageW(combo, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index), 0);
  if (n < 0) return {};
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  ui::SendMessageW(combo, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::u16string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return zel::ToUtf16(text);
}

}  // namespace

CGrayAdjustmentDlg::CGrayAdjustmentDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kGrayAdjustmentTemplate) {
  m_pPageKey = u"DialogGrayAdjustment";
  // Group boxes are listed as buttons because Windows makes them from the button class.
  m_Controls = {{kIdGrayGroupPaper, u"GroupPaper", ControlKind::Button},
                {kIdGrayPaper, u"ComboPaper", ControlKind::Combo},
                {kIdGrayPaperWidth, u"StrPaperWidth", ControlKind::Text},
                {kIdGrayPaperKind, u"StrPaperKind", ControlKind::Text},
                {kIdGrayGroupQuality, u"GroupImgQuality", ControlKind::Button},
                {kIdGrayQuality, u"ComboImgQuality", ControlKind::Combo},
                {kIdGrayGroupAdjust, u"GroupGrayAdjustment", ControlKind::Button},
                {kIdGrayAdjust, u"BtnGrayAdjustment", ControlKind::Button},
                {kIdGrayHelp, u"BtnHelp", ControlKind::Button},
                {kIdGrayAdjustTime, u"BtnAdjustTime", ControlKind::Button}};
}

CGrayAdjustmentDlg::~CGrayAdjustmentDlg() {
  // The window may have gone with its owner already: its handle tells.
  if (m_pGrayWindow != nullptr && m_hGrayWindow != nullptr && ui::IsWindow(m_hGrayWindow)) {
    m_pGrayWindow->m_hParentPage = nullptr;  // no message back to a page that goes
    // The window was given the addresses of m_PrinterContext, m_OrderBlock and m_PaperRecord, so
    // it has to go before these members do.
    m_pGrayWindow->DestroyWindow();
  }
}

// Gives null when the memory cannot be had.
CMaintenancePage* MakeGrayAdjustmentDlg(const PageArguments& a) { return new (std::nothrow) CGrayAdjustmentDlg(a); }

ui::BOOL CGrayAdjustmentDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  // Unit and labels must be in place before the first UpdatePaperInfo or ShowNoPaper, which build
  // their texts from them.
  m_strWidthLabel = String(u"LabelPaperWidth");
  m_strKindLabel = String(u"LabelPaperKind");
  const ui::HWND quality = ui::GetDlgItem(m_hWnd, kIdGrayQuality);
  // The order of these two entries is a rule: index 0 is standard and index 1 high quality.
  // UpdateQualityList deletes index 1 by number, and the adjust button turns the index into the
  // quality mode.
  ui::SendMessageW(quality, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(u"CLBStandard").c_str()));
  ui::SendMessageW(quality, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(u"CLBQuality").c_str()));
  ui::SendMessageW(quality, ui::CB_SETCURSEL, 0, 0);
  if (RefreshRollList()) {
    UpdatePaperInfo();
    UpdateQualityList();
  } else {
    UpdateQualityList();
    ShowNoPaper();
  }
  SetTimer(kRollTimer, ZELGray::PaperCheckPeriod(m_pBridge));
  UpdateDateButton();
  if (m_pBridge) m_pBridge->SetDateFormat(m_nPrinterID, m_pBridge->m_iDateDisplaySetting);
  return ui::TRUE;
}

// A list rebuilt without entries also counts as true: both combos are then disabled, and
// UpdatePaperInfo finds no selection and shows dashes. On false this method has enabled and
// disabled nothing, so the timer can leave the display alone.
bool CGrayAdjustmentDlg::RefreshRollList() {
  ui::CWnd* list = GetDlgItem(kIdGrayPaper);
  if (!m_pWindow || !list) return false;
  if (!m_pWindow->UpdatePaperSourceCombo(list, m_PaperSourceCache, true)) return false;
  const bool entries = list->SendMessage(ui::CB_GETCOUNT, 0, 0) > 0;
  // The focus moves on before the combo is disabled, since a disabled control that keeps the focus
  // leaves the page deaf to the keyboard.
  if (!entries && ui::CWnd::GetFocus() == list)
    if (ui::CWnd* help = GetDlgItem(kIdGrayHelp)) help->SetFocus();
  EnableItem(kIdGrayPaper, entries);
  EnableItem(kIdGrayQuality, entries);
  return true;
}

void CGrayAdjustmentDlg::ShowNoPaper() {
  SetItemText(kIdGrayPaperWidth, m_strWidthLabel + u"-");
  SetItemText(kIdGrayPaperKind, m_strKindLabel + u"-");
  EnableItem(kIdGrayPaper, false);
  EnableItem(kIdGrayQuality, false);
  EnableItem(kIdGrayAdjust, false);
}

std::u16string CGrayAdjustmentDlg::WidthText(std::int32_t width) const {
  // The label, the number and the unit joined as texts.
  if (m_nUnit != 0)
    return m_strWidthLabel + Number("%.1f", MillimetresToInchHundredths(width) / 1000.0) + u" " +
           const_cast<CGrayAdjustmentDlg*>(this)->String(u"UnitInch");
  // The width counts tenths of a millimetre: 1524 becomes 152.4 and is shown as 152.
  return m_strWidthLabel + Number("%.0f", width / 10.0) + u" " + const_cast<CGrayAdjustmentDlg*>(this)->String(u"UnitMilli");
}

// Brings m_PaperRecord, the two texts and the adjust button in line with the selected roll. It
// must run after each change of list or selection, as the gray window later reads the record kept
// here.
void CGrayAdjustmentDlg::UpdatePaperInfo() {
  ZEL_TRACE_IN("CGrayAdjustmentDlg::UpdatePaperInfo");
  const std::uint8_t* info = m_pBridge ? m_pBridge->GetPaperSourceInfo(m_nPrinterID) : nullptr;
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdGrayPaper);
  const int selected = static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0));
  if (info == nullptr || selected < 0) {
    // Without a selection the old roll's data must not linger, so the record is cleared and the
    // adjust button disabled.
    std::memset(m_PaperRecord, 0, sizeof m_PaperRecord);
    if (info == nullptr) m_PaperRecord[1] = 1;
    SetItemText(kIdGrayPaperWidth, m_strWidthLabel + u"-");
    SetItemText(kIdGrayPaperKind, m_strKindLabel + u"-");
    EnableItem(kIdGrayAdjust, false);
    return;
  }
  // The record of the chosen roll's position (the item's data).
  const auto position = ui::SendMessageW(list, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
  if (const std::uint8_t* record = FindRollRecord(info, position)) std::memcpy(m_PaperRecord, record, 52);
  std::int32_t width = 0;
  // The width is four bytes at offset 16 of a byte array; memcpy reads them without alignment or
  // aliasing trouble.
  std::memcpy(&width, m_PaperRecord + 16, 4);
  // The media byte is signed: 0xFF reads as -1, not 255.
  const auto media = static_cast<std::int8_t>(m_PaperRecord[11]);
  SetItemText(kIdGrayPaperWidth, WidthText(width));
  const std::u16string name = m_pBridge->GetCommonStringById(media);
  SetItemText(kIdGrayPaperKind, m_strKindLabel + (name.empty() ? std::u16string(u"-") : name));
  // Adjusting needs a media name and a media table that allows the gray chart for this width and
  // paper. The pointer is tested before it is used, so a page without media data keeps the button
  // disabled.
  EnableItem(kIdGrayAdjust, !name.empty() && m_pMediaInfo && m_pMediaInfo->IsAdjustable(kAdjustGrayChart, width, media));
}

// Keeps one or two quality entries, depending on whether the selected roll's paper can take high
// quality. It looks the roll up in m_PaperSourceCache, which RefreshRollList fills, so the refresh
// has to come first.
void CGrayAdjustmentDlg::UpdateQualityList() {
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdGrayPaper);
  const ui::HWND quality = ui::GetDlgItem(m_hWnd, kIdGrayQuality);
  const int selected = static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0));
  std::int32_t media = 254;
  if (ui::SendMessageW(list, ui::CB_GETCOUNT, 0, 0) > 0 && selected >= 0) {
    const auto position = ui::SendMessageW(list, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
    if (const std::uint8_t* record = FindRollRecord(m_PaperSourceCache, position))
      media = static_cast<std::int8_t>(record[11]);
  }
  const bool high = selected >= 0 && m_pMediaInfo && m_pMediaInfo->IsHighQualityPrint(media);
  const auto count = ui::SendMessageW(quality, ui::CB_GETCOUNT, 0, 0);
  if (high) {
    if (count < 2)
      ui::SendMessageW(quality, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(String(u"CLBQuality").c_str()));
    // A valid choice stays as it is; the first entry is chosen just where nothing was selected.
    if (ui::SendMessageW(quality, ui::CB_GETCURSEL, 0, 0) < 0) ui::SendMessageW(quality, ui::CB_SETCURSEL, 0, 0);
  } else {
    // Deleting the selected entry leaves the combo without a selection, hence the return to index
    // 0 right after it.
    if (count >= 2) ui::SendMessageW(quality, ui::CB_DELETESTRING, 1, 0);
    ui::SendMessageW(quality, ui::CB_SETCURSEL, 0, 0);
  }
}

void CGrayAdjustmentDlg::OnRollChosen() {
  UpdatePaperInfo();
  UpdateQualityList();
}

void CGrayAdjustmentDlg::OnRollTimer() {
  if (RefreshRollList()) {
    UpdatePaperInfo();
    UpdateQualityList();
  }
  UpdateDateButton();
}

// m_bDateButton is false while the gray window is open, which keeps the button disabled even with
// a connected printer.
void CGrayAdjustmentDlg::UpdateDateButton() {
  EnableItem(kIdGrayAdjustTime, m_bDateButton && IsConnected() && PrinterState() != 0);
}

void CGrayAdjustmentDlg::OnBnClickedAdjustTime() {
  ZEL_TRACE_IN("CGrayAdjustmentDlg::OnBnClickedAdjustTimeButton");
  OpenInfoPopup(m_pMediaInfo, m_nPrinterID, kInfoViewDates, this, m_pBridge);
}

void CGrayAdjustmentDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CGrayAdjustmentDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0350.htm");
}

void CGrayAdjustmentDlg::OnBnClickedGrayAdjustButton() {
  ZEL_TRACE_IN("CGrayAdjustmentDlg::OnBnClickedGrayAdjustButton");
  // A second adjustment is refused while one exists, before any state of the page has changed.
  if (ZELGray::ApplicationFacade::Exists()) {
    ShowMessage(u"Msg0091");
    return;
  }
  // Withdrawn before the window starts and given back on both ways out: below when the start
  // fails, in OnGrayWindowClosed otherwise.
  if (m_pBridge) m_pBridge->SetAIDPermission(m_nPrinterID, 0);
  m_PrinterContext.bridge = m_pBridge;
  // This is a pointer, not a copy: the window sees the page's own 52 bytes, so they must not
  // change while it is open.
  m_PrinterContext.paper_record = m_PaperRecord;
  m_PrinterContext.printer = m_nPrinterID;
  // Index 1 gives mode 2; index 0 and no selection (-1) both give mode 1.
  m_PrinterContext.quality_mode =
      ui::SendMessageW(ui::GetDlgItem(m_hWnd, kIdGrayQuality), ui::CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
  m_PrinterContext.page = m_hWnd;
  m_PrinterContext.user_level = m_pUserLevel ? *m_pUserLevel : 0;
  auto* window = new (std::nothrow) ZELGray::CGrayAdjustAppDlg(&m_PrinterContext, &m_OrderBlock, m_pWindow);
  int start_result = 0;
  const bool created = window != nullptr && window->Create(ZELGray::kGrayAdjustAppTemplate, this, &start_result) != 0;
  if (created) {
    m_pGrayWindow = window;
    // The handle is stored apart from the pointer so that IsWindow can tell whether the window
    // still lives without touching an object that may be gone.
    m_hGrayWindow = window->m_hWnd;
    // A timer tick would refresh the list and let UpdatePaperInfo overwrite the record the window
    // is using.
    KillTimer(kRollTimer);
    EnableItem(kIdGrayPaper, false);
    EnableItem(kIdGrayQuality, false);
    EnableItem(kIdGrayAdjust, false);
    m_bDateButton = false;
    UpdateDateButton();
    LockWindow(false);
    return;
  }
  // A window whose start failed has destroyed itself.
  if (window == nullptr) ZEL_TRACE_MSG("CGrayAdjustmentDlg::OnBnClickedGrayAdjustButton", "out of memory");
  if (m_pBridge) m_pBridge->SetAIDPermission(m_nPrinterID, 1);
  m_pGrayWindow = nullptr;
}

// Undoes what the adjust button did, in answer to the window's closing message. The adjust button
// is enabled here at first, but UpdatePaperInfo or ShowNoPaper below decides its final state.
void CGrayAdjustmentDlg::OnGrayWindowClosed() {
  EnableItem(kIdGrayPaper, true);
  EnableItem(kIdGrayQuality, true);
  EnableItem(kIdGrayAdjust, true);
  m_pGrayWindow = nullptr;
  m_hGrayWindow = nullptr;
  if (m_pBridge) m_pBridge->SetAIDPermission(m_nPrinterID, 1);
  m_bDateButton = true;
  ReleaseWindow(1);
  const ui::HWND list = ui::GetDlgItem(m_hWnd, kIdGrayPaper);
  // The roll is remembered by its text, because its index may differ once the list has been
  // rebuilt.
  const std::u16string remembered = ComboText(list, static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0)));
  ui::SendMessageW(list, ui::CB_RESETCONTENT, 0, 0);
  // List and cache are emptied together, so the refresh starts without leftovers of the old rolls.
  std::memset(m_PaperSourceCache, 0, sizeof m_PaperSourceCache);
  if (RefreshRollList()) {
    if (!remembered.empty()) {
      // Searching from -1 covers the whole list. CB_FINDSTRING matches beginnings and ignores
      // case, so the first entry that starts with the remembered text is taken.
      const auto found = ui::SendMessageW(list, ui::CB_FINDSTRING, static_cast<ui::WPARAM>(-1),
                                          reinterpret_cast<ui::LPARAM>(remembered.c_str()));
      if (found >= 0) ui::SendMessageW(list, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the details have to be updated by hand.
    UpdatePaperInfo();
    UpdateQualityList();
  } else {
    UpdateQualityList();
    ShowNoPaper();
  }
  UpdateDateButton();
  SetTimer(kRollTimer, ZELGray::PaperCheckPeriod(m_pBridge));
}

ui::BOOL CGrayAdjustmentDlg::PreTranslateMessage(ui::MSG* msg) {
  // The gray window sees messages first, for its own keyboard handling; the handle is tested
  // before the pointer is used.
  if (m_pGrayWindow != nullptr && ui::IsWindow(m_hGrayWindow) && m_pGrayWindow->PreTranslateMessage(msg))
    return ui::TRUE;
  return CMaintenanceOrderPage::PreTranslateMessage(msg);
}

ui::LRESULT CGrayAdjustmentDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case ZELGray::UM_GRAY_WINDOW_CLOSED:
      OnGrayWindowClosed();
      return 0;
    case ui::WM_TIMER:
      if (w == kRollTimer) {
        OnRollTimer();
        return 0;
      }
      break;
    case ui::WM_COMMAND:
      // Notification codes have meaning per kind of control, so the combo's code is tested
      // together with its id.
      if (ui::LOWORD(w) == kIdGrayPaper && ui::HIWORD(w) == ui::CBN_SELCHANGE) {
        OnRollChosen();
        return 0;
      }
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        switch (ui::LOWORD(w)) {
          case kIdGrayAdjust: OnBnClickedGrayAdjustButton(); return 0;
          case kIdGrayHelp: OnBnClickedHelpButton(); return 0;
          case kIdGrayAdjustTime: OnBnClickedAdjustTime(); return 0;
          default: break;
        }
      }
      break;
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
