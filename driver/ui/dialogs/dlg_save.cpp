/*
 * Lets the user save the working settings as a named favourite, pick or delete favourites, and
 * compare one with the settings in force. Control notifications enter through OnCommand, which
 * records what happened in the shared CSaveState and in flags on the groups; Update then consumes
 * those flags and brings the fields, buttons, date and comparison list into line. Setting a
 * field's text can itself raise EN_CHANGE and re-enter OnCommand, so the order of flag resets and
 * text writes matters. List items carry their record index plus kIdBase, and code converts back
 * through that base before touching the table.
 */
#include "driver/ui/dialogs/dlg_save.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kCurrentSettingsName = 5459;
constexpr int kColumnItem = 5456, kColumnCurrent = 5457, kColumnRegistered = 5458;
constexpr std::size_t kRecordBytes = ucf::kSetting, kDevModeBytes = kDevModeSize;
constexpr int kMaxDeleted = 100;

// The favourite id of a list item: the record index plus this base.
constexpr std::uint32_t kIdBase = 768;

// Gives 0 for a null pointer or when the favourites cannot be loaded, so callers treat both like
// an empty table.
std::uint32_t Count(CData* d) { return d && d->CUcf::EnsureLoaded() ? d->SettingsInUse() : 0; }

// True for an empty string as well as for one made of tabs and spaces.
bool Blank(const char16_t* text) {
  for (const char16_t* p = text; *p; ++p)
    if (*p != u'\t' && *p != u' ') return false;
  return true;
}

std::u16string Text(ui::HWND dialog, int id) { return ui::GetWindowTextString(ui::GetDlgItem(dialog, id)); }

void CopyText(char16_t* out256, const std::u16string& text) { zel::U16Copy(out256, 256, text.c_str()); }

// Both sides are reduced to 0 or 1 first, because IsWindowEnabled promises only a nonzero value.
// The window is touched only on a real change.
void EnableIfDiffers(ui::HWND dialog, int id, int on) {
  ui::HWND c = ui::GetDlgItem(dialog, id);
  if (c && (ui::IsWindowEnabled(c) ? 1 : 0) != (on ? 1 : 0)) ui::EnableWindow(c, on ? 1 : 0);
}

}  // namespace

// Compares whole names exactly, upper and lower case being different, and returns the index of the
// first match or -1. A record whose name cannot be read is passed over.
int FindFavoriteByName(CData& d, const char16_t* name) {
  const std::uint32_t n = Count(&d);
  for (std::uint32_t i = 0; i < n; ++i) {
    char16_t stored[256] = {};
    if (d.GetSettingName(i, stored, 256) && std::u16string_view(stored) == std::u16string_view(name))
      return static_cast<int>(i);
  }
  return -1;
}

CDlgSave::~CDlgSave() {
  delete listGroup;
  delete commentGroup;
  delete dateGroup;
  delete compareList;
  // The groups were given this pointer, so it is freed after them.
  delete state;
}

void CDlgSave::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  state = new (std::nothrow) CSaveState;
  if (!state) return;
  listGroup = new (std::nothrow) CSaveListGroup(window, s, state);
  commentGroup = new (std::nothrow) CSaveCommentGroup(window, s, state);
  dateGroup = new (std::nothrow) CSaveDateGroup(window, s, state);
  compareList = new (std::nothrow) CSaveCompareList(window, s, state);
  // If a group is missing the list stays empty. OnCommand and Update test the pointers they depend
  // on, so the dialog can still be closed.
  if (!listGroup || !commentGroup || !dateGroup || !compareList) return;
  FillList();
  Update();
}

void CDlgSave::FillList() {
  ui::HWND list = ui::GetDlgItem(hwnd, kList);
  if (!list || !session) return;
  ui::SendMessageW(list, ui::LB_RESETCONTENT, 0, 0);
  CData* d = session->settings;
  const std::uint32_t n = Count(d);
  int widest = 0;
  ui::HDC dc = ui::GetDC(list);
  // A fresh device context has the system font selected; measuring with it would give widths that
  // don't match the list's own text.
  ui::HGDIOBJ old = dc ? ui::SelectObject(dc, reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(list, ui::WM_GETFONT, 0, 0)))
                       : nullptr;
  // The table keeps the newest favourite first; the list shows that order.
  for (std::uint32_t i = 0; i < n; ++i) {
    char16_t name[256] = {};
    d->GetSettingName(i, name, 256);
    const auto at = ui::SendMessageW(list, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(name));
    // Record 2 is stored as 770. The item is addressed by the position LB_ADDSTRING returned, so
    // the link to the record holds wherever the list put the string.
    ui::SendMessageW(list, ui::LB_SETITEMDATA, static_cast<ui::WPARAM>(at), static_cast<ui::LPARAM>(i + kIdBase));
    ui::SIZE size{};
    if (dc && ui::GetTextExtentPoint32W(dc, name, static_cast<int>(zel::U16Len(name, 256)), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
  }
  if (dc) {
    ui::SelectObject(dc, old);
    ui::ReleaseDC(list, dc);
  }
  // A list box does not work out its own scroll width, so without this long names could not be
  // scrolled into view.
  ui::SendMessageW(list, ui::LB_SETHORIZONTALEXTENT, static_cast<ui::WPARAM>(widest), 0);
}

int CDlgSave::SelectedCount() {
  const auto n = ui::SendMessageW(ui::GetDlgItem(hwnd, kList), ui::LB_GETSELCOUNT, 0, 0);
  // A list box without multiple selection answers LB_ERR, which is negative; that counts as
  // nothing selected.
  return n < 0 ? 0 : static_cast<int>(n);
}

void CDlgSave::OnCommand(ui::WPARAM w, ui::LPARAM) {
  HideTip();
  if (!state || !listGroup || !session || !session->settings) {
    // With no state or settings, closing is the one command still served.
    if (ui::LOWORD(w) == ui::IDCANCEL || ui::LOWORD(w) == kClose) OnCancel();
    return;
  }
  const int id = ui::LOWORD(w), code = ui::HIWORD(w);
  CData& d = *session->settings;
  switch (id) {
    case ui::IDCANCEL:
    case kClose: OnCancel(); return;
    case kList: {
      if (code != ui::LBN_SELCHANGE) return;
      ui::HWND list = ui::GetDlgItem(hwnd, kList);
      const int selected = SelectedCount();
      if (selected == 1) {
        int at = -1;
        ui::SendMessageW(list, ui::LB_GETSELITEMS, 1, reinterpret_cast<ui::LPARAM>(&at));
        const auto data = ui::SendMessageW(list, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(at), 0);
        // Undoes the base from FillList: item data 770 is record 2.
        const auto record = static_cast<std::uint32_t>(data - kIdBase);
        d.GetSettingName(record, state->name, 256);
        state->comment[0] = 0;
        d.GetRecordComment(record, state->comment, 256);
        d.GetRecordSaveTime(record, state->created, sizeof state->created);
        // Marks the name, comment and save time in the state as read from the record, so later
        // steps may use these copies instead of looking them up.
        state->fromList = 1;
        state->selectedItem = at;
      } else {
        state->selectedItem = -1;
        state->fromList = 0;
        state->name[0] = state->comment[0] = 0;
        std::memset(state->created, 0, sizeof state->created);
        ui::SetDlgItemTextW(hwnd, kName, u"");
        // Has to follow the clearing of the name field. That can raise EN_CHANGE, whose handling
        // finds an empty name and sets canDelete to 0; set any earlier, the Delete button would
        // end up disabled for a multiple selection.
        if (selected > 1) {
          state->canDelete = 1;
          state->commentEnabled = 0;
        }
      }
      listGroup->selectionChanged = 1;
      Update();
      return;
    }
    case kName:
      if (code != ui::EN_CHANGE) return;
      CopyText(state->name, Text(hwnd, kName));
      // The comment and time belonged to the former name. With fromList at 0 they are read from
      // the table if the typed name matches a favourite.
      state->comment[0] = 0;
      std::memset(state->created, 0, sizeof state->created);
      state->fromList = 0;
      listGroup->nameEdited = 1;
      Update();
      return;
    case kComment:
      if (code != ui::EN_CHANGE || !commentGroup) return;
      commentGroup->commentEdited = 1;
      Update();
      return;
    case kRegister:
      // Register returns 0 when the user declines to overwrite or the table is full, and the
      // dialog is then left as it is.
      if (Register()) Update();
      return;
    case kDelete:
      Delete();
      Update();
      return;
    case kHelp: OnHelp(); return;
    default: return;
  }
}

// Besides answering, sets the button flags. An empty name and one of only blanks are both refused,
// but the empty one also disables the comment field.
int CDlgSave::NameIsValid() {
  if (!state->name[0]) {
    state->canRegister = state->canDelete = 0;
    // Index -1 addresses all items. A multiple selection is spared, since picking several
    // favourites clears the name field and would otherwise undo itself here.
    if (SelectedCount() <= 1) ui::SendMessageW(ui::GetDlgItem(hwnd, kList), ui::LB_SETSEL, 0, -1);
    state->commentEnabled = 0;
    return 0;
  }
  if (!Blank(state->name)) {
    state->canRegister = state->commentEnabled = 1;
    return 1;
  }
  state->canRegister = state->canDelete = 0;
  ui::SendMessageW(ui::GetDlgItem(hwnd, kList), ui::LB_SETSEL, 0, -1);
  return 0;
}

// Refuses only the reserved name loaded from the resources. The name of an existing favourite
// passes, and Register asks before overwriting it.
int CDlgSave::NameIsFree() {
  char16_t reserved[260] = {};
  LoadText(listGroup, kCurrentSettingsName, reserved);
  if (std::u16string_view(reserved) == std::u16string_view(state->name)) {
    state->canRegister = state->canDelete = 0;
    return 0;
  }
  state->canRegister = 1;
  return 1;
}

// Cuts the control's text to at most limit characters. The limit must be at least 1, because the
// character before the cut is read.
void CDlgSave::LimitText(int control, int limit) {
  ui::HWND edit = ui::GetDlgItem(hwnd, control);
  if (!edit) return;
  std::u16string text = ui::GetWindowTextString(edit);
  if (static_cast<int>(text.size()) <= limit) return;
  // A line break across the limit goes whole; no surrogate pair is split.
  std::size_t keep = static_cast<std::size_t>(limit);
  // With a limit of 4, "abc" followed by a line break has its return at index 3 and its line feed
  // at 4, so 3 characters stay. The text is longer than the limit here, so text[keep] exists.
  if (text[keep - 1] == u'\r' && text[keep] == u'\n') --keep;
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  text.resize(keep);
  ui::SetWindowTextW(edit, text.c_str());
  // Setting the text puts the caret at the start; this returns it to the end so that typing goes
  // on there.
  ui::SendMessageW(edit, ui::EM_SETSEL, static_cast<ui::WPARAM>(keep), static_cast<ui::LPARAM>(keep));
}

// Makes the list follow the name in the state: a match is selected, scrolled into view and made
// deletable; without one the selection is cleared.
void CDlgSave::SelectByName() {
  ui::HWND list = ui::GetDlgItem(hwnd, kList);
  if (!list) return;
  if (SelectedCount() > 1) ui::SendMessageW(list, ui::LB_SETSEL, 0, -1);
  const int r = FindFavoriteByName(*session->settings, state->name);
  if (r < 0) {
    state->canDelete = 0;
    ui::SendMessageW(list, ui::LB_SETSEL, 0, -1);
    state->selectedItem = -1;
    return;
  }
  state->canDelete = 1;
  const auto n = ui::SendMessageW(list, ui::LB_GETCOUNT, 0, 0);
  for (ui::LRESULT at = 0; at < n; ++at) {
    // Items are matched by their data rather than by position, so this does not rely on the list
    // and the table having the same order.
    if (ui::SendMessageW(list, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(at), 0) !=
        static_cast<ui::LRESULT>(static_cast<std::uint32_t>(r) + kIdBase))
      continue;
    ui::SendMessageW(list, ui::LB_SETSEL, 0, -1);
    ui::SendMessageW(list, ui::LB_SETSEL, 1, at);
    ui::RECT client{};
    ui::GetClientRect(list, &client);
    // At least 1, since the height is a divisor below.
    const auto height = std::max<ui::LRESULT>(1, ui::SendMessageW(list, ui::LB_GETITEMHEIGHT, 0, 0));
    const auto top = ui::SendMessageW(list, ui::LB_GETTOPINDEX, 0, 0);
    // With rows of 16 in a client height of 100, six fit. If the top row is 2, rows 2 to 7 are in
    // view and row 8 causes a scroll.
    if (at < top || at >= top + (client.bottom - client.top) / height)
      ui::SendMessageW(list, ui::LB_SETTOPINDEX, static_cast<ui::WPARAM>(at), 0);
    state->selectedItem = static_cast<int>(at);
    return;
  }
}

// Handles a changed selection first, then an edited name, then the comment, and sets the buttons
// last because the earlier steps change their flags.
void CDlgSave::Update() {
  if (!state || !listGroup || !commentGroup || !compareList || !session || !session->settings) return;
  CData& d = *session->settings;
  if (listGroup->selectionChanged) {
    // Cleared before any text is written. The write may re-enter Update through EN_CHANGE, and a
    // flag still set would run this branch again.
    listGroup->selectionChanged = 0;
    if (state->fromList) {
      // A copy, because the EN_CHANGE handler writes to state->name while the control is being
      // given its text.
      const std::u16string name = state->name;
      ui::SetDlgItemTextW(hwnd, kName, name.c_str());
      state->canDelete = 1;
    }
  }
  if (listGroup->nameEdited) {
    listGroup->nameEdited = 0;
    if (NameIsValid() && NameIsFree()) {
      LimitText(kName, kNameLimit);
      CopyText(state->name, Text(hwnd, kName));
      SelectByName();
    }
  }
  // An edited comment is only cut to length. Loading the favourite's comment is left to the other
  // branch, or each keystroke would be overwritten by the stored text.
  if (commentGroup->commentEdited) {
    commentGroup->commentEdited = 0;
    LimitText(kComment, kCommentLimit);
  } else if (!Blank(state->name)) {
    const int r = FindFavoriteByName(d, state->name);
    if (r >= 0) {
      char16_t comment[256] = {};
      if (state->fromList)
        zel::U16Copy(comment, 256, state->comment);
      else
        d.GetRecordComment(static_cast<std::uint32_t>(r), comment, 256);
      // Writing only on a difference avoids a needless EN_CHANGE and keeps the caret where it is.
      if (Text(hwnd, kComment) != comment) ui::SetDlgItemTextW(hwnd, kComment, comment);
      commentGroup->commentEdited = 0;
    }
  }
  EnableIfDiffers(hwnd, kCommentLabel, state->commentEnabled);
  EnableIfDiffers(hwnd, kComment, state->commentEnabled);
  // The date is owner-drawn, so invalidating it is what makes OnDrawItem run with the new state.
  if (ui::HWND date = ui::GetDlgItem(hwnd, kDate)) ui::InvalidateRect(date, nullptr, 1);
  // Stays -1 unless exactly one favourite is selected; the comparison then shows the current
  // settings alone.
  int record = -1;
  if (SelectedCount() == 1) {
    ui::HWND list = ui::GetDlgItem(hwnd, kList);
    int at = -1;
    ui::SendMessageW(list, ui::LB_GETSELITEMS, 1, reinterpret_cast<ui::LPARAM>(&at));
    record = static_cast<int>(ui::SendMessageW(list, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(at), 0)) -
             static_cast<int>(kIdBase);
  }
  // The comparison list is rebuilt only when another record is to be shown.
  if (record != compareList->shownRecord) {
    compareList->Fill(record);
    compareList->shownRecord = record;
  }
  EnableIfDiffers(hwnd, kDelete, state->canDelete);
  EnableIfDiffers(hwnd, kRegister, state->canRegister);
  EnableIfDiffers(hwnd, kClose, state->canClose);
}

// The kind picks a row of text and caption ids; the callers use 0 for overwriting, 1 for a full
// table and 2 for deleting. Returns the button pressed, or 0 if no box could be shown.
int CDlgSave::AskOrTell(ui::UINT style, int kind) {
  static constexpr int kTexts[3][2] = {{5455, 5454}, {5451, 5450}, {5453, 5452}};
  if (kind < 0 || kind > 2 || !listGroup) return 0;
  char16_t text[520] = {}, caption[260] = {};
  char16_t format[260] = {};
  LoadText(listGroup, kTexts[kind][0], format);
  LoadText(listGroup, kTexts[kind][1], caption);
  if (kind == 1) {
    std::uint32_t most = 0;
    if (!session->settings->CCfgDat::GetCountD(&most)) most = 0;
    std::u16string filled = format;
    // The number is put in by hand in place of the first %d, so anything else in the loaded text
    // is shown as it stands and never read as a format.
    const auto at = filled.find(u"%d");
    if (at != std::u16string::npos) filled.replace(at, 2, zel::ToUtf16(std::to_string(most)));
    zel::U16Copy(text, 520, filled.c_str());
  } else {
    zel::U16Copy(text, 520, format);
  }
  return ui::MessageBoxW(hwnd, text, caption, style);
}

// Builds a record from the working settings and stores it under the name in the field. Returns 1
// when the caller is to update the dialog.
int CDlgSave::Register() {
  CData& d = *session->settings;
  char16_t name[256] = {}, comment[256] = {};
  CopyText(name, Text(hwnd, kName));
  CopyText(comment, Text(hwnd, kComment));
  std::vector<std::uint8_t> record(kRecordBytes, 0);
  // Only the front of the zeroed record is filled from the working settings; the selection method
  // is then placed separately at byte 2252.
  std::memcpy(record.data(), d.CDevMode::GetRecord(), kDevModeBytes);
  const auto mode_kind = static_cast<std::uint16_t>(d.GetDmSelectionMethod());
  std::memcpy(record.data() + 2252, &mode_kind, 2);
  int overwrite = 0;
  if (FindFavoriteByName(d, name) >= 0) {
    if (AskOrTell(ui::MB_OKCANCEL, 0) != ui::IDOK) return 0;
    overwrite = 1;
  } else {
    std::uint32_t most = 0;
    if (!d.CCfgDat::GetCountD(&most)) most = 0;
    // Checked for new names only, as overwriting adds no record. A limit that cannot be read
    // counts as 0, so nothing new is registered.
    if (Count(&d) >= most) {
      AskOrTell(ui::MB_OK, 1);
      return 0;
    }
  }
  std::uint32_t id = 0;
  // Only a stored favourite may stand for the working settings.
  if (d.SaveNamedRecord(name, comment, record.data(), &id, overwrite) == 1) {
    // Ties the working settings to the favourite: its id goes to byte 956, and bytes 480 to 759
    // and 328 to 455 are copied from the saved record.
    std::uint8_t* working = d.GetPrivateRecord();
    std::memcpy(working + 956, &id, 4);
    std::memcpy(working + 480, record.data() + 480, 280);
    std::memcpy(working + 328, record.data() + 328, 128);
    d.Set452(2);
  }
  FillList();
  // FillList emptied the list and with it the selection, so the name is read again and its item
  // selected anew.
  CopyText(state->name, Text(hwnd, kName));
  SelectByName();
  // No record and no "none" has the value -2, so the next Update must refill the comparison, even
  // when the same index now holds other contents.
  compareList->shownRecord = -2;
  return 1;
}

int CDlgSave::Delete() {
  // Declining also returns 1; nothing has been changed by then.
  if (AskOrTell(ui::MB_OKCANCEL, 2) != ui::IDOK) return 1;
  CData& d = *session->settings;
  ui::HWND list = ui::GetDlgItem(hwnd, kList);
  int at[kMaxDeleted] = {};
  // Takes at most kMaxDeleted selected items in one go. An error result is negative and simply
  // skips the loop below.
  const auto n = ui::SendMessageW(list, ui::LB_GETSELITEMS, kMaxDeleted, reinterpret_cast<ui::LPARAM>(at));
  const std::uint32_t count = Count(&d);
  // The table counts its positions from the oldest favourite.
  std::vector<std::uint32_t> positions;
  for (ui::LRESULT i = n - 1; i >= 0; --i) {
    const auto record = static_cast<std::uint32_t>(
        ui::SendMessageW(list, ui::LB_GETITEMDATA, static_cast<ui::WPARAM>(at[i]), 0) - kIdBase);
    // Turns the newest-first index round: of 5 favourites, record 0 becomes position 4 and record
    // 4 becomes position 0. An index outside the table is dropped, which also keeps the
    // subtraction from wrapping.
    if (record < count) positions.push_back(count - 1 - record);
  }
  // The positions are handed over in ascending order and in a single call, so no removal shifts an
  // index still to be worked out here.
  std::sort(positions.begin(), positions.end());
  if (!positions.empty()) d.RemoveRecords(positions.data(), static_cast<std::uint32_t>(positions.size()));
  FillList();
  state->canDelete = 0;
  state->name[0] = 0;
  ui::SetDlgItemTextW(hwnd, kName, u"");
  state->selectedItem = -1;
  state->fromList = 0;
  ui::SetDlgItemTextW(hwnd, kComment, u"");
  compareList->shownRecord = -2;
  return 1;
}

// Draws the save time of the favourite named in the state. Without a match the text stays empty,
// but the background is still filled, which wipes the former date.
void CSaveDateGroup::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !settings || !state) return;
  char16_t text[128] = {};
  const int r = Blank(state->name) ? -1 : FindFavoriteByName(*settings, state->name);
  if (r >= 0) {
    std::uint16_t time[8] = {};
    // A favourite picked from the list has its time in the state already; for a typed name it is
    // read from the table.
    if (state->fromList)
      std::memcpy(time, state->created, sizeof time);
    else
      settings->GetRecordSaveTime(static_cast<std::uint32_t>(r), time, sizeof time);
    const ItemTextContext context{resources, settings};
    FormatDateTime(&context, time, text, 128);
  }
  ui::RECT rect = item->rcItem;
  // The dialog's font, as the label beside it.
  const auto font = reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(item->hwndItem, ui::WM_GETFONT, 0, 0));
  ui::HGDIOBJ old = font ? ui::SelectObject(item->hDC, font) : nullptr;
  ui::FillRect(item->hDC, &rect, ui::GetSysColorBrush(ui::COLOR_BTNFACE));
  ui::SetBkMode(item->hDC, ui::TRANSPARENT);
  ui::SetTextColor(item->hDC, ui::GetSysColor(ui::COLOR_BTNTEXT));
  ui::DrawTextW(item->hDC, text, -1, &rect, ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX | ui::DT_SINGLELINE);
  // The device context belongs to the sender of the message, so its former font is put back.
  if (old) ui::SelectObject(item->hDC, old);
}

// Rebuilds the three-column comparison from nothing. A record of -1 leaves the registered side
// without values.
void CSaveCompareList::Fill(int record) {
  ui::HWND view = ui::GetDlgItem(hwnd, CDlgSave::kCompare);
  if (!view || !settings) return;
  ui::SendMessageW(view, ui::LVM_DELETEALLITEMS, 0, 0);
  // Deletes column 0 until the control reports that none is left; the others move down after each
  // deletion.
  while (ui::SendMessageW(view, ui::LVM_DELETECOLUMN, 0, 0)) {
  }
  ui::RECT client{};
  ui::GetClientRect(view, &client);
  const int width = (client.right - client.left) / 3;
  const int titles[3] = {kColumnItem, kColumnCurrent, kColumnRegistered};
  for (int c = 0; c < 3; ++c) {
    char16_t title[260] = {};
    LoadText(this, titles[c], title);
    ui::LVCOLUMNW column;
    column.mask = ui::LVCF_FMT | ui::LVCF_WIDTH | ui::LVCF_TEXT | ui::LVCF_SUBITEM;
    column.fmt = ui::LVCFMT_LEFT;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = c;
    ui::SendMessageW(view, ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(c), reinterpret_cast<ui::LPARAM>(&column));
  }
  const ItemTextContext context{resources, settings};
  // Runs from the last item to the first while each row is inserted at the top, so the rows end in
  // the table's order: items 2, 1, 0 come out as 0, 1, 2. Decrementing inside the test keeps the
  // unsigned index from wrapping.
  for (std::size_t i = kSettingItemCount; i-- > 0;) {
    const std::int32_t item = kSettingItems[i].item;
    char16_t label[260] = {};
    int shown = 0;
    if (!GetItemLabel(&context, item, label, 260, &shown) || !shown) continue;
    char16_t current[260] = {}, registered[260] = {};
    // Index -1 asks for the value in the current settings, a record index for the one in that
    // favourite.
    const int has_current = GetItemValueText(&context, item, -1, current, 260);
    const int has_registered = record >= 0 && GetItemValueText(&context, item, record, registered, 260);
    if (!has_current && !has_registered) continue;
    std::u16string cells[3] = {label, current, registered};
    // Items numbered below 1000 are indented and show "-" for a side without a value. The others
    // keep only their label and serve as heading rows.
    if (item < 1000) {
      cells[0] = u" " + cells[0];
      if (!has_current) cells[1] = u"-";
      if (!has_registered) cells[2] = u"-";
    } else {
      cells[1].clear();
      cells[2].clear();
    }
    ui::LVITEMW row;
    row.mask = ui::LVIF_TEXT;
    row.iItem = 0;
    row.pszText = cells[0].data();
    const auto at = ui::SendMessageW(view, ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&row));
    for (int c = 1; c < 3; ++c) {
      ui::LVITEMW cell;
      cell.iSubItem = c;
      cell.pszText = cells[c].data();
      ui::SendMessageW(view, ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(at), reinterpret_cast<ui::LPARAM>(&cell));
    }
  }
}

ui::INT_PTR CDlgSave::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgSave* dialog = DialogObjectFor<CDlgSave>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  // Creation and destruction are handled first; the cases below see only what this call leaves
  // over.
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_DRAWITEM:
      if (dialog->dateGroup) dialog->dateGroup->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l));
      return 1;
    case ui::WM_COMMAND: dialog->OnCommand(w, l); return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
