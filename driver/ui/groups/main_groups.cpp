/*
 * Keeps the main page's quality, colour, paper source and preview controls in step with one shared
 * CData. Refresh reads the settings into the controls, and the command handlers write a user's
 * choice back and return 1 when they acted on it, 0 when nothing was to be done. Quality, source
 * and duplex depend on one another, so a handler first asks CheckConflicts about the choice, tells
 * the user what must give way, changes that, and then stores the choice. Borderless sources are
 * left out of the source list and stand there as their plain companion, which is why
 * FindPlainCompanion is used throughout.
 */
#include "driver/ui/groups/main_groups.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/nv_res.h"
#include "driver/support/safe_text.h"
#include "driver/ui/dialogs/detail_res.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000, kRollPaper = 0x4000;
constexpr std::uint32_t kNoManualDuplex = 0x8000000, kNoAutoDuplex = 0x4000000;
constexpr std::uint32_t kAskBeforeSourceChange = 8192;  // mode flag at +24
constexpr std::uint32_t kExtensionLevels = 0x8000;      // model flag at +20
constexpr std::uint32_t kTrayNames = 0x10000;           // model flag at +32
constexpr int kSourceNames = 1530;
// Holds two 260-character texts joined: 259 + 259 characters and one terminator make 519, as in
// CheckQualityForSource.
constexpr int kMessageCapacity = 520;

// The string id is 1530 plus the source's name number, so name number 4 loads string 1534. The
// buffer must hold 260 characters.
void SourceText(const CComGroup* g, std::uint32_t source, char16_t* out260) {
  LoadText(g, kSourceNames + ps::SourceNameNumber(*g->settings, source), out260);
}

// Turns a combo item into the class number that SelectPrintMode and FindModeIndex compare: 2200
// gives 1, anything else 2. The literal must stay equal to CQualityGroup::standardId, and callers
// sort out the detail item beforehand.
int ItemClass(int item) { return item == 2200 ? 1 : 2; }

}  // namespace

int SwitchDuplexOff(CComGroup* g) {
  CData& d = *g->settings;
  char16_t text[kMessageCapacity] = {}, caption[260] = {};
  // The kind is read and the message shown before the two calls below change the duplex settings.
  LoadText(g, d.GetDuplexKindCode() == 2 ? 2277 : 2278, text);
  ModelCaption(g, caption);
  g->MessageBox(text, caption, ui::MB_OK);
  // 613 is 512 + 64 + 32 + 4 + 1, so five flag bits are cleared together. SetDuplex(1) then stores
  // the one-sided value of dmDuplex.
  d.SetBitsDmDuplexFlags(613, 0);
  d.SetDuplex(1);
  return 1;
}

void LoadText(const CComGroup* group, int id, char16_t* out260) {
  // Emptied first, so that a null group, a missing module or an id of 0 leaves an empty string.
  // FitSourceToQuality counts on this when it passes id 0.
  out260[0] = 0;
  if (group && group->resources && id > 0)
    group->resources->LoadLanguageString(static_cast<std::uint32_t>(id), out260, 260);
}

void ModelCaption(const CComGroup* group, char16_t* out260) {
  out260[0] = 0;
  if (group && group->settings) group->settings->CopyDmModelName(out260, 260);
}

// Compares the item count and then the data in order, not the texts. Skipping an unchanged list
// avoids flicker and keeps its selection; after a refill the caller has to select an item again. A
// caller that changes a text under the same data must empty the combo first.
void FillComboIfChanged(const CNVComboBox& combo, const int* data, const char16_t (*texts)[260], int count) {
  ui::HWND w = combo.Window();
  if (!w) return;
  const auto have = static_cast<int>(ui::SendMessageW(w, ui::CB_GETCOUNT, 0, 0));
  bool same = have == count;
  for (int i = 0; same && i < count; ++i)
    same = ui::SendMessageW(w, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) == data[i];
  if (same) return;
  ui::SendMessageW(w, ui::CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // Index -1 appends without sorting, so the items keep the order of the data array, which the
    // comparison above relies on.
    const auto at =
        ui::SendMessageW(w, ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(-1), reinterpret_cast<ui::LPARAM>(texts[i]));
    // A negative result is an insertion error; there is then no item to attach data to.
    if (at >= 0) combo.SetItemData(static_cast<int>(at), data[i]);
  }
}

// ---- Paper-source companion and selection mask ----

std::uint32_t CUserPaperState::FindPlainCompanion(CData* d, std::uint32_t s) {
  if (!d) return s;
  // Sources are tried in index order and the lowest match wins. Callers compare the result with
  // the source they passed in: an equal value means there is no other source to use.
  const std::uint32_t n = ps::SourceCount(*d);
  for (std::uint32_t i = 0; i < n; ++i)
    if (d->AreSourcesCompatible(s, i) && !ps::SourceFlags8(*d, i, kFourEdge | kLeftRight)) return i;
  return s;
}

std::uint32_t CUserPaperState::GetSelectionMask(CData* d) {
  if (!d) return 0;
  // A negative current source is taken as source 0 here and in the other methods, before the value
  // becomes unsigned.
  const auto s = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(*d)));
  std::uint32_t mask = d->GetSourceBit();
  const std::uint32_t c = FindPlainCompanion(d, s);
  // Each source owns two neighbouring bits, the lower one when its 0x2000 flag is set. Companion 3
  // thus adds bit 6 (64) with the flag and bit 7 (128) without it. The limit of 16 keeps the shift
  // within 32 bits.
  if (c != s && c < 16) mask |= ps::SourceFlags8(*d, c, 0x2000) ? 1u << (2 * c) : 1u << (2 * c + 1);
  return mask;
}

// ---- Quality ----

CQualityGroup::CQualityGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s), combo(window, kCombo) {
  Refresh();
}

int CQualityGroup::CurrentItem() const {
  if (!settings) return standardId;
  const std::int32_t c = settings->Get330();
  // The stored class and the item order differ: 1 is standard, 2 fine and 0 detail. An unknown
  // value shows as standard.
  return c == 1 ? standardId : c == 2 ? fineId : c == 0 ? detailId : standardId;
}

void CQualityGroup::Refresh() {
  if (!settings || !combo.Window()) return;
  const auto media = static_cast<std::int32_t>(settings->Get336());
  // Flags are joined for both colour values, so a quality that exists in just one of them is still
  // offered. OnCommand then changes the colour when such an item is chosen.
  const std::uint32_t mask = settings->CollectModeFlags(media, 1) | settings->CollectModeFlags(media, 0);
  int data[3];
  char16_t texts[3][260];
  int n = 0;
  // The order of the pairs is the order in the list: standard, fine, detail. A mask of 5 (4 + 1)
  // gives fine and detail.
  for (const auto& [bit, id] : {std::pair{2u, standardId}, std::pair{4u, fineId}, std::pair{1u, detailId}})
    if (mask & bit) {
      data[n] = id;
      LoadText(this, id, texts[n]);
      ++n;
    }
  FillComboIfChanged(combo, data, texts, n);
  combo.SelectByData(CurrentItem());
}

// Looks for a print setting of the current paper kind with this quality class and colour, and
// returns its index or -1. The detail item has no single class and gives -1.
int CQualityGroup::FindModeIndex(int item, int colour) const {
  if (!settings || (item != standardId && item != fineId)) return -1;
  std::uint32_t n = 0;
  settings->GetCountA(&n);
  const std::uint16_t media_index = settings->GetCurrentPaperKindIndex();
  // The upper limit keeps the cast to 16 bits from wrapping round to indexes already tested.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const auto r = static_cast<std::uint16_t>(i);
    std::int32_t c = -1, q = -1;
    if (settings->GetPrintSettingPaperKindIndex(r) == media_index && settings->GetCfg128Word12(r, &c) && c == colour &&
        settings->GetCfg128Word2(r, &q) && q == ItemClass(item))
      return static_cast<int>(i);
  }
  return -1;
}

// Moves the paper source when the chosen quality cannot print from the current one. It must run
// before OnCommand selects the mode, because it names the old source's borderless kind in its
// message.
void CQualityGroup::FitSourceToQuality(int item) {
  if (item != standardId && item != fineId) return;
  CData& d = *settings;
  const auto media = static_cast<std::int32_t>(d.Get336());
  std::uint16_t m = 0;
  // Fetches into m the number of the mode that the chosen class leads to; the conflict test and
  // SourceForMode both need that number.
  ps::SelectPrintMode(d, media, ItemClass(item), -1, d.Get340(), d.GetDmSelectionMethod(), &m);
  ps::ConflictRequest q;
  q.flags = ps::kGivenMode;
  q.modeIndex = m;
  // Bit 0x20 reports that source and quality mode do not go together; without it the source stays.
  if (!(ps::CheckConflicts(d, q) & 0x20)) return;
  const auto cur = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  bool borderless_off = false;
  const std::uint32_t target = SourceForMode(&d, m, &borderless_off);
  char16_t format[260], quality[260], caption[260], text[kMessageCapacity] = {};
  LoadText(this, item, quality);
  ModelCaption(this, caption);
  // Two messages: one says that borderless printing goes off, naming the edge kind, the other
  // names the new source. The edge text comes from the current source, as the target is plain and
  // has neither flag.
  if (borderless_off) {
    char16_t edge[260] = {};
    const int id = ps::SourceFlags8(d, cur, kFourEdge) ? 2977 : ps::SourceFlags8(d, cur, kLeftRight) ? 2978 : 0;
    LoadText(this, id, edge);
    LoadText(this, 2273, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, quality, edge, edge);
  } else {
    char16_t name[260];
    SourceText(this, target, name);
    LoadText(this, 2270, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, quality, name);
  }
  // The answer is not read: the message informs, and the source changes in either case.
  ShowMessageDialog(text, kMessageCapacity, caption, 260, 3);
  ps::SelectSourceIndex(d, static_cast<std::int32_t>(target));
}

int CQualityGroup::OnCommand(int notification) {
  if (notification != ui::CBN_SELCHANGE || !settings || !combo.Window()) return 0;
  const auto chosen = static_cast<int>(combo.GetSelectedData());
  const int old = CurrentItem();
  if (chosen == detailId) {
    const auto r =
        DoModal(CDlgDetailRes::kTemplate, hwnd, &CDlgDetailRes::DialogProc, reinterpret_cast<ui::LPARAM>(session));
    if (r == 1 && old != detailId) settings->MarkPresetModified();
    // Returns 1 after a cancelled dialog too, since the combo already shows the detail item and a
    // refresh has to put the old one back.
    return 1;
  }
  if (chosen == old || chosen < 0) return 0;
  CData& d = *settings;
  const std::int32_t colour = d.Get340();
  const std::int32_t other = colour == 1 ? 0 : 1;
  // When the class exists only in the other colour, that colour is selected first. The calls below
  // read Get340 again for this reason, instead of using the colour saved above.
  if (FindModeIndex(chosen, colour) < 0 && FindModeIndex(chosen, other) >= 0)
    ps::SelectPrintMode(d, -1, -1, -1, other, -1, nullptr);
  FitSourceToQuality(chosen);
  ps::SelectPrintMode(d, static_cast<std::int32_t>(d.Get336()), ItemClass(chosen), -1, d.Get340(),
                      d.GetDmSelectionMethod(), nullptr);
  return 1;
}

// ---- Colour adjustment ----

CColorAdjGroup::CColorAdjGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) { Refresh(); }

void CColorAdjGroup::Refresh() {
  if (!settings || !resources) return;
  const std::uint32_t mode = settings->Get344();
  // Controls absent from the dialog are skipped.
  auto check = [&](int id, int on) {
    if (ui::GetDlgItem(hwnd, id)) ui::CheckDlgButton(hwnd, id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  };
  // Any other mode leaves the three buttons as they are.
  if (mode == 4 || mode == 1 || mode == 0) {
    check(noCorrectionId, mode == 4);
    check(icmId, mode == 1);
    check(manualId, mode == 0);
    if (ui::HWND b = ui::GetDlgItem(hwnd, settingsButtonId)) ui::EnableWindow(b, mode == 0 ? 1 : 0);
  }
  // The settings button opens and closes the colour window, so its text follows the window's
  // state.
  const bool shown = session && session->userColorCtl && session->userColorCtl->IsVisible();
  char16_t text[260];
  LoadText(this, shown ? 2209 : 2208, text);
  if (text[0]) ui::SetDlgItemTextW(hwnd, settingsButtonId, text);
}

int CColorAdjGroup::OnCommand(int id) {
  if (!settings) return 0;
  CUserColManageDlgControl* window = session ? session->userColorCtl : nullptr;
  if (id == settingsButtonId) {
    if (!window) return 0;
    if (window->IsVisible()) {
      window->Hide();
    } else {
      // Both messages go to the window while it is still hidden, before it is shown.
      window->Send(ui::WM_USER, 0, 0);
      window->Send(ui::WM_USER, 1, 0);
      window->Show(1);
    }
    return 1;
  }
  const std::uint32_t mode = settings->Get344();
  if (id == noCorrectionId || id == icmId) {
    const std::uint16_t want = id == noCorrectionId ? 4 : 1;
    if (mode == want) return 0;
    settings->SetItem(7, want);
    // The window serves the manual mode, so it closes when another mode is chosen.
    if (window && window->IsVisible()) window->Hide();
    return 1;
  }
  if (id == manualId) {
    if (mode == 0) return 0;
    settings->SetItem(7, 0);
    // Manual adjustment starts from the default gamma. Choosing it while it is already in force
    // returns above and keeps the user's values.
    ps::ResetGammaToDefault(*settings);
    return 1;
  }
  return 0;
}

// ---- Paper source ----

CPaperSourceGroup::CPaperSourceGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s), combo(window, kCombo) {
  Refresh();
}

void CPaperSourceGroup::Refresh() {
  if (!settings || !combo.Window()) return;
  CData& d = *settings;
  ui::HWND button = ui::GetDlgItem(hwnd, optionButtonId);
  if (ps::IsAddressSideDuplex(d)) {
    char16_t text[1][260];
    LoadText(this, 2212, text[0]);
    const int data[1] = {0};
    // The single entry has data 0, the same as source 0. Without this reset, a list holding just
    // source 0 would count as unchanged and keep that source's name.
    ui::SendMessageW(combo.Window(), ui::CB_RESETCONTENT, 0, 0);
    FillComboIfChanged(combo, data, text, 1);
    ui::SendMessageW(combo.Window(), ui::CB_SETCURSEL, 0, 0);
    ui::EnableWindow(combo.Window(), 0);
    if (button) {
      ui::ShowWindow(button, ui::SW_HIDE);
      ui::EnableWindow(button, 0);
    }
    return;
  }
  const std::uint32_t n = ps::SourceCount(d);
  std::vector<int> data;
  std::vector<std::array<char16_t, 260>> names;
  const bool duplex_model = ps::ModelHasDuplex(d) != 0;
  const std::uint16_t current_mode = ps::CurrentQualityMode(d, false);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (ps::IsBorderlessSource(d, i)) continue;
    ps::ConflictRequest q;
    q.flags = ps::kGivenSource;
    q.source = static_cast<std::int32_t>(i);
    const std::uint32_t r = ps::CheckConflicts(d, q);
    // Any of the bits 0x10, 0x20 and 2 hides a source. On duplex models a 0x20 conflict may still
    // be listed when the current mode has the ask flag; CheckQualityForSource then puts the
    // question once the source is chosen.
    bool allowed = !(r & (0x10 | 0x20 | 2));
    if (duplex_model) {
      if ((r & 0x20) && d.TestMode320Dword24(current_mode, kAskBeforeSourceChange)) allowed = true;
      // With duplex kind 3 on, a source must also allow that kind, whatever the conflict test
      // said.
      if (d.IsDuplexOn() && d.GetDuplexKindCode() == 3) allowed = allowed && d.IsDuplexKindOkForSource(i, 3);
    }
    if (!allowed) continue;
    data.push_back(static_cast<int>(i));
    names.emplace_back();
    SourceText(this, i, names.back().data());
  }
  ui::EnableWindow(combo.Window(), 1);
  // The cast relies on std::array<char16_t, 260> being laid out like a plain array of 260. With no
  // allowed source the count is 0 and the pointers are not read.
  FillComboIfChanged(combo, data.data(), reinterpret_cast<const char16_t(*)[260]>(names.data()),
                     static_cast<int>(data.size()));
  const auto cur = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  // A borderless current source is not in the list, so its plain companion is selected in its
  // place.
  combo.SelectByData(static_cast<ui::LPARAM>(CUserPaperState::FindPlainCompanion(&d, cur)));
  if (button) {
    const int roll = ps::SourceFlags8(d, cur, kRollPaper);
    ui::ShowWindow(button, roll ? ui::SW_SHOW : ui::SW_HIDE);
    ui::EnableWindow(button, roll);
  }
}

// Selects the entry after the current level in the list for this media and colour. With levels 1,
// 2, 3 a current 2 becomes 3, while 3, or a level not in the list, returns 0 and changes nothing.
int CPaperSourceGroup::RaiseQualityLevel() {
  CData& d = *settings;
  const auto media = static_cast<std::int32_t>(d.Get336());
  const std::int32_t colour = d.Get340();
  // The first call, with a null buffer, gives the count that sizes the vector for the second.
  const std::uint32_t count = d.ListDistinctModeValues(media, colour, nullptr);
  if (count == 0) return 0;
  std::vector<std::int32_t> levels(count);
  d.ListDistinctModeValues(media, colour, levels.data());
  const std::int32_t cur = ps::CurrentLevel(d);
  // Only the entries the list holds (the model's level count may be more).
  for (std::size_t i = 0; i + 1 < levels.size(); ++i)
    if (levels[i] == cur) {
      ps::SelectPrintMode(d, media, 0, levels[i + 1], colour, d.GetDmSelectionMethod(), nullptr);
      return 1;
    }
  return 0;
}

// Returns 1 when the choice must be dropped: the user answered 2, or there is no higher level to
// go to. 0 means the source can be taken, after the quality was raised if that was needed.
int CPaperSourceGroup::CheckQualityForSource(std::uint32_t source) {
  CData& d = *settings;
  if (!ps::ModelHasDuplex(d) || ps::IsBorderlessSource(d, source)) return 0;
  ps::ConflictRequest q;
  q.flags = ps::kGivenSource;
  q.source = static_cast<std::int32_t>(source);
  if (!(ps::CheckConflicts(d, q) & 0x20) ||
      !d.TestMode320Dword24(ps::CurrentQualityMode(d, false), kAskBeforeSourceChange))
    return 0;
  char16_t text[kMessageCapacity] = {}, second[260], caption[260];
  LoadText(this, 2287, text);
  LoadText(this, 2288, second);
  zel::drv::SafeCatW(text, kMessageCapacity, second);
  ModelCaption(this, caption);
  if (ShowMessageDialog(text, kMessageCapacity, caption, 260, 7) == 2) return 1;
  return RaiseQualityLevel() ? 0 : 1;
}

int CPaperSourceGroup::OnSelChange() {
  if (!settings || !combo.Window()) return 0;
  CData& d = *settings;
  const auto chosen = combo.GetSelectedData();
  const auto cur = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  const std::uint32_t old = CUserPaperState::FindPlainCompanion(&d, cur);
  // The comparison uses the companion because that is what the combo shows; picking the shown
  // entry again keeps a borderless source.
  if (chosen < 0 || static_cast<std::uint32_t>(chosen) == old) return 0;
  // Read before the source changes, for the comparison after the selection.
  const std::uint32_t size_before = d.GetDmOutputPaper();
  // A dropped choice does not end the method: the old plain source becomes the target and passes
  // through the same steps.
  const std::uint32_t target =
      CheckQualityForSource(static_cast<std::uint32_t>(chosen)) ? old : static_cast<std::uint32_t>(chosen);
  ps::ConflictRequest q;
  q.flags = ps::kGivenSource;
  q.source = static_cast<std::int32_t>(target);
  if (ps::CheckConflicts(d, q) & 0x40) d.SetPaperIndex(static_cast<std::int16_t>(d.GetDmPaperIndex()));
  // Duplex is tested against the target before it is selected, so the source is passed in and not
  // read from the settings.
  CheckDuplexForSource(this, target);
  ps::SelectSourceIndex(d, static_cast<std::int32_t>(target));
  if (d.TestModelFlags('A', kExtensionLevels)) d.SetMarginKindFromPaper();
  // A source that changed the output paper notes the new one.
  if (d.GetDmOutputPaper() != size_before && d.TestModelFlags('D', kTrayNames) && !ps::SourceFlags12(d, target, 2)) {
    CPaperNoteGroup notes(hwnd, session, CPaperSourceGroup::kCombo);
    notes.ShowNotes(notes.GetPaperNoteFlags());
  }
  d.MarkPresetModified();
  return 1;
}

std::uint32_t SourceForMode(CData* d, std::uint16_t mode, bool* borderless_off) {
  *borderless_off = false;
  // Needed on two paths: when the current source is not borderless, and when its plain companion
  // conflicts with the mode as well.
  const auto fallback = static_cast<std::uint32_t>(ps::MediaSourceFallback(*d, d->GetCurrentPaperKindIndex()));
  const auto cur = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(*d)));
  if (!ps::IsBorderlessSource(*d, cur)) return fallback;
  const std::uint32_t plain = CUserPaperState::FindPlainCompanion(d, cur);
  ps::ConflictRequest q;
  // Giving both values tests the companion with the new mode, not the source and mode now in
  // force.
  q.flags = ps::kGivenMode | ps::kGivenSource;
  q.modeIndex = mode;
  q.source = static_cast<std::int32_t>(plain);
  if (ps::CheckConflicts(*d, q) & 0x20) return fallback;
  *borderless_off = true;
  return plain;
}

int CheckDuplexForSource(CComGroup* g, std::uint32_t source) {
  if (!g || !g->settings) return 0;
  CData& d = *g->settings;
  if (!ps::ModelHasDuplex(d) || !d.IsDuplexOn()) return 0;
  // The source's own rule (flag 64 at +12 stands for the stored paper's
  // source) is the settings model's duplex test.
  if (d.IsDuplexKindOkForSource(source, d.GetDuplexKindCode())) return 0;
  return SwitchDuplexOff(g);
}

int CheckDuplexForFavorite(CComGroup* g, std::uint32_t favorite) {
  if (!g || !g->settings) return 0;
  CData& d = *g->settings;
  if (!ps::ModelHasDuplex(d) || !d.IsDuplexOn()) return 0;
  // Stays zero when the favourite cannot be read, so the media is then 0. The media value lies at
  // byte 336 of the record and is copied out, which needs no alignment.
  std::uint8_t record[kDevModeSize] = {};
  std::uint32_t media = 0;
  if (d.GetSettingDevmode(favorite, record, sizeof record)) std::memcpy(&media, record + 336, 4);
  const int kind = d.GetDuplexKindCode();
  const auto source = static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d)));
  // Both the favourite's paper kind and the current source must allow the duplex kind; one refusal
  // switches duplex off.
  if (d.IsDuplexKindOkForPaperKind(d.PaperKindIndexOf(media), kind) && d.IsDuplexKindOkForSource(source, kind))
    return 0;
  return SwitchDuplexOff(g);
}

// ---- Preview ----

CPreviewGroup::CPreviewGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) { Refresh(); }

void CPreviewGroup::Refresh() {
  if (!settings) return;
  ui::HWND box = ui::GetDlgItem(hwnd, kCheckBox);
  if (!box) return;
  ui::CheckDlgButton(hwnd, kCheckBox, settings->TestBits460(0x80) ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  if (ps::IsAddressSideDuplex(*settings)) ui::EnableWindow(box, 0);
}

void CPreviewGroup::OnClick() {
  if (!settings) return;
  const std::uint32_t zero = 0;
  // Written on every click, whether the box was checked or cleared.
  settings->WriteStoredValue(266, &zero, 4, 4);
  settings->SetBits460(0x80, ui::IsDlgButtonChecked(hwnd, kCheckBox) == ui::BST_CHECKED ? 1 : 0);
}
