/*
 * Runs three small settings dialogs, each through a static dialog procedure that finds its object,
 * offers the message to the lifetime helper and passes the rest to the object's handlers.
 * Initialisation creates the control groups after the base class has stored the session, and later
 * code tests each group because its allocation may have failed. In the overflow and roll-paper
 * dialogs a real change follows a fixed order: write the setting, mark the preset modified, then
 * notify the main page. A click or scroll that leaves the stored value as it was stops before
 * those steps.
 */
#include "driver/ui/dialogs/paper_option_dialogs.h"

#include <new>

#include "driver/settings/data.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_wnd.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kLevelLabels[3] = {5701, 5702, 5703};
// Paired by index with kLevelLabels: text i is loaded and put into label i.
constexpr int kLevelTexts[3] = {5740, 5741, 5742};
constexpr std::uint16_t kLeftBitmap = 5800, kRightBitmap = 5801;
// Bits of the roll-paper dword at byte 468.
constexpr std::uint32_t kLongLengthBit = 256, kLongOptionBit = 32, kNormalOptionBit = 64;

// Accepts a full draw or a change of the pressed state. A request for the focus change alone is
// refused, as is a null item or one that is not a button.
bool DrawsPicture(const ui::DRAWITEMSTRUCT* item) {
  return item && item->CtlType == ui::ODT_BUTTON &&
         (item->itemAction == ui::ODA_DRAWENTIRE || item->itemAction == ui::ODA_SELECT);
}

}  // namespace

// SendMessageW returns only after the page has handled the message, so callers finish writing the
// settings first.
void NotifyMainPage(CSheetSession* session) {
  if (session && session->mainPageWindow) ui::SendMessageW(session->mainPageWindow, ui::WM_USER, 0, 0);
}

// ---- Output paper of a paper the source cannot feed ----

CDlgPhysPapSet::~CDlgPhysPapSet() { delete paperGroup; }

void CDlgPhysPapSet::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (s) paperGroup = new (std::nothrow) CPaperSizeGroup(window, s, kCombo);
}

void CDlgPhysPapSet::OnCommand(int id, int notification) {
  if (!session) return;
  HideTip();
  if (id == kCombo) {
    if (paperGroup) paperGroup->OnCommand(notification);
    return;
  }
  // The choice is applied before the button is routed, while the group still exists. The -1 below
  // stands in the help button's place, as this dialog has none.
  if (id == kOk && paperGroup) paperGroup->ApplyCheckChoice();
  RouteDialogButtons(this, id, kOk, kCancel, -1);
}

ui::INT_PTR CDlgPhysPapSet::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgPhysPapSet* dialog = DialogObjectFor<CDlgPhysPapSet>(hwnd, message, kTemplate);
  // Zero tells the dialog manager that the message was not handled, so its default processing goes
  // on.
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_DRAWITEM:
      if (dialog->paperGroup) dialog->paperGroup->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l));
      return 1;
    case ui::WM_MEASUREITEM: {
      auto* item = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      // Windows can ask for the height before WM_INITDIALOG, when paperGroup is still null, so
      // this works from the window handle alone.
      if (item && static_cast<int>(item->CtlID) == kCombo) MeasureControlFontHeight(hwnd, item);
      return 1;
    }
    case ui::WM_COMMAND:
      dialog->OnCommand(ui::LOWORD(w), ui::HIWORD(w));
      return 1;
    default:
      return dialog->OnMessage(message, w, l);
  }
}

// ---- Overflow amount ----

CDlgTrim::~CDlgTrim() { delete overflowGroup; }

void CDlgTrim::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  overflowGroup = new (std::nothrow) CDlgControlGroup(window, s, kSlider);
  if (!overflowGroup) return;
  if (ui::HWND slider = ui::GetDlgItem(window, kSlider)) {
    // Position 2 - level: the standard amount (level 0) at the right end.
    ui::SendMessageW(slider, ui::TBM_SETRANGE, 1, ui::MAKELPARAM(0, 2));
    ui::SendMessageW(slider, ui::TBM_SETPAGESIZE, 0, 1);
    // The trackbar draws the ticks at both ends itself; only the middle one at position 1 has to
    // be added.
    ui::SendMessageW(slider, ui::TBM_CLEARTICS, 0, 0);
    ui::SendMessageW(slider, ui::TBM_SETTIC, 0, 1);
    ui::SendMessageW(slider, ui::TBM_SETPOS, 1, 2 - static_cast<int>(s->settings->Get476()));
  }
  for (int i = 0; i < 3; ++i) {
    char16_t text[260];
    LoadText(overflowGroup, kLevelTexts[i], text);
    ui::SetDlgItemTextW(window, kLevelLabels[i], text);
  }
}

// Turns the slider's position back into a level, the reverse of the mapping in OnInitDialog:
// position 0 gives level 2, and position 2 gives level 0.
void CDlgTrim::OnScroll() {
  if (!session || !overflowGroup || !overflowGroup->settings) return;
  CData& d = *overflowGroup->settings;
  ui::HWND slider = ui::GetDlgItem(hwnd, kSlider);
  if (!slider) return;
  const auto position = static_cast<int>(ui::SendMessageW(slider, ui::TBM_GETPOS, 0, 0));
  // The trackbar keeps its range; anything else is no level.
  if (position < 0 || position > 2) return;
  const int level = 2 - position;
  // Dragging sends many scroll messages for one position; stopping here keeps them from marking
  // the preset modified without a change.
  if (level == static_cast<int>(d.Get476())) return;
  d.Set476(static_cast<std::uint16_t>(level));
  d.RecomputeGeometry();
  d.MarkPresetModified();
  ui::SendMessageW(slider, ui::TBM_SETPOS, 1, 2 - level);
  NotifyMainPage(session);
}

void CDlgTrim::OnCommand(int id) {
  if (!session) return;
  HideTip();
  RouteDialogButtons(this, id, kOk, kCancel, kHelp);
}

ui::INT_PTR CDlgTrim::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgTrim* dialog = DialogObjectFor<CDlgTrim>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_HSCROLL:
      // For a trackbar, lParam holds the control's handle, which tells this slider from any other
      // source of the message.
      if (reinterpret_cast<ui::HWND>(l) == ui::GetDlgItem(hwnd, kSlider)) dialog->OnScroll();
      return 1;
    case ui::WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
      if (dialog->session && dialog->overflowGroup && dialog->overflowGroup->resources && DrawsPicture(item)) {
        if (item->CtlID == kLeftPicture) DrawItemBitmap(dialog->overflowGroup, item, kLeftPicture, kLeftBitmap);
        if (item->CtlID == kRightPicture) DrawItemBitmap(dialog->overflowGroup, item, kRightPicture, kRightBitmap);
      }
      return 1;
    }
    case ui::WM_COMMAND:
      dialog->OnCommand(ui::LOWORD(w));
      return 1;
    default:
      return dialog->OnMessage(message, w, l);
  }
}

// ---- Roll-paper options ----

CDlgRollOpt::~CDlgRollOpt() {
  delete longGroup;
  delete normalGroup;
}

void CDlgRollOpt::OnInitDialog(ui::HWND window, CSheetSession* s) {
  CComDlg::OnInitDialog(window, s);
  if (!s || !s->settings) return;
  // In both groups firstId is the mode's radio button and secondId the check box that belongs to
  // it; Refresh relies on this order.
  longGroup = new (std::nothrow) CDlgControlGroup(window, s, kLongMode, kLongOption);
  normalGroup = new (std::nothrow) CDlgControlGroup(window, s, kNormalMode, kNormalOption);
  Refresh();
}

// Brings both groups in line with the roll-paper dword. With 256 and 32 set, the long radio and
// its box are checked, the normal radio is cleared and its box hidden. Only the active mode's box
// is visible.
void CDlgRollOpt::Refresh() {
  auto check = [&](int id, int on) { ui::CheckDlgButton(hwnd, id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED); };
  for (CDlgControlGroup* g : {longGroup, normalGroup}) {
    if (!g || !g->settings) continue;
    CData& d = *g->settings;
    const int long_mode = d.TestBits468(kLongLengthBit);
    const int mine = g == longGroup ? long_mode : !long_mode;
    check(g->firstId, mine);
    check(g->secondId, d.TestBits468(g == longGroup ? kLongOptionBit : kNormalOptionBit));
    ShowDlgItem(hwnd, g->secondId, mine);
  }
}

void CDlgRollOpt::OnCommand(int id) {
  if (!session) return;
  HideTip();
  CData* d = session->settings;
  int changed = 0;
  switch (id) {
    case kLongMode:
    case kNormalMode:
      // Acts only when the clicked mode differs from the stored one. Without this test, a second
      // click on the active radio button would wipe its option.
      if (d && (d->TestBits468(kLongLengthBit) != 0) != (id == kLongMode)) {
        // The mode's change also clears both mode options.
        d->SetRollOptionInverted(id == kLongMode ? 0 : 1);
        changed = 1;
      }
      break;
    case kLongOption:
      if (d) {
        d->SetRollOption20(ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0);
        changed = 1;
      }
      break;
    case kNormalOption:
      if (d) {
        d->SetRollOption40(ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0);
        changed = 1;
      }
      break;
    default:
      RouteDialogButtons(this, id, kOk, kCancel, kHelp);
      return;
  }
  // The flag is set only in branches that have tested d, so d is not null below this line.
  if (!changed) return;
  d->MarkPresetModified();
  Refresh();
  NotifyMainPage(session);
}

ui::INT_PTR CDlgRollOpt::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgRollOpt* dialog = DialogObjectFor<CDlgRollOpt>(hwnd, message, kTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, hwnd, message, l)) return 1;
  switch (message) {
    case ui::WM_COMMAND:
      dialog->OnCommand(ui::LOWORD(w));
      return 1;
    default:
      return dialog->OnMessage(message, w, l);
  }
}
