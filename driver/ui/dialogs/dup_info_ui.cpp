/*
 * Shows the model's duplex document types as radio and picture buttons, beside one slider for
 * density and one for drying time. Clicking a preset type writes its two numbers to the session
 * settings, and the groups then reload themselves from there. Moving a slider or typing a density
 * works the other way: the number stays in the slider group's value, the user entry becomes the
 * chosen type, and OnOK stores the numbers. Until then a slider group's Refresh replaces its value
 * with the stored setting. Messages enter through DialogProc; the groups stay null without
 * settings, so the handlers test them.
 */
#include "driver/ui/dialogs/dup_info_ui.h"

#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "driver/settings/data.h"
#include "driver/support/button_skin.h"
#include "driver/support/theme_lib.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// Document kinds the template has controls for (radios 6480 to 6484).
constexpr int kLastKind = 4;

// A request that carries just a focus change is refused, so moving the focus does not redraw the
// bitmap.
bool DrawsPicture(const ui::DRAWITEMSTRUCT* item) {
  return item && item->CtlType == ui::ODT_BUTTON &&
         (item->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)) != 0;
}

// Setting the text makes the edit send EN_CHANGE before this returns, so callers hold kWriting
// around it. The caret goes behind the last digit, because new text would otherwise leave it at
// the start and the next typed digit would land in front.
void SetEditNumber(ui::HWND dialog, int id, int number) {
  ui::HWND edit = ui::GetDlgItem(dialog, id);
  if (!edit) return;
  const std::string digits = std::to_string(number);
  const std::u16string text(digits.begin(), digits.end());
  ui::SetWindowTextW(edit, text.c_str());
  const auto end = static_cast<ui::WPARAM>(text.size());
  ui::SendMessageW(edit, ui::EM_SETSEL, end, static_cast<ui::LPARAM>(end));
}

void SetEditText(ui::HWND dialog, int id, const char16_t* text) {
  if (ui::HWND edit = ui::GetDlgItem(dialog, id)) ui::SetWindowTextW(edit, text);
}

void Repaint(ui::HWND dialog, int id) {
  if (ui::HWND control = ui::GetDlgItem(dialog, id)) ui::InvalidateRect(control, nullptr, 1);
}

// LineTo leaves out the end point, so a line from 2 to right covers the pixels 2 to right - 1.
void Line(ui::HDC dc, int x0, int y0, int x1, int y1) {
  ui::MoveToEx(dc, x0, y0, nullptr);
  ui::LineTo(dc, x1, y1);
}

}  // namespace

// ---- Sign cell ----

void DrawSignButton(const ui::DRAWITEMSTRUCT* item, ui::COLORREF previous_background, int window_background,
                    const char16_t* character) {
  // The caller selects the cell's background colour into the device context beforehand: the opaque
  // text output fills the whole rectangle with it, and only then is the previous colour put back.
  if (!item || !item->hDC || !character) return;
  ui::HDC dc = item->hDC;
  const ui::RECT r = item->rcItem;
  ui::TEXTMETRICW metrics{};
  ui::GetTextMetricsW(dc, &metrics);
  // The low word is the horizontal base unit and four dialog units make up one, so this indents by
  // about two dialog units: a base unit of 8 gives 4 pixels.
  const int x = (ui::LOWORD(static_cast<ui::DWORD>(ui::GetDialogBaseUnits())) / 4) * 2;
  const int y = (r.top + r.bottom - metrics.tmHeight) / 2;
  ui::ExtTextOutW(dc, x, y, ui::ETO_CLIPPED | ui::ETO_OPAQUE, &r, character, 1, nullptr);
  ui::SetBkColor(dc, previous_background);
  const int right = r.right, top = r.top, bottom = r.bottom;
  // The old pen is selected back before the delete, since GDI does not delete a pen that is still
  // selected into a device context.
  auto pen_line = [&](ui::COLORREF colour, int x0, int y0, int x1, int y1) {
    ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, colour);
    ui::HGDIOBJ old = ui::SelectObject(dc, pen);
    Line(dc, x0, y0, x1, y1);
    ui::SelectObject(dc, old);
    ui::DeleteObject(pen);
  };
  const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE), grey = ui::RGB(128, 128, 128);
  // Grey outside black along the top and left gives a sunken edge, while the right side is drawn
  // in the face colour so that no dark line parts the cell from the edit.
  pen_line(ui::RGB(0, 0, 0), 2, top + 1, right, top + 1);
  pen_line(ui::RGB(0, 0, 0), 1, top, 1, bottom - 1);
  pen_line(grey, 2, top, right, top);
  pen_line(grey, 0, top, 0, bottom - 1);
  pen_line(face, right, top + 2, right, bottom - 2);
  pen_line(face, right - 1, top + 2, right - 1, bottom - 2);
  pen_line(face, 2, bottom, right, bottom);
  if (window_background)
    pen_line(face, 2, bottom - 2, right, bottom - 2);
  else
    pen_line(ui::GetSysColor(ui::COLOR_WINDOW), 2, bottom - 1, right, bottom - 1);
  pen_line(ui::RGB(255, 255, 255), 2, bottom - 1, right, bottom - 1);
}

// ---- Document types ----

CDupTypeGroup::CDupTypeGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  // No settings or a failed count means an empty table: entries stays null, the lookups return -1
  // and Refresh checks no radio.
  std::uint32_t records = 0;
  if (!settings || !settings->CCfgDat::GetExtensionCount(&records)) records = 0;
  // The entries start zeroed, and an id of 0 is what the other methods take for "no control". The
  // count follows the allocation, so a failed one also leaves an empty table.
  if (records > 0) entries = new (std::nothrow) CDupTypeEntry[records]();
  count = entries ? static_cast<int>(records) : 0;
  int kind = 0;
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    cfgdat::Wide<std::uint16_t> word = 0;
    if (settings->CCfgDat::GetRecord16Word0(index, &word)) kind = static_cast<int>(word);
    CDupTypeEntry& e = entries[i];
    // Only the kinds the template has a radio for get controls; any other
    // would name unrelated controls.
    if (kind >= 0 && kind <= kLastKind) {
      // The four ids run in parallel blocks: kind 2 gives label 6452, bitmap 6462, picture 6472
      // and radio 6482.
      e.labelId = static_cast<std::uint16_t>(kind + 6450);
      e.bitmapId = static_cast<std::uint16_t>(kind + 6460);
      e.pictureId = static_cast<std::uint16_t>(kind + 6470);
      e.radioId = static_cast<std::uint16_t>(kind + 6480);
    }
    // The word is cleared before each of these reads, so a read that writes nothing yields 0 and
    // not the number of the field before it.
    word = 0;
    settings->CCfgDat::GetRecord16Word6(index, &word);
    e.presetFlag = static_cast<std::uint16_t>(word);
    word = 0;
    settings->CCfgDat::GetRecord16Word2(index, &word);
    e.density = static_cast<std::int32_t>(word);
    word = 0;
    settings->CCfgDat::GetRecord16Word4(index, &word);
    e.dryTime = static_cast<std::int32_t>(word);
    if (e.radioId) {
      char16_t text[260];
      // The label id names a text, not a control; the text becomes the caption of the radio.
      LoadText(this, e.labelId, text);
      ui::SetDlgItemTextW(hwnd, e.radioId, text);
    }
  }
  Refresh();
}

CDupTypeGroup::~CDupTypeGroup() { delete[] entries; }

// The stored type is an index into entries, not a kind: OnTypeClicked and ChooseUserSetting both
// store the index. The two differ when the table lists its kinds in another order or leaves some
// out.
int CDupTypeGroup::Chosen() const { return settings ? settings->GetDuplexDocumentType() : -1; }

// The entry found may be of a kind without controls, so Refresh tests its radioId before touching
// buttons.
int CDupTypeGroup::UserEntry() const {
  for (int i = 0; i < count; ++i)
    if (entries[i].presetFlag == 0) return i;
  return -1;
}

// The radioId test keeps an entry without controls from matching an id of 0.
int CDupTypeGroup::EntryOfControl(int id) const {
  for (int i = 0; i < count; ++i) {
    const CDupTypeEntry& e = entries[i];
    if (e.radioId && (e.radioId == id || e.pictureId == id)) return i;
  }
  return -1;
}

// Shows the chosen type as the settings have it and changes no setting. The sliders are not
// touched, so ChooseUserSetting can call this without losing a number that has yet to be stored.
void CDupTypeGroup::Refresh() {
  if (!settings) return;
  const int c = Chosen();
  const bool known = c >= 0 && c < count;
  // A chosen type outside the table checks no radio.
  for (int id = firstRadioId; id <= lastRadioId; ++id)
    if (ui::GetDlgItem(hwnd, id))
      ui::CheckDlgButton(hwnd, id, known && entries[c].radioId == id ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  const int user = UserEntry();
  if (user < 0 || !entries[user].radioId) return;
  // The user entry's buttons are enabled only while an entry without a preset is chosen. From a
  // preset, the way to the user entry is therefore to change a slider or the density edit, not to
  // click.
  const int on = known && entries[c].presetFlag == 0 ? 1 : 0;
  if (ui::HWND radio = ui::GetDlgItem(hwnd, entries[user].radioId)) ui::EnableWindow(radio, on);
  if (ui::HWND picture = ui::GetDlgItem(hwnd, entries[user].pictureId)) {
    ui::EnableWindow(picture, on);
    // DrawItem picks the user picture's bitmap by the chosen type, so the picture must be drawn
    // again when that changes.
    ui::InvalidateRect(picture, nullptr, 1);
  }
}

void CDupTypeGroup::ChooseUserSetting() {
  const int user = UserEntry();
  if (!settings || user < 0) return;
  settings->SetDuplexDocumentType(user);
  Refresh();
}

void CDupTypeGroup::DrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!DrawsPicture(item)) return;
  const int id = static_cast<int>(item->CtlID);
  for (int i = 0; i < count; ++i) {
    const CDupTypeEntry& e = entries[i];
    if (!e.pictureId || e.pictureId != id) continue;
    // A preset entry shows its own bitmap whether chosen or not; the user entry does so only while
    // chosen and shows userBitmapId at other times.
    const bool own = e.presetFlag != 0 || i == Chosen();
    DrawItemBitmap(this, item, id, own ? e.bitmapId : userBitmapId);
    return;
  }
}

// ---- Density and drying time ----

CDupSliderGroup::CDupSliderGroup(ui::HWND window, CSheetSession* s, const Ids& group_ids, int density)
    : CComGroup(window, s), ids(group_ids), isDensity(density) {
  // A sign id of 0 means the group has no sign cell. The destructor tests the same condition, so
  // the subclassing is undone exactly where it was done.
  if (ids.sign && theme)
    SubclassSpinEdits(ui::GetDlgItem(hwnd, ids.edit), ui::GetDlgItem(hwnd, ids.sign), theme);
  for (const auto [label, number] : {std::pair{ids.maxLabel, ids.maximum}, std::pair{ids.minLabel, ids.minimum}}) {
    const std::string digits = std::to_string(number);
    const std::u16string text(digits.begin(), digits.end());
    ui::SetDlgItemTextW(hwnd, label, text.c_str());
  }
  if (ui::HWND slider = ui::GetDlgItem(hwnd, ids.slider)) {
    // Slider positions count from 0, so a position is the value minus the minimum. Density from
    // -50 to 0 gives positions 0 to 50 with the zero tick at 50; drying time from 0 to 60 has it
    // at 0. Taking the absolute value relies on a minimum that is not above 0.
    const int zero = std::abs(ids.minimum);
    ui::SendMessageW(slider, ui::TBM_SETRANGE, 1, ui::MAKELPARAM(0, ids.maximum - ids.minimum));
    ui::SendMessageW(slider, ui::TBM_SETPAGESIZE, 0, 5);
    ui::SendMessageW(slider, ui::TBM_SETPOS, 1, zero);
    ui::SendMessageW(slider, ui::TBM_CLEARTICS, 0, 0);
    ui::SendMessageW(slider, ui::TBM_SETTIC, 0, zero);
  }
  Refresh();
}

CDupSliderGroup::~CDupSliderGroup() {
  if (ids.sign && theme) UnsubclassSpinEdits(ui::GetDlgItem(hwnd, ids.edit), ui::GetDlgItem(hwnd, ids.sign));
}

int CDupSliderGroup::Setting() const {
  if (!settings) return 0;
  return isDensity ? settings->GetDuplexDensity() : static_cast<int>(settings->GetDuplexDryTime());
}

// The edit holds the number without its sign, which the sign cell shows: -20 appears as "20". With
// kWriting set, the EN_CHANGE this causes is ignored by OnEditChange; otherwise the program's own
// text would be parsed as typing.
void CDupSliderGroup::ShowMagnitude() {
  flags |= kWriting;
  SetEditNumber(hwnd, ids.edit, std::abs(value));
  flags &= static_cast<std::uint16_t>(~kWriting);
}

void CDupSliderGroup::RepaintSign() {
  if (ids.sign) Repaint(hwnd, ids.sign);
}

// Discards a value not yet stored and loads the setting again. For density -20 the slider goes to
// -20 + 50 = 30. Setting the position by message sends no scroll notification, so this does not
// come back through OnSlider.
void CDupSliderGroup::Refresh() {
  if (!settings) return;
  value = Setting();
  ShowMagnitude();
  ui::SendDlgItemMessageW(hwnd, ids.slider, ui::TBM_SETPOS, 1, value - ids.minimum);
  flags |= kShown;
  RepaintSign();
}

// Position 35 on the density slider gives -15. The result tells OnScroll whether to switch to the
// user entry; the setting itself waits for OnOK.
int CDupSliderGroup::OnSlider() {
  ui::HWND slider = ui::GetDlgItem(hwnd, ids.slider);
  if (!slider) return 0;
  const int before = value;
  value = static_cast<int>(ui::SendMessageW(slider, ui::TBM_GETPOS, 0, 0)) + ids.minimum;
  ShowMagnitude();
  RepaintSign();
  return value != before ? 1 : 0;
}

// Turns the typed text into a value within the range and moves the slider to it. The return value
// is 0 for text written by the group itself, so filling the edit from a preset does not switch the
// type to the user entry.
int CDupSliderGroup::OnEditChange() {
  if (flags & kWriting) return 0;
  ui::HWND edit = ui::GetDlgItem(hwnd, ids.edit);
  if (!edit) return 0;
  // Room for three characters and the terminator, enough for "-50".
  char16_t read[4] = {};
  ui::GetWindowTextW(edit, read, 4);
  // The sign starts from the one last recorded, so plain digits keep it: with kNegative set,
  // typing 5 means -5.
  bool negative = (flags & kNegative) != 0, removed = false;
  char16_t digits[4] = {};
  int n = 0;
  for (int i = 0; i < 3 && read[i]; ++i) {
    const char16_t c = read[i];
    if (c >= u'0' && c <= u'9') {
      digits[n++] = c;
      continue;
    }
    removed = true;
    if (c == u'-') negative = true;
    // A plus turns the sign only where the range has positive numbers. For density, whose maximum
    // is 0, it is just removed from the text.
    if (c == u'+' && ids.maximum > 0) negative = false;
  }
  const int before = value;
  flags |= kWriting;
  // An emptied edit counts as 0 but stays empty, so the user can go on typing; OnEditKillFocus
  // puts the "0" in later.
  if (n == 0 || (n == 1 && digits[0] == u'0')) {
    SetEditText(hwnd, ids.edit, digits);
    value = 0;
    if (negative) minusOnly = 1;
  } else {
    const int number = std::atoi(std::string(digits, digits + n).c_str());
    int signed_value = negative ? -number : number;
    // "-75" becomes -75, is clamped to -50, and the edit is rewritten as "50". Text that needed no
    // correction is left alone, which keeps the caret where the user has it.
    const bool clamped = signed_value < ids.minimum || signed_value > ids.maximum;
    if (signed_value < ids.minimum) signed_value = ids.minimum;
    if (signed_value > ids.maximum) signed_value = ids.maximum;
    value = signed_value;
    if (removed || clamped) SetEditNumber(hwnd, ids.edit, std::abs(value));
  }
  RepaintSign();
  ui::SendDlgItemMessageW(hwnd, ids.slider, ui::TBM_SETPOS, 1, value - ids.minimum);
  if (negative)
    flags |= kNegative;
  else
    flags &= static_cast<std::uint16_t>(~kNegative);
  flags &= static_cast<std::uint16_t>(~kWriting);
  return value != before ? 1 : 0;
}

// Brings the edit into its plain form once typing is over: an empty edit becomes "0" and "07"
// becomes "7".
void CDupSliderGroup::OnEditKillFocus() {
  minusOnly = 0;
  ShowMagnitude();
}

// Drawing also records the sign that OnEditChange starts from. A value of 0 shows a blank cell but
// sets kNegative, so with density at 0, typing 20 gives -20 and not a positive number that would
// be clamped back to 0.
void CDupSliderGroup::DrawSign(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  const char16_t* text = u"+";
  if (value <= 0 || minusOnly) {
    text = value != 0 ? u"-" : u" ";
    minusOnly = 0;
    flags |= kNegative;
  } else {
    flags &= static_cast<std::uint16_t>(~kNegative);
  }
  const int window_background = (flags & kShown) && session && session->mayChange ? 1 : 0;
  const ui::COLORREF previous =
      ui::SetBkColor(item->hDC, ui::GetSysColor(window_background ? ui::COLOR_WINDOW : ui::COLOR_BTNFACE));
  // When the themed drawing is not available or reports failure, the classic cell is drawn. The
  // background colour is restored on both paths, here or inside DrawSignButton.
  if (theme && theme->IsThemeActive() && DrawExpandButton(item, text, window_background)) {
    ui::SetBkColor(item->hDC, previous);
    return;
  }
  DrawSignButton(item, previous, window_background, text);
}

// ---- The dialog ----

CDupInfoUI::~CDupInfoUI() {
  delete typeGroup;
  delete densityGroup;
  delete dryGroup;
}

// The base class runs first; without settings the groups are not created and the dialog shows its
// bare controls.
void CDupInfoUI::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  typeGroup = new (std::nothrow) CDupTypeGroup(window, s);
  // Density runs from -50 to 0 and has a sign cell.
  densityGroup = new (std::nothrow) CDupSliderGroup(
      window, s, {6404, kDensitySlider, 6409, 6408, kDensityEdit, 6410, kDensitySign, -50, 0}, 1);
  // Drying time runs from 0 to 60; the 0 before the range is the sign id, so this group gets no
  // sign cell.
  dryGroup = new (std::nothrow) CDupSliderGroup(window, s, {6411, kDrySlider, 6415, 6414, 6413, 6416, 0, 0, 60}, 0);
}

// The slider values go into the settings before the base class finishes the dialog. The cast of
// the drying time relies on its range starting at 0.
void CDupInfoUI::OnOK() {
  if (session && session->settings) {
    if (densityGroup) session->settings->SetDuplexDensity(densityGroup->value);
    if (dryGroup) session->settings->SetDuplexDryTime(static_cast<std::uint32_t>(dryGroup->value));
  }
  CComDlg::OnOK();
}

void CDupInfoUI::OnCancel() { CComDlg::OnCancel(); }

void CDupInfoUI::OnTypeClicked(int id) {
  if (!typeGroup || !session || !session->settings) return;
  const int i = typeGroup->EntryOfControl(id);
  if (i < 0) return;
  const CDupTypeEntry& e = typeGroup->entries[i];
  // A click on the picture moves the focus to its radio, so the keyboard continues from there.
  if (id == e.pictureId) ui::SetFocus(ui::GetDlgItem(hwnd, e.radioId));
  // Clicking the type already chosen changes nothing.
  if (i == typeGroup->Chosen()) return;
  CData& d = *session->settings;
  const bool preset = e.presetFlag != 0;
  if (preset) {
    // Table densities have the opposite sign to the setting: a preset of 20 is stored as -20. Both
    // numbers and the type must be stored before the Refresh calls below, which read them back
    // from the settings.
    d.SetDuplexDensity(-e.density);
    d.SetDuplexDryTime(static_cast<std::uint32_t>(e.dryTime));
  }
  d.SetDuplexDocumentType(i);
  if (preset) {
    typeGroup->Refresh();
    if (densityGroup) densityGroup->Refresh();
    if (dryGroup) dryGroup->Refresh();
  }
}

// The message identifies the slider by its window handle alone, so it is compared with that of
// each group. A scroll that leaves the value as it was does not switch a preset to the user entry.
void CDupInfoUI::OnScroll(ui::HWND slider) {
  int changed = 0;
  for (CDupSliderGroup* g : {densityGroup, dryGroup})
    if (g && slider && slider == ui::GetDlgItem(hwnd, g->ids.slider)) changed |= g->OnSlider();
  if (changed && typeGroup) typeGroup->ChooseUserSetting();
}

void CDupInfoUI::OnCommand(int id, int notification) {
  if (!session) return;
  HideTip();
  // Radios and pictures lead to the same entry. Their other notifications end here too and do not
  // reach the dialog buttons.
  if ((id >= 6480 && id <= 6484) || (id >= 6470 && id <= 6474)) {
    if (notification == ui::BN_CLICKED) OnTypeClicked(id);
    return;
  }
  if (id == kDensityEdit) {
    if (!densityGroup) return;
    if (notification == ui::EN_CHANGE) {
      if (densityGroup->OnEditChange() && typeGroup) {
        typeGroup->ChooseUserSetting();
        typeGroup->Refresh();
      }
    } else if (notification == ui::EN_KILLFOCUS) {
      densityGroup->OnEditKillFocus();
    }
    return;
  }
  RouteDialogButtons(this, id, kOk, kCancel, kHelp);
}

ui::INT_PTR CDupInfoUI::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDupInfoUI* dialog = DialogObjectFor<CDupInfoUI>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_COMMAND:
      dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w));
      return 1;
    case ui::WM_HSCROLL:
      if (dialog->session) dialog->OnScroll(reinterpret_cast<ui::HWND>(l));
      return 1;
    case ui::WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      if (!item || !dialog->session) return 1;
      // The sign cell has its own drawing; other owner-drawn items go to the type group, which
      // ignores ids that are not its pictures.
      if (static_cast<int>(item->CtlID) == kDensitySign) {
        if (dialog->densityGroup) dialog->densityGroup->DrawSign(item);
      } else if (dialog->typeGroup) {
        dialog->typeGroup->DrawItem(item);
      }
      return 1;
    }
    default:
      return dialog->OnMessage(message, w, l);
  }
}
