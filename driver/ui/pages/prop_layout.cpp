// The page set-up page (901): orientation, copies and collation, and in
// the full set rotation, mirror, reverse order, the paper lists,
// reduce/enlarge, n-up and poster, duplex and the stamp mark.
#include <new>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/groups/favorite_groups.h"
#include "driver/ui/groups/layout_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "driver/ui/pages/prop_pages.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;
namespace ps = PageSettings;

namespace {

// Source flags of the first flag word (+8) and the second (+12).
constexpr std::uint32_t kNoRotation = 0x800000, kNoRotationToo = 0x4000;
// A source with this bit keeps rotation, collation and reverse order available while duplex is on;
// see duplex_blocks.
constexpr std::uint32_t kDuplexTurnsPages = 4;  // at +12
// First ids of two adjoining bitmap runs: 16 orientation pictures, 2630 to 2645, and 8 copies
// pictures, 2646 to 2653. OnDrawItem adds the offsets, so the order of the bitmaps in the
// resources must follow its sums.
constexpr int kOrientationBitmaps = 2630, kCopiesBitmaps = 2646;

// Lets a full draw or a change of selection through; a request that reports only a focus change
// draws nothing.
bool DrawsPicture(const ui::DRAWITEMSTRUCT* item) {
  return item->CtlType == ui::ODT_BUTTON &&
         (item->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)) != 0;
}

// Skips ids the dialog lacks, so OnPaint can use one list for both forms of the page.
void Disable(ui::HWND dialog, int id) {
  if (ui::HWND c = ui::GetDlgItem(dialog, id)) ui::EnableWindow(c, 0);
}

// Deleting null does nothing, so groups that were never created need no test, and the reset
// pointer cannot be deleted twice.
template <typename T>
void Free(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

// The page owns its groups and painters. The session is shared and is not released here.
CPropPageLayout::~CPropPageLayout() {
  Free(favoriteGroup);
  Free(defaultGroup);
  Free(orientation);
  Free(rotate180);
  Free(mirror);
  Free(collate);
  Free(reverseOrder);
  Free(copies);
  Free(documentPaper);
  Free(outputPaper);
  Free(scaling);
  Free(layout);
  Free(duplex);
  Free(stamp);
  Free(currentSettings);
  Free(troubleshooting);
  Free(orientationPicture);
  Free(copiesPicture);
  Free(layoutPicture);
  Free(cvp);
}

// The window and the session are used only after OnInitPage has run. The groups must exist before
// the closing Refresh, which skips every null one.
void CPropPageLayout::OnInitDialog(ui::HWND window, const ui::PROPSHEETPAGEW* page) {
  OnInitPage(window, page);
  CSheetSession* s = session;
  if (!s || !s->settings) return;
  // -1 marks a height that has not been measured yet, so it is taken once per session. The -1
  // passed with CB_GETITEMHEIGHT asks for the selection field of the combo box rather than a list
  // item.
  if (s->comboItemHeight == -1)
    if (ui::HWND favorites = ui::GetDlgItem(hwnd, kFavoriteCombo))
      s->comboItemHeight =
          static_cast<int>(ui::SendMessageW(favorites, ui::CB_GETITEMHEIGHT, static_cast<ui::WPARAM>(-1), 0));
  CreateGroups();
  s->layoutPageWindow = hwnd;
  Refresh();
}

// A failed allocation leaves a null member and that group simply stays out of use, which is why
// the handlers test each pointer before using it.
void CPropPageLayout::CreateGroups() {
  CSheetSession* s = session;
  favoriteGroup = new (std::nothrow) CFavoriteGroup(hwnd, s, kFavoriteCombo, kFavoriteButton);
  defaultGroup = new (std::nothrow) CDefaultGroup(hwnd, s, 1);
  orientation = new (std::nothrow) CIdGroup(hwnd, s, kPortrait, kLandscape);
  collate = new (std::nothrow) CIdGroup(hwnd, s, kCollate);
  copies = new (std::nothrow) CCopiesGroup(hwnd, s);
  orientationPicture = new (std::nothrow) CIdGroup(hwnd, s, kOrientationPicture);
  copiesPicture = new (std::nothrow) CIdGroup(hwnd, s, kCopiesPicture);
  cvp = new (std::nothrow) CCvpSetting(hwnd, s);
  // The reduced page stops here. Commands for the groups below then find null pointers and are
  // ignored.
  if (!fullSet) return;
  rotate180 = new (std::nothrow) CIdGroup(hwnd, s, kRotate180);
  mirror = new (std::nothrow) CIdGroup(hwnd, s, kMirror);
  reverseOrder = new (std::nothrow) CIdGroup(hwnd, s, kReverseOrder);
  documentPaper = new (std::nothrow) CPaperSizeGroup(hwnd, s, kDocumentPaper);
  outputPaper = new (std::nothrow) CPaperSizeGroup(hwnd, s, kOutputPaper);
  scaling = new (std::nothrow) CScalingGroup(hwnd, s);
  layout = new (std::nothrow) CLayoutGroup(hwnd, s);
  duplex = new (std::nothrow) CDuplexGroup(hwnd, s);
  stamp = new (std::nothrow) CStampMarkGroup(hwnd, s);
  currentSettings = new (std::nothrow) CIdGroup(hwnd, s, kCurrentSettings);
  troubleshooting = new (std::nothrow) CIdGroup(hwnd, s, kTroubleshooting);
  layoutPicture = new (std::nothrow) CSettingPainter(hwnd, s);
}

// Brings the plain controls in line with the settings and with what the current paper source
// permits. The caller must have checked the session and its settings.
void CPropPageLayout::RefreshSmallGroups() {
  CData& d = *session->settings;
  // A negative source index, meaning none is selected, is read as source 0.
  const auto source = static_cast<std::uint32_t>(d.GetDmSourceIndex() < 0 ? 0 : d.GetDmSourceIndex());
  // Stays 0 if the lookup writes nothing; rotation is then not barred by the source, while
  // collation and reverse order are disabled.
  std::uint32_t flags8 = 0;
  d.GetTable72Dword8(static_cast<std::uint16_t>(source), &flags8);
  // True when duplex is on and the source lacks the page-turning bit; it disables rotation,
  // collation and reverse order together.
  const bool duplex_blocks = d.IsDuplexOn() && !ps::SourceFlags12(d, source, kDuplexTurnsPages);
  if (orientation)
    ui::CheckRadioButton(hwnd, kPortrait, kLandscape, d.GetDmOrientation() == 1 ? kPortrait : kLandscape);
  if (rotate180) {
    // Either of two source flags is enough to rule the rotation out. The check mark follows the
    // setting even while the box is disabled.
    EnableDlgItem(hwnd, kRotate180, !(flags8 & kNoRotation) && !duplex_blocks && !(flags8 & kNoRotationToo));
    CheckDlgItem(hwnd, kRotate180, d.TestBits456(256));
  }
  if (mirror) CheckDlgItem(hwnd, kMirror, d.TestBits428(8));
  if (collate) {
    // The low four bits describe collation, and only the values 1 and 2 enable the box. The next
    // four do the same for reverse order with 16 and 32: flags 0x21 enable both boxes, while 0x31
    // enables collation only.
    const std::uint32_t nibble = flags8 & 0xF;
    EnableDlgItem(hwnd, kCollate, !duplex_blocks && (nibble == 1 || nibble == 2));
    CheckDlgItem(hwnd, kCollate, d.IsCollateOn());
  }
  if (reverseOrder) {
    const std::uint32_t nibble = flags8 & 0xF0;
    EnableDlgItem(hwnd, kReverseOrder, !duplex_blocks && (nibble == 16 || nibble == 32));
    CheckDlgItem(hwnd, kReverseOrder, d.TestBits456(128));
  }
  if (copies) copies->Refresh();
}

// Reloads the whole page from the settings. It is run after every accepted change, because one
// setting can alter what the other groups allow.
void CPropPageLayout::Refresh() {
  if (!session || !session->settings) return;
  RefreshSmallGroups();
  if (documentPaper) documentPaper->Refresh();
  if (outputPaper) outputPaper->Refresh();
  if (scaling) scaling->Refresh();
  if (layout) layout->Refresh();
  if (duplex) duplex->Refresh(ps::ModelHasDuplex(*session->settings));
  if (stamp) stamp->Refresh();
  if (currentSettings) {
    // The button that opens the current-settings pane is shown only while the pane is absent or
    // not visible.
    const int hidden = !(session->currentSettingsCtl && session->currentSettingsCtl->IsVisible());
    ShowDlgItem(hwnd, kCurrentSettings, hidden);
  }
  // The pictures are chosen from the settings at draw time, so they must be invalidated to follow
  // a change.
  for (int id : {kOrientationPicture, kCopiesPicture, kLayoutPicture})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::InvalidateRect(c, nullptr, 1);
  if (favoriteGroup) favoriteGroup->Refresh();
  if (cvp) cvp->Refresh();
  // The pane is notified last, when the page's own groups are already up to date.
  if (session->currentSettingsCtl) session->currentSettingsCtl->Send(ui::WM_USER, 0, 0);
}

// The base class sees the message first; only a w of 0 asks for a reload of the page.
void CPropPageLayout::OnUser(ui::WPARAM w, ui::LPARAM l) {
  CComPropSheet::OnUser(w, l);
  if (w == 0) Refresh();
}

// Returns 1 only when the box differs from the stored setting and the setting was written. A 0
// keeps OnCommand from marking a change that did not happen. Session and settings must have been
// checked by the caller.
int CPropPageLayout::OnCheckBox(int id) {
  CData& d = *session->settings;
  const int checked = ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0;
  switch (id) {
    case kRotate180:
      if (d.TestBits456(256) == checked) return 0;
      d.SetRotate180(checked);
      return 1;
    case kMirror:
      if (d.TestBits428(8) == checked) return 0;
      d.SetItem(18, static_cast<std::uint16_t>(checked));
      return 1;
    case kCollate:
      if (d.IsCollateOn() == checked) return 0;
      d.SetDmCollate(checked);
      return 1;
    case kReverseOrder:
      if (d.TestBits456(128) == checked) return 0;
      d.SetBits456(128, checked);
      return 1;
    default: return 0;
  }
}

// Returns 1 when the orientation changed, under the same contract as OnCheckBox.
int CPropPageLayout::OnOrientation() {
  CData& d = *session->settings;
  const int portrait = ui::IsDlgButtonChecked(hwnd, kPortrait) == ui::BST_CHECKED ? 1 : 0;
  // Portrait is stored as 1 and landscape as 2, so a sum of 2 means that button and setting agree:
  // 1 + 1 or 2 + 0. Choosing landscape while portrait is stored gives 1 + 0 = 1 and goes on.
  if (d.GetDmOrientation() + portrait == 2) return 0;
  d.SetOrientation(portrait ? 1 : 2);
  // The geometry depends on the orientation, so it is recomputed after the new value is in place.
  d.RecomputeGeometry();
  return 1;
}

// Opens the pane, sends it two messages and returns the focus to the page. The Refresh at the end
// then hides the button, since the pane is now visible.
void CPropPageLayout::ShowCurrentSettings() {
  CDlgControl* current = session->currentSettingsCtl;
  if (current) {
    current->Show(1);
    current->Send(ui::WM_USER, 0, 0);
    current->Send(ui::WM_USER, 1, 0);
    ui::SetFocus(hwnd);
  }
  Refresh();
}

// Sends a control's notification to the group that owns it. A handler reports through changed
// whether a setting was altered; mark says that the change must also be recorded with MarkChange5
// here.
void CPropPageLayout::OnCommand(ui::WPARAM w, ui::LPARAM) {
  HideTip();
  if (!session || !session->settings) return;
  const int id = ui::LOWORD(w), code = ui::HIWORD(w);
  int changed = 0, mark = 0;
  switch (id) {
    case kPortrait:
    case kLandscape:
      if (!orientation) return;
      changed = OnOrientation(), mark = 1;
      break;
    case kRotate180:
    case kMirror:
    case kCollate:
    case kReverseOrder: {
      // The group is looked up only to see whether this form of the page has the box; OnCheckBox
      // does the work.
      CIdGroup* group = id == kRotate180 ? rotate180 : id == kMirror ? mirror : id == kCollate ? collate : reverseOrder;
      if (!group) return;
      changed = OnCheckBox(id), mark = 1;
      break;
    }
    case CCopiesGroup::kEdit:
      if (!copies) return;
      changed = copies->OnCommand(code);
      break;
    case kDocumentPaper:
    case kOutputPaper: {
      CPaperSizeGroup* group = id == kDocumentPaper ? documentPaper : outputPaper;
      if (!group) return;
      changed = group->OnCommand(code), mark = 1;
      break;
    }
    case CScalingGroup::kSwitch:
    case CScalingGroup::kFit:
    case CScalingGroup::kCustom:
    case CScalingGroup::kScale:
      if (!scaling) return;
      changed = scaling->OnCommand(id, code);
      break;
    case CLayoutGroup::kSwitch:
    case CLayoutGroup::kNup:
    case CLayoutGroup::kNupSettings:
    case CLayoutGroup::kPoster:
    case CLayoutGroup::kPosterSettings:
      if (!layout) return;
      changed = layout->OnCommand(id);
      break;
    case CDuplexGroup::kManual:
    case CDuplexGroup::kDuplex:
    case CDuplexGroup::kBinding:
    case CDuplexGroup::kBooklet:
    case CDuplexGroup::kAuto:
    case CDuplexGroup::kManualRadio:
    case CDuplexGroup::kDensity:
      if (!duplex) return;
      changed = duplex->OnCommand(id);
      break;
    case CStampMarkGroup::kCheck:
    case CStampMarkGroup::kCombo:
    case CStampMarkGroup::kAddDelete:
    case CStampMarkGroup::kSettings:
      if (!stamp) return;
      changed = stamp->OnCommand(id, code);
      break;
    case kCurrentSettings:
      if (!currentSettings) return;
      ShowCurrentSettings();
      // ShowCurrentSettings has already refreshed the page and no setting was changed, so the
      // common ending is skipped.
      return;
    case kTroubleshooting:
      if (!troubleshooting || !troubleshooting->settings) return;
      troubleshooting->OpenTroubleshooting();
      return;
    case kFavoriteCombo:
    case kFavoriteButton:
      if (!favoriteGroup) return;
      changed = favoriteGroup->OnCommand(id, code);
      break;
    case kDefaults:
      // Other notifications of the button must not reset the settings, so the code is checked
      // here.
      if (!defaultGroup || !defaultGroup->session || code != ui::BN_CLICKED) return;
      changed = defaultGroup->OnClick();
      break;
    case 7131:
    case 7133:
    case 7134:
    case 7135:
    case 7136:
    case 7138:
    case 7141:
      if (!cvp) return;
      changed = cvp->OnCommand(id), mark = 1;
      break;
    default: return;
  }
  // Nothing is marked or redrawn for a notification without effect, such as a click on the radio
  // button that is already selected.
  if (!changed) return;
  if (mark) session->settings->MarkChange5();
  Refresh();
}

// Handles the spin controls for copies and scale. A message with no sender comes from a scroll bar
// of the window itself and is ignored.
void CPropPageLayout::OnVScroll(ui::WPARAM w, ui::LPARAM l) {
  const auto sender = reinterpret_cast<ui::HWND>(l);
  if (!sender || !session || !session->settings) return;
  // The number is taken from the edit box, not from the message, and only on SB_THUMBPOSITION; if
  // it cannot be read, the setting stays and the Refresh below still runs.
  if (sender == ui::GetDlgItem(hwnd, CCopiesGroup::kSpin)) {
    int value = 0;
    if (copies && ui::LOWORD(w) == ui::SB_THUMBPOSITION && ReadEditNumber(hwnd, CCopiesGroup::kEdit, &value))
      session->settings->SetDmCopies(value);
  } else if (sender == ui::GetDlgItem(hwnd, CScalingGroup::kSpin)) {
    if (scaling) scaling->OnSpin(ui::LOWORD(w));
  } else {
    return;
  }
  Refresh();
}

// BeginPaint and EndPaint have to run even when nothing is drawn, because they validate the update
// region; otherwise WM_PAINT would keep coming.
void CPropPageLayout::OnPaint() {
  ui::PAINTSTRUCT ps;
  ui::BeginPaint(hwnd, &ps);
  if (session && !session->mayChange) {
    // Every paint, so that no refresh leaves one of them enabled.
    for (int id : {kPortrait, kLandscape, kRotate180, kMirror, kCollate, kReverseOrder, kDocumentPaper,
                   kOutputPaper, 2518, 2519, 2520, 2521, 2522, 2523, 2524, 2525, 2526, 2527, 2528, 2529, 2531, 2532,
                   2533, 2534, 2544, 2545, 2546, 2536, 2537, 2538, 2539, kCurrentSettings, kTroubleshooting,
                   kOrientationPicture, kCopiesPicture, kLayoutPicture, kFavoriteCombo, kFavoriteButton, kDefaults})
      Disable(hwnd, id);
    // These groups disable their own controls, in addition to the ids listed above.
    if (copies) copies->DisableAll();
    if (favoriteGroup) favoriteGroup->DisableIfLocked();
    if (cvp) cvp->DisableAll();
  }
  ui::EndPaint(hwnd, &ps);
}

// Paints the owner-drawn controls: two pictures picked from bitmap runs, the layout preview, and
// the combo boxes whose groups draw their own items.
void CPropPageLayout::OnDrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !session || !session->settings) return;
  CData& d = *session->settings;
  const int id = static_cast<int>(item->CtlID);
  if (id == kOrientationPicture && orientationPicture && DrawsPicture(item)) {
    // Each setting adds its own power of two, so every combination has one bitmap. Mirrored, not
    // rotated, landscape, with a colour value other than 2 gives 2630 + 8 + 0 + 2 + 4 = 2644.
    const int bitmap = kOrientationBitmaps + 8 * d.TestBits428(8) + d.TestBits456(256) +
                       2 * (d.GetDmOrientation() != 1) + 4 * (d.GetDmColor() != 2);
    DrawItemBitmap(orientationPicture, item, id, static_cast<std::uint16_t>(bitmap));
  }
  if (id == kCopiesPicture && copiesPicture && DrawsPicture(item)) {
    // Reverse order being off adds 1. Collated, in normal order, with colour value 2 gives 2646 +
    // 2 + 1 + 0 = 2649.
    const int bitmap = kCopiesBitmaps + 2 * d.IsCollateOn() + (d.TestBits456(128) ? 0 : 1) + 4 * (d.GetDmColor() != 2);
    DrawItemBitmap(copiesPicture, item, id, static_cast<std::uint16_t>(bitmap));
  }
  // The preview does not use DrawsPicture, so it is also redrawn for a request that reports only a
  // focus change.
  if (id == kLayoutPicture && layoutPicture && item->CtlType == ui::ODT_BUTTON)
    layoutPicture->DrawPreviewButton(item->hDC, item->rcItem, 2);
  if (id == CStampMarkGroup::kCombo && stamp) stamp->OnDrawItem(item);
  if (id == kDocumentPaper && documentPaper) documentPaper->OnDrawItem(item);
  if (id == kOutputPaper && outputPaper) outputPaper->OnDrawItem(item);
}

// Dialog procedure of the reduced page; it differs from the full-set one only in the last
// argument.
ui::INT_PTR CPropPageLayout::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  return Procedure(hwnd, message, w, l, 0);
}

ui::INT_PTR CPropPageLayout::FullSetDialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  return Procedure(hwnd, message, w, l, 1);
}

// Shared by both dialog procedures. Messages for a window without a page object return 0 and are
// left to the dialog manager.
ui::INT_PTR CPropPageLayout::Procedure(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l, int full) {
  CPropPageLayout* page = DialogObjectFor<CPropPageLayout>(hwnd, message, kTemplate);
  if (!page) return 0;
  switch (message) {
    case ui::WM_INITDIALOG:
      // Must be set before OnInitDialog, because CreateGroups reads it to decide which groups to
      // build.
      page->fullSet = full;
      page->OnInitDialog(hwnd, reinterpret_cast<const ui::PROPSHEETPAGEW*>(l));
      return 1;
    case ui::WM_DESTROY:
      // The session's window is cleared only if it is this one, so a handle stored for another
      // page window survives.
      if (page->session && page->session->layoutPageWindow == hwnd) page->session->layoutPageWindow = nullptr;
      page->OnDestroy();
      delete page;
      // Windows still sends WM_NCDESTROY after WM_DESTROY, so the window's user slot must not keep
      // the address of the deleted page.
      ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
      return 1;
    case ui::WM_PAINT: page->OnPaint(); return 1;
    case ui::WM_DRAWITEM: page->OnDrawItem(reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l)); return 1;
    case ui::WM_MEASUREITEM: {
      auto* item = reinterpret_cast<ui::MEASUREITEMSTRUCT*>(l);
      const int id = item ? static_cast<int>(item->CtlID) : 0;
      // The two paper lists are measured by id alone, whereas the stamp list needs its group to
      // exist with a window.
      if ((id == CStampMarkGroup::kCombo && page->stamp && page->stamp->hwnd) || id == kDocumentPaper ||
          id == kOutputPaper)
        MeasureControlFontHeight(hwnd, item);
      return 1;
    }
    case ui::WM_NOTIFY: {
      const auto* header = reinterpret_cast<const ui::NMHDR*>(l);
      // Other pages work on the same session settings, so the page reloads each time it becomes
      // active. The base handler still gets the notification afterwards.
      if (header && header->code == ui::PSN_SETACTIVE) page->Refresh();
      page->OnMessage(message, w, l);
      return 1;
    }
    case ui::WM_COMMAND: page->OnCommand(w, l); return 1;
    case ui::WM_VSCROLL: page->OnVScroll(w, l); return 1;
    // Windows sends this when a drop-down list is about to be drawn, and it serves here as the
    // moment to show the comment of a favourite. The old tip is hidden first, and an empty comment
    // shows none. Returning 0 keeps the default list colours.
    case ui::WM_CTLCOLORLISTBOX:
      if (l && page->favoriteGroup && page->tip) {
        page->tip->Hide();
        char16_t comment[260] = {};
        if (page->favoriteGroup->ShowCommentHint(reinterpret_cast<ui::HWND>(l), comment) && comment[0])
          page->tip->ShowHintForText(comment, reinterpret_cast<ui::HWND>(l));
      }
      return 0;
    case ui::WM_USER: page->OnUser(w, l); return 1;
    default: return page->OnMessage(message, w, l);
  }
}

// Creates the full-set page and offers it to the property sheet through the callback. Returns null
// when an argument or the language module is missing, or when the page cannot be created or is
// refused.
ui::HPROPSHEETPAGE CPropPageLayout::AddFullSetPage(void* handle, ui::PFNCOMPROPSHEET callback, CSheetSession* session) {
  if (!callback || !session || !session->resources) return nullptr;
  CNVRes* res = session->resources;
  if (!res->LanguageResource() || !res->LanguageResource()->Module()) return nullptr;
  ui::PROPSHEETPAGEW record;
  record.dwFlags = ui::PSP_USEICONID;
  record.hInstance = res->LanguageResource()->Module();
  record.pszTemplate = ui::MAKEINTRESOURCEW(static_cast<unsigned>(kTemplate));
  record.pszIcon = ui::MAKEINTRESOURCEW(921u);
  record.pfnDlgProc = &CPropPageLayout::FullSetDialogProc;
  // The session travels with the page record, which WM_INITDIALOG later passes to OnInitDialog.
  record.lParam = reinterpret_cast<ui::LPARAM>(session);
  ui::HPROPSHEETPAGE page = ui::CreatePropertySheetPageW(&record);
  if (!page || callback(handle, ui::CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<ui::LPARAM>(page), 0) == 0)
    return nullptr;
  // Stored only after the sheet has accepted the page, so a refused page leaves the resources
  // object unchanged.
  res->sheet_context = handle;
  res->sheet_callback = reinterpret_cast<void*>(callback);
  res->pages[1] = page;
  return page;
}
