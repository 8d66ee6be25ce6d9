/*
 * Connects dialog controls to the shared CData settings, one group of controls per class: copies,
 * an application block, scaling, page layout, duplex and stamp mark. Control state flows out
 * through Refresh, which reads the settings and writes a control where its state differs, and back
 * in through OnCommand, which stores what the user did and returns 1 when the page should refresh.
 * Number fields are checked and stored on loss of focus, while typing just marks a change. The
 * writing flag stops text set by the code from counting as typing. LayoutRules holds the tests and
 * the rebinding step that several groups share.
 */
#include "driver/ui/groups/layout_groups.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/safe_text.h"
#include "driver/settings/wat.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/support/status_storage.h"
#include "driver/ui/draw/stamp_picture.h"
#include "platform/global_memory.h"
#include "platform/private_profile.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "driver/ui/dialogs/dup_info_ui.h"
#include "driver/ui/dialogs/duplex_dialog.h"
#include "driver/ui/dialogs/nv_help.h"
#include "driver/ui/dialogs/nup_dialog.h"
#include "driver/ui/dialogs/poster_dialog.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

// Returns an empty string both for a missing control and for an empty field. The capacity counts
// the terminator, so the default of 64 yields at most 63 characters.
std::u16string EditText(ui::HWND dialog, int id, int capacity = 64) {
  std::u16string text(static_cast<std::size_t>(capacity), u'\0');
  ui::HWND edit = ui::GetDlgItem(dialog, id);
  const int n = edit ? ui::GetWindowTextW(edit, text.data(), capacity) : 0;
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// The digits and the minus sign are plain ASCII, so widening them char by char gives correct
// UTF-16.
std::u16string Decimal(int value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// Accepts leading spaces, one optional minus and then digits up to the end of the text. "  -12"
// gives -12, while "", "-" and "12 " return 0. On 0 *value is left untouched, so callers can
// supply their own fallback.
int ReadEditNumber(ui::HWND dialog, int id, int* value) {
  const std::u16string text = EditText(dialog, id);
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    v = v * 10 + (text[i] - u'0');
    // Checking after each digit keeps v small enough that the next multiplication by ten cannot
    // overflow. 2147483647 passes and 2147483648 is refused, with or without a minus.
    if (v > 0x7FFFFFFF) return 0;
  }
  *value = static_cast<int>(negative ? -v : v);
  return 1;
}

// Text that already matches is not set again, which spares the caret and the notification.
// Otherwise *writing is 1 during the call, because the edit control sends EN_CHANGE before
// SetDlgItemTextW returns and the group's OnCommand would take it for typing.
void WriteEditNumber(ui::HWND dialog, int id, int value, int* writing) {
  const std::u16string text = Decimal(value);
  if (EditText(dialog, id) == text) return;
  *writing = 1;
  ui::SetDlgItemTextW(dialog, id, text.c_str());
  *writing = 0;
}

// Both sides are reduced to 0 or 1 before the comparison, so any nonzero value means enabled and a
// control already in the wanted state is not touched or repainted.
void EnableDlgItem(ui::HWND dialog, int id, int on) {
  ui::HWND control = ui::GetDlgItem(dialog, id);
  if (control && (ui::IsWindowEnabled(control) ? 1 : 0) != (on ? 1 : 0)) ui::EnableWindow(control, on ? 1 : 0);
}

// A missing control is skipped, so a group can serve dialogs that lack some of its ids.
void CheckDlgItem(ui::HWND dialog, int id, int on) {
  if (!ui::GetDlgItem(dialog, id)) return;
  const ui::UINT want = on ? ui::BST_CHECKED : ui::BST_UNCHECKED;
  if (ui::IsDlgButtonChecked(dialog, id) != want) ui::CheckDlgButton(dialog, id, want);
}

// ---- Copies ----

CCopiesGroup::CCopiesGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  if (!settings) return;
  if (ui::HWND spin = ui::GetDlgItem(hwnd, kSpin)) {
    ui::SendMessageW(spin, ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(hwnd, kEdit)), 0);
    // The low word is the upper limit and the high word the lower one, giving a range of 1 to
    // 9999.
    ui::SendMessageW(spin, ui::UDM_SETRANGE, 0, ui::MAKELONG(9999, 1));
    // The spin may write its position into the buddy edit at once, so the flag covers this message
    // too.
    writing = 1;
    ui::SendMessageW(spin, ui::UDM_SETPOS, 0, ui::MAKELONG(static_cast<ui::WORD>(settings->GetDmCopies()), 0));
    writing = 0;
  }
  // Four characters are just enough for the largest count, 9999.
  if (ui::HWND edit = ui::GetDlgItem(hwnd, kEdit)) ui::SendMessageW(edit, ui::EM_LIMITTEXT, 4, 0);
}

// Typing only marks a change; the number is stored when the field loses focus. The result is 1 if
// the number was clamped, differs from the stored one or is written in another form, so that the
// page rewrites the field.
int CCopiesGroup::OnCommand(int notification) {
  if (!settings) return 0;
  if (notification == ui::EN_CHANGE) {
    if (!writing) settings->MarkChange5();
    return 0;
  }
  if (notification != ui::EN_KILLFOCUS) return 0;
  int value = 0;
  // Unreadable or empty text falls back to the stored count, and the text comparison further down
  // then reports that the field needs rewriting.
  if (!ReadEditNumber(hwnd, kEdit, &value)) value = settings->GetDmCopies();
  int changed = 0;
  if (value > 9999) value = 9999, changed = 1;
  if (value < 1) value = 1, changed = 1;
  // "007" reads as 7, which may equal the stored count, but the text is not "7" and so still asks
  // for a refresh.
  if (EditText(hwnd, kEdit) != Decimal(value)) changed = 1;
  if (value != settings->GetDmCopies()) {
    settings->SetDmCopies(value);
    changed = 1;
  }
  return changed;
}

// Writes the field only when its text differs from the stored count, with the flag up so that
// OnCommand ignores the resulting EN_CHANGE.
void CCopiesGroup::Refresh() {
  if (!settings) return;
  const int copies = settings->GetDmCopies();
  if (EditText(hwnd, kEdit) != Decimal(copies)) {
    writing = 1;
    ui::SetDlgItemTextW(hwnd, kEdit, Decimal(copies).c_str());
    writing = 0;
  }
  // Manual duplex with the address side fixes one copy at a time; the
  // controls stay disabled until the page is made again.
  if (settings->ModelSupportsDuplexKind(3) && settings->IsDuplexKind3Current())
    for (int id : {kLabel, kEdit, kSpin}) EnableDlgItem(hwnd, id, 0);
}

void CCopiesGroup::DisableAll() {
  for (int id : {kLabel, kEdit, kSpin})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// ---- Application block ----

CCvpSetting::CCvpSetting(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // Without settings active is not set to 1, and Refresh, OnCommand and DisableAll then do
  // nothing.
  if (!settings) return;
  ReadBlock();
  active = 1;
  Refresh();
}

// Copies this group's slice of the private record into block and derives enabled from bit 0 of its
// first four bytes. With no record, block keeps what it held. The flags are copied out with memcpy
// because a byte array promises no alignment.
void CCvpSetting::ReadBlock() {
  std::uint8_t* record = settings ? settings->GetPrivateRecord() : nullptr;
  if (record) std::memcpy(block, record + kOffset, kSize);
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  enabled = flags & 1 ? 1 : 0;
}

// Writes the whole slice back, so block must be current before one field in it is changed and
// stored.
void CCvpSetting::WriteBlock() {
  if (std::uint8_t* record = settings ? settings->GetPrivateRecord() : nullptr)
    std::memcpy(record + kOffset, block, kSize);
}

void CCvpSetting::Refresh() {
  if (active != 1) return;
  // Reading again first lets changes made to the private record elsewhere show up on the page.
  ReadBlock();
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  CheckDlgItem(hwnd, idEnable, enabled);
  // Option i sits at bit i + 1, since bit 0 is the enable flag; idOption[2] is therefore bit 3,
  // mask 8.
  for (int i = 0; i < 4; ++i) CheckDlgItem(hwnd, idOption[i], (flags >> (i + 1)) & 1);
  for (const auto& [id, at] : {std::pair{idText1, kText1}, std::pair{idText2, kText2}}) {
    char16_t text[kTextChars] = {};
    std::memcpy(text, block + at, sizeof text);
    // The stored text may fill its whole space without a terminator, so the last character is
    // forced to zero before it is used as a string.
    text[kTextChars - 1] = 0;
    if (ui::GetDlgItem(hwnd, id) && EditText(hwnd, id, 521) != text) ui::SetDlgItemTextW(hwnd, id, text);
  }
  // idEnable is left out of this list, as it must stay usable for switching the block on again.
  for (int id : {idText1, idText2, idRelated1, idRelated2, idRelated3, idRelated4, idOption[0], idOption[1],
                 idOption[2], idOption[3]})
    EnableDlgItem(hwnd, id, enabled);
}

// Edits block in place and writes it to the record. The options and texts are ignored while the
// block is switched off. Returns 1 when the page should refresh; for a text that is only when the
// stored characters changed.
int CCvpSetting::OnCommand(int id) {
  if (active != 1) return 0;
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  const int checked = ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0;
  if (id == idEnable) {
    flags = checked ? flags | 1 : flags & ~1u;
    enabled = checked;
  } else if (id >= idOption[0] && id <= idOption[3]) {
    if (!enabled) return 0;
    // The bit comes from the distance between ids, so the four option ids must be consecutive: the
    // first gives mask 2, the fourth gives mask 16.
    const std::uint32_t bit = 1u << (id - idOption[0] + 1);
    flags = checked ? flags | bit : flags & ~bit;
  } else if (id == idText1 || id == idText2) {
    if (!enabled) return 0;
    const std::size_t at = id == idText1 ? kText1 : kText2;
    // LimitText overwrites the text in block, so a copy is kept to tell afterwards whether
    // anything changed.
    char16_t before[kTextChars] = {};
    std::memcpy(before, block + at, sizeof before);
    LimitText(id, 40);
    WriteBlock();
    return std::memcmp(before, block + at, sizeof before) != 0 ? 1 : 0;
  } else {
    return 0;
  }
  std::memcpy(block, &flags, 4);
  WriteBlock();
  return 1;
}

// Cuts the field's text to limit characters, puts the cut text back in the control with the caret
// at the end, and stores it in block. Text within the limit leaves the control alone and is only
// stored.
void CCvpSetting::LimitText(int id, int limit) {
  char16_t text[521] = {};
  if (ui::HWND edit = ui::GetDlgItem(hwnd, id)) ui::GetWindowTextW(edit, text, 521);
  std::u16string s = text;
  if (static_cast<int>(s.size()) > limit) {
    // A line break must not be split by the cut. With a limit of 40, a CR at index 39 and an LF at
    // index 40 are both removed, so no lone CR is left at the end.
    if (s[static_cast<std::size_t>(limit - 1)] == u'\r' && s[static_cast<std::size_t>(limit)] == u'\n')
      s.erase(static_cast<std::size_t>(limit - 1), 2);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, s.data(), std::min<std::size_t>(s.size(), 520) * 2);
    TrimStringToLength(text, 521, static_cast<std::uint32_t>(limit));
    ui::SetDlgItemTextW(hwnd, id, text);
    if (ui::HWND edit = ui::GetDlgItem(hwnd, id))
      ui::SendMessageW(edit, ui::EM_SETSEL, static_cast<ui::WPARAM>(limit), static_cast<ui::LPARAM>(limit));
  }
  // The copy starts zeroed and keeps its last character zero, so the stored text is terminated and
  // its unused tail is the same each time. The memcmp in OnCommand relies on that tail.
  char16_t copy[kTextChars] = {};
  for (std::size_t i = 0; i + 1 < kTextChars && text[i]; ++i) copy[i] = text[i];
  std::memcpy(block + (id == idText1 ? kText1 : kText2), copy, sizeof copy);
}

void CCvpSetting::DisableAll() {
  if (active != 1) return;
  for (int id : {idEnable, idOption[0], idOption[1], idOption[2], idOption[3], idText1, idText2, idRelated1,
                 idRelated2, idRelated3, idRelated4})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// ---- Layout rules ----

int LayoutRules::IsDuplexKind3Lock(CData& d) {
  // The model must support kind 3 and the current settings must use it. While this holds, the
  // scaling, layout and stamp groups disable their controls.
  return d.ModelSupportsDuplexKind(3) && d.IsDuplexKind3Current() ? 1 : 0;
}

// Compares the printable width and height, then turns the answer round when the orientation is not
// 1. With unequal paper sides, no margins and an extent of 2100 by 2970, f is 1, so orientation 1
// returns 1 and orientation 2 returns 0.
int LayoutRules::IsSideBySide(CData& d) {
  std::int32_t extent[2] = {}, margins[4] = {};
  d.GetGeometry808(extent);
  d.GetGeometry816(margins);
  std::int32_t pw = d.GetDmPaperWidth(), pl = d.GetDmPaperLength();
  // Paper sides missing from the settings are replaced as a pair, so both always come from the
  // same source.
  if (pw < 1 || pl < 1) {
    std::int32_t size[2] = {};
    d.GetPaperSizeTenths(size, 0);
    pw = size[0], pl = size[1];
  }
  // Widened to 64 bits so that subtracting the margins cannot overflow.
  const std::int64_t w = extent[0], h = extent[1];
  const std::int64_t printable_w = w - margins[2] - margins[0], printable_h = h - margins[3] - margins[1];
  int f = 0;
  if (pw != pl) {
    // Equal printable sides count as upright, because the comparison includes equality.
    f = printable_w <= printable_h;
  } else if (d.GetDmOrientation() != 1) {
    // On square paper with another orientation f is fixed at 0, and the final inversion makes the
    // result 1 whatever the margins are.
    f = 0;
  } else {
    const std::uint32_t flags = d.Get884();
    const bool rotated = d.TestBits456(256) != d.TestBits456(2048);
    // On square paper only the margins can decide, so it matters which axis they belong to. With
    // flags 0 the rotated case takes the margins of the other axis and the unrotated case its own.
    // With flag 1 alone both take their own, and with flag 2 both take those of the other axis.
    if ((rotated && ((flags & 2) || !(flags & 1))) || (!rotated && (flags & 2)))
      f = w - margins[1] - margins[3] <= h - margins[0] - margins[2];
    else
      f = printable_w <= printable_h;
  }
  return d.GetDmOrientation() == 1 ? f : !f;
}

// ---- Reduce/enlarge ----

CScalingGroup::CScalingGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // Owned by this object and deleted in the destructor. It is null when memory runs out, and
  // OnSpin then does nothing.
  noticeGroup = new (std::nothrow) CComGroup(window, s);
}

CScalingGroup::~CScalingGroup() { delete noticeGroup; }

void CScalingGroup::Refresh() {
  if (!settings) return;
  CData& d = *settings;
  // A negative source index becomes 0 here, since the conversion to unsigned would otherwise turn
  // it into a huge index.
  const auto source = static_cast<std::uint32_t>(std::max<std::int32_t>(0, d.GetDmSourceIndex()));
  const bool locked = ps::SourceFlags8(d, source, 0x2000) || LayoutRules::IsDuplexKind3Lock(d);
  const std::uint32_t flags = d.GetDmScalingFlags();
  // Either bit, 2 for fit or 8 for custom, means that scaling is on.
  const bool on = (flags & (2 | 8)) != 0;
  EnableDlgItem(hwnd, kSwitch, !locked);
  EnableDlgItem(hwnd, kFit, !locked && on);
  EnableDlgItem(hwnd, kCustom, !locked && on);
  for (int id : {kScale, kLabel, kSpin, kUnit}) EnableDlgItem(hwnd, id, !locked && on && (flags & 8));
  CheckDlgItem(hwnd, kSwitch, on);
  CheckDlgItem(hwnd, kFit, (flags & 2) != 0);
  // Fit wins if both bits are set, so the two choices are not shown checked together.
  CheckDlgItem(hwnd, kCustom, on && !(flags & 2));
  if (on) {
    WriteEditNumber(hwnd, kScale, static_cast<int>(d.GetDmScalePercent()), &writing);
  } else if (!EditText(hwnd, kScale).empty()) {
    // With scaling off the field is blank rather than showing a percentage. The flag keeps the
    // clearing from marking a change.
    writing = 1;
    ui::SetDlgItemTextW(hwnd, kScale, u"");
    writing = 0;
  }
}

void CScalingGroup::DisableAll() {
  for (int id : {kSwitch, kFit, kCustom, kLabel, kScale, kSpin, kUnit})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

void CScalingGroup::ShowRangeMessage() {
  char16_t format[260] = {}, caption[260] = {}, text[520] = {};
  LoadText(this, 2602, format);
  LoadText(this, 2601, caption);
  // The text resource is itself the format string, so it has to take exactly these two numbers,
  // lowest first.
  zel::drv::SafePrintfW(text, 520, format, kMinScale, kMaxScale);
  MessageBox(text, caption, ui::MB_OK);
}

// Turns the three buttons into one scaling mode, then handles what follows from it: a different
// paper record, the percentage and a duplex kind that no longer fits. It uses settings unchecked,
// as OnCommand has already tested it.
int CScalingGroup::OnModeChange() {
  CData& d = *settings;
  CPaperNoteGroup notes(hwnd, session, 0);
  notes.outputRole = 1;
  // The note flags are taken before the mode changes so that ShowNotes can later work from the
  // earlier state. outputRole must be set before this read.
  const std::uint32_t before = notes.settings ? notes.GetPaperNoteFlags() : 0;
  const bool on = ui::IsDlgButtonChecked(hwnd, kSwitch) == ui::BST_CHECKED;
  // When the switch is on but neither choice is checked yet, fit (2) is the default. Switching off
  // gives -2.
  int mode = 2;
  if (!on)
    mode = -2;
  else if (ui::IsDlgButtonChecked(hwnd, kFit) == ui::BST_CHECKED)
    mode = 2;
  else if (ui::IsDlgButtonChecked(hwnd, kCustom) == ui::BST_CHECKED)
    mode = 8;
  const PaperRecord p0 = FindCurrentPaperRecord(d);
  d.SetScalingMode(mode);
  const PaperRecord p1 = FindCurrentPaperRecord(d);
  // The mode can move the job to another paper record. Model and user papers are told apart by the
  // model field, so an equal index alone does not mean the same paper.
  if (p0.found != p1.found || p0.model != p1.model || p0.index != p1.index) {
    // The layout page is told through its window, as it shows settings that depend on the paper.
    if (session && session->layoutPageWindow) ui::SendMessageW(session->layoutPageWindow, ui::WM_USER, 0, 0);
    ApplyBorderlessOfNewPaper();
    if (notes.settings) notes.ShowNotes(before);
  }
  // Switching off also drops a custom percentage, so the next use starts from 100.
  if (mode == -2 && d.GetDmScalePercent() != 100) d.SetDmScalePercent(100);
  // Runs after the mode is set, because the duplex check looks up the output paper that is now in
  // force.
  if (!on) CheckDuplexAfterScalingOff();
  d.MarkChange5();
  return 1;
}

void CScalingGroup::ApplyBorderlessOfNewPaper() {
  CData& d = *settings;
  // The geometry is recomputed only if choosing the borderless state reports a nonzero result.
  if (SelectPaperBorderlessState(d) != 0) d.RecomputeGeometry();
}

// Turns duplex off, after telling the user, when the current kind does not suit the output paper
// or the paper source.
void CScalingGroup::CheckDuplexAfterScalingOff() {
  CData& d = *settings;
  if (!ps::ModelHasDuplex(d) || !d.IsDuplexOn()) return;
  const int kind = d.GetDuplexKindCode();
  const PaperRecord r = FindPaperRecord(d, static_cast<std::int32_t>(d.GetDmOutputPaper()));
  // A paper without a record raises no objection. Model papers and user papers are numbered
  // separately, so each has its own test.
  const int paper_ok =
      !r.found || (r.model ? d.IsDuplexKindOkForPaper(r.index, kind) : d.IsDuplexKindOkForUserPaper(r.index, kind));
  const auto source = static_cast<std::uint32_t>(std::max<std::int32_t>(0, d.GetDmSourceIndex()));
  if (paper_ok && d.IsDuplexKindOkForSource(source, kind)) return;
  char16_t text[520] = {}, caption[260] = {};
  LoadText(this, kind == 2 ? 2277 : 2278, text);
  ModelCaption(this, caption);
  MessageBox(text, caption, ui::MB_OK);
  // Clears bits 4 and 32 (36 = 32 + 4) so that no choice of duplex method outlives the duplex
  // setting itself.
  d.SetBitsDmDuplexFlags(36, 0);
  d.SetDuplex(1);
}

int CScalingGroup::OnCommand(int id, int notification) {
  if (!settings) return 0;
  CData& d = *settings;
  if (id == kSwitch || id == kFit || id == kCustom) return OnModeChange();
  if (id != kScale) return 0;
  if (notification == ui::EN_CHANGE) {
    if (!writing) d.MarkChange5();
    return 0;
  }
  if (notification != ui::EN_KILLFOCUS) return 0;
  int value = 0;
  // Text that is not a number is replaced by the stored percentage, which then goes through the
  // same range checks.
  if (!ReadEditNumber(hwnd, kScale, &value)) value = static_cast<int>(d.GetDmScalePercent());
  if (value > kMaxScale) {
    ShowRangeMessage();
    value = kMaxScale;
  } else if (value < kMinScale) {
    ShowRangeMessage();
    // A typed 0 becomes 100, while other values below the range become kMinScale.
    value = value == 0 ? 100 : kMinScale;
  }
  if (value != static_cast<int>(d.GetDmScalePercent())) d.SetDmScalePercent(static_cast<std::uint32_t>(value));
  d.RecomputeGeometry();
  // Returns 1 even when the percentage is unchanged, so that the refresh replaces whatever text
  // was typed.
  return 1;
}

// Acts only on the spin's position message and takes the number from the edit field. Unreadable
// text changes nothing, and the range check is left to the loss of focus.
void CScalingGroup::OnSpin(int code) {
  if (!noticeGroup || !settings || code != ui::SB_THUMBPOSITION) return;
  int value = 0;
  if (!ReadEditNumber(hwnd, kScale, &value)) return;
  settings->SetDmScalePercent(static_cast<std::uint32_t>(value));
  settings->RecomputeGeometry();
}

// ---- N-up and poster selection ----

int CLayoutGroup::ApplyLayout(int code) {
  CData& d = *settings;
  // In these codes 1 is one page per sheet, a larger number is N-up and a negative number is a
  // poster.
  const auto current = static_cast<std::int16_t>(d.GetDmLayout());
  if (current == code) return 0;
  // Coming from a positive layout, a poster request starts at -1: from 4, a request for -3 becomes
  // -1. Between two poster layouts the requested code is kept.
  if (code < 0 && current > 0) code = -1;
  if (current == code) return 0;
  d.SetLayout(static_cast<std::int16_t>(code));
  return 1;
}

int CLayoutGroup::OnCommand(int id) {
  if (!settings) return 0;
  CData& d = *settings;
  const int code = d.GetDmLayout();
  // An existing poster code is reused, so choosing poster again does not lose its size; from a
  // positive layout it becomes -1.
  const int poster = code > 0 ? -1 : code;
  switch (id) {
    case kSwitch:
      if (ui::IsDlgButtonChecked(hwnd, kSwitch) == ui::BST_CHECKED) {
        // Ticking the switch normally gives 2 pages per sheet. A borderless source or square paper
        // gets the poster layout instead, matching the cases where Refresh disables the N-up
        // choice.
        if (d.IsBorderlessSource() || code < 0 || d.IsCurrentPaperSquare())
          ApplyLayout(poster);
        else
          ApplyLayout(2);
      } else {
        ApplyLayout(1);
      }
      // The change is marked even if ApplyLayout found the code already set.
      d.MarkChange5();
      return 1;
    case kNup:
      ApplyLayout(2);
      d.MarkChange5();
      return 1;
    case kPoster:
      ApplyLayout(poster);
      d.MarkChange5();
      return 1;
    case kNupSettings:
      // The dialog has the page follow each change; the page refreshes
      // once more whatever its answer.
      DoModal(CDlgNup::kTemplate, hwnd, &CDlgNup::DialogProc, reinterpret_cast<ui::LPARAM>(session));
      return 1;
    case kPosterSettings:
      DoModal(CDlgPoster::kTemplate, hwnd, &CDlgPoster::DialogProc, reinterpret_cast<ui::LPARAM>(session));
      return 1;
    default: return 0;
  }
}

// Shows the layout code on the controls. With 1 both settings buttons are visible but disabled;
// otherwise only the button of the active kind can be visible, so 4 shows the N-up button and -2
// the poster button.
void CLayoutGroup::Refresh() {
  if (!settings) return;
  CData& d = *settings;
  const int c = d.GetDmLayout();
  const int r = d.IsLayoutRestricted(), s = d.IsCurrentPaperSquare();
  // The duplex lock shows the switch as off whatever the layout code is.
  if (LayoutRules::IsDuplexKind3Lock(d)) {
    EnableDlgItem(hwnd, kSwitch, 0);
    CheckDlgItem(hwnd, kSwitch, 0);
  } else {
    EnableDlgItem(hwnd, kSwitch, !r);
    CheckDlgItem(hwnd, kSwitch, c != 1);
  }
  CheckDlgItem(hwnd, kNup, c > 1);
  // N-up is refused on square paper, and from a poster layout also when the source is borderless.
  EnableDlgItem(hwnd, kNup, !r && !s && c != 1 && (c > 0 || !d.IsBorderlessSource()));
  if (c == 1) {
    ShowDlgItem(hwnd, kNupSettings, 1);
    EnableDlgItem(hwnd, kNupSettings, 0);
  } else {
    const int on = !r && !s && c > 1;
    ShowDlgItem(hwnd, kNupSettings, on);
    EnableDlgItem(hwnd, kNupSettings, on);
  }
  if (c == 1) {
    EnableDlgItem(hwnd, kPoster, 0);
    CheckDlgItem(hwnd, kPoster, 0);
    ShowDlgItem(hwnd, kPosterSettings, 1);
    EnableDlgItem(hwnd, kPosterSettings, 0);
  } else {
    EnableDlgItem(hwnd, kPoster, !r);
    CheckDlgItem(hwnd, kPoster, d.IsPosterLayout());
    ShowDlgItem(hwnd, kPosterSettings, !r && c < 0);
    EnableDlgItem(hwnd, kPosterSettings, !r && c < 0);
  }
}

void CLayoutGroup::DisableAll() {
  for (int id : {kSwitch, kNup, kNupSettings, kPoster, kPosterSettings})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// ---- Duplex ----

void LayoutRules::ReapplyBinding(CData& d) {
  // Bits 1 and 512 are the booklet's and must go before the edge is set again, so that plain
  // binding takes its place.
  if (d.IsBindingActive()) d.SetBitsDmDuplexFlags(1 | 512, 0);
  // Stores the current edge again through its own setter, with any unknown value treated as edge
  // 0. ApplyDuplexRules runs last so that it sees the final edge.
  switch (d.GetDmBindingEdge()) {
    case 1: d.SetBindingEdge1(); break;
    case 2: d.SetBindingEdge2(); break;
    default: d.SetBindingEdge0(); break;
  }
  d.ApplyDuplexRules();
}

// Only the value 1 counts as installed; other answers give 0.
int LayoutRules::IsDuplexUnitInstalled(CData& d) { return d.GetDuplexInfo() == 1 ? 1 : 0; }

namespace {

constexpr std::uint32_t kSourceDuplex = 0x100000;         // source flag at +8
constexpr std::uint32_t kDensityFixedPaper = 0x80000;     // paper flag at +20
constexpr std::uint32_t kUiNoDensityNote = 2048;          // UI flag at 944

bool SourceFlag12(CData& d, std::uint32_t mask) {
  return ps::SourceFlags12(d, static_cast<std::uint32_t>(std::max<std::int32_t>(0, d.GetDmSourceIndex())), mask) != 0;
}

}  // namespace

// Code 51 shows a note through ShowMessageDialog, while all other codes share one warning box.
void CDuplexGroup::Message(int code) {
  CData& d = *settings;
  char16_t text[520] = {}, caption[260] = {};
  if (code == 51) {
    const PaperRecord r = FindPaperRecord(d, static_cast<std::int32_t>(d.GetDmOutputPaper()));
    // The note is dropped when the paper has a fixed density or the user interface flag has turned
    // it off.
    if ((PaperFlags20(d, r) & kDensityFixedPaper) || d.TestBitsDmMessageFlags(kUiNoDensityNote)) return;
    LoadText(this, 2282, text);
    LoadText(this, 2281, caption);
    ShowMessageDialog(text, 520, caption, 260, 6);
    return;
  }
  LoadText(this, 2280, text);
  LoadText(this, 2279, caption);
  MessageBox(text, caption, ui::MB_OK);
}

// Without settings this returns 1. Otherwise duplex kind 1 must be available and the session must
// have a usable status monitor.
int CDuplexGroup::ManualAllowed() {
  if (!settings) return 1;
  return settings->IsDuplexKindAvailable(1) && session && session->statusMonitorUsable ? 1 : 0;
}

// Needs both the installed unit and duplex kind 2; without settings it returns 1.
int CDuplexGroup::AutoAllowed() {
  if (!settings) return 1;
  return LayoutRules::IsDuplexUnitInstalled(*settings) && settings->IsDuplexKindAvailable(2) ? 1 : 0;
}

// Brings the binding margin back into the range now in force: with a range of 0 to 300, a width of
// 350 becomes 300. It belongs after the geometry is recomputed, since the range can change with
// it.
void CDuplexGroup::ClampBindingWidth() {
  CData& d = *settings;
  std::int32_t range[2] = {};
  d.GetBindingMarginRange(range);
  const std::int32_t w = d.GetDmBindingMargin();
  if (w < range[0]) d.SetBindingMargin(range[0]);
  else if (w > range[1]) d.SetBindingMargin(range[1]);
}

int CDuplexGroup::OnCommand(int id) {
  if (!settings) return 0;
  CData& d = *settings;
  std::uint32_t zero = 0;
  // Stored value 266 is zeroed for every command id, before the switch decides whether anything
  // changes.
  d.WriteStoredValue(266, &zero, 4, 4);
  const bool checked = ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED;
  int changed = 0;
  switch (id) {
    case kManual:
      if (checked) {
        if (d.TestModelFlags('B', 0x40000)) Message(37);
        if (d.TestModelFlags('D', 64) && ps::ModelHasDuplex(d) && (SourceFlag12(d, 64) || SourceFlag12(d, 16)))
          Message(50);
        // Done only when duplex was off, so an existing binding is not reset by a repeated tick.
        if (!d.IsDuplexOn()) LayoutRules::ReapplyBinding(d), changed = 1;
        // The two duplex boxes exclude each other. Ticking this one unticks the other and clears
        // bits 1, 4, 32, 64 and 512, whose sum is 613.
        if (ui::IsDlgButtonChecked(hwnd, kDuplex) == ui::BST_CHECKED) {
          ui::CheckDlgButton(hwnd, kDuplex, ui::BST_UNCHECKED);
          d.SetBitsDmDuplexFlags(613, 0);
          changed = 1;
        }
      } else if (d.IsDuplexOn()) {
        d.SetDuplex(1);
        changed = 1;
      }
      if (changed) d.MarkChange5();
      return changed;
    case kDuplex:
      if (!ps::ModelHasDuplex(d) || !LayoutRules::IsDuplexUnitInstalled(d)) return 0;
      if (checked) {
        // Starts from cleared flags, so bit 4 is set afterwards only if automatic duplex is
        // allowed.
        d.SetBitsDmDuplexFlags(613, 0);
        if (AutoAllowed()) {
          Message(51);
          if (ui::IsDlgButtonChecked(hwnd, kManual) == ui::BST_CHECKED) ui::CheckDlgButton(hwnd, kManual, 0);
          LayoutRules::ReapplyBinding(d);
          // Bit 4 stands for automatic duplex; Refresh selects the kAuto button by it. It is set
          // after ReapplyBinding has applied the rules.
          d.SetBitsDmDuplexFlags(4, 1);
          if (d.TestModelFlags('D', 0x4000)) {
            d.UpdateRestriction2();
            d.RecomputeGeometry();
            // The clamp comes last because it needs the margin range that results from the new
            // restriction and geometry.
            ClampBindingWidth();
          }
        } else {
          // The box was ticked but automatic duplex is not allowed, so bit 4 stays clear and
          // Refresh selects the manual button.
          if (SourceFlag12(d, 64) || SourceFlag12(d, 16)) Message(50);
          LayoutRules::ReapplyBinding(d);
        }
      } else {
        d.SetDuplex(1);
        d.SetBitsDmDuplexFlags(613, 0);
      }
      d.MarkChange5();
      return 1;
    case kBinding:
      DoModal(CDlgDuplex::kTemplate, hwnd, &CDlgDuplex::DialogProc, reinterpret_cast<ui::LPARAM>(session));
      return 1;
    case kBooklet:
      // Acts only if the tick and the active binding disagree. Unticking goes back to plain
      // binding along the stored edge, and agreement returns 0 without marking a change.
      if (checked && !d.IsBindingActive())
        d.BindingDefault();
      else if (!checked && d.IsBindingActive())
        LayoutRules::ReapplyBinding(d);
      else
        return 0;
      d.MarkChange5();
      return 1;
    case kAuto:
    case kManualRadio:
      if (!session) return 0;
      if (id == kAuto && checked) {
        // The note appears only on a real switch to automatic, not when the choice was already
        // made.
        if (!d.TestBitsDmDuplexFlags(4)) Message(51);
        // Clears 4, 32 and 64 together (100) before setting 4, so that only one method remains.
        d.SetBitsDmDuplexFlags(100, 0);
        d.SetBitsDmDuplexFlags(4, 1);
        // On these models automatic duplex and the booklet do not go together, so bits 1 and 512
        // are cleared. Refresh disables the booklet box by the same model flag.
        if (d.TestModelFlags('D', 0x4000)) d.SetBitsDmDuplexFlags(513, 0);
      } else {
        // The test for bit 4 must come before the clearing below, as it tells whether the user is
        // leaving automatic duplex.
        if (d.TestModelFlags('D', 64) && d.TestBitsDmDuplexFlags(4) && (SourceFlag12(d, 64) || SourceFlag12(d, 16)))
          Message(50);
        d.SetBitsDmDuplexFlags(100, 0);
      }
      if (d.TestModelFlags('D', 0x4000)) {
        d.UpdateRestriction2();
        d.RecomputeGeometry();
        ClampBindingWidth();
      }
      d.MarkChange5();
      return 1;
    case kDensity:
      // The dialog's answer decides here: anything but IDOK returns 0 and marks nothing.
      if (DoModal(CDupInfoUI::kTemplate, hwnd, &CDupInfoUI::DialogProc, reinterpret_cast<ui::LPARAM>(session)) !=
          ui::IDOK)
        return 0;
      d.MarkChange5();
      return 1;
    default: return 0;
  }
}

// With full 0 it handles a page with just the manual, binding and booklet controls; otherwise it
// handles the whole set. In the full case everything is first disabled and unchecked, and the
// branches then turn on what applies.
void CDuplexGroup::Refresh(int full) {
  if (!settings) return;
  CData& d = *settings;
  const auto source = static_cast<std::uint32_t>(std::max<std::int32_t>(0, d.GetDmSourceIndex()));
  const bool source_duplex = ps::SourceFlags8(d, source, kSourceDuplex) != 0;
  const int code = d.GetDmLayout();
  const bool blocked = code < 0 || d.IsCurrentPaperSquare();
  const int manual_allowed = ManualAllowed(), auto_allowed = AutoAllowed();
  const bool on = d.IsDuplexOn() != 0;
  if (!full) {
    // Models without this flag have no duplex controls at all, so they are hidden as well as
    // disabled.
    if (!d.TestModelFlags('A', 1024)) {
      for (int id : {kManual, kDuplex, kBinding, kBooklet}) {
        ShowDlgItem(hwnd, id, 0);
        EnableDlgItem(hwnd, id, 0);
      }
      return;
    }
    const bool manual = session && session->statusMonitorUsable && source_duplex && code >= 0 && manual_allowed &&
                        !d.IsCurrentPaperSquare();
    EnableDlgItem(hwnd, kManual, manual);
    EnableDlgItem(hwnd, kBinding, manual && on);
    // A booklet also needs fewer than 2 pages per sheet; together with the test on code above,
    // that leaves the codes 0 and 1.
    EnableDlgItem(hwnd, kBooklet, manual && on && code < 2);
    CheckDlgItem(hwnd, kManual, on);
    CheckDlgItem(hwnd, kBooklet, d.IsBindingActive());
    return;
  }
  const int all[] = {kManual, kDuplex, kBinding, kBooklet, kAuto, kManualRadio, kDensity};
  if (!d.TestModelFlags('A', 1024)) {
    for (int id : all) {
      ShowDlgItem(hwnd, id, 0);
      EnableDlgItem(hwnd, id, 0);
    }
    return;
  }
  const int unit = LayoutRules::IsDuplexUnitInstalled(d);
  int radio = 0;
  // Bit 32 shows duplex as ticked and automatic but leaves every control disabled, so the user
  // sees the state and cannot change it.
  if (d.TestBitsDmDuplexFlags(32)) {
    for (int id : {kDuplex, kAuto, kManualRadio, kDensity}) ShowDlgItem(hwnd, id, 1);
    ShowDlgItem(hwnd, kManual, 0);
    CheckDlgItem(hwnd, kDuplex, 1);
    radio = kAuto;
    for (int id : all) EnableDlgItem(hwnd, id, 0);
  } else {
    // An installed unit decides which box is visible: kDuplex with its method buttons, or kManual
    // alone.
    for (int id : {kDuplex, kAuto, kManualRadio, kDensity}) ShowDlgItem(hwnd, id, unit);
    ShowDlgItem(hwnd, kManual, !unit);
    for (int id : all) EnableDlgItem(hwnd, id, 0);
    for (int id : {kManual, kDuplex, kBooklet}) CheckDlgItem(hwnd, id, 0);
    if (source_duplex && !blocked) {
      if (unit && on) {
        EnableDlgItem(hwnd, kDuplex, 1);
        CheckDlgItem(hwnd, kDuplex, 1);
        EnableDlgItem(hwnd, kBinding, 1);
        EnableDlgItem(hwnd, kBooklet, code < 2 && (!d.IsDuplexKindBitSet() || !d.TestModelFlags('D', 0x4000)));
        CheckDlgItem(hwnd, kBooklet, d.IsBindingActive());
        EnableDlgItem(hwnd, kAuto, auto_allowed);
        EnableDlgItem(hwnd, kManualRadio, manual_allowed);
        // Automatic is shown as chosen only if it is also allowed now. If not, the manual button
        // is selected even though bit 4 may still be set.
        if (ps::ModelHasDuplex(d) && unit && auto_allowed && d.TestBitsDmDuplexFlags(4 | 32)) {
          radio = kAuto;
          // The density button needs automatic duplex and a paper whose density is not fixed, the
          // same paper flag that suppresses message 51.
          EnableDlgItem(hwnd, kDensity, !(PaperFlags20(d, FindPaperRecord(d, static_cast<std::int32_t>(d.GetDmOutputPaper()))) & kDensityFixedPaper));
        } else {
          radio = kManualRadio;
        }
      } else if (unit) {
        // With the unit present but duplex off, only the main box is usable, and only if at least
        // one method is allowed.
        EnableDlgItem(hwnd, kDuplex, manual_allowed || auto_allowed);
      } else if (manual_allowed) {
        EnableDlgItem(hwnd, kManual, 1);
        CheckDlgItem(hwnd, kManual, on);
        if (on) {
          EnableDlgItem(hwnd, kBinding, 1);
          EnableDlgItem(hwnd, kBooklet, code < 2);
        }
        CheckDlgItem(hwnd, kBooklet, d.IsBindingActive());
      }
    }
  }
  if (radio) {
    // Checks one button and clears the others between the two ids, so nothing else may have an id
    // in that range.
    ui::CheckRadioButton(hwnd, kAuto, kManualRadio, radio);
  } else {
    // With no method chosen both buttons must be cleared by hand, or the last choice would stay
    // visible.
    CheckDlgItem(hwnd, kAuto, 0);
    CheckDlgItem(hwnd, kManualRadio, 0);
  }
}

void CDuplexGroup::DisableAll() {
  for (int id : {kManual, kDuplex, kBinding, kBooklet, kAuto, kManualRadio, kDensity})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// ---- Stamp mark ----

namespace {

constexpr std::uint32_t kNoStamp = 0x10000;  // source flag at +8
constexpr std::size_t kStampRecord = wat::kRecord;
// Byte offsets of two 16-bit words inside one stamp record.
constexpr std::size_t kModuleWord = 1492, kAspectWord = 1490;

std::u16string StampName(CData& d, std::uint32_t i) {
  char16_t name[260] = {};
  d.CWat::GetName(i, name, 260);
  return name;
}

// Copies bytes, so the target inside a record need not be aligned.
void PutWord16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }

// The record's values become the stamp fields; whether the mark is on is
// the caller's to say.
void ApplyStampRecord(CData& d, int index) {
  // Saved first because selecting a record also takes over its stored values, and this field must
  // come through unchanged.
  const std::uint32_t flags = d.Get908();
  d.SelectWatermark(static_cast<std::int16_t>(index));
  d.Set908(flags);
}

}  // namespace

CStampMarkGroup::CStampMarkGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s), combo(window, kCombo) {
  // May be null when memory runs out. The commands that draw the stamp picture test it and return
  // 0.
  bitmapGroup = new (std::nothrow) CComGroup(window, s);
}

CStampMarkGroup::~CStampMarkGroup() { delete bitmapGroup; }

std::uint32_t CStampMarkGroup::Count() {
  std::uint32_t n = 0;
  if (settings) settings->CWat::GetCount(&n);
  return n;
}

// Compares the combo with the stored names by count and then in order. It lets Refresh leave an
// unchanged list alone, along with its selection.
int CStampMarkGroup::ListDiffers() {
  ui::HWND list = combo.Window();
  if (!list || !settings) return 0;
  const std::uint32_t n = Count();
  // A failed count is negative and is taken as 0, so it counts as a difference whenever there are
  // records.
  if (static_cast<std::uint32_t>(std::max<ui::LRESULT>(0, ui::SendMessageW(list, ui::CB_GETCOUNT, 0, 0))) != n) return 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    char16_t text[260] = {};
    ui::SendMessageW(list, ui::CB_GETLBTEXT, i, reinterpret_cast<ui::LPARAM>(text));
    if (StampName(*settings, i) != text) return 1;
  }
  return 0;
}

void CStampMarkGroup::Refresh() {
  if (!settings) return;
  CData& d = *settings;
  const auto source = static_cast<std::uint32_t>(std::max<std::int32_t>(0, d.GetDmSourceIndex()));
  const bool unavailable = ps::SourceFlags8(d, source, kNoStamp) || LayoutRules::IsDuplexKind3Lock(d) || Count() == 0;
  const bool on = d.IsWatermarkOn() != 0;
  EnableDlgItem(hwnd, kCheck, !unavailable);
  CheckDlgItem(hwnd, kCheck, unavailable ? on : on);
  for (int id : {kCombo, kAddDelete, kSettings}) EnableDlgItem(hwnd, id, !unavailable && on);
  ui::HWND list = combo.Window();
  if (!list) return;
  // With the mark off the list is emptied, which makes ListDiffers report a difference when it is
  // switched on again.
  if (!on || unavailable) {
    ui::SendMessageW(list, ui::CB_RESETCONTENT, 0, 0);
    return;
  }
  if (ListDiffers()) {
    ui::SendMessageW(list, ui::CB_RESETCONTENT, 0, 0);
    const std::uint32_t n = Count();
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::u16string name = StampName(d, i);
      // Inserting at -1 appends without sorting, so the position in the list equals the record
      // index. ListDiffers depends on this order.
      const auto at = ui::SendMessageW(list, ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(-1),
                                       reinterpret_cast<ui::LPARAM>(name.c_str()));
      if (at >= 0) combo.SetItemData(static_cast<int>(at), static_cast<ui::LPARAM>(i));
    }
  }
  if (combo.GetSelectedData() != d.Get904()) combo.SelectByData(d.Get904());
}

void CStampMarkGroup::DisableAll() {
  for (int id : {kCheck, kCombo, kAddDelete, kSettings})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// Copies the working position, rectangle, size and enable value into record i, so that the
// module's dialog opens with what the page currently has.
void CStampMarkGroup::StoreCurrentIntoRecord(int i) {
  CData& d = *settings;
  const auto at = static_cast<std::uint32_t>(i);
  d.CWat::SetPosition(at, static_cast<std::uint16_t>(d.Get906()));
  std::uint8_t rect[16] = {};
  d.GetWatermarkRect(rect);
  d.CWat::SetRectangle(at, rect, sizeof rect);
  d.CWat::SetSize(at, static_cast<std::uint16_t>(d.Get932()));
  d.CWat::SetEnableValue(at, static_cast<std::uint16_t>(d.Get908()));
}

// Hands the record list to the watermark module's dialog and takes over the list it returns. The
// result is the selected index, the old index after a cancelled call, or -1 when nothing is
// selected or the call cannot be made.
int CStampMarkGroup::RunWatermarkModule(int add_delete) {
  if (!session || !settings || !hwnd) return -1;
  void* callbacks = session->help ? session->help->FillCallbackBlock() : nullptr;
  CData& d = *settings;
  // The old index and flags are kept so that a cancelled call can put them back.
  const std::int16_t old = static_cast<std::int16_t>(d.Get904());
  const std::uint32_t old_flags = d.Get908();
  std::uint32_t n = 0, users = 0, built_in = 0, capacity = 0;
  d.CWat::GetCount(&n);
  d.CWat::GetUserCount(&users);
  d.CWat::GetSystemCount(&built_in);
  d.CWat::GetUserCapacity(&capacity);
  // The stored index may lie outside the list, in which case there is no record to update.
  if (old >= 0 && static_cast<std::uint32_t>(old) < n) StoreCurrentIntoRecord(old);
  // The output paper as the page is oriented.
  std::int32_t paper[2] = {}, m[4] = {};
  d.GetGeometry848(paper);
  d.GetGeometry856(m);
  std::int32_t margins[4] = {m[0], m[1], m[2], m[3]};
  if (d.GetDmOrientation() == 2) {
    std::swap(paper[0], paper[1]);
    // The margins turn with the page: sides 1, 2, 3, 4 become 2, 3, 4, 1 when the paper's width
    // and length are swapped.
    margins[0] = m[1], margins[1] = m[2], margins[2] = m[3], margins[3] = m[0];
  }
  char16_t help_file[260] = {}, module_path[260] = {};
  d.GetHelpFile(help_file, 260);
  std::uint8_t* records = d.CWat::GetRecords();
  // The current record tells the module whether hints are shown; the word
  // is the call's only and goes back afterwards.
  std::uint8_t* flag_word =
      records && old >= 0 && static_cast<std::uint32_t>(old) < n
          ? records + static_cast<std::size_t>(old) * kStampRecord + kModuleWord
          : nullptr;
  std::uint16_t kept_word = 0;
  if (flag_word) {
    std::memcpy(&kept_word, flag_word, 2);
    PutWord16(flag_word, static_cast<std::uint16_t>(d.TestBitsDmMessageFlags(kHintsOff) ? 1 : 3));
  }
  void* language = resources && resources->LanguageResource() ? resources->LanguageResource()->Module() : nullptr;
  // The module gets pointers to count and index and may change both, so n and old keep the values
  // from before the call.
  std::uint32_t count = n;
  std::int16_t index = old;
  void* answer = nullptr;
  // Without records, a module path or the named function, answer stays null and is handled as a
  // cancelled call.
  if (records && d.GetWatermarkModulePath(module_path, 260)) {
    zel::LoadedModule module(zel::PathFromU16(module_path));
    auto dialog = zel::GetModuleFunction<ModuleDialog>(module.Handle(),
                                                       add_delete ? "PreWaterAddDeleteDlg" : "PreWatermarkDialog");
    if (dialog)
      answer = dialog(hwnd, language, records, &count, &index, static_cast<std::uint16_t>(capacity), paper, margins, 0,
                      help_file, callbacks);
  }
  // Restored before the answer is examined, because the list is compared with the answer further
  // down.
  if (flag_word) PutWord16(flag_word, kept_word);
  // The answer is the module's: the very array handed in, a count outside
  // the list's room, an index past the count or a block too small for the
  // count is a cancelled call.
  const bool own_array = answer == records;
  // With 5 built-in records and room for 10 more, counts from 5 to 15 pass. An index of -1 means
  // no selection and is accepted. The size is checked last, when the pointer is known to be a
  // separate block, since the code below reads count whole records from it.
  bool cancelled = answer == nullptr || own_array || count < built_in || count > built_in + capacity ||
                   (index != -1 && (index < 0 || static_cast<std::uint32_t>(index) >= count)) ||
                   zel::GlobalBlockSize(answer) < static_cast<std::size_t>(count) * kStampRecord;
  if (cancelled) {
    // The array handed in belongs to the settings, so only a separate block is freed here.
    if (answer && !own_array) zel::GlobalFreeBlock(answer);
    d.Set904(old);
    d.SetWatermarkEnabled(old_flags & 0xFFFF);
    return old;
  }
  // From here on the block belongs to this method, and each way out frees it once.
  auto* block = static_cast<std::uint8_t*>(answer);
  // The hint word was meant for the dialog only, so it is not stored with the records.
  for (std::uint32_t i = 0; i < count; ++i) PutWord16(block + i * kStampRecord + kModuleWord, 0);
  if (index != -1) {
    std::uint8_t* r = block + static_cast<std::size_t>(index) * kStampRecord;
    // The aspect is worked out again before the comparison below, so a changed aspect counts as a
    // change to the list.
    PutWord16(r + kAspectWord, static_cast<std::uint16_t>(
                                   d.GetWatermarkBitmapAspect(r, static_cast<std::uint32_t>(index), 0)));
  }
  bool store = true;
  // Equal counts are tested first, which keeps memcmp inside both arrays. An identical list is not
  // saved.
  if (count == n && std::memcmp(block, records, static_cast<std::size_t>(n) * kStampRecord) == 0) {
    store = false;
    // An unchanged list with a built-in record selected counts as leaving the add/delete dialog
    // without a choice, so the old stamp returns.
    if (add_delete && index >= 0 && static_cast<std::uint32_t>(index) < built_in) {
      d.Set904(old);
      d.SetWatermarkEnabled(old_flags & 0xFFFF);
      zel::GlobalFreeBlock(block);
      return old;
    }
  } else if (count != n) {
    // Built-in records cannot be deleted, so the whole difference goes to the user count: 3 users
    // with the total going from 8 to 7 leaves 2.
    d.CWat::SetUserCount(users + count - n);
    d.CWat::SetCount(count);
  }
  int result = index;
  // The settings dialog replaces one record, while add/delete replaces the whole list.
  if (!add_delete) {
    d.CWat::SetRecord(static_cast<std::uint32_t>(index), block + static_cast<std::size_t>(index) * kStampRecord,
                      kStampRecord);
    zel::GlobalFreeBlock(block);
    ApplyStampRecord(d, index);
  } else {
    d.CWat::SetRecords(block, static_cast<std::uint32_t>(count * kStampRecord));
    zel::GlobalFreeBlock(block);
    if (index != -1) {
      ApplyStampRecord(d, index);
    } else {
      // No stamp is selected any more, so the index goes to 0 with the mark off, and -1 tells
      // OnCommand.
      d.Set904(0);
      d.SetWatermarkEnabled(0);
      result = -1;
    }
  }
  if (store) {
    d.CWat::Save();
    d.MarkChange5();
  }
  return result;
}

int CStampMarkGroup::OnCommand(int id, int notification) {
  if (!settings) return 0;
  CData& d = *settings;
  switch (id) {
    case kCheck: {
      if (!bitmapGroup) return 0;
      const int checked = ui::IsDlgButtonChecked(hwnd, kCheck) == ui::BST_CHECKED ? 1 : 0;
      // Returns 0 if the box already agrees with the settings, so nothing is reloaded or marked.
      if (d.IsWatermarkOn() == checked) return 0;
      ApplyStampRecord(d, d.Get904());
      // Must follow ApplyStampRecord, which keeps the earlier on/off value. The placement then
      // precedes the picture, which is prepared from the final settings.
      d.SetWatermarkEnabled(static_cast<std::uint32_t>(checked));
      d.PlaceWatermark();
      PrepareStampPicture(bitmapGroup);
      d.MarkChange5();
      return 1;
    }
    case kCombo:
      if (notification == ui::CBN_DROPDOWN) {
        SetComboDroppedWidth(this, &combo);
        return 0;
      }
      if (notification != ui::CBN_SELCHANGE || !bitmapGroup) return 0;
      {
        const auto data = combo.GetSelectedData();
        // Negative data means no selection, and picking the current stamp again changes nothing.
        if (data < 0 || data == d.Get904()) return 0;
        ApplyStampRecord(d, static_cast<int>(data));
        d.SetWatermarkEnabled(1);
        d.PlaceWatermark();
        PrepareStampPicture(bitmapGroup);
        d.MarkChange5();
        return 1;
      }
    case kAddDelete: {
      if (!bitmapGroup) return 0;
      int i = RunWatermarkModule(1);
      // On -1 the mark is switched off and record 0 is loaded, so the settings still point at a
      // valid start of the list.
      if (i == -1) {
        d.SetWatermarkEnabled(0);
        i = 0;
      } else {
        d.SetWatermarkEnabled(1);
      }
      ApplyStampRecord(d, i);
      d.PlaceWatermark();
      PrepareStampPicture(bitmapGroup);
      // No change is marked here, because RunWatermarkModule does that itself when the list was
      // altered.
      return 1;
    }
    case kSettings:
      if (!bitmapGroup) return 0;
      RunWatermarkModule(0);
      // The settings button is enabled only while the mark is on, so the mark stays on whatever
      // the dialog returned.
      d.SetWatermarkEnabled(1);
      PrepareStampPicture(bitmapGroup);
      AdjustStampPicture(bitmapGroup);
      return 1;
    default: return 0;
  }
}

void CStampMarkGroup::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  // An item id of -1 is what an empty combo sends, and there is no text to draw for it.
  if (!item || !settings || static_cast<int>(item->CtlID) != kCombo || item->itemID == static_cast<ui::UINT>(-1)) return;
  if (settings->TestModelFlags('A', 128)) return;
  char16_t text[260] = {};
  ui::SendMessageW(item->hwndItem, ui::CB_GETLBTEXT, item->itemID, reinterpret_cast<ui::LPARAM>(text));
  DrawColorComboItem(hwnd, item);
  // The closed combo's own field is drawn without the dividing line, which belongs to the open
  // list.
  if (item->itemState & ui::ODS_COMBOBOXEDIT) return;
  if (!ui::SendMessageW(item->hwndItem, ui::CB_GETDROPPEDSTATE, 0, 0)) return;
  std::uint32_t built_in = 0, users = 0;
  settings->CWat::GetSystemCount(&built_in);
  settings->CWat::GetUserCount(&users);
  // Without this test built_in - 1 would wrap round to a huge index.
  if (built_in == 0) return;
  // The dotted line goes under the last built-in stamp, found by its name, and separates it from
  // the user's own. Without user stamps no line is asked for.
  const bool last_built_in = StampName(*settings, built_in - 1) == text;
  DrawDottedBottomLine(item, last_built_in && users > 0);
}
