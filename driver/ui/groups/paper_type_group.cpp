/*
 * Fills the paper type combo with the media that fit the duplex setting or, in the assignment
 * role, the assignment source, and applies a choice. The item data is the media index, so filtered
 * lists still lead back to the right record. A choice is settled in a fixed order: first the
 * source, then the paper type, then duplex, and last the notes, which describe the state finally
 * reached. The assignment role takes the same path but shows no messages and leaves duplex alone.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/safe_text.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

constexpr int kMediaNames = 1100, kSourceNames = 1530;
constexpr int kMessageCapacity = 520;
constexpr std::uint32_t kFourEdge = 0x400000, kLeftRight = 0x40000;
constexpr std::uint32_t kAssignmentSource = 0x2000;                               // second source flag word
constexpr std::uint32_t kRearManualFeed = 128;                                    // second source flag word
constexpr std::uint32_t kRearManualOnly = 0x1000000, kOneSheetLarge = 0x4000000;  // media flags
constexpr std::uint32_t kDryingNote = 0x8000000;                                  // mode flags at +20
constexpr std::uint32_t kDryingNoteOff = 0x400;                                   // UI flag at 944

// Negative source indexes become 0, as the value is used unsigned in comparisons and shifts.
std::uint32_t Current(CData& d) { return static_cast<std::uint32_t>(std::max(0, ps::CurrentSource(d))); }

std::uint32_t MediaCount(CData& d) {
  std::uint32_t n = 0;
  return d.GetPaperKindCount(&n) ? n : 0;
}

// Gives the value SelectPaperKind and SelectPrintMode expect, which is not the media index. The
// index is cut to 16 bits, so callers keep it below MediaCount.
std::uint32_t MediaValue(CData& d, std::uint32_t i) {
  std::uint32_t v = 0;
  d.GetPaperKindDword0(static_cast<std::uint16_t>(i), &v);
  return v;
}

}  // namespace

CPaperTypeGroup::CPaperTypeGroup(ui::HWND window, CSheetSession* s, int id) : CComGroup(window, s), combo(window, id) {
  mainRole = id == kCombo ? id : 0;
  assignRole = id == kAssignCombo ? id : 0;
  Refresh();
}

int CPaperTypeGroup::Refresh() {
  if (!settings || !combo.Window()) return 0;
  CData& d = *settings;
  std::int32_t reference = 0;
  if (assignRole) {
    // The current source serves as reference until an assignment source without a borderless flag
    // is found below.
    d.GetTable72Word0(static_cast<std::uint16_t>(Current(d)), &reference);
    const std::uint32_t n = ps::SourceCount(d);
    for (std::uint32_t i = 0; i < n; ++i)
      if (ps::SourceFlags12(d, i, kAssignmentSource) && !ps::SourceFlags8(d, i, kFourEdge | kLeftRight)) {
        d.GetTable72Word0(static_cast<std::uint16_t>(i), &reference);
        break;
      }
  }
  const bool narrowed = !assignRole && ps::ModelHasDuplex(d) && d.GetDuplexKindCode() == 3;
  ui::SendMessageW(combo.Window(), ui::CB_RESETCONTENT, 0, 0);
  const std::uint32_t n = MediaCount(d);
  // The upper limit protects the cast: index 65536 would turn into 0 and list the first medium
  // again.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const auto m = static_cast<std::uint16_t>(i);
    // The assignment role filters by source only, the other by duplex kind 3 only.
    if (assignRole ? !d.CheckMediaForSource(m, reference) : narrowed && !d.IsDuplexKindOkForPaperKind(m, 3)) continue;
    std::int32_t name = 0;
    d.GetPaperKindWord16(m, &name);
    char16_t text[260];
    LoadText(this, kMediaNames + name, text);
    const auto at = ui::SendMessageW(combo.Window(), ui::CB_INSERTSTRING, static_cast<ui::WPARAM>(-1),
                                     reinterpret_cast<ui::LPARAM>(text));
    if (at >= 0) combo.SetItemData(static_cast<int>(at), static_cast<ui::LPARAM>(i));
  }
  if (assignRole) {
    // The stored choice must be selected before SelectCurrent, which shows the current paper type.
    // A stored index outside the list of media is ignored.
    const std::uint32_t kept = d.GetStoredValue276();
    if (kept < n) d.SelectPaperKind(static_cast<std::int32_t>(MediaValue(d, kept)), -1);
  }
  SelectCurrent();
  return 1;
}

void CPaperTypeGroup::SelectCurrent() {
  if (settings && combo.Window()) combo.SelectByData(static_cast<ui::LPARAM>(settings->GetCurrentPaperKindIndex()));
}

int CPaperTypeGroup::OnCommand(int notification) {
  if (!settings || !combo.Window()) return 0;
  if (notification == ui::CBN_DROPDOWN) {
    SetComboDroppedWidth(this, &combo);
    return 0;
  }
  return notification == ui::CBN_SELCHANGE ? OnSelChange() : 0;
}

void CPaperTypeGroup::MediaName(char16_t* out260) {
  out260[0] = 0;
  combo.GetSelectedText(out260);
}

int CPaperTypeGroup::OnSelChange() {
  CData& d = *settings;
  const auto chosen = combo.GetSelectedData();
  if (chosen < 0 || static_cast<std::uint32_t>(chosen) >= MediaCount(d)) return 0;
  const auto media = static_cast<std::uint16_t>(chosen);
  // Choosing the current type again must not repeat the questions and notes below.
  if (media == d.GetCurrentPaperKindIndex()) return 0;
  char16_t name[260], caption[260], format[260], text[kMessageCapacity] = {};
  MediaName(name);
  ModelCaption(this, caption);
  // Another source recommended for this paper type.
  std::int32_t recommending = 0;
  d.GetPaperKindWord38(media, &recommending);
  const auto fallback = static_cast<std::uint32_t>(ps::MediaSourceFallback(d, media));
  // The record holds one bit for each source that should be left for this type: for source 3 it is
  // 0x8. Sources from 16 on are not looked up. The source moves only if the dialog returns 1, so
  // the user may keep it.
  if (!assignRole && Current(d) < 16 && (static_cast<std::uint32_t>(recommending) & (1u << Current(d)))) {
    char16_t source[260];
    LoadText(this, kSourceNames + ps::SourceNameNumber(d, fallback), source);
    LoadText(this, 2271, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, name, source);
    if (ShowMessageDialog(text, kMessageCapacity, caption, 260, 4) == 1)
      ps::SelectSourceIndex(d, static_cast<std::int32_t>(fallback));
  }
  // A print mode the source cannot print moves the source.
  std::uint16_t mode = 0;
  ps::SelectPrintMode(d, static_cast<std::int32_t>(MediaValue(d, media)), -1, -1, d.Get340(), d.GetDmSelectionMethod(),
                      &mode);
  // The request names the mode, not the source, so the check runs against the source now set,
  // including one just accepted above.
  ps::ConflictRequest q;
  q.flags = ps::kGivenMode;
  q.modeIndex = mode;
  if (ps::CheckConflicts(d, q) & 0x20) {
    // Read again, since the recommendation may have moved the source.
    const std::uint32_t s = Current(d);
    std::uint32_t target = fallback;
    bool borderless_off = false;
    if (ps::IsBorderlessSource(d, s)) {
      const std::uint32_t plain = CUserPaperState::FindPlainCompanion(&d, s);
      ps::ConflictRequest p;
      p.flags = ps::kGivenMode | ps::kGivenSource;
      p.modeIndex = mode;
      p.source = static_cast<std::int32_t>(plain);
      // If the plain companion can print the mode, giving up borderless printing is enough and the
      // fallback source is not needed.
      if (!(ps::CheckConflicts(d, p) & 0x20)) {
        target = plain;
        borderless_off = true;
      }
    }
    if (!assignRole) {
      text[0] = 0;
      if (borderless_off) {
        char16_t edge[260];
        LoadText(this, BorderlessNameId(d, s), edge);
        LoadText(this, 2273, format);
        zel::drv::SafePrintfW(text, kMessageCapacity, format, name, edge, edge);
      } else {
        char16_t source[260];
        LoadText(this, kSourceNames + ps::SourceNameNumber(d, target), source);
        LoadText(this, 2270, format);
        zel::drv::SafePrintfW(text, kMessageCapacity, format, name, source);
      }
      ShowMessageDialog(text, kMessageCapacity, caption, 260, 3);
    }
    // Runs for the assignment role too, which moves the source without a message.
    ps::SelectSourceIndex(d, static_cast<std::int32_t>(target));
  }
  // Stored after the source has moved, so that the type is selected for a source that was checked
  // against its mode.
  d.SelectPaperKind(static_cast<std::int32_t>(MediaValue(d, media)), -1);
  if (d.IsFeedMode689()) d.SetItem(12, d.GetDefaultSubMode());
  if (assignRole) return 1;
  if (ps::ModelHasDuplex(d) && d.IsDuplexOn()) {
    const int k = d.GetDuplexKindCode();
    // Duplex must suit both the new type and the source as it is now; either one can switch it
    // off.
    if (!d.IsDuplexKindOkForPaperKind(media, k) || !d.IsDuplexKindOkForSource(Current(d), k)) SwitchDuplexOff(this);
  }
  // The paper type's notes, its name as the caption.
  if (d.TestPaperKindDword8(media, kRearManualOnly) && !ps::SourceFlags12(d, Current(d), kRearManualFeed)) {
    LoadText(this, 2258, text);
    MessageBox(text, name, ui::MB_OK);
  }
  if (d.TestPaperKindDword8(media, kOneSheetLarge)) {
    LoadText(this, 2259, text);
    MessageBox(text, name, ui::MB_OK);
  }
  // Asks about the mode in force after SelectPaperKind, not the one used for the conflict check.
  // Here the type's name goes into the text and the caption is the model's.
  if (d.TestMode320Dword20(d.GetCurrentModeIndex(), kDryingNote) && !d.TestBitsDmMessageFlags(kDryingNoteOff)) {
    LoadText(this, 2256, format);
    zel::drv::SafePrintfW(text, kMessageCapacity, format, name);
    ShowMessageDialog(text, kMessageCapacity, caption, 260, 2);
  }
  return 1;
}
