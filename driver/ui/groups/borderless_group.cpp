/*
 * Treats borderless printing as a choice between paired paper sources, shown to the user as a
 * check box and, for groups made with overflow, a further button. Refresh finds the borderless
 * partner of the current source and shows the controls only if there is one and the paper permits
 * it. OnClick goes the other way: the state of the box picks the borderless or the plain partner,
 * which is then written into the shared settings. The current source is read from the settings on
 * each call and not kept in the group.
 */
#include <algorithm>
#include <cstdint>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/nv_wnd.h"
#include "driver/support/safe_text.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

// These two and the two on the next line are bits for ps::SourceFlags8. The constants after them
// belong to other flag words, so they can't be swapped.
constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000;
constexpr std::uint32_t kOwnPageSize = 0x2000, kNotLimitedByPaper = 0x20000;
constexpr std::uint32_t kBorderlessKindApplies = 0x400;
constexpr std::uint32_t kNoBorderlessInGrey = 0x10000;  // media flag at +8
constexpr std::uint32_t kExtensionLevels = 0x8000;      // model flag at +20
constexpr int kMessageCapacity = 520;

// A negative source becomes 0; cast directly, -1 would turn into index 4294967295.
std::uint32_t Current(CData& d) { return static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d))); }

}  // namespace

CBorderlessGroup::CBorderlessGroup(ui::HWND window, CSheetSession* s, int with_overflow)
    : CComGroup(window, s), withOverflow(with_overflow) {
  Refresh();
}

// The first compatible borderless source in index order wins. With no match the source itself
// comes back, so a caller has to test the result, as HasBorderlessCompanion does.
std::uint32_t CBorderlessGroup::BorderlessCompanion(std::uint32_t source) {
  if (!settings) return source;
  CData& d = *settings;
  const std::uint32_t n = ps::SourceCount(d);
  for (std::uint32_t i = 0; i < n; ++i)
    if (d.AreSourcesCompatible(source, i) && ps::IsBorderlessSource(d, i)) return i;
  return source;
}

int CBorderlessGroup::HasBorderlessCompanion() {
  if (!settings) return 0;
  return ps::IsBorderlessSource(*settings, BorderlessCompanion(Current(*settings)));
}

int CBorderlessGroup::PaperForbidsBorderless() {
  if (!settings) return 0;
  CData& d = *settings;
  // A source with this bit overrides the paper's own restriction. Otherwise the borderless kind
  // counts only if the paper record says it applies, and then kinds 0 and 3 forbid.
  if (ps::SourceFlags8(d, Current(d), kNotLimitedByPaper)) return 0;
  const PaperRecord r = FindCurrentPaperRecord(d);
  if (!(PaperFlags20(d, r) & kBorderlessKindApplies)) return 0;
  const std::uint32_t kind = PaperBorderlessKind(d, r);
  return kind == 0 || kind == 3 ? 1 : 0;
}

// Without settings the answer is 1, disabled, whereas the two queries above answer 0.
int CBorderlessGroup::IsCheckDisabled() {
  if (!settings) return 1;
  CData& d = *settings;
  if (ps::ModelHasDuplex(d) && d.GetDuplexKindCode() == 3 && d.GetDuplexKind3Variant() == 1) return 1;
  if (d.Get340() == 0 && d.TestPaperKindDword8(d.GetCurrentPaperKindIndex(), kNoBorderlessInGrey)) return 1;
  ps::ConflictRequest q;
  q.flags = ps::kGivenSource;
  // The conflict check is made for the source that ticking the box would select, not for the
  // current one.
  q.source = static_cast<std::int32_t>(BorderlessCompanion(Current(d)));
  // Mask 0x73 keeps bits 0, 1, 4, 5 and 6: a result of 0x04 leaves the box usable, 0x10 disables
  // it.
  return ps::CheckConflicts(d, q) & 0x73 ? 1 : 0;
}

void CBorderlessGroup::Refresh() {
  if (!settings || !resources) return;
  CData& d = *settings;
  const std::uint32_t s = Current(d);
  const std::uint32_t companion = BorderlessCompanion(s);
  const bool shown = HasBorderlessCompanion() && !PaperForbidsBorderless();
  if (ui::GetDlgItem(hwnd, checkId)) {
    if (shown) {
      ShowDlgItem(hwnd, checkId, 1);
      ui::EnableWindow(ui::GetDlgItem(hwnd, checkId), IsCheckDisabled() ? 0 : 1);
      if (withOverflow) {
        char16_t text[260];
        // The label follows the partner source, so it reads the same whether or not the box is
        // ticked.
        LoadText(this, ps::SourceFlags8(d, companion, kLeftRight) ? 2206 : 2205, text);
        ui::SetDlgItemTextW(hwnd, checkId, text);
      }
      ui::CheckDlgButton(hwnd, checkId, ps::IsBorderlessSource(d, s) ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    } else {
      ShowDlgItem(hwnd, checkId, 0);
    }
  }
  if (withOverflow && ui::GetDlgItem(hwnd, buttonId)) {
    if (shown && ps::SourceFlags8(d, companion, kFourEdge)) {
      ShowDlgItem(hwnd, buttonId, 1);
      // Visibility came from the partner, but enabling depends on the current source: the button
      // can be seen greyed before borderless is chosen.
      ui::EnableWindow(ui::GetDlgItem(hwnd, buttonId), ps::SourceFlags8(d, s, kFourEdge));
    } else {
      ShowDlgItem(hwnd, buttonId, 0);
    }
  }
}

int CBorderlessGroup::OnClick() {
  if (!settings) return 0;
  CData& d = *settings;
  const std::uint32_t s = Current(d);
  const bool checked = ui::IsDlgButtonChecked(hwnd, checkId) == ui::BST_CHECKED;
  const std::uint32_t c = checked ? BorderlessCompanion(s) : CUserPaperState::FindPlainCompanion(&d, s);
  // Scaling together with a source that has its own page size needs the user's consent. Cancelling
  // returns 1 before any setting is changed.
  if (IsScalingOn(d) && ps::SourceFlags8(d, c, kOwnPageSize)) {
    char16_t format[260], edge[260], plain[260], text[kMessageCapacity] = {}, caption[260] = {};
    LoadText(this, BorderlessNameId(d, c), edge);
    LoadText(this, 2274, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, edge);
    LoadText(this, 1530 + ps::SourceNameNumber(d, CUserPaperState::FindPlainCompanion(&d, c)), plain);
    zel::drv::SafePrintfW(caption, 260, u"%s(%s)", plain, edge);
    if (MessageBox(text, caption, ui::MB_OKCANCEL) != ui::IDOK) return 1;
    // The output paper becomes the paper, as the source feeds it.
    const auto out = static_cast<std::int32_t>(d.GetDmOutputPaper());
    std::uint16_t index = 0;
    // Model papers are searched first. User papers are numbered after them, so with 40 model
    // papers user paper 2 becomes index 42. If neither search succeeds, the paper index stays as
    // it is.
    if (d.FindModelPaper(2, out, &index)) {
      d.SetPaperIndex(static_cast<std::int16_t>(index));
    } else if (d.FindUserPaper(2, out, &index)) {
      std::uint32_t papers = 0;
      d.CCfgDat::GetPaperCount(&papers);
      d.SetPaperIndex(static_cast<std::int16_t>(papers + index));
    }
    d.SetScalingMode(-2);
  }
  // This runs while the old source is still selected; the new one is passed in and stored only on
  // the next line.
  CheckDuplexForSource(this, c);
  ps::SelectSourceIndex(d, static_cast<std::int32_t>(c));
  if (d.TestModelFlags('A', kExtensionLevels)) d.SetMarginKindFromPaper();
  d.MarkPresetModified();
  return 1;
}
