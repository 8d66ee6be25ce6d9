/*
 * Lists the installed applications that may be removed and keeps their check boxes in step with
 * the selected printers. OnInitDialog fills the list once, and each item carries the index of its
 * entry in the options' list, through which every later step finds the entry again. OnSetActive
 * works out the checks anew on each visit, from the printers or from the user's own choice. A
 * click on a box ends in OnAppListChkCange, which records that choice in the entry's flags, so it
 * outlasts a change of printers as long as not all of them are selected.
 */
#include "setup/driverwizard/ui/app_list_page.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/common/window_functions.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/ui/app_cstm_page.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CAppListPage";

bool ListHolds(const std::unique_ptr<CPtrArrayEx>& list, std::u16string_view name) {
  // A missing list holds nothing; FindString answers 0 when the name is not there.
  return list != nullptr && list->FindString(name, true) != 0;
}

ui::RECT RectIn(ui::HWND parent, ui::HWND control) {
  ui::RECT r{};
  ui::GetWindowRect(control, &r);
  ui::POINT a{r.left, r.top}, b{r.right, r.bottom};
  ui::ScreenToClient(parent, &a);
  ui::ScreenToClient(parent, &b);
  return ui::RECT{a.x, a.y, b.x, b.y};
}

}  // namespace

CAppListPage::CAppListPage(const UiContext& ctx, ui::HINSTANCE instance)
    : CPropertyPage(kAppListPageTemplate, instance), ctx_(ctx) {
  m_psp.dwFlags &= ~ui::PSP_HASHELP;
}

CAppListPage::~CAppListPage() {
  // Detached before list_ is destroyed, or the window could still send its messages to an object
  // that is gone.
  if (list_.m_hWnd != nullptr) list_.UnsubclassWindow();
}

// The entry's link flags pick the list to search: the queue's, the driver's or both. An entry with
// neither flag is owned by no printer.
bool CAppListPage::Owns(const CPrinter& printer, const CApplication& entry) {
  return ((entry.flags & kAppLinkedQueue) && ListHolds(printer.queue_apps, entry.key_name)) ||
         ((entry.flags & kAppLinkedDriver) && ListHolds(printer.driver_apps, entry.key_name));
}

// One unselected kPrnMaker printer makes this false, and so does having no such printer at all.
bool CAppListPage::AllInstalledSelected() const {
  bool any = false;
  for (const auto& p : ctx_.options->printers) {
    if (!(p->flags & kPrnMaker)) continue;
    if (!(p->flags & kPrnSelected)) return false;
    any = true;
  }
  return any;
}

bool CAppListPage::Accepts(const CApplication& entry) const {
  const CSetupOptions& o = *ctx_.options;
  // The restriction needs all three: a removal, choice mode and the kSwPValues switch. Otherwise
  // every entry is accepted.
  const bool choice = o.Removal() && o.ChoiceMode() && (o.switch_flags & kSwPValues);
  if (!choice) return true;
  // The first printer in list order that owns the entry decides by its driver name; an entry no
  // printer owns is accepted.
  for (const auto& p : o.printers)
    if (Owns(*p, entry)) return o.InPList(p->driver_name);
  return true;
}

bool CAppListPage::AddListAppWithChoice(const std::u16string& text, const CApplication& entry, int entry_index) {
  if (!Accepts(entry)) return false;
  const int at = list_.AddString(text.c_str());
  if (at < 0) return false;
  // Entries can be left out of the list, so an item's position does not tell its entry: if entry 0
  // is skipped, item 0 may carry index 1.
  list_.SetItemData(at, entry_index);
  return true;
}

CApplication* CAppListPage::EntryOfItem(int item) const {
  if (item < 0) return nullptr;
  // A negative value turns into a huge one in this cast, so the range test below rejects it as
  // well and the answer is null.
  const auto index = static_cast<std::size_t>(list_.GetItemData(item));
  return index < ctx_.options->applications.size() ? ctx_.options->applications[index].get() : nullptr;
}

ui::BOOL CAppListPage::OnInitDialog() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnInitDialog");
  CPropertyPage::OnInitDialog();
  const std::u16string title = UiMessage(ctx_, 404);
  if (ui::CWnd* sheet = GetParent())
    sheet->SendMessage(kMsgChangePageTitle, reinterpret_cast<ui::WPARAM>(this),
                       title.empty() ? 0 : reinterpret_cast<ui::LPARAM>(title.c_str()));
  // The list has to be attached before its style is set, it is moved or items are added, as all of
  // that goes through list_.
  list_.SubclassDlgItem(kIdAppList, this);
  // An automatic box changes its own state on a click, so the handler only has to read the result.
  list_.SetCheckStyle(ui::BS_AUTOCHECKBOX);
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8, my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  ui::RECT c{};
  GetClientRect(&c);
  MoveWindowToRect(ui::RECT{mx, my, c.right - mx, my + 96}, list_.m_hWnd, ui::SWP_NOZORDER, true);
  const auto& apps = ctx_.options->applications;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const CApplication& e = *apps[i];
    // Leaves out what is not installed and what must never be removed.
    if (!(e.flags & kAppInstalled) || (e.flags & kAppNeverRemove)) continue;
    AddListAppWithChoice(e.display_name.empty() ? e.key_name : e.display_name, e, static_cast<int>(i));
  }
  ui::HWND group = ui::GetDlgItem(m_hWnd, kIdAppListGroup), text = ui::GetDlgItem(m_hWnd, kIdAppListExplanation);
  ui::SetWindowTextW(group, UiMessage(ctx_, 503).c_str());
  // Read back after the move, so the group sits 16 below the height the list really has.
  const ui::RECT lr = RectIn(m_hWnd, list_.m_hWnd);
  const ui::RECT gr{mx, lr.bottom + 16, c.right - mx, lr.bottom + 16 + GetLinesHeight(text, 3) + 32};
  MoveWindowToRect(gr, group, ui::SWP_NOZORDER, false);
  MoveWindowToRect(ui::RECT{gr.left + 8, gr.top + 16, gr.right - 16, gr.top + 16 + GetLinesHeight(text, 3)}, text,
                   ui::SWP_NOZORDER, false);
  ui::SetWindowTextW(text, u"");
  return ui::TRUE;
}

ui::BOOL CAppListPage::OnSetActive() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnSetActive");
  const bool all = AllInstalledSelected();
  const auto& printers = ctx_.options->printers;
  const int n = list_.GetCount();
  for (int i = 0; i < n; ++i) {
    CApplication* e = EntryOfItem(i);
    if (e == nullptr) continue;
    bool d = false;
    // An entry tied to no printer, or one the user has decided on, keeps its stored check; the
    // printers have no say.
    if (!(e->flags & (kAppLinkedQueue | kAppLinkedDriver)) || (e->flags & kAppUserChoice)) {
      d = (e->flags & kAppChecked) != 0;
    } else {
      // Checked as soon as one selected printer owns the entry; the next loop can take the check
      // away again.
      for (const auto& p : printers) d = d || ((p->flags & kPrnSelected) && Owns(*p, *e));
      // Kept while another printer still uses the application.
      for (const auto& p : printers) {
        // Only unselected printers count here. The queue test looks into the printer's list, while
        // the driver test needs no more than the printer being unselected.
        if (p->flags & kPrnSelected) continue;
        if ((e->flags & kAppLinkedQueue) && ListHolds(p->queue_apps, e->key_name)) d = false;
        if (e->flags & kAppLinkedDriver) d = false;
      }
    }
    // When every printer goes, every application goes too: the boxes are checked and locked.
    if (all) {
      list_.SetCheck(i, ui::BST_CHECKED);
      list_.Enable(i, ui::FALSE);
      // An entry that would have been unchecked is marked to match its box. Without the user flag,
      // a linked entry follows the printers again on the next visit.
      if (!d) {
        e->flags |= kAppChecked;
        e->flags &= static_cast<std::uint16_t>(~kAppUserChoice);
      }
    } else {
      list_.SetCheck(i, d ? ui::BST_CHECKED : ui::BST_UNCHECKED);
      list_.Enable(i, ui::TRUE);
    }
    // Setting the selection from code sends no selection notification, so the explanation is set
    // here as well. With several such entries the last one stays selected.
    if (e->flags & kAppIndepend) {
      list_.SetCurSel(i);
      if (!e->explanation.empty()) ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdAppListExplanation), e->explanation.c_str());
    }
  }
  return ui::TRUE;
}

void CAppListPage::ShowExplanation(int item) {
  const CApplication* e = EntryOfItem(item);
  // No selection means no entry, and the text is cleared.
  ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdAppListExplanation), e != nullptr ? e->explanation.c_str() : u"");
}

ui::BOOL CAppListPage::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  const ui::WORD id = ui::LOWORD(static_cast<std::uintptr_t>(w));
  const ui::WORD code = ui::HIWORD(static_cast<std::uintptr_t>(w));
  if (id == kIdAppList) {
    if (code == ui::LBN_SELCHANGE || code == ui::LBN_DBLCLK) {
      ShowExplanation(list_.GetCurSel());
      return ui::TRUE;
    }
    if (code == ui::CLBN_CHKCHANGE) {
      OnAppListChkCange();
      return ui::TRUE;
    }
  }
  return CPropertyPage::OnCommand(w, l);
}

void CAppListPage::OnAppListChkCange() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnAppListChkCange");
  // Takes the selected item to be the one whose box has just changed.
  const int sel = list_.GetCurSel();
  if (CApplication* e = EntryOfItem(sel)) {
    // Both ways set kAppUserChoice, so clearing a box is remembered as a decision just like
    // checking it.
    if (list_.GetCheck(sel) == ui::BST_CHECKED) e->flags |= kAppChecked | kAppUserChoice;
    else e->flags = static_cast<std::uint16_t>((e->flags & ~kAppChecked) | kAppUserChoice);
  }
  bool any = false;
  // Looks at every item, not only the changed one, because the sheet is told whether at least one
  // box is still checked.
  for (int i = 0; i < list_.GetCount(); ++i) any = any || list_.GetCheck(i) == ui::BST_CHECKED;
  if (ui::CWnd* sheet = GetParent()) sheet->PostMessage(kMsgSetEnableCtrl, 1, any ? 1 : 0);
}

}  // namespace driverwizard
