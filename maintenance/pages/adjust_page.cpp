/*
 * Shares the roll selection, paper width, focus and pattern-print steps that concrete adjustment
 * pages build on. InitAdjust fills each roll choice and its cache, and later lookups go from the
 * selected item's data to a 52-byte record in that cache. ShowPaperWidth stores m_nPaperWidth,
 * which EnableRolls then reads, so the width has to be refreshed first. Timer ticks and order
 * completions arrive through WindowProc and are handed to the derived page. A pattern print starts
 * with BeginPattern, and PatternRefused restores the permission when the order is rejected.
 */
#include "maintenance/pages/adjust_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "maintenance/carepanel/length_units.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// The format must consume exactly one double. Output longer than 63 characters is cut off, not
// overrun.
std::u16string Printf(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return zel::ToUtf16(buf);
}

}  // namespace

std::u16string ComboItemText(ui::HWND combo, std::int64_t index) {
  if (index < 0) return {};
  const auto n = ui::SendMessageW(combo, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(index), 0);
  if (n < 0) return {};
  // CB_GETLBTEXTLEN leaves out the terminator but CB_GETLBTEXT writes it, hence one extra
  // character here and the resize afterwards.
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  ui::SendMessageW(combo, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// With unit 0 a width of 2100 gives "210". Otherwise the converted value counts thousandths of an
// inch, so 24000 gives "24.0".
std::u16string FormatPaperWidth(const std::u16string& label, std::int32_t width, std::int32_t unit,
                                const std::u16string& unit_text) {
  if (unit == 0) return label + Printf("%.0f", width * 0.1) + u" " + unit_text;
  return label + Printf("%.1f", MillimetresToInchHundredths(width) * 0.001) + u" " + unit_text;
}

// Both placeholders are located before anything is inserted, so a '%' inside low or high is plain
// text. For "%s - %s" the positions are 0 and 5, and the middle piece has 5 - 0 - 2 = 3
// characters, " - ".
std::u16string FormatRangeText(const std::u16string& format, const std::u16string& low, const std::u16string& high) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (i + 1 >= format.size() || format[i + 1] != u's') return format;
    at.push_back(i);
    ++i;
  }
  if (at.size() != 2) return format;
  return format.substr(0, at[0]) + low + format.substr(at[0] + 2, at[1] - at[0] - 2) + high + format.substr(at[1] + 2);
}

// Truncation goes toward zero: 12.39 mm gives 123 and -0.57 mm gives -5. In inches, 1.239 becomes
// 123 and is passed on as 1230 thousandths.
std::int32_t MeasurementToTenthMillimetres(double value, std::int32_t unit) {
  if (unit == 0) return static_cast<std::int32_t>(std::trunc(value * 10.0));
  // Hundredths of an inch as thousandths, then to 0.1 mm.
  const auto hundredths = static_cast<std::int32_t>(std::trunc(value * 100.0));
  return InchHundredthsToMillimetres(hundredths * 10);
}

// The cache holds two consecutive records, 104 bytes in all. The position byte is compared as
// signed, so 0xFF matches -1 and not 255. The result points into the cache and changes with it.
const std::uint8_t* FindRollRecord(const std::uint8_t* cache, std::int64_t position) {
  if (!cache) return nullptr;
  for (int r = 0; r < 2; ++r)
    if (static_cast<std::int8_t>(cache[52 * r]) == position) return cache + 52 * r;
  return nullptr;
}

CAdjustPage::CAdjustPage(const PageArguments& a, ui::UINT template_id, int help_id, ui::UINT_PTR roll_timer)
    : CMaintenanceOrderPage(a, template_id), m_nHelpId(help_id), m_nRollTimer(roll_timer) {}

CAdjustPage::~CAdjustPage() {
  // The timer belongs to the window, so it is stopped only while that window still exists.
  if (ui::IsWindow(m_hWnd)) StopRollTimer();
}

ui::LRESULT CAdjustPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == UM_ORDER_COMPLETE) return OnCallBackEvent(w);
  if (msg == ui::WM_TIMER && IsRollTimer(w)) {
    OnRollTimer();
    return 0;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

ui::BOOL CAdjustPage::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l)) {
    for (const auto& [spin, edit] : m_SpinBuddies) {
      if (hdr->idFrom != static_cast<ui::UINT_PTR>(spin)) continue;
      // The buddy edit gets the original parameters, and the base class still sees the
      // notification after the loop.
      if (ui::CWnd* buddy = GetDlgItem(edit)) ui::SendMessageW(buddy->m_hWnd, ui::WM_NOTIFY, w, l);
      if (hdr->code == ui::UDN_DELTAPOS && m_bSpinMarksChanges) SetSettingsChanged(true);
    }
  }
  return CMaintenanceOrderPage::OnNotify(w, l, result);
}

void CAdjustPage::InitAdjust() {
  m_nUnit = m_pBridge ? m_pBridge->m_iUnit : 0;
  m_strPaperWidthLabel = String(u"LabelPaperWidth");
  RememberFocus();
  for (AdjustRollChoice& roll : m_Rolls) {
    if (ui::CWnd* combo = GetDlgItem(roll.combo); combo && m_pWindow)
      m_pWindow->UpdatePaperSourceCombo(combo, roll.cache, false);
    ui::SendMessageW(ui::GetDlgItem(m_hWnd, roll.combo), ui::CB_SETCURSEL, 0, 0);
  }
}

// Works in two passes because a rebuild can lose the selection: all texts are noted first, in the
// order of m_Rolls, then the lists are updated.
bool CAdjustPage::RefreshRollChoices() {
  if (!m_pWindow) return false;
  std::vector<std::u16string> noted;
  bool rebuilt = false;
  for (AdjustRollChoice& roll : m_Rolls) {
    const ui::HWND combo = ui::GetDlgItem(m_hWnd, roll.combo);
    noted.push_back(ComboItemText(combo, ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0)));
  }
  // The update call stands left of the || so that it runs for each roll; the other way round, the
  // first rebuilt list would stop the later ones from being updated.
  for (AdjustRollChoice& roll : m_Rolls)
    if (ui::CWnd* combo = GetDlgItem(roll.combo)) rebuilt = m_pWindow->UpdatePaperSourceCombo(combo, roll.cache, false) || rebuilt;
  if (!rebuilt) return false;
  for (std::size_t i = 0; i < m_Rolls.size(); ++i) {
    const ui::HWND combo = ui::GetDlgItem(m_hWnd, m_Rolls[i].combo);
    // A start index of -1 searches the whole list. The text is matched instead of the index
    // because a roll may have moved; a text that is gone falls back to the first item.
    auto found = noted[i].empty() ? -1
                                  : ui::SendMessageW(combo, ui::CB_FINDSTRINGEXACT, static_cast<ui::WPARAM>(-1),
                                                     reinterpret_cast<ui::LPARAM>(noted[i].c_str()));
    if (found < 0) found = 0;
    ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
  }
  return true;
}

// The width is reset first, so a printer that is not ready, a missing record or a state byte of 0
// or 1 all end as 0 and show "-".
void CAdjustPage::ShowPaperWidth() {
  m_nPaperWidth = 0;
  if (IsPrinterReady() && m_pBridge) {
    if (const std::uint8_t* lower = FindRollRecord(m_pBridge->GetPaperSourceInfo(m_nPrinterID), 1);
        lower && lower[1] != 0 && lower[1] != 1)
      std::memcpy(&m_nPaperWidth, lower + 16, 4);
  }
  std::u16string text = m_strPaperWidthLabel;
  if (m_nPaperWidth != 0) {
    if (m_nUnit == 0)
      text += Printf("%.0f", m_nPaperWidth * 0.1) + u" " + String(u"UnitMilli");
    else
      text += Printf("%.1f", MillimetresToInchHundredths(m_nPaperWidth) * 0.001) + u" " + String(u"UnitInch");
  } else {
    text += u"-";
  }
  for (const AdjustRollChoice& roll : m_Rolls) SetItemText(roll.width_text, text);
}

// The list index is not the roll position: the position is kept as item data and then looked up in
// the roll's own cache.
std::int32_t CAdjustPage::SelectedMedia(const AdjustRollChoice& roll) const {
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, roll.combo);
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  if (selected < 0) return kNoRollMedia;
  const auto position = ui::SendMessageW(combo, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
  const std::uint8_t* record = FindRollRecord(roll.cache, position);
  return record ? static_cast<std::int32_t>(static_cast<std::int8_t>(record[11])) : kNoRollMedia;
}

void CAdjustPage::SelectedRecord(const AdjustRollChoice& roll, std::uint8_t* out52) const {
  // Clearing first makes each early exit leave a zeroed record. The caller must supply at least 52
  // bytes.
  std::memset(out52, 0, 52);
  const ui::HWND combo = ui::GetDlgItem(m_hWnd, roll.combo);
  const auto selected = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
  if (selected < 0) return;
  const auto position = ui::SendMessageW(combo, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(selected), 0);
  if (const std::uint8_t* record = FindRollRecord(roll.cache, position)) std::memcpy(out52, record, 52);
}

void CAdjustPage::EnableRolls() {
  for (const AdjustRollChoice& roll : m_Rolls) {
    const bool allowed = m_pMediaInfo && m_pMediaInfo->IsAdjustable(roll.kind, m_nPaperWidth, SelectedMedia(roll));
    EnableItem(roll.pattern, allowed);
  }
  const bool width = m_nPaperWidth != 0;
  for (const AdjustRollChoice& roll : m_Rolls) {
    EnableItem(roll.combo, width);
    // Disabling the focused control would leave the keyboard without a target. The remembered
    // focus is dropped too, so RestoreFocus does not try to return to it.
    if (!width && m_pFocus && m_pFocus == GetDlgItem(roll.combo)) {
      if (ui::CWnd* help = GetDlgItem(m_nHelpId)) SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(help->m_hWnd), ui::TRUE);
      m_pFocus = nullptr;
    }
  }
}

void CAdjustPage::OnClickedHelpButton() {
  ZEL_TRACE_IN(m_pHelpMethod);
  ShowHelp(m_pHelpTopic);
}

// Starting again with the same id replaces the running timer and restarts its period; it does not
// add a second one.
void CAdjustPage::StartRollTimer() { SetTimer(m_nRollTimer, kRollRefreshPeriod); }

void CAdjustPage::StopRollTimer() { KillTimer(m_nRollTimer); }

// When no child has the focus, the previously remembered one is kept.
void CAdjustPage::RememberFocus() {
  if (ui::CWnd* focused = GetFocusedChild(this)) m_pFocus = focused;
}

// Works once per remembered control: the pointer is cleared even if the control is gone or
// disabled and the focus was not moved.
void CAdjustPage::RestoreFocus() {
  if (!m_pFocus) return;
  if (ui::IsWindow(m_pFocus->m_hWnd) && m_pFocus->IsWindowEnabled())
    SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(m_pFocus->m_hWnd), ui::TRUE);
  m_pFocus = nullptr;
}

std::u16string CAdjustPage::RangeText(const std::u16string& low, const std::u16string& high) const {
  return FormatRangeText(String(u"InputRangeFmt"), low, high);
}

// On true the permission is still off, and the caller has to see that it is turned on again once
// the pattern is done or refused.
bool CAdjustPage::BeginPattern(const char* method, const char* word) {
  const int rc = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, 0) : kNoResult;
  if (rc != 0) {
    ZEL_TRACE_MSG(method, "%s SetAIDPermission Off error : code = %d", word, rc);
    ShowMessage(rc == kLockedByOther ? u"Msg0084" : u"Msg0029");
    return false;
  }
  // The bridge is used without a null check because a missing one yields kNoResult, which must
  // stay non-zero for the return above to catch it.
  m_pBridge->SetDateFormat(m_nPrinterID, m_pBridge->m_iDateDisplaySetting);
  return true;
}

// The message is chosen from rc before the permission is restored. A paper jam therefore keeps
// "Msg0075" even if restoring fails, unless that failure is kLockedByOther and
// locked_turns_message is set; other failures are only traced.
const char16_t* CAdjustPage::PatternRefused(const char* method, int rc, bool locked_turns_message) {
  const char16_t* key = rc == kLockedByOther ? u"Msg0084" : rc == kPrinterPaperJam ? u"Msg0075" : u"Msg0079";
  const int back = m_pBridge ? m_pBridge->SetAIDPermission(m_nPrinterID, 1) : kNoResult;
  if (back != 0) {
    ZEL_TRACE_MSG(method, "SetAIDPermission error : code = %d", back);
    if (back == kLockedByOther && locked_turns_message) key = u"Msg0084";
  }
  return key;
}

}  // namespace carepanel
