/*
 * Fills the paper size combo with the papers the present source can take and carries a choice
 * through to the settings. BuildList picks the entries with SourceMask and IsAvailable, Refresh
 * stores each entry number as item data, and OnSelChange reads that number back. A choice can move
 * the source, turn scaling on, set the output paper and switch duplex off, so later steps read the
 * source afresh instead of keeping an earlier value. The control ID given to the constructor fixes
 * the role, and with it which of these steps run.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/safe_text.h"
#include "driver/ui/dialogs/paper_option_dialogs.h"
#include "driver/ui/dialogs/user_paper_dialog.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

constexpr int kMessageCapacity = 520, kSourceNames = 1530;
constexpr int kUserDefined = 256, kTwoTrayPaper = 263, kFirstUserPaperId = 768;
constexpr std::uint32_t kFourEdge = 0x400000;
constexpr std::uint32_t kOwnPageSize = 0x2000, kPageSizeLabel = 0x4000;  // source flags at +8
constexpr std::uint32_t kTrayNamed = 0x20000, kAssignment = 0x2000;      // source flags at +12
constexpr std::uint32_t kTrayNames = 0x10000;                            // model flag at +32
constexpr std::uint32_t kUpperTray = 0x100000, kLowerTray = 0x200000;    // paper flags at +20
constexpr int kMaxEntries = 512;

// A negative source index counts as source 0; cast to unsigned it would become a huge number.
std::uint32_t Current(CData& d) { return static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d))); }

std::uint32_t UserPaperCount(CData& d) {
  std::uint32_t n = 0;
  return d.CUcf::GetPaperCount(&n) ? n : 0;
}

void UserPaperName(CData& d, std::uint32_t u, char16_t* out260) {
  out260[0] = 0;
  d.CUcf::GetPaperName(u, out260, 65);
}

// The measurement system's paper: unit flag 1 in a metric locale, 2 in a
// U.S. one.
int SuitsLocale(CData& d, std::uint16_t paper) { return d.TestPaper56Word4(paper, d.GetMeasureSystem() ? 1 : 2); }

}  // namespace

// Each role compares the same ID, so at most one is non-zero. Without a session, or with no item
// height in it, the items are 16 high.
CPaperSizeGroup::CPaperSizeGroup(ui::HWND window, CSheetSession* s, int id)
    : CComGroup(window, s), combo(window, id, s && s->comboItemHeight > 0 ? s->comboItemHeight : 16) {
  mainRole = id == kMainCombo ? id : 0;
  documentRole = id == 2515 ? id : 0;
  outputRole = id == 2517 ? id : 0;
  checkRole = id == kCheckCombo ? id : 0;
  assignRole = id == 6507 ? id : 0;
  labelId = mainRole ? 2123 : 0;
  // Has to come before Refresh, which selects the entry of the current paper index; the stored
  // paper is then the one shown.
  if (assignRole && settings) settings->SetPaperIndex(static_cast<std::int16_t>(settings->GetStoredValue277()));
  Refresh();
}

// The cap keeps a model paper index within the signed 16 bits that OnSelChange casts it to for
// SetPaperIndex.
int CPaperSizeGroup::PaperCount() {
  std::uint32_t n = 0;
  return settings && settings->CCfgDat::GetPaperCount(&n) ? static_cast<int>(std::min<std::uint32_t>(n, 0x7FFF)) : 0;
}

// A source has two bits in a paper's mask, 2 * source and 2 * source + 1. The main and document
// roles take the odd bit unless the source has its own page size; the remaining roles take the
// even one. For source 3 that is bit 7, mask 0x80, or bit 6, mask 0x40. The main, check and
// assignment roles look at the plain companion, not at the source itself.
std::uint32_t CPaperSizeGroup::SourceMask() {
  CData& d = *settings;
  const std::uint32_t s = Current(d);
  std::uint32_t source = s, bit = 0;
  if (mainRole) {
    source = CUserPaperState::FindPlainCompanion(&d, s);
    bit = ps::SourceFlags8(d, source, kOwnPageSize) ? 2 * source : 2 * source + 1;
  } else if (documentRole) {
    bit = ps::SourceFlags8(d, s, kOwnPageSize) ? 2 * s : 2 * s + 1;
  } else if (outputRole) {
    bit = 2 * s;
  } else if (checkRole) {
    bit = 2 * CUserPaperState::FindPlainCompanion(&d, s);
  } else if (assignRole) {
    const std::uint32_t n = ps::SourceCount(d);
    // The first assignment source counts; if there is none, the current source stays.
    for (std::uint32_t i = 0; i < n; ++i)
      if (ps::SourceFlags12(d, i, kAssignment)) {
        source = i;
        break;
      }
    bit = 2 * CUserPaperState::FindPlainCompanion(&d, source);
  } else {
    return 0;
  }
  // Source 15 uses bits 30 and 31. From source 16 on the mask is 0, IsAvailable then refuses each
  // entry, and the list gets no papers.
  return bit < 32 ? 1u << bit : 0;
}

// With 40 model papers, entry 39 is the last of them and entry 42 is user paper 2. The same-as
// entries must be kept away from here, since they would be taken for paper numbers.
int CPaperSizeGroup::IsAvailable(int e, std::uint32_t mask) {
  CData& d = *settings;
  const int p = PaperCount();
  if (e < 0 || mask == 0) return 0;
  if (e < p) return d.TestPaper56Dword16(static_cast<std::uint16_t>(e), mask);
  return d.CUcf::TestPaperSources(static_cast<std::uint32_t>(e - p), mask);
}

// A negative entry gives ID 0. Like IsAvailable, it must not be given a same-as entry.
std::int32_t CPaperSizeGroup::PaperIdOf(int e) {
  CData& d = *settings;
  const int p = PaperCount();
  std::int32_t id = 0;
  if (e >= 0 && e < p) {
    d.GetPaper56Word0(static_cast<std::uint16_t>(e), &id);
  } else if (e >= p) {
    d.CUcf::GetPaperId(static_cast<std::uint32_t>(e - p), &id);
  }
  return id;
}

void CPaperSizeGroup::BuildList(int* entries, int* count, int capacity, int* tray) {
  CData& d = *settings;
  *count = 0;
  *tray = 0;
  const std::uint32_t s = Current(d);
  const bool scaling = IsScalingOn(d) != 0;
  auto add = [&](int e) {
    // Entries beyond the capacity are dropped without notice, which protects the caller's buffer.
    if (*count < capacity) entries[(*count)++] = e;
  };
  if (outputRole && !scaling) {
    // The two numbers differ so that a change of label also changes the item data, which makes
    // Refresh rebuild the list.
    sameAsId = ps::SourceFlags8(d, s, kPageSizeLabel) ? kSameAsPage : kSameAsPaper;
    add(sameAsId);
  }
  // The list ends here, before any paper, when the output paper cannot be chosen separately from
  // the page.
  if (outputRole && (d.GetDuplexKindCode() == 3 || ps::SourceFlags8(d, s, kOwnPageSize))) return;
  const std::uint32_t mask = SourceMask();
  const int p = PaperCount();
  const bool duplex3 = d.GetDuplexKindCode() == 3;
  const bool tray_names = d.TestModelFlags('D', kTrayNames) && ps::SourceFlags12(d, s, kTrayNamed) &&
                          (((mainRole || documentRole) && !scaling) || outputRole || checkRole);
  for (int e = 0; e < p; ++e) {
    if (!IsAvailable(e, mask)) continue;
    const std::int32_t id = PaperIdOf(e);
    // The role decides which half of the test applies: the assignment role drops only paper 256
    // and ignores duplex, the others drop papers that duplex kind 3 cannot take.
    if (assignRole ? id == kUserDefined : duplex3 && !d.IsDuplexKindOkForPaper(static_cast<std::uint16_t>(e), 3))
      continue;
    // Set only when the two-tray paper is really listed, so Refresh does not rebuild for a tray
    // name nobody sees.
    if (tray_names && id == kTwoTrayPaper) *tray = 1;
    add(e);
  }
  if (assignRole) return;
  const std::uint32_t users = UserPaperCount(d);
  for (std::uint32_t u = 0; u < users; ++u) {
    const int e = p + static_cast<int>(u);
    if (!IsAvailable(e, mask)) continue;
    if (duplex3 && !d.IsDuplexKindOkForUserPaper(u, 3)) continue;
    add(e);
  }
}

void CPaperSizeGroup::EntryText(int e, int tray, char16_t* out) {
  CData& d = *settings;
  out[0] = 0;
  const int p = PaperCount();
  if (e == kSameAsPaper || e == kSameAsPage) {
    LoadText(this, ps::SourceFlags8(d, Current(d), kPageSizeLabel) ? 2605 : 2600, out);
    return;
  }
  if (e >= p) {
    UserPaperName(d, static_cast<std::uint32_t>(e - p), out);
    return;
  }
  const std::int32_t id = PaperIdOf(e);
  std::int32_t name = id;
#if ZEL_DRIVER_QUEUE
  d.GetPaper56Word2(static_cast<std::uint16_t>(e), &name);
#else
  if (d.Get1204() != 1) d.GetPaper56Word2(static_cast<std::uint16_t>(e), &name);
#endif
  // The name is a string ID: the paper ID itself, or the number from the paper's record where that
  // was read above.
  LoadText(this, name, out);
  if (!tray || id != kTwoTrayPaper) return;
  std::uint16_t record = 0;
  std::uint32_t flags = 0;
  if (d.FindModelPaper(2, kTwoTrayPaper, &record)) d.GetPaper56Dword20(record, &flags);
  // The upper tray wins if both flags are set; with neither, the plain name stays.
  const int tray_id = flags & kUpperTray ? 3016 : flags & kLowerTray ? 3017 : 0;
  if (!tray_id) return;
  char16_t tray_name[260], named[260];
  LoadText(this, tray_id, tray_name);
  // The result goes through a second buffer because out is also one of the arguments; printing
  // into it directly would overwrite the text being read.
  zel::drv::SafePrintfW(named, 260, u"%s (%s)", out, tray_name);
  std::memcpy(out, named, sizeof named);
}

// Compares the wanted list with the shown one and rebuilds only on a difference. The selection is
// set again in either case, since the settings can change while the entries stay the same.
void CPaperSizeGroup::Refresh() {
  if (!settings || !resources || !combo.Window()) return;
  CData& d = *settings;
  ui::HWND w = combo.Window();
  std::vector<int> entries(kMaxEntries);
  int count = 0, tray = 0;
  BuildList(entries.data(), &count, kMaxEntries, &tray);
  const int scaling = IsScalingOn(d);
  const int p = PaperCount();
  // listedScaling starts at -1, so the first call fills the combo. The tray is compared separately
  // because it changes a text but not the entry numbers.
  bool same = static_cast<int>(ui::SendMessageW(w, ui::CB_GETCOUNT, 0, 0)) == count && tray == listedTray &&
              scaling == listedScaling;
  for (int i = 0; same && i < count; ++i) {
    same = ui::SendMessageW(w, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) == entries[i];
    if (same && entries[i] >= p && entries[i] < kSameAsPaper) {
      // A user paper may have been renamed.
      char16_t shown[260] = {}, name[260];
      // CB_GETLBTEXT takes no buffer size, so the length is asked first; a text too long for the
      // buffer leaves shown empty.
      if (ui::SendMessageW(w, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(i), 0) < 260)
        ui::SendMessageW(w, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(shown));
      UserPaperName(d, static_cast<std::uint32_t>(entries[i] - p), name);
      same = std::u16string_view(shown) == std::u16string_view(name);
    }
  }
  if (!same) {
    ui::SendMessageW(w, ui::CB_RESETCONTENT, 0, 0);
    listedScaling = scaling;
    listedTray = tray;
    for (int i = 0; i < count; ++i) {
      char16_t text[260];
      EntryText(entries[i], tray, text);
      // Position -1 appends. CB_INSERTSTRING, unlike CB_ADDSTRING, does not sort, so the order of
      // BuildList is kept.
      const auto at =
          ui::SendMessageW(w, ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(-1), reinterpret_cast<ui::LPARAM>(text));
      if (at >= 0) combo.SetItemData(static_cast<int>(at), entries[i]);
    }
  }
  // Select.
  const std::uint32_t s = Current(d);
  if (outputRole) {
    if (scaling) {
      const auto out = static_cast<std::int32_t>(d.GetDmOutputPaper());
      // Model papers are searched before user papers, the same precedence as in FindPaperRecord.
      // Without a match the selection is left alone.
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (entries[i] < p && PaperIdOf(entries[i]) == out) found = entries[i];
      for (int i = 0; i < count && found < 0; ++i)
        if (entries[i] >= p && entries[i] < kSameAsPaper && PaperIdOf(entries[i]) == out) found = entries[i];
      if (found >= 0) combo.SelectByData(found);
    } else {
      combo.SelectByData(ps::SourceFlags8(d, s, kPageSizeLabel) ? kSameAsPage : kSameAsPaper);
    }
  } else if (checkRole) {
    // The check role does not show the current output paper: it proposes the first listed model
    // paper that suits the locale, or else the first entry.
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
      if (entries[i] < p && SuitsLocale(d, static_cast<std::uint16_t>(entries[i]))) found = entries[i];
    if (found < 0) {
      ui::SendMessageW(w, ui::CB_SETCURSEL, 0, 0);
    } else {
      combo.SelectByData(found);
    }
  } else {
    combo.SelectByData(d.GetDmPaperIndex());
  }
  if (mainRole) {
    char16_t label[260];
    LoadText(this, ps::SourceFlags8(d, s, kPageSizeLabel) ? 2211 : 2210, label);
    ui::SetDlgItemTextW(hwnd, labelId, label);
  }
}

int CPaperSizeGroup::OnCommand(int notification) {
  if (!settings || !resources || !combo.Window()) return 0;
  if (notification == ui::CBN_DROPDOWN) {
    SetComboDroppedWidth(this, &combo);
    return 0;
  }
  return notification == ui::CBN_SELCHANGE ? OnSelChange() : 0;
}

// Moves the source when the current one conflicts with the chosen paper, and tells the user. If
// borderless printing is the only obstacle, the source becomes its plain companion; otherwise it
// becomes the fallback source of the current paper type. The paper itself is not stored here, so
// the conflict checks get its ID in the request.
void CPaperSizeGroup::CheckSource(int e) {
  CData& d = *settings;
  const std::uint32_t s = Current(d);
  const std::int32_t id = PaperIdOf(e);
  auto must_change = [&](std::uint32_t source, bool given_source) {
    ps::ConflictRequest q;
    q.paperSize = id;
    if (given_source) {
      q.flags = ps::kGivenSource;
      q.source = static_cast<std::int32_t>(source);
    }
    // When scaling is on, or the source cannot take the paper directly, the paper is checked as
    // page size and answered in bit 0x80. Otherwise it is checked as output size and answered in
    // bit 0x40. For source 3 the mask tested is 0x40.
    const bool by_paper = IsScalingOn(d) || !IsAvailable(e, source < 16 ? 1u << (2 * source) : 0);
    if (by_paper) {
      q.flags |= ps::kGivenPaperSize;
      return (ps::CheckConflicts(d, q) & 0x80) != 0;
    }
    q.flags |= ps::kGivenOutputSize;
    q.outputSize = id;
    return (ps::CheckConflicts(d, q) & 0x40) != 0;
  };
  if (!must_change(s, false)) return;
  const std::uint32_t plain = CUserPaperState::FindPlainCompanion(&d, s);
  bool borderless_only = false;
  // The companion is tried only if it is a different source; otherwise the same conflict would
  // just be found again.
  if (ps::IsBorderlessSource(d, s) && plain != s) borderless_only = !must_change(plain, true);
  char16_t name[260] = {}, format[260], text[kMessageCapacity] = {}, caption[260];
  if (e >= PaperCount()) {
    UserPaperName(d, static_cast<std::uint32_t>(e - PaperCount()), name);
  } else {
    combo.GetSelectedText(name);
  }
  std::uint32_t target = plain;
  if (borderless_only) {
    char16_t edge[260];
    LoadText(this, BorderlessNameId(d, s), edge);
    LoadText(this, 2273, format);
    // The text names the borderless kind in two places, hence the repeated argument.
    zel::drv::SafePrintfW(text, kMessageCapacity, format, name, edge, edge);
  } else {
    target = static_cast<std::uint32_t>(ps::MediaSourceFallback(d, d.GetCurrentPaperKindIndex()));
    char16_t source[260];
    LoadText(this, kSourceNames + ps::SourceNameNumber(d, target), source);
    LoadText(this, 2270, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, name, source);
  }
  ModelCaption(this, caption);
  ShowMessageDialog(text, kMessageCapacity, caption, 260, 3);
  ps::SelectSourceIndex(d, static_cast<std::int32_t>(target));
}

void CPaperSizeGroup::SetAutomaticOutputPaper(int e) {
  CData& d = *settings;
  // Nothing changes if scaling is already on or the source takes the paper directly. Limiting the
  // source to 15 keeps the shift at 30 or less.
  if (IsScalingOn(d) || IsAvailable(e, 1u << (2 * std::min<std::uint32_t>(Current(d), 15)))) return;
  d.SetScalingMode(2);
  const std::uint32_t mask = SourceMask();
  const int p = PaperCount();
  int chosen = -1;
  for (int i = 0; i < p; ++i) {
    if (!d.TestPaper56Dword16(static_cast<std::uint16_t>(i), mask)) continue;
    // Each match replaces the one before until one suits the locale, so if none does, the last
    // match is used.
    chosen = i;
    if (SuitsLocale(d, static_cast<std::uint16_t>(i))) break;
  }
  if (chosen >= 0) d.SetOutputPaper(static_cast<std::uint16_t>(PaperIdOf(chosen)));
}

void CPaperSizeGroup::CheckDuplex() {
  if (assignRole) return;
  CData& d = *settings;
  if (!ps::ModelHasDuplex(d) || !d.IsDuplexOn()) return;
  const int k = d.GetDuplexKindCode();
  const std::int32_t id =
      outputRole || checkRole ? static_cast<std::int32_t>(d.GetDmOutputPaper()) : d.GetDmPaperSize();
  const PaperRecord r = FindPaperRecord(d, id);
  // A paper without a record counts as fitting; then only the source can switch duplex off.
  const int paper_ok =
      !r.found || (r.model ? d.IsDuplexKindOkForPaper(r.index, k) : d.IsDuplexKindOkForUserPaper(r.index, k));
  if (paper_ok && d.IsDuplexKindOkForSource(Current(d), k)) return;
  SwitchDuplexOff(this);
}

// Stores the chosen entry in the settings and then adjusts what depends on it. The output and
// check roles set the output paper, the others the paper index. The main role may first open the
// user paper dialog, move the source and ask for an output paper, in that order, because each step
// works on the result of the one before.
int CPaperSizeGroup::OnSelChange() {
  CData& d = *settings;
  const auto chosen = combo.GetSelectedData();
  if (chosen < 0) return 0;
  int e = static_cast<int>(chosen);
  // Only one role can be non-zero, so the OR gives back the control ID.
  CPaperNoteGroup notes(hwnd, session, mainRole | documentRole | outputRole | checkRole | assignRole);
  const std::uint32_t before = notes.GetPaperNoteFlags();
  if (outputRole || checkRole) {
    if (outputRole && (e == kSameAsPaper || e == kSameAsPage)) return 0;
    // In the output role a scaling mode already in force is kept; the check role sets mode 2 each
    // time.
    if (checkRole || !IsScalingOn(d)) d.SetScalingMode(2);
    d.SetOutputPaper(static_cast<std::uint16_t>(PaperIdOf(e)));
  } else {
    const std::int32_t id = PaperIdOf(e);
    // Choosing the current paper again does nothing, except for paper 256, whose dialog must open
    // again in the main role.
    if (e == d.GetDmPaperIndex() && id != kUserDefined) return 0;
    if (mainRole && id == kUserDefined) {
      // A result k from 1 on names the entry k places after the chosen one.
      const auto r = DoModal(CDlgUser::kTemplate, hwnd, &CDlgUser::DialogProc, reinterpret_cast<ui::LPARAM>(session));
      if (r >= 1) {
        // The list first takes the papers saved in the dialog.
        Refresh();
        // Refresh selects the paper of the settings, so the chosen entry is selected again to
        // learn its position. With position 5 and result 2, item 7 is read; past the end of the
        // list the combo answers -1 and e stays.
        const int at = combo.SelectByData(e);
        const auto data =
            at < 0 ? -1 : ui::SendMessageW(combo.Window(), ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(at + r), 0);
        if (data >= 0) e = static_cast<int>(data);
      }
    }
    if (mainRole) {
      CheckSource(e);
      // Read only now, because CheckSource may have selected another source.
      const std::uint32_t s = Current(d);
      if (PaperIdOf(e) != kUserDefined && !IsScalingOn(d) && !IsAvailable(e, s < 16 ? 1u << (2 * s) : 0)) {
        const auto old = static_cast<int>(d.GetDmPaperIndex());
        if (DoModal(CDlgPhysPapSet::kTemplate, hwnd, &CDlgPhysPapSet::DialogProc,
                    reinterpret_cast<ui::LPARAM>(session)) == 2) {
          // The paper index is not stored yet, so restoring the selection is enough to keep the
          // old paper. The result is still 1, as CheckSource may have moved the source.
          combo.SelectByData(old);
          return 1;
        }
      }
    }
    if (documentRole) SetAutomaticOutputPaper(e);
    d.SetPaperIndex(static_cast<std::int16_t>(e));
  }
  SelectPaperBorderlessState(d);
  // SendMessage returns only after the window has handled the message, so that is done before any
  // note opens.
  ui::SendMessageW(hwnd, ui::WM_USER, 0, 0);
  // On models with tray names the check role leaves its notes to ApplyCheckChoice, which shows
  // them under the same flag; otherwise they would appear twice.
  if (!(d.TestModelFlags('D', kTrayNames) && checkRole)) notes.ShowNotes(before);
  // With scaling on, the page is printed on the output paper, so the main and document papers do
  // not decide about duplex.
  if (!(IsScalingOn(d) && (mainRole || documentRole))) CheckDuplex();
  d.ClampBindingMargin();
  return 1;
}

// Needed even if the user never touches the combo: the entry proposed by Refresh sends no
// CBN_SELCHANGE, so OnSelChange has not stored it. Without a selection only the scaling mode is
// set.
void CPaperSizeGroup::ApplyCheckChoice() {
  if (!settings || !checkRole || !combo.Window()) return;
  CData& d = *settings;
  CPaperNoteGroup notes(hwnd, session, checkRole);
  const std::uint32_t before = notes.GetPaperNoteFlags();
  d.SetScalingMode(2);
  const auto chosen = combo.GetSelectedData();
  if (chosen >= 0) d.SetOutputPaper(static_cast<std::uint16_t>(PaperIdOf(static_cast<int>(chosen))));
  if (d.TestModelFlags('D', kTrayNames)) notes.ShowNotes(before);
}

void CPaperSizeGroup::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  // An item ID of -1 is how owner drawing reports a combo without a selected item; there is no
  // text to fetch.
  if (!item || !settings || static_cast<int>(item->itemID) == -1 ||
      item->CtlID != static_cast<ui::UINT>(combo.ItemId()))
    return;
  CData& d = *settings;
  char16_t text[260] = {};
  const auto length = ui::SendMessageW(combo.Window(), ui::CB_GETLBTEXTLEN, item->itemID, 0);
  if (length >= 0 && length < 260)
    ui::SendMessageW(combo.Window(), ui::CB_GETLBTEXT, item->itemID, reinterpret_cast<ui::LPARAM>(text));
  if ((item->itemState & ui::ODS_COMBOBOXEDIT) && mainRole && IsScalingOn(d)) {
    // The paper, then the output paper it is printed on.
    const auto out = static_cast<std::int32_t>(d.GetDmOutputPaper());
    char16_t name[260] = {}, shown[260];
    if (out < kFirstUserPaperId) {
      std::uint16_t record = 0;
      // The index of a model paper is also its entry number, so EntryText can take it directly.
      if (d.FindModelPaper(2, out, &record)) EntryText(record, listedTray, name);
    } else {
      const PaperRecord r = FindPaperRecord(d, out);
      if (r.found && !r.model) UserPaperName(d, r.index, name);
    }
    zel::drv::SafePrintfW(shown, 260, u"%s -> %s", text, name);
    std::memcpy(text, shown, sizeof shown);
  }
  combo.DrawComboItem(item, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
  if (item->itemState & ui::ODS_COMBOBOXEDIT) return;
  // A dotted line ends the model papers when user papers follow.
  const int p = PaperCount();
  const auto count = static_cast<int>(ui::SendMessageW(combo.Window(), ui::CB_GETCOUNT, 0, 0));
  bool users = false;
  for (int i = 0; i < count && !users; ++i)
    users = ui::SendMessageW(combo.Window(), ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) >= p &&
            ui::SendMessageW(combo.Window(), ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) < kSameAsPaper;
  if (!users) return;
  bool last = false;
  // In the document role on a four-edge source the end of the model papers is found by position:
  // an entry below p whose successor is missing or is p or higher. In the other cases the line
  // goes under the entry whose text equals string 256.
  if (documentRole && ps::SourceFlags8(d, Current(d), kFourEdge)) {
    const auto next = static_cast<int>(item->itemID) + 1;
    last =
        static_cast<int>(item->itemData) < p &&
        (next >= count || ui::SendMessageW(combo.Window(), ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(next), 0) >= p);
  } else {
    char16_t user_defined[260];
    LoadText(this, kUserDefined, user_defined);
    last = std::u16string_view(text) == std::u16string_view(user_defined);
  }
  DrawDottedBottomLine(item, last ? 1 : 0);
}
