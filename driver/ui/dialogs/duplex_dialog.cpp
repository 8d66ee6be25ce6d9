/*
 * Lets the user choose a binding edge and the width of the binding margin, in millimetres or
 * inches. Commands and spin messages write into the session settings, and Refresh then brings the
 * controls into line with them, so the settings and not the controls are the reference. Typed text
 * is the exception: it stays in the edit until the focus leaves or the spin is used. The margin
 * range is read again before it is shown or a typed width is checked against it. The writing mark
 * of the width group tells text set by the program from typing.
 */
#include "driver/ui/dialogs/duplex_dialog.h"

#include <algorithm>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/nv_wnd.h"
#include "driver/ui/groups/layout_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// A missing control gives an empty string, and text beyond 259 characters is cut.
std::u16string TextOf(ui::HWND dialog, int id) {
  char16_t text[260] = {};
  if (ui::HWND c = ui::GetDlgItem(dialog, id)) ui::GetWindowTextW(c, text, 260);
  return text;
}

}  // namespace

CDlgDuplex::~CDlgDuplex() {
  delete edgeGroup;
  delete widthGroup;
}

// The margin is kept as an integer with one decimal place in millimetres and two in inches, so 125
// stands for 12.5 mm or 1.25 inches. Needs a session with settings, as do Format and ReadRange.
int CDlgDuplex::Decimals() { return session->settings->IsMillimetreUnit() ? 1 : 2; }

void CDlgDuplex::Format(int value, char16_t* out260) { FormatScaled(value, out260, -Decimals()); }

// Needs widthGroup. The typing limit follows the length of the formatted maximum: if that has four
// characters, four can be typed. It must be set again when the unit changes, since the same width
// then has another length.
void CDlgDuplex::ReadRange() {
  std::int32_t range[2] = {};
  session->settings->GetBindingMarginRange(range);
  widthGroup->min = range[0];
  widthGroup->max = range[1];
  char16_t longest[260] = {};
  Format(widthGroup->max, longest);
  if (ui::HWND edit = ui::GetDlgItem(hwnd, CBindingWidthGroup::kEdit))
    ui::SendMessageW(edit, ui::EM_LIMITTEXT, std::u16string(longest).size(), 0);
}

void CDlgDuplex::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  CData& d = *s->settings;
  edgeGroup = new (std::nothrow) CComGroup(window, s);
  widthGroup = new (std::nothrow) CBindingWidthGroup(window, s);
  // One edge has to be stored before Refresh runs, because with none of the three set it would
  // find no radio to check.
  if (edgeGroup && !d.IsBindingEdge0() && !d.IsBindingEdge1() && !d.IsBindingEdge2()) {
    if (d.IsBindingActive() && d.GetDmOrientation() == 1)
      d.SetBindingEdge2();
    else
      d.SetBindingEdge0();
  }
  if (widthGroup) {
    ReadRange();
    ui::HWND spin = ui::GetDlgItem(window, CBindingWidthGroup::kSpin);
    if (spin) {
      ui::SendMessageW(spin, ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(window, CBindingWidthGroup::kEdit)), 0);
      // The range goes in before the position, since the spin control clamps a position to the
      // range it has.
      ui::SendMessageW(spin, ui::UDM_SETRANGE32, static_cast<ui::WPARAM>(widthGroup->min), widthGroup->max);
      ui::SendMessageW(spin, ui::UDM_SETPOS32, 0, d.GetDmBindingMargin());
    }
    char16_t text[260] = {};
    Format(static_cast<int>(d.GetDmBindingMargin()), text);
    // Without the mark, the EN_CHANGE from this text would reach OnCommand as typing and mark the
    // settings as changed just by opening the dialog.
    widthGroup->writing = 1;
    ui::SetDlgItemTextW(window, CBindingWidthGroup::kEdit, text);
    widthGroup->writing = 0;
  }
  if (ui::GetDlgItem(window, kXps)) ShowDlgItem(window, kXps, 0);
  Refresh();
}

// Rebuilds the controls from the settings and changes no setting itself, so it can follow any
// change.
void CDlgDuplex::Refresh() {
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  if (edgeGroup) {
    for (int id : {kLeft, kLeftPicture, kTop, kTopPicture, kRight, kRightPicture}) EnableDlgItem(hwnd, id, 1);
    // With binding active the page decides which edges can be clicked: an upright page leaves left
    // and right, any other leaves top. Without binding all three stay enabled.
    if (d.IsBindingActive()) {
      const int upright = d.IsPageUprightForBinding();
      for (int id : {kLeft, kLeftPicture, kRight, kRightPicture}) EnableDlgItem(hwnd, id, upright);
      for (int id : {kTop, kTopPicture}) EnableDlgItem(hwnd, id, !upright);
    }
    // The edge numbers do not follow the order of the buttons: 0 is left, 1 is right and 2 is top.
    const int edge = d.IsBindingEdge0() ? kLeft : d.IsBindingEdge2() ? kTop : d.IsBindingEdge1() ? kRight : 0;
    if (edge && ui::IsDlgButtonChecked(hwnd, edge) != ui::BST_CHECKED)
      ui::CheckRadioButton(hwnd, kLeft, kRightPicture, edge);
  }
  if (widthGroup) {
    ReadRange();
    // When minimum and maximum are equal there is nothing to choose, so the edit and spin are
    // disabled and the range text is hidden.
    const int free = widthGroup->min != widthGroup->max;
    EnableDlgItem(hwnd, CBindingWidthGroup::kEdit, free);
    EnableDlgItem(hwnd, CBindingWidthGroup::kSpin, free);
    ShowDlgItem(hwnd, CBindingWidthGroup::kRange, free);
    EnableDlgItem(hwnd, CBindingWidthGroup::kRange, free);
    EnableDlgItem(hwnd, CBindingWidthGroup::kMm, 1);
    EnableDlgItem(hwnd, CBindingWidthGroup::kInch, 1);
    CheckDlgItem(hwnd, CBindingWidthGroup::kMm, d.IsMillimetreUnit());
    CheckDlgItem(hwnd, CBindingWidthGroup::kInch, !d.IsMillimetreUnit());
    ui::HWND spin = ui::GetDlgItem(hwnd, CBindingWidthGroup::kSpin);
    char16_t text[260] = {};
    Format(static_cast<int>(d.GetDmBindingMargin()), text);
    // Text that already matches is not written again, which leaves the caret alone. Otherwise the
    // position is set first, so that the formatted text is what remains if the spin writes into
    // its buddy.
    if (TextOf(hwnd, CBindingWidthGroup::kEdit) != text) {
      widthGroup->writing = 1;
      if (spin) ui::SendMessageW(spin, ui::UDM_SETPOS32, 0, d.GetDmBindingMargin());
      ui::SetDlgItemTextW(hwnd, CBindingWidthGroup::kEdit, text);
      widthGroup->writing = 0;
    }
    if (spin) ui::SendMessageW(spin, ui::UDM_SETRANGE32, static_cast<ui::WPARAM>(widthGroup->min), widthGroup->max);
    char16_t low[260] = {}, high[260] = {};
    Format(widthGroup->min, low);
    Format(widthGroup->max, high);
    const std::u16string range = u"(" + std::u16string(low) + u" - " + high + u")";
    ui::SetDlgItemTextW(hwnd, CBindingWidthGroup::kRange, range.c_str());
  }
  // The message is sent and not posted, so the layout page has handled it before this returns.
  if (session->layoutPageWindow) ui::SendMessageW(session->layoutPageWindow, ui::WM_USER, 0, 0);
}

// Text that is not a decimal number gives the stored margin, so bad input falls back to the last
// stored width. In millimetres "12.5" gives 125.
int CDlgDuplex::EditValue() {
  const std::u16string text = TextOf(hwnd, CBindingWidthGroup::kEdit);
  if (!IsDecimalText(text.c_str())) return static_cast<int>(session->settings->GetDmBindingMargin());
  int v = 0;
  ParseScaled(text.c_str(), &v, Decimals());
  return v;
}

void CDlgDuplex::OnCommand(int id, int notification) {
  HideTip();
  // The dialog buttons come before the settings test, so they work without settings as well.
  if (RouteDialogButtons(this, id, kOk, kCancel, kHelp)) return;
  if (!session || !session->settings) return;
  CData& d = *session->settings;
  int changed = 0;
  if ((id == kLeft || id == kTop || id == kRight) && edgeGroup) {
    // Clicking the edge already set is not a change in itself, though the margin is still checked
    // against the range below.
    const bool already = id == kLeft ? d.IsBindingEdge0() : id == kTop ? d.IsBindingEdge2() : d.IsBindingEdge1();
    if (!already) {
      if (id == kLeft) d.SetBindingEdge0();
      if (id == kTop) d.SetBindingEdge2();
      if (id == kRight) d.SetBindingEdge1();
      changed = 1;
    }
    std::int32_t range[2] = {};
    // Read after the edge was stored, so the margin is checked against the range that now applies.
    d.GetBindingMarginRange(range);
    const std::int32_t w = d.GetDmBindingMargin();
    if (w < range[0] || w > range[1]) {
      // std::clamp requires that the low bound is not above the high one. The max ensures it: a
      // range of 5 to 3 is taken as 5 to 5.
      d.SetBindingMargin(std::clamp(w, range[0], std::max(range[0], range[1])));
      changed = 1;
    }
  } else if (id == CBindingWidthGroup::kEdit && widthGroup) {
    if (notification == ui::EN_CHANGE) {
      // Text set by the program ends here. The mark is then set around this handler's own write,
      // which would otherwise call it again from within.
      if (widthGroup->writing) return;
      widthGroup->writing = 1;
      char16_t text[260] = {};
      if (ui::HWND edit = ui::GetDlgItem(hwnd, id)) ui::GetWindowTextW(edit, text, 260);
      // A nonzero result means the text was altered, so it is written back with the caret at its
      // end. The margin is not stored while typing; that waits for the focus to leave.
      if (CleanDecimalText(text)) {
        ui::SetDlgItemTextW(hwnd, id, text);
        if (ui::HWND edit = ui::GetDlgItem(hwnd, id)) {
          const auto end = static_cast<ui::LPARAM>(std::u16string(text).size());
          ui::SendMessageW(edit, ui::EM_SETSEL, static_cast<ui::WPARAM>(end), end);
        }
      } else {
        d.MarkChange5();
      }
      widthGroup->writing = 0;
      return;
    }
    if (notification != ui::EN_KILLFOCUS) return;
    ReadRange();
    int value = EditValue();
    // Clamping counts as a change even if the result equals the stored margin, because Refresh
    // must then replace the text in the edit.
    if (value > widthGroup->max) value = widthGroup->max, changed = 1;
    if (value < widthGroup->min) value = widthGroup->min, changed = 1;
    char16_t text[260] = {};
    Format(value, text);
    // Catches text that has the right value but another form than Format gives; Refresh rewrites
    // it.
    if (TextOf(hwnd, id) != text) changed = 1;
    if (value != static_cast<int>(d.GetDmBindingMargin())) {
      widthGroup->writing = 1;
      if (ui::HWND spin = ui::GetDlgItem(hwnd, CBindingWidthGroup::kSpin))
        ui::SendMessageW(spin, ui::UDM_SETPOS32, 0, value);
      widthGroup->writing = 0;
      d.SetBindingMargin(value);
      d.RecomputeGeometry();
      changed = 1;
    }
    if (changed) Refresh();
    return;
  } else if (id == CBindingWidthGroup::kMm && widthGroup) {
    // The unit already in use is left alone, so its margin is not handed over a second time. On a
    // real switch the margin is read in the old unit before the setter runs.
    if (d.IsMillimetreUnit()) return;
    d.SetMillimetreUnit(static_cast<std::int32_t>(d.GetDmBindingMargin()));
    changed = 1;
  } else if (id == CBindingWidthGroup::kInch && widthGroup) {
    if (!d.IsMillimetreUnit()) return;
    d.SetInchUnit(static_cast<std::int32_t>(d.GetDmBindingMargin()));
    changed = 1;
  }
  if (!changed) return;
  d.MarkChange5();
  Refresh();
}

void CDlgDuplex::OnSpin(ui::WPARAM w) {
  if (!session || !session->settings || !widthGroup) return;
  if (ui::LOWORD(w) == ui::SB_THUMBPOSITION) {
    CData& d = *session->settings;
    const int value = EditValue();
    ui::HWND spin = ui::GetDlgItem(hwnd, CBindingWidthGroup::kSpin);
    const auto answer = spin ? static_cast<std::uint32_t>(ui::SendMessageW(spin, ui::UDM_GETPOS, 0, 0)) : 0u;
    if (ui::HIWORD(answer) != 0) {
      const int position = static_cast<int>(ui::SendMessageW(spin, ui::UDM_GETPOS32, 0, 0));
      // The spin's step is added to what the edit shows, not to the stored margin. With 100
      // stored, 120 typed but not yet stored and the spin at 101, the width becomes 120 + 1 = 121.
      int width = value + (position - static_cast<int>(d.GetDmBindingMargin()));
      // The minimum is applied last and so wins if the range is reversed.
      width = std::max(std::min(width, widthGroup->max), widthGroup->min);
      d.SetBindingMargin(width);
      d.RecomputeGeometry();
    }
  }
  // Runs for the other scroll codes too, which puts the formatted stored margin back into the
  // edit.
  Refresh();
}

ui::INT_PTR CDlgDuplex::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgDuplex* dialog = DialogObjectFor<CDlgDuplex>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      // Pictures are drawn for a full draw or a change of selection, not for a change of focus
      // alone.
      if (item && dialog->edgeGroup && item->CtlType == ui::ODT_BUTTON &&
          (item->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT))) {
        const int id = static_cast<int>(item->CtlID);
        if (id == kLeftPicture) DrawItemBitmap(dialog->edgeGroup, item, id, 6100);
        if (id == kTopPicture) DrawItemBitmap(dialog->edgeGroup, item, id, 6101);
        if (id == kRightPicture) DrawItemBitmap(dialog->edgeGroup, item, id, 6102);
      }
      return 1;
    }
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w)); return 1;
    case ui::WM_VSCROLL:
      // Vertical scrolls from other controls are taken as handled without any effect.
      if (reinterpret_cast<ui::HWND>(l) == ui::GetDlgItem(hwnd, CBindingWidthGroup::kSpin)) dialog->OnSpin(w);
      return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
