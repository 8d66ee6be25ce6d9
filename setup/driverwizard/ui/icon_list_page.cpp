/*
 * Fills a list with printer entries and turns the user's selection into flags and an index in the
 * shared options record. OnInitDialog lays out the controls, loads the icons and adds the rows,
 * each holding the index of its entry in options->printers. Selection changes arrive through
 * OnNotify, and OnItemChanged copies the list's state into kPrnSelected of the entries and tells
 * the sheet whether anything is chosen. OnOK then reads those flags, not the list's selection, to
 * set selected_printer.
 */
#include "setup/driverwizard/ui/icon_list_page.h"

#include <algorithm>
#include <cstdio>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/window_functions.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CIconListPage";

}  // namespace

// For "\\srv\prn" the search from position 2 finds the separator at 5, so the printer starts at 6
// and the server is the 3 characters from 2. Names without a second separator, with an empty
// server ("\\\prn") or with nothing after the separator ("\\srv\") come back unchanged.
std::u16string NetworkDisplayName(const std::u16string& queue) {
  if (queue.size() < 3 || queue[0] != u'\\' || queue[1] != u'\\') return queue;
  const std::size_t sep = queue.find(u'\\', 2);
  if (sep == std::u16string::npos || sep == 2 || sep + 1 >= queue.size()) return queue;
  return queue.substr(sep + 1) + u" - " + queue.substr(2, sep - 2);
}

CIconListPage::CIconListPage(const UiContext& ctx, ui::HINSTANCE instance)
    : CPropertyPage(kIconListPageTemplate, instance), ctx_(ctx) {
  m_psp.dwFlags &= ~ui::PSP_HASHELP;
}

// Has work only if WM_DESTROY did not run first, as that handler frees the image list and clears
// the pointer.
CIconListPage::~CIconListPage() {
  if (images_ != nullptr) ui::ImageList_Destroy(images_);
}

// Without an options record the page counts as being in install mode.
bool CIconListPage::Removal() const { return ctx_.options != nullptr && ctx_.options->Removal(); }

ui::HWND CIconListPage::List() const { return ui::GetDlgItem(m_hWnd, kIdModelList); }

bool CIconListPage::AddListIcon(int image, const std::u16string& name, int entry_index) {
  // The image list can hold fewer than six icons when loading stopped early. An entry whose image
  // is not there gets no row at all.
  if (image < 0 || image >= ui::ImageList_GetImageCount(images_)) return false;
  ui::LVITEMW item;
  item.mask = ui::LVIF_TEXT | ui::LVIF_IMAGE | ui::LVIF_PARAM;
  // The current count as position appends the row at the end.
  item.iItem = static_cast<int>(ui::SendMessageW(List(), ui::LVM_GETITEMCOUNT, 0, 0));
  std::u16string text = name;
  item.pszText = text.data();
  item.iImage = image;
  // Rows skip some entries, so a row number is not an entry number. OnItemChanged and OnOK find
  // the entry again through this value.
  item.lParam = entry_index;
  return ui::SendMessageW(List(), ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&item)) >= 0;
}

bool CIconListPage::AddListIconWithChoice(const CPrinter& entry, const std::u16string& name, int image,
                                          int entry_index) {
  // A removal in choice mode with kSwPValues set lists just the entries named in the P list. The
  // driver name is compared, even where the row shows a queue name.
  if (Removal() && ctx_.options->ChoiceMode() && (ctx_.options->switch_flags & kSwPValues) &&
      !ctx_.options->InPList(entry.driver_name))
    return false;
  return AddListIcon(image, name, entry_index);
}

// Sets the horizontal icon spacing from the widest label, so that the columns share the width left
// beside a scroll bar. With 400 pixels available and a label width of 120, three columns fit: five
// rows get 400 / 3 = 133 each, while two rows get 400 / 2 = 200. If not even one column fits, the
// label width itself is the spacing.
void CIconListPage::ArangeListIcon() {
  ui::HWND list = List();
  const int n = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
  // Besides saving work, this keeps the row count from being a zero divisor in the spacing below.
  if (n == 0) return;
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    char16_t text[260] = {};
    ui::LVITEMW item;
    item.pszText = text;
    item.cchTextMax = 260;
    ui::SendMessageW(list, ui::LVM_GETITEMTEXTW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&item));
    widest = std::max(widest, static_cast<int>(ui::SendMessageW(list, ui::LVM_GETSTRINGWIDTHW, 0,
                                                                reinterpret_cast<ui::LPARAM>(text))));
  }
  const int width = widest + 2 * ui::GetSystemMetrics(ui::SM_CXEDGE);
  ui::RECT c{};
  ui::GetClientRect(list, &c);
  const int available = c.right - ui::GetSystemMetrics(ui::SM_CXVSCROLL);
  const int columns = width > 0 ? available / width : 0;
  const int spacing = columns < 1 ? width : columns >= n ? available / n : available / columns;
  ui::SendMessageW(list, ui::LVM_SETICONSPACING, 0, ui::MAKELONG(static_cast<ui::WORD>(spacing), 0));
}

std::u16string CIconListPage::VersionLine(bool* extended) const {
  if (extended) *extended = false;
  if (ctx_.options == nullptr) return u"";
  const bool copyright = (ctx_.options->switch_flags & kSwShowCopyright) != 0;
  std::u16string text;
  if (copyright && !Removal() && ctx_.script != nullptr && ctx_.script->GetSetupCopyRight(&text)) {
    if (zel::EqualsNoCase(std::u16string_view(text), u"off")) return u"";
    const std::u16string rights = UiMessage(ctx_, 406);
    return rights.empty() ? text : text + u"\r\n" + rights;
  }
  if ((!copyright || Removal()) && ctx_.script != nullptr && ctx_.script->GetSetupExtendMessage(&text)) {
    if (extended) *extended = true;
    return text;
  }
  VersionNumbers v;
  if (GetFileVersionNumbers(nullptr, &v, ctx_.options->program_path)) {
    char digits[64];
    // Major 3, minor 2 and revision 1 give "3.2.1", placed between messages 408 and 405.
    std::snprintf(digits, sizeof digits, "%u.%u.%u", v.major, v.minor, v.revision);
    return UiMessage(ctx_, 408) + zel::ToUtf16(digits) + UiMessage(ctx_, 405);
  }
  return u"";
}

ui::BOOL CIconListPage::OnInitDialog() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnInitDialog");
  CPropertyPage::OnInitDialog();
  std::u16string title = UiMessage(ctx_, Removal() ? 407 : 402);
  // Sent, not posted: the message carries a pointer into the local title, which must still exist
  // when the sheet reads it.
  if (ui::CWnd* sheet = GetParent())
    sheet->SendMessage(kMsgChangePageTitle, reinterpret_cast<ui::WPARAM>(this), reinterpret_cast<ui::LPARAM>(title.c_str()));
  const int mx = ui::GetSystemMetrics(ui::SM_CXEDGE) + 8, my = ui::GetSystemMetrics(ui::SM_CYEDGE) + 8;
  ui::RECT c{};
  GetClientRect(&c);
  ui::HWND list = List();
  const ui::RECT lr = ui::RECT{mx, my, c.right - mx, my + 96};
  MoveWindowToRect(lr, list, ui::SWP_NOZORDER, true);
  // The shell's printer icons, in image order.
  images_ = ui::ImageList_Create(ui::GetSystemMetrics(ui::SM_CXICON), ui::GetSystemMetrics(ui::SM_CYICON),
                                 ui::ILC_COLORDDB | ui::ILC_MASK, 0, 6);
  if (images_ != nullptr) {
    ui::HINSTANCE shell = ui::ResourcesOfModule(zel::SystemFolder() / "shell32");
    for (unsigned id : kModelImageIds) {
      // Stops at the first icon that fails instead of skipping it. The image numbers used below
      // are positions in this list, and a gap would shift the later icons to wrong numbers.
      ui::HICON icon = shell != nullptr ? ui::LoadIconW(shell, ui::MAKEINTRESOURCEW(id)) : nullptr;
      if (icon == nullptr || ui::ImageList_AddIcon(images_, icon) < 0) break;
    }
    ui::SendMessageW(list, ui::LVM_SETIMAGELIST, ui::LVSIL_NORMAL, reinterpret_cast<ui::LPARAM>(images_));
  }
  const auto& entries = ctx_.options->printers;
  if (!Removal()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const CPrinter& e = *entries[i];
      // An install offers the entries marked as coming from the script and passes over the rest.
      if (!(e.flags & kPrnScript)) continue;
      // An application-only entry shows an application's icon; without
      // application entries here that is the shell's one.
      AddListIcon((e.flags & kPrnAppOnly) ? 5 : 0, e.driver_name, static_cast<int>(i));
    }
  } else {
    // Single selection is switched off for a removal, so several rows can be chosen together.
    ui::SetWindowLongPtrW(list, ui::GWL_STYLE, ui::GetWindowLongPtrW(list, ui::GWL_STYLE) & ~static_cast<ui::LONG_PTR>(ui::LVS_SINGLESEL));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const CPrinter& e = *entries[i];
      if (!(e.flags & kPrnMaker)) continue;
      const bool dflt = (e.flags & kPrnDefault) != 0;
      if (e.flags & kPrnDriverOnly) {
        AddListIconWithChoice(e, e.driver_name, 4, static_cast<int>(i));
      } else if (e.flags & kPrnNetwork) {
        AddListIconWithChoice(e, NetworkDisplayName(e.queue_name), dflt ? 3 : 1, static_cast<int>(i));
      } else {
        // The image number is built from two facts: 2 for the default printer plus 1 for a port
        // beginning with two backslashes. A default printer on such a port gets 2 + 1 = 3, the
        // same icon as a default network printer.
        const bool remote_port = e.port_name.size() >= 2 && e.port_name[0] == u'\\' && e.port_name[1] == u'\\';
        AddListIconWithChoice(e, e.queue_name, (dflt ? 2 : 0) + (remote_port ? 1 : 0), static_cast<int>(i));
      }
    }
  }
  // Comes after the rows are in, because the spacing depends on their labels.
  ArangeListIcon();
  ui::HWND expl = ui::GetDlgItem(m_hWnd, kIdModelExplanation);
  // The controls are stacked downwards, each top computed from the one above. The bottom of 0 is a
  // filler; the real one is added from the height of three text lines.
  const ui::RECT er = ui::RECT{mx, lr.bottom + 2 * ui::GetSystemMetrics(ui::SM_CYBORDER) + 16, c.right - mx, 0};
  MoveWindowToRect(ui::RECT{er.left, er.top, er.right, er.top + GetLinesHeight(expl, 3)}, expl, ui::SWP_NOZORDER,
                   false);
  ui::SetWindowTextW(expl, u"");
  ui::RECT ex{};
  ui::GetWindowRect(expl, &ex);
  ui::HWND version = ui::GetDlgItem(m_hWnd, kIdModelVersion);
  // The rectangle read back is in screen coordinates, so just its height is used here.
  const int vtop = er.top + (ex.bottom - ex.top) + 8;
  ui::RECT vr{mx, vtop, c.right - mx, vtop + GetLinesHeight(version, 2)};
  bool extended = false;
  const std::u16string line = VersionLine(&extended);
  if (extended) {
    // Left-aligned from 20 horizontal dialog units.
    ui::SetWindowLongPtrW(version, ui::GWL_STYLE, ui::GetWindowLongPtrW(version, ui::GWL_STYLE) & ~static_cast<ui::LONG_PTR>(0x3));
    // Four horizontal dialog units make one base unit: a base width of 8 pixels gives 8 / 4 * 20 =
    // 40.
    vr.left = ui::LOWORD(static_cast<std::uintptr_t>(ui::GetDialogBaseUnits())) / 4 * 20;
  }
  MoveWindowToRect(vr, version, ui::SWP_NOZORDER, false);
  ui::SetWindowTextW(version, line.c_str());
  // An install starts with its first row selected, and the resulting change notification sets that
  // entry's flag and enables the sheet's control. A removal starts without a selection made here.
  if (!Removal() && ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0) > 0) {
    ui::LVITEMW item;
    item.state = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
    item.stateMask = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
    ui::SendMessageW(list, ui::LVM_SETITEMSTATE, 0, reinterpret_cast<ui::LPARAM>(&item));
  }
  return ui::TRUE;
}

ui::BOOL CIconListPage::OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  const auto* hdr = reinterpret_cast<const ui::NMHDR*>(l);
  if (hdr != nullptr && hdr->hwndFrom == List()) {
    const auto* nm = reinterpret_cast<const ui::NMLISTVIEW*>(l);
    // A result of TRUE vetoes the change. Clicking empty space would take a row from selected and
    // focused to focused alone, which is refused. Clicking another row takes both states from the
    // old one, which is allowed, so the selection can move but not vanish.
    if (hdr->code == ui::LVN_ITEMCHANGING) {
      // Install mode: the focused item keeps its selection.
      const bool refuse = !Removal() && (nm->uChanged & ui::LVIF_STATE) && (nm->uOldState & ui::LVIS_SELECTED) &&
                          !(nm->uNewState & ui::LVIS_SELECTED) && (nm->uNewState & ui::LVIS_FOCUSED);
      *result = refuse ? ui::TRUE : ui::FALSE;
      return ui::TRUE;
    }
    if (hdr->code == ui::LVN_ITEMCHANGED) {
      OnItemChanged(nm);
      *result = 0;
      return ui::TRUE;
    }
  }
  return CPropertyPage::OnNotify(w, l, result);
}

// Rebuilds the flags of all listed entries from the list instead of applying the one reported
// change, so they match the list whatever the order of notifications.
void CIconListPage::OnItemChanged(const ui::NMLISTVIEW* nm) {
  ui::HWND list = List();
  ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, kIdModelExplanation), u"");
  const int n = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
  int selected = 0;
  for (int i = 0; i < n; ++i) {
    ui::LVITEMW item;
    item.mask = ui::LVIF_PARAM;
    item.iItem = i;
    ui::SendMessageW(list, ui::LVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
    const auto index = static_cast<std::size_t>(item.lParam);
    // Guards the lookup against a row value outside the entries.
    if (index >= ctx_.options->printers.size()) continue;
    CPrinter& e = *ctx_.options->printers[index];
    const bool on = (ui::SendMessageW(list, ui::LVM_GETITEMSTATE, static_cast<ui::WPARAM>(i), ui::LVIS_SELECTED) &
                     ui::LVIS_SELECTED) != 0;
    if (on) {
      e.flags |= kPrnSelected;
      ++selected;
    } else {
      e.flags &= ~kPrnSelected;
    }
  }
  ui::CWnd* sheet = GetParent();
  // The sheet gets 1 as the last parameter while at least one row is selected and 0 otherwise.
  // Posting lets the list finish its own change first.
  if (selected > 0) {
    if (sheet) sheet->PostMessage(kMsgSetEnableCtrl, 0, 1);
  } else {
    if (sheet) sheet->PostMessage(kMsgSetEnableCtrl, 0, 0);
    // With nothing selected, the changed row loses its focus mark too. The range check is needed
    // because a notification about all rows carries the item number -1.
    if (nm != nullptr && nm->iItem >= 0 && nm->iItem < n) {
      ui::LVITEMW item;
      item.state = 0;
      item.stateMask = ui::LVIS_FOCUSED;
      ui::SendMessageW(list, ui::LVM_SETITEMSTATE, static_cast<ui::WPARAM>(nm->iItem), reinterpret_cast<ui::LPARAM>(&item));
    }
  }
}

void CIconListPage::OnOK() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnOK");
  // Both results are reset first, so an earlier choice does not survive when the page is confirmed
  // again.
  ctx_.options->selected_printer = kNoPrinterEntry;
  ctx_.options->state_flags &= ~kStDependentDriver;
  ui::HWND list = List();
  const int n = static_cast<int>(ui::SendMessageW(list, ui::LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    ui::LVITEMW item;
    item.mask = ui::LVIF_PARAM;
    item.iItem = i;
    ui::SendMessageW(list, ui::LVM_GETITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
    const auto index = static_cast<std::size_t>(item.lParam);
    // The first flagged row in list order wins and the loop ends. In a removal with several rows
    // chosen, the others remain known through their kPrnSelected flags.
    if (index < ctx_.options->printers.size() && (ctx_.options->printers[index]->flags & kPrnSelected)) {
      ctx_.options->selected_printer = static_cast<std::int32_t>(index);
      if (ctx_.options->printers[index]->flags & kPrnAppOnly) ctx_.options->state_flags |= kStDependentDriver;
      break;
    }
  }
}

ui::LRESULT CIconListPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  // Child windows still exist during WM_DESTROY, so the list can be detached from the images
  // before they are destroyed. Clearing the pointer keeps the destructor from freeing them twice.
  if (msg == ui::WM_DESTROY && images_ != nullptr) {
    ui::SendMessageW(List(), ui::LVM_SETIMAGELIST, ui::LVSIL_NORMAL, 0);
    ui::ImageList_Destroy(images_);
    images_ = nullptr;
  }
  return CPropertyPage::WindowProc(msg, w, l);
}

}  // namespace driverwizard
