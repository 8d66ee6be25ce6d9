/*
 * Turns the run's options into a tabbed sheet, and the way that sheet ends into the program's next
 * step. The constructor reads the printer and application entries, adds the pages they call for
 * and creates the window; afterwards messages handled in WindowProc rename tabs, switch OK on or
 * off and bring the model page forward. The first OK or Cancel is remembered until the window is
 * destroyed, when it decides which message goes to the main window. State flags and the exit code
 * are written to the options object that is shared with the rest of the run.
 */
#include "setup/driverwizard/ui/prp_sheet_ex.h"

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/ui/app_cstm_page.h"
#include "setup/driverwizard/ui/app_list_page.h"
#include "setup/driverwizard/ui/icon_list_page.h"
#include "setup/driverwizard/ui/printer_cstm_page.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "platform/text.h"

namespace ui = zel::ui;

namespace driverwizard {
namespace {

constexpr char kClass[] = "CPrpSheetEx";
constexpr unsigned kMsgCheckSetup = 11037;
constexpr unsigned kMsgShowLangDlg = 11039;
constexpr unsigned kMsgCheckUninstall = 11054;
constexpr unsigned kMsgApplicationUninstall = 11057;
constexpr unsigned kMsgExitWnd = 11062;

}  // namespace

CPrpSheetEx::CPrpSheetEx(const UiContext& ctx, const std::u16string& caption, ui::CWnd* parent)
    : CPropertySheet(caption, parent), ctx_(ctx) {
  CSetupOptions& o = *ctx_.options;
  ui::HINSTANCE instance = ui::ResourcesOfModule(FsPath(o.program_path));
  const bool removal = o.Removal();
  // Affects removals only: with both conditions met, a maker entry whose driver name is missing
  // from the P list no longer brings up the model page.
  const bool choice = o.ChoiceMode() && (o.switch_flags & kSwPValues);
  bool model = false;
  for (const auto& e : o.printers) {
    if (removal ? ((e->flags & kPrnMaker) && (!choice || o.InPList(e->driver_name))) : (e->flags & kPrnScript) != 0) {
      model = true;
      break;
    }
  }
  if (model) {
    model_page_ = std::make_unique<CIconListPage>(ctx_, instance);
    AddPage(model_page_.get());
  }
  if (removal) {
    // The installed applications, once one of them may be listed.
    list_page_ = std::make_unique<CAppListPage>(ctx_, instance);
    bool listed = false;
    // Accepts belongs to the page, so the page has to exist before it is known whether it is
    // needed; without a match it is dropped again and never added.
    for (const auto& a : o.applications)
      listed = listed || ((a->flags & kAppInstalled) && !(a->flags & kAppNeverRemove) && list_page_->Accepts(*a));
    if (listed) AddPage(list_page_.get());
    else list_page_.reset();
  }
  if (model && !removal && !o.ChoiceMode() && ctx_.script != nullptr && ctx_.script->IsSetupCustom()) {
    // A model that is no application-only entry, and one not yet
    // installed on this PC.
    bool printer = false, fresh = false;
    // The two conditions may be met by different entries: an installed full printer together with
    // an application-only entry that is not installed still brings up the page.
    for (const auto& e : o.printers) {
      if (!(e->flags & kPrnScript)) continue;
      printer = printer || !(e->flags & kPrnAppOnly);
      bool present = false;
      for (const auto& other : o.printers)
        present = present || ((other->flags & kPrnPresent) && !(other->flags & kPrnDriverOnly) &&
                              zel::EqualsNoCase(std::u16string_view(other->driver_name), std::u16string_view(e->driver_name)));
      fresh = fresh || !present;
    }
    if (printer && fresh) {
      printer_page_ = std::make_unique<CPrinterCstmPage>(ctx_, instance);
      AddPage(printer_page_.get());
      o.state_flags |= kStCustomPrinterPage;
    }
  }
  if (model && !removal) {
    // One page for each application with a page of its own, in list order.
    for (std::size_t i = 0; i < o.applications.size(); ++i) {
      if (!(o.applications[i]->flags & kAppNo)) continue;
      // AddPage gets the bare address; growing the vector moves the owning pointers but not the
      // pages, so earlier addresses stay valid.
      custom_pages_.push_back(std::make_unique<CAppCstmPage>(ctx_, instance, static_cast<int>(i)));
      AddPage(custom_pages_.back().get());
    }
  }
  // Cleared first, so that a failed creation cannot leave the bit standing from an earlier window.
  o.state_flags &= ~kStWindowMade;
  const bool made = Create(parent, 0, 0) != ui::FALSE;
  if (made) {
    // Shown by the main window when the run needs the user's choices.
    ShowWindow(ui::SW_HIDE);
    o.state_flags |= kStWindowMade;
  }
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateOut(kClass, "CPrpSheetEx", "%d", made ? 1 : 0);
}

CPrpSheetEx::~CPrpSheetEx() {
  // Done in the body because the page members still exist here; they are destroyed after it.
  if (m_hWnd != nullptr) DestroyWindow();
}

ui::BOOL CPrpSheetEx::OnInitDialog() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnInitDialog");
  if (ui::HMENU menu = ui::GetSystemMenu(m_hWnd, ui::FALSE)) {
    // Without the Close command the sheet is left through OK or Cancel, the two commands that
    // WindowProc records.
    ui::EnableMenuItem(menu, static_cast<ui::UINT>(ui::SC_CLOSE), ui::MF_BYCOMMAND | ui::MF_GRAYED);
    ui::DeleteMenu(menu, static_cast<ui::UINT>(ui::SC_CLOSE), ui::MF_BYCOMMAND);
  }
  ShowWindow(ui::SW_HIDE);
  ui::RECT r{};
  GetWindowRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(nullptr, (ui::GetSystemMetrics(ui::SM_CXSCREEN) - w) / 2, (ui::GetSystemMetrics(ui::SM_CYSCREEN) - h) / 2,
               0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  // A removal starts with nothing chosen; OK comes alive once kMsgSetEnableCtrl sets a bit.
  if (ctx_.options->Removal()) ui::EnableWindow(ui::GetDlgItem(m_hWnd, ui::IDOK), ui::FALSE);
  return ui::TRUE;
}

ui::LRESULT CPrpSheetEx::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case kMsgChangePageTitle: {
      const int index = GetPageIndex(reinterpret_cast<ui::CPropertyPage*>(w));
      if (index >= 0 && l != 0) {
        // The text is copied because the tab item takes a writable pointer; the sender's string
        // must stay valid during the call.
        std::u16string title(reinterpret_cast<const char16_t*>(l));
        ui::TCITEMW item;
        item.mask = ui::TCIF_TEXT;
        item.pszText = title.data();
        ui::SendMessageW(GetTabControl(), ui::TCM_SETITEMW, static_cast<ui::WPARAM>(index),
                         reinterpret_cast<ui::LPARAM>(&item));
      }
      return 0;
    }
    case kMsgSetEnableCtrl: {
      // Each source has its own bit and OK needs just one: from 0x101, clearing the model bit
      // leaves 0x100 and OK stays enabled.
      const std::uint16_t bit = w == 0 ? kEnableModel : kEnableApplications;
      if (l != 0) enable_bits_ |= bit;
      else enable_bits_ &= static_cast<std::uint16_t>(~bit);
      ui::EnableWindow(ui::GetDlgItem(m_hWnd, ui::IDOK), enable_bits_ != 0);
      return 0;
    }
    case kMsgShowIconPage:
      if (model_page_) SetActivePage(GetPageIndex(model_page_.get()));
      return 0;
    case ui::WM_COMMAND: {
      const ui::WORD id = ui::LOWORD(static_cast<std::uintptr_t>(w));
      // Noted before the base class acts on the command, so that OnDestroyed finds it if that ends
      // the window.
      if ((id == ui::IDOK || id == ui::IDCANCEL) && last_command_ == 0) last_command_ = id;
      break;
    }
    case ui::WM_DESTROY: {
      const ui::LRESULT r = CPropertySheet::WindowProc(msg, w, l);
      OnDestroyed();
      return r;
    }
    default: break;
  }
  return CPropertySheet::WindowProc(msg, w, l);
}

// Anything but OK, including a window destroyed without a command, counts as cancelled. The setup
// check is sent, not posted, because its answer chooses the next message: zero leads to the exit.
void CPrpSheetEx::OnDestroyed() {
  if (ctx_.log != nullptr && ctx_.log->IsOpen()) ctx_.log->PrivateIn(kClass, "OnDestroy");
  CSetupOptions& o = *ctx_.options;
  auto* main = static_cast<ui::HWND>(o.main_window);
  if (main == nullptr) return;
  if (last_command_ != ui::IDOK) {
    ui::PostMessageW(main, kMsgExitWnd, 0, 0);
    o.exit_code = kExitCancelled;
    return;
  }
  if (!o.Removal()) {
    if (ui::SendMessageW(main, kMsgCheckSetup, 0, 0) != 0) ui::PostMessageW(main, kMsgShowLangDlg, 0, 0);
    else ui::PostMessageW(main, kMsgExitWnd, 0, 0);
    return;
  }
  // No printer entry selected means that only applications are to be removed, so the setup check
  // is skipped.
  if (o.selected_printer == kNoPrinterEntry) {
    ui::PostMessageW(main, kMsgApplicationUninstall, 0, 0);
  } else if (ui::SendMessageW(main, kMsgCheckSetup, 0, 0) != 0) {
    ui::SendMessageW(main, kMsgCheckUninstall, 0, 0);
  } else {
    ui::PostMessageW(main, kMsgExitWnd, 0, 0);
  }
}

}  // namespace driverwizard
