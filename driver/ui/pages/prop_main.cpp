/*
 * Runs the main page of the document sheet. DialogProc finds the page object for a window,
 * InitPage builds one group object for each cluster of controls, and later messages are passed to
 * the group that owns the control. A group reports a change as a nonzero result; OnCommand then
 * calls Changed, which brings the page up to date through RefreshAll. The groups work on the
 * shared session, so other pages and windows ask for the same refresh with WM_USER and a zero
 * wParam. Two timers keep the status panel current. A group that could not be made stays null, and
 * its uses are guarded.
 */
#include <new>

#include "driver/settings/data.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/ui/dialogs/detail_res.h"
#include "driver/ui/dialogs/paper_option_dialogs.h"
#include "driver/ui/groups/favorite_groups.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/pages/prn_sts_ui.h"
#include "driver/ui/pages/user_color_hook.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kFavoriteCombo = 2118, kFavoriteButton = 2119, kPaperTypeCombo = 2103, kPaperSizeCombo = 2124;
constexpr int kRollOptions = 2128, kBorderless = 2125, kOverflow = 2127, kDefaults = 2148;
constexpr int kColorButton = 2114, kManual = 5063, kIcm = 5064, kNoCorrection = 5065;
constexpr int kRedWarning = 7104;

// A notice that only the focus moved (ODA_FOCUS) gives false, so the icon is not drawn again for
// it.
bool DrawsIcon(const ui::DRAWITEMSTRUCT* item) {
  return item->CtlType == ui::ODT_BUTTON &&
         (item->itemAction == ui::ODA_DRAWENTIRE || item->itemAction == ui::ODA_SELECT);
}

}  // namespace

// The hook on the user-colour window is taken off before the groups go. Deleting null is harmless,
// so a page whose InitPage stopped early needs no tests here. The user-colour controller lives in
// the session and is not deleted with the page.
CPropMain::~CPropMain() {
  UnhookUserColorWindow();
  delete favoriteGroup;
  delete defaultGroup;
  delete paperTypeGroup;
  delete qualityGroup;
  delete colorAdjGroup;
  delete sourceGroup;
  delete paperSizeGroup;
  delete previewGroup;
  delete borderlessGroup;
  delete languageGroup;
  delete bidirGroup;
  delete inkMeter;
}

// Needs hwnd and session, so DialogProc calls OnInitPage first. Without a session no group is made
// and the page's handlers find only null pointers.
void CPropMain::InitPage() {
  CSheetSession* s = session;
  if (!s) return;
  // -1 means not measured yet. The wParam of -1 asks for the height of the combo's selection
  // field, not of a list row, and the session keeps the result for later users.
  if (s->comboItemHeight == -1)
    if (ui::HWND favorites = ui::GetDlgItem(hwnd, kFavoriteCombo))
      s->comboItemHeight =
          static_cast<int>(ui::SendMessageW(favorites, ui::CB_GETITEMHEIGHT, static_cast<ui::WPARAM>(-1), 0));
  // The user-colour window comes with its own dialog; its controller holds
  // no window until then and every call to it is skipped.
  if (!s->userColorCtl && s->settings)
    s->userColorCtl = new (std::nothrow) CUserColManageDlgControl(nullptr, s->settings);
  // The controller may already exist from an earlier use of the session. It is hidden, told this
  // page's window, and hooked only if it has a window of its own.
  if (s->userColorCtl) {
    s->userColorCtl->Show(0);
    s->userColorCtl->Send(ui::WM_USER, 2, reinterpret_cast<ui::LPARAM>(hwnd));
    if (s->userColorCtl->Window()) HookUserColorWindow(s->userColorCtl->Window());
  }
  // With nothrow a failed allocation leaves null instead of throwing out of the dialog procedure,
  // so any new use of a group has to test its pointer.
  favoriteGroup = new (std::nothrow) CFavoriteGroup(hwnd, s, kFavoriteCombo, kFavoriteButton);
  defaultGroup = new (std::nothrow) CDefaultGroup(hwnd, s, 0);
  paperTypeGroup = new (std::nothrow) CPaperTypeGroup(hwnd, s, CPaperTypeGroup::kCombo);
  qualityGroup = new (std::nothrow) CQualityGroup(hwnd, s);
  colorAdjGroup = new (std::nothrow) CColorAdjGroup(hwnd, s);
  sourceGroup = new (std::nothrow) CPaperSourceGroup(hwnd, s);
  paperSizeGroup = new (std::nothrow) CPaperSizeGroup(hwnd, s, CPaperSizeGroup::kMainCombo);
  previewGroup = new (std::nothrow) CPreviewGroup(hwnd, s);
  borderlessGroup = new (std::nothrow) CBorderlessGroup(hwnd, s, 1);
  languageGroup = new (std::nothrow) UtilityTab::CLanguageUI(hwnd, s);
  bidirGroup = new (std::nothrow) CBidirGroup(hwnd, s);
  if (bidirGroup) bidirGroup->Refresh();
  inkMeter = new (std::nothrow) CPrnStsUI(hwnd, s);
  if (inkMeter) inkMeter->Init();
  // The tag is cleared first, so the colour button is pressed only once per session start. The
  // command is posted, not sent, so that the page finishes its start before the button's action
  // runs. A high word of 0 is BN_CLICKED, as in a real click.
  if (s->startTag == kTagNVAD) {
    s->startTag = 0;
    ui::PostMessageW(hwnd, ui::WM_COMMAND, kColorButton,
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(hwnd, kColorButton)));
  }
  s->mainPageWindow = hwnd;
}

// The user-colour window is destroyed while the page object still exists; DialogProc deletes the
// page afterwards. The session's window handle is cleared only if it still names this page, so
// another page's entry survives.
void CPropMain::OnDestroy() {
  if (session && session->userColorCtl) session->userColorCtl->Destroy();
  if (session && session->mainPageWindow == hwnd) session->mainPageWindow = nullptr;
  CComPropSheet::OnDestroy();
}

// A zero wParam is the request to refresh; other values go to the page base alone.
void CPropMain::OnUser(ui::WPARAM w, ui::LPARAM l) {
  CComPropSheet::OnUser(w, l);
  if (w == 0) RefreshAll();
}

// A visible user-colour window is told before the page refreshes itself; a hidden one is left
// alone.
void CPropMain::Changed() {
  if (session && session->userColorCtl && session->userColorCtl->IsVisible())
    session->userColorCtl->Send(ui::WM_USER, 0, 0);
  RefreshAll();
}

// The low word of w is the control and the high word its notification: 0x00010846 gives id 2118,
// the favourites combo, and code 1, CBN_SELCHANGE. Cases that break refresh the page if changed is
// nonzero; cases that return never do.
void CPropMain::OnCommand(ui::WPARAM w, ui::LPARAM) {
  HideTip();
  const int id = ui::LOWORD(w), code = ui::HIWORD(w);
  int changed = 0;
  switch (id) {
    case kFavoriteCombo:
    case kFavoriteButton:
      if (favoriteGroup) changed = favoriteGroup->OnCommand(id, code);
      break;
    case kDefaults:
      if (defaultGroup && code == ui::BN_CLICKED) changed = defaultGroup->OnClick();
      break;
    case CPaperTypeGroup::kCombo:
      if (paperTypeGroup) changed = paperTypeGroup->OnCommand(code);
      break;
    case CQualityGroup::kCombo:
      if (qualityGroup) changed = qualityGroup->OnCommand(code);
      break;
    case kColorButton:
    case kManual:
    case kIcm:
    case kNoCorrection:
      if (colorAdjGroup) changed = colorAdjGroup->OnCommand(id);
      break;
    case CPaperSourceGroup::kCombo:
      if (sourceGroup && code == ui::CBN_SELCHANGE) changed = sourceGroup->OnSelChange();
      break;
    case kPaperSizeCombo:
      if (paperSizeGroup) changed = paperSizeGroup->OnCommand(code);
      // Marked before Changed runs below, so the favourites group is refreshed with the preset
      // already counted as modified.
      if (changed && session && session->settings) session->settings->MarkPresetModified();
      break;
    case kRollOptions:
      // The dialog has the page follow each change itself.
      if (sourceGroup)
        sourceGroup->DoModal(CDlgRollOpt::kTemplate, hwnd, &CDlgRollOpt::DialogProc,
                             reinterpret_cast<ui::LPARAM>(session));
      return;
    case kBorderless:
      if (borderlessGroup) changed = borderlessGroup->OnClick();
      break;
    case kOverflow:
      if (borderlessGroup)
        borderlessGroup->DoModal(CDlgTrim::kTemplate, hwnd, &CDlgTrim::DialogProc,
                                 reinterpret_cast<ui::LPARAM>(session));
      return;
    case CPreviewGroup::kCheckBox:
      // Only the preview flag and stored value 266; nothing else is shown anew.
      if (previewGroup) previewGroup->OnClick();
      return;
    case UtilityTab::CLanguageUI::kCombo:
      // Opening the list only widens it. A chosen language is not stored here but on PSN_APPLY,
      // through Apply.
      if (languageGroup && code == ui::CBN_DROPDOWN) SetComboDroppedWidth(&languageGroup->group, &languageGroup->combo);
      return;
    case CBidirGroup::kCheckBox:
      if (bidirGroup && bidirGroup->settings) {
        // Only a fully checked box is stored as 1; an indeterminate state counts as 0.
        bidirGroup->settings->SetItem(15, ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0);
        bidirGroup->settings->MarkPresetModified();
        changed = 1;
      }
      break;
    default: break;
  }
  if (changed) Changed();
}

// Reached after a change, on WM_USER with a zero wParam, and when the page becomes active. The
// window of current settings is told last, and only while it is visible.
void CPropMain::RefreshAll() {
  if (favoriteGroup) favoriteGroup->Refresh();
  // The list follows the duplex kind, which other pages change.
  if (paperTypeGroup) paperTypeGroup->Refresh();
  if (qualityGroup) qualityGroup->Refresh();
  if (colorAdjGroup) colorAdjGroup->Refresh();
  if (sourceGroup) sourceGroup->Refresh();
  if (paperSizeGroup) paperSizeGroup->Refresh();
  if (previewGroup) previewGroup->Refresh();
  if (borderlessGroup) borderlessGroup->Refresh();
  if (languageGroup) languageGroup->SelectCurrent();
  if (bidirGroup) bidirGroup->Refresh();
  if (inkMeter) inkMeter->UpdateTexts();
  if (session && session->currentSettingsCtl && session->currentSettingsCtl->IsVisible())
    session->currentSettingsCtl->Send(ui::WM_USER, 0, 0);
}

// BeginPaint and EndPaint must run even when there is nothing to disable: they validate the
// window, and without them Windows would keep sending WM_PAINT.
void CPropMain::OnPaint() {
  ui::PAINTSTRUCT ps;
  ui::BeginPaint(hwnd, &ps);
  if (session && !session->mayChange) {
    // Every paint, so that no refresh leaves one of them enabled.
    for (const int id : {kPaperTypeCombo, CQualityGroup::kCombo, kNoCorrection, kIcm, kManual, kColorButton,
                         kFavoriteCombo, kFavoriteButton, CPaperSourceGroup::kCombo, kRollOptions, kPaperSizeCombo,
                         CPreviewGroup::kCheckBox, kBorderless, kOverflow, kDefaults, UtilityTab::CLanguageUI::kCombo})
      if (ui::HWND control = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(control, 0);
  }
  ui::EndPaint(hwnd, &ps);
}

// The icons are drawn only for the actions DrawsIcon accepts. The paper-size combo gets each of
// its own items, and the status panel gets every item, whatever its id.
void CPropMain::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item) return;
  const int id = static_cast<int>(item->CtlID);
  if (DrawsIcon(item)) {
    if (id == 2101 && paperTypeGroup) DrawItemBitmap(paperTypeGroup, item, id, 2350);
    if (id == 2104 && qualityGroup) DrawItemBitmap(qualityGroup, item, id, 2351);
    if (id == 2110 && colorAdjGroup) DrawItemBitmap(colorAdjGroup, item, id, 2354);
    if (id == CDlgDetailRes::kIcon && bidirGroup) DrawItemBitmap(bidirGroup, item, id, CDlgDetailRes::kIconBitmap);
  }
  if (id == kPaperSizeCombo && paperSizeGroup) paperSizeGroup->OnDrawItem(item);
  if (inkMeter) inkMeter->DrawItem(item);
}

void CPropMain::OnTimer(ui::UINT_PTR id) {
  if (!inkMeter || !inkMeter->IsBound()) return;
  // The first timer acts as a retry: it is set again every 1000 ms until QueryStatus succeeds, and
  // then hands over to the periodic timer of 180000 ms, three minutes.
  if (id == kInkTimerFirst) {
    ui::KillTimer(hwnd, kInkTimerFirst);
    if (!inkMeter->QueryStatus()) {
      ui::SetTimer(hwnd, kInkTimerFirst, kFirstPollMs, nullptr);
      return;
    }
    inkMeter->UpdateTexts();
    ui::SetTimer(hwnd, kInkTimerPeriodic, kPeriodicPollMs, nullptr);
  } else if (id == kInkTimerPeriodic) {
    // Stopped during the query and started again afterwards, so the next interval counts from the
    // end of a slow query and ticks do not overlap it. A failed query still updates the texts and
    // keeps the polling going.
    ui::KillTimer(hwnd, kInkTimerPeriodic);
    inkMeter->QueryStatus();
    inkMeter->UpdateTexts();
    ui::SetTimer(hwnd, kInkTimerPeriodic, kPeriodicPollMs, nullptr);
  }
}

// Returning 0 leaves a message to the dialog manager, which is also what happens while the window
// has no page object.
ui::INT_PTR CPropMain::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CPropMain* page = DialogObjectFor<CPropMain>(hwnd, message, kTemplate);
  if (!page) return 0;
  switch (message) {
    case ui::WM_INITDIALOG:
      page->OnInitPage(hwnd, reinterpret_cast<const ui::PROPSHEETPAGEW*>(l));
      page->InitPage();
      return 1;
    // The order matters: OnDestroy still needs the object, and the window's slot is cleared after
    // the delete so that messages arriving after WM_DESTROY do not find a dangling pointer.
    case ui::WM_DESTROY:
      page->OnDestroy();
      delete page;
      ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
      return 1;
    case ui::WM_PAINT: page->OnPaint(); return 1;
    case ui::WM_DRAWITEM: page->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l)); return 1;
    case ui::WM_MEASUREITEM: {
      auto* item = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      if (item && static_cast<int>(item->CtlID) == kPaperSizeCombo) MeasureControlFontHeight(hwnd, item);
      return 1;
    }
    case ui::WM_NOTIFY: {
      const auto* header = reinterpret_cast<const ui::NMHDR*>(l);
      if (header) {
        // Applying stores the language, leaving the page hides the user-colour window, and
        // entering it refreshes every group, since another page may have changed the shared
        // settings. The base still sees the notification afterwards.
        if (header->code == ui::PSN_APPLY && page->languageGroup) page->languageGroup->Apply();
        if (header->code == ui::PSN_KILLACTIVE && page->session && page->session->userColorCtl)
          page->session->userColorCtl->Hide();
        if (header->code == ui::PSN_SETACTIVE) page->RefreshAll();
      }
      page->OnMessage(message, w, l);
      return 1;
    }
    case ui::WM_COMMAND: page->OnCommand(w, l); return 1;
    case ui::WM_TIMER: page->OnTimer(w); return 1;
    case ui::WM_CTLCOLORLISTBOX:
      // The open favourites list explains the favourite under the pointer
      // with its comment.
      if (page->favoriteGroup && page->tip) {
        // Starts out empty, and an empty comment hides the tip just as a missing one does. The 0
        // returned below keeps the list's default colours.
        char16_t comment[260] = {};
        if (page->favoriteGroup->ShowCommentHint(reinterpret_cast<ui::HWND>(l), comment) && comment[0])
          page->tip->ShowHintForText(comment, reinterpret_cast<ui::HWND>(l));
        else
          page->tip->Hide();
      }
      return 0;
    case ui::WM_CTLCOLORSTATIC:
      // For this message w is the device context and l the control. Only the colours are set here;
      // the result, which Windows takes as the background brush, still comes from the page base.
      if (reinterpret_cast<ui::HWND>(l) == ui::GetDlgItem(hwnd, kRedWarning)) {
        ui::SetTextColor(reinterpret_cast<ui::HDC>(w), ui::RGB(255, 0, 0));
        ui::SetBkColor(reinterpret_cast<ui::HDC>(w), ui::RGB(1, 0, 0));
      }
      return page->OnMessage(message, w, l);
    case ui::WM_USER: page->OnUser(w, l); return 1;
    default: return page->OnMessage(message, w, l);
  }
}
