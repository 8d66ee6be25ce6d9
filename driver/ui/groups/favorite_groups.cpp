/*
 * Runs the favourites list with its register button, and the button that restores the defaults.
 * Each list entry carries either kCurrentSettings or a favourite's index, and that index, not the
 * row, is what reaches the settings. Refresh fills the list from BuildList and selects the
 * favourite the settings are linked to; a choice by the user passes through OnCommand to
 * ApplyFavorite, which overwrites the shared settings. Applying a favourite and restoring the
 * defaults both reload the session's stamp picture unless the model has no stamp marks.
 */
#include "driver/ui/groups/favorite_groups.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/convert_tables.h"
#include "driver/ui/dialogs/dlg_save.h"
#include "driver/ui/draw/stamp_picture.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kCurrentSettingsText = 2207;
constexpr int kRestoreQuestion = 2272;
constexpr int kMaxListed = 12;                      // paper-kind codes a model lists for favourites
constexpr std::uint32_t kTrayNames = 0x10000;       // model flag at +32
constexpr std::uint32_t kNoStampMark = 0x80;        // model flag at +20: no stamp marks

// The favourites of the user custom data, newest first.
std::uint32_t FavoriteCount(CData& d) { return d.CUcf::EnsureLoaded() ? d.SettingsInUse() : 0; }

std::uint32_t FavoriteId(CData& d, std::uint32_t i) {
  std::uint32_t id = 0;
  return d.GetRecordValue2248(i, &id) ? id : 0;
}

// The id of the favourite the working settings came from (dword at 956).
std::uint32_t LinkedId(CData& d) {
  std::uint32_t id = 0;
  // The byte record is copied from rather than cast, so alignment is no concern. Without a private
  // record the id is 0.
  if (const std::uint8_t* r = d.GetPrivateRecord()) std::memcpy(&id, r + 956, 4);
  return id;
}

// Reads the favourite's whole record to pick out one dword; 0 if the record can't be read.
std::uint32_t FavoriteMedia(CData& d, std::uint32_t i) {
  std::uint8_t record[kDevModeSize] = {};
  std::uint32_t media = 0;
  if (d.GetSettingDevmode(i, record, sizeof record)) std::memcpy(&media, record + 336, 4);
  return media;
}

// Only ever disables, and only while duplex is on with kind 3 current. Ids with no control in this
// window are skipped.
void DisableDuplexKind3(CComGroup* g, std::initializer_list<int> ids) {
  if (!g->settings || !g->settings->IsDuplexOn() || !g->settings->IsDuplexKind3Current()) return;
  for (const int id : ids)
    if (ui::HWND c = ui::GetDlgItem(g->hwnd, id)) ui::EnableWindow(c, 0);
}

}  // namespace

CFavoriteGroup::CFavoriteGroup(ui::HWND window, CSheetSession* s, int combo_id, int register_button_id)
    : CComGroup(window, s), combo(window, combo_id), registerButtonId(register_button_id) {
  Refresh();
}

// Writes the indexes of the favourites on offer in ascending order, never more than capacity, and
// returns how many. Gaps are possible: with favourite 1 filtered out of three, the list holds 0
// and 2.
int CFavoriteGroup::BuildList(int* out, int capacity) {
  if (!settings) return 0;
  CData& d = *settings;
  std::uint32_t allowed[kMaxListed] = {}, allowed_count = 0, type_count = 0;
  // A failed query counts as an empty list, which below means no restriction.
  if (!d.GetInstalledPapers(&allowed_count, allowed, kMaxListed)) allowed_count = 0;
  if (!d.CCfgDat::GetPaperKindCount(&type_count)) type_count = 0;
  char16_t data_file[260] = {};
  d.GetDataFilePath(data_file, 260);
  int n = 0;
  const std::uint32_t count = FavoriteCount(d);
  for (std::uint32_t i = 0; i < count && n < capacity; ++i) {
    // The filter works only if the model lists some kinds, and no more than it has: with 10 kinds,
    // a list of 5 filters, while 0 or 15 let every favourite through.
    bool offer = allowed_count == 0 || allowed_count > type_count;
    if (!offer) {
      // Favourites made for paper the model does not have are not offered.
      int code = -1;
      // The code starts at -1, so if the conversion leaves it alone the favourite matches no
      // ordinary entry of the list.
      zel::drv::ConvertPaperKind(static_cast<int>(FavoriteMedia(d, i)), &code, nullptr, 0, data_file);
      // The reported count may exceed the array, so a count of 14 searches just the 12 entries
      // that exist.
      const std::uint32_t listed = std::min<std::uint32_t>(allowed_count, kMaxListed);
      offer = std::find(allowed, allowed + listed, static_cast<std::uint32_t>(code)) != allowed + listed;
    }
    if (offer) out[n++] = static_cast<int>(i);
  }
  return n;
}

void CFavoriteGroup::Refresh() {
  if (!settings || !combo.Window()) return;
  CData& d = *settings;
  // One slot for the current settings plus one per favourite. With 3 favourites that makes 4
  // slots, and BuildList is told 3 because it starts at the second.
  std::vector<int> items(1 + FavoriteCount(d));
  items[0] = kCurrentSettings;
  const int n = 1 + BuildList(items.data() + 1, static_cast<int>(items.size()) - 1);
  // The rows start zeroed, so a name that can't be fetched shows as empty text.
  auto texts = std::make_unique<char16_t[][260]>(static_cast<std::size_t>(n));
  LoadText(this, kCurrentSettingsText, texts[0]);
  for (int i = 1; i < n; ++i)
    d.GetSettingName(static_cast<std::uint32_t>(items[static_cast<std::size_t>(i)]), texts[i], 256);
  FillComboIfChanged(combo, items.data(), texts.get(), n);
  int selected = kCurrentSettings;
  if (d.Get452() == 2) {
    const std::uint32_t link = LinkedId(d);
    for (std::uint32_t i = 0; i < FavoriteCount(d); ++i)
      if (FavoriteId(d, i) == link) {
        selected = static_cast<int>(i);
        break;
      }
  }
  // The linked favourite may have been filtered out or deleted; the selection then falls back to
  // the current settings, which are in the list at all times.
  if (combo.SelectByData(selected) < 0) combo.SelectByData(kCurrentSettings);
  DisableDuplexKind3(this, {combo.ItemId(), registerButtonId});
}

void CFavoriteGroup::DisableIfLocked() {
  if (!session || session->mayChange) return;
  if (combo.Window()) ui::EnableWindow(combo.Window(), 0);
  if (ui::HWND b = ui::GetDlgItem(hwnd, registerButtonId)) ui::EnableWindow(b, 0);
}

int CFavoriteGroup::OnCommand(int id, int notification) {
  if (!settings || !combo.Window()) return 0;
  CData& d = *settings;
  if (id == registerButtonId) {
    // The dialog's result is not looked at: the 1 that follows is returned even if the user
    // cancels.
    DoModal(CDlgSave::kTemplate, hwnd, &CDlgSave::DialogProc, reinterpret_cast<ui::LPARAM>(session));
    return 1;
  }
  if (id != combo.ItemId()) return 0;
  if (notification == ui::CBN_DROPDOWN) {
    SetComboDroppedWidth(this, &combo);
    return 0;
  }
  if (notification != ui::CBN_SELCHANGE) return 0;
  const auto chosen = combo.GetSelectedData();
  if (chosen < 0) return 0;
  // Choosing the current settings keeps their values and only marks them as modified, so 0 is
  // returned.
  if (chosen == kCurrentSettings) {
    d.MarkPresetModified();
    return 0;
  }
  const auto favorite = static_cast<std::uint32_t>(chosen);
  // The favourite in force, unchanged: nothing to do.
  if (d.Get452() == 2 && LinkedId(d) == FavoriteId(d, favorite)) return 0;
  // The record is applied first, so the duplex check sees the favourite's settings rather than the
  // old ones.
  ApplyFavorite(favorite);
  CheckDuplexForFavorite(this, favorite);
  return 1;
}

void CFavoriteGroup::ApplyFavorite(std::uint32_t favorite) {
  CData& d = *settings;
  // These values and the note flags must be read before ApplyUcfRecord replaces the settings they
  // come from. The settings pointer is not tested here; OnCommand has done so.
  const std::uint16_t language = d.GetDmUiLanguage();
  const std::uint32_t ui_flags = d.GetDmMessageFlags();
  const std::uint32_t output_paper = d.GetDmOutputPaper();
  CPaperNoteGroup notes(hwnd, session, 2124);
  const std::uint32_t note_flags = notes.GetPaperNoteFlags();
  d.ApplyUcfRecord(favorite);
  // A favourite changes neither the window flags nor the display language;
  // a stamp mark of another language is reset.
  d.SetDmMessageFlags(ui_flags);
  if (d.GetDmUiLanguage() != language) {
    // The reset comes while the favourite's language is still in force; the display language is
    // put back afterwards.
    if (d.IsWatermarkOn()) d.ResetWatermarkDefaults();
    d.SetDmUiLanguage(language);
  }
  // The duplex kind again for the favourite's paper source.
  d.CheckDuplexKind(session ? session->statusMonitorUsable : 0);
  if (!d.TestModelFlags('A', kNoStampMark)) PrepareStampPicture(this);
  const auto source = static_cast<std::uint32_t>(std::max(0, PageSettings::CurrentSource(d)));
  // Notes appear only if the favourite changed the output paper, the model has the tray names flag
  // and the new source lacks bit 2. They get the flags taken before the change.
  if (d.GetDmOutputPaper() != output_paper && d.TestModelFlags('D', kTrayNames) &&
      !PageSettings::SourceFlags12(d, source, 2))
    notes.ShowNotes(note_flags);
}

int CFavoriteGroup::ShowCommentHint(ui::HWND list_box, char16_t* comment260) {
  if (!settings || !combo.Window() || !list_box || !comment260) return 0;
  ui::COMBOBOXINFO info;
  // The list box may belong to another combo box, so it is compared with this one's own drop-down
  // list.
  if (!ui::GetComboBoxInfo(combo.Window(), &info) || info.hwndList != list_box) return 0;
  // While the list is open the highlighted row is known to the list box; the combo box takes it
  // over only when the user chooses.
  const auto at = ui::SendMessageW(list_box, ui::LB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  // Rows match between list box and combo box, but the favourite's index has to come from the item
  // data because filtering leaves gaps.
  const auto data = ui::SendMessageW(combo.Window(), ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(at), 0);
  if (data < 0 || data == kCurrentSettings) return 0;
  comment260[0] = 0;
  settings->GetRecordComment(static_cast<std::uint32_t>(data), comment260, 256);
  return 1;
}

CDefaultGroup::CDefaultGroup(ui::HWND window, CSheetSession* s, int page_setup)
    : CComGroup(window, s), buttonId(page_setup ? 2552 : 2148) {
  DisableDuplexKind3(this, {buttonId});
}

int CDefaultGroup::OnClick() {
  if (!settings) return 0;
  char16_t text[260] = {}, caption[260] = {};
  LoadText(this, kRestoreQuestion, text);
  ModelCaption(this, caption);
  if (MessageBox(text, caption, ui::MB_ICONINFORMATION | ui::MB_OKCANCEL) != ui::IDOK) return 0;
  settings->ResetToDefaults();
  // The picture in the session still belongs to the settings from before the reset, so it is
  // loaded again.
  if (!settings->TestModelFlags('A', kNoStampMark)) PrepareStampPicture(this);
  if (session && session->userColorCtl) {
    session->userColorCtl->Hide();
    session->userColorCtl->Send(ui::WM_USER, 3, 0);
  }
  if (session) {
    // The session keeps its own copies of the option flags, which would otherwise still describe
    // the old settings.
    session->optionOff = RefreshOptionFlags(1, settings);
    session->optionOn = RefreshOptionFlags(0, settings);
  }
  return 1;
}
