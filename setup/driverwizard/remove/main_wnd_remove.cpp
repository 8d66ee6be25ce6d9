// The main window's removal steps: per selected printer the question, the
// queue's pre-removal modules, the queue and the driver; then once the
// shortcuts, the folders, the default printer and the uninstall entry.
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/install/main_wnd.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/remove/application_removal.h"
#include "setup/driverwizard/remove/removal_paths.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "setup/driverwizard/spooler/printer_func.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CMainWnd";
// Shell folders of the shortcut clean-up.
constexpr int kCsidlPrograms = 0x02;
constexpr int kCsidlDesktopDirectory = 0x10;
constexpr int kCsidlCommonPrograms = 0x17;
constexpr int kCsidlCommonDesktopDirectory = 0x19;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// "\\server\printer" as the question shows it: "printer - server".
std::u16string NetworkDisplayName(const std::u16string& name) {
  // For "\\srv\share\prn" the leading separators go, the last one splits off "prn", and the server
  // part "srv\share" is cut to "srv", giving "prn - srv".
  std::u16string_view rest(name);
  while (!rest.empty() && (rest.front() == u'\\' || rest.front() == u'/')) rest.remove_prefix(1);
  const std::size_t cut = rest.find_last_of(u"\\/");
  // Without a separator after the leading ones there is no server to show, so the name comes back
  // unchanged, leading separators included.
  if (cut == std::u16string_view::npos) return name;
  std::u16string_view server = rest.substr(0, cut);
  const std::size_t first = server.find_first_of(u"\\/");
  if (first != std::u16string_view::npos) server = server.substr(0, first);
  return std::u16string(rest.substr(cut + 1)) + u" - " + std::u16string(server);
}

}  // namespace

// The removal runs as a chain of messages: each handler does its part, calls ExitWnd and names the
// following step with Next. For each selected printer the order is check, pre-kick, queue, driver,
// next; after the last one come applications, shortcuts, folders, default printer and the
// uninstall entry.
void CMainWnd::OnCheckUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnCheckUninstall");
  CPrinter* e = Selected();
  // Without a selected entry there is nothing to ask about, and OnPreKickModule then leads
  // straight to the applications.
  if (options_->Silent() || e == nullptr) {
    ExitWnd(true);
    Next(kMsgPreKickModule);
    return;
  }
  std::u16string name = e->GetPrinterName();
  if (e->flags & kPrnNetwork) name = NetworkDisplayName(name);
  const int answer = options_->MessageById(1006, ui::MB_YESNO | ui::MB_ICONQUESTION, m_hWnd, name.c_str(), nullptr);
  ExitWnd(answer == ui::IDYES);
  if (answer == ui::IDYES) {
    Next(kMsgPreKickModule);
  } else {
    // A refusal skips only this printer. The bit is remembered so that OnNextUninstall can tell a
    // run where everything was refused from one that did work.
    options_->state_flags |= kStRemovalRefused;
    Next(kMsgNextUninstall);
  }
}

void CMainWnd::OnPreKickModule() {
  if (log_) log_->PrivateIn(kClass, "OnPreKickModule");
  SendMessage(kMsgSetInfoDlgMsg, 607, 0);
  SendMessage(kMsgShowInfoDlg, 14, 0x50001);
  SendMessage(kMsgWaitBusyMarker);
  CPrinter* e = Selected();
  // This default holds when no entry is selected: the run then removes applications and what
  // follows them, but no queue or driver.
  unsigned next = kMsgApplicationUninstall;
  if (e != nullptr) {
    // A driver-only entry has no queue, so the pre-removal modules and the queue step are both
    // left out.
    if (e->flags & kPrnDriverOnly) {
      next = kMsgDriverUninstall;
    } else {
      e->ExtraPreKickModule(u"PreUninstallModule1");
      e->ExtraPreKickModule(u"PreUninstallModule2");
      next = kMsgPrinterUninstall;
    }
  }
  SendMessage(kMsgHideInfoDlg, 14, 1000);
  ExitWnd(true);
  Next(next);
}

void CMainWnd::OnPrinterUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnPrinterUninstall");
  CPrinter* e = Selected();
  if (e == nullptr) {
    ExitWnd(true);
    Next(kMsgDriverUninstall);
    return;
  }
  // The linked applications go before the queue does, while the entry is still in the state the
  // link test expects.
  UninstallQueueApplications(options_, e);
  e->UninstallQueue();
  // A queue that could not be deleted ends the whole run, not just this printer: the window closes
  // with kExitFailed, and the driver, the remaining printers and the clean-up steps are not
  // reached.
  if (e->result == kResQueueNotDeleted) {
    if (log_)
      log_->Message("プリンタ使用中によりプリアンインストールができない%s prn=%s", "為処理を中断します。",
                    U8(e->GetPrinterName()).c_str());
    options_->SetFinalMessage(1114, ui::MB_ICONEXCLAMATION, e->GetPrinterName().c_str());
    options_->exit_code = kExitFailed;
    ExitWnd(false);
    Next(ui::WM_CLOSE);
    return;
  }
  ExitWnd(true);
  Next(kMsgDriverUninstall);
}

void CMainWnd::OnDriverUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnDriverUninstall");
  CPrinter* e = Selected();
  if (e != nullptr) {
    bool shared = false;
    // The driver stays while another entry with the same driver name has neither its queue nor its
    // driver marked removed. With A and B on one driver, A's turn leaves it in place; B's turn
    // takes it once A carries kPrnQueueRemoved.
    for (const auto& other : options_->printers) {
      if (other.get() == e || (other->flags & (kPrnDriverRemoved | kPrnQueueRemoved))) continue;
      if (other->driver_name == e->driver_name) shared = true;
    }
    if (!shared) {
      UninstallDriverApplications(options_, e);
      // The switch holds back the driver only; the linked applications have been dealt with by
      // then.
      if (options_->switch_flags & kSwNdu) {
        if (log_) log_->Message("\"/NDU\"によりプリンタドライバを削除しませんでした。%s", U8(e->driver_name).c_str());
      } else {
        e->UninstallDriver();
      }
    }
  }
  ExitWnd(true);
  Next(kMsgNextUninstall);
}

void CMainWnd::OnNextUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnNextUninstall");
  // Any negative position counts as -1, so the search starts at 0; from position 2 it goes on at
  // 3.
  const std::int32_t from = options_->selected_printer < 0 ? -1 : options_->selected_printer;
  for (std::size_t i = static_cast<std::size_t>(from + 1); i < options_->printers.size(); ++i) {
    if (options_->printers[i]->flags & kPrnSelected) {
      // The position is stored before the next step is posted, because a later call continues from
      // it; without this the same printer would be found again.
      options_->selected_printer = static_cast<std::int32_t>(i);
      ExitWnd(true);
      Next(kMsgCheckUninstall);
      return;
    }
  }
  // The run counts as cancelled only if some printer was refused and no queue was deleted.
  // Refusing A and deleting B still goes on to the applications, and so does a run without any
  // selected printer.
  if ((options_->state_flags & kStQueueDeleted) || !(options_->state_flags & kStRemovalRefused)) {
    ExitWnd(true);
    Next(kMsgApplicationUninstall);
    return;
  }
  options_->SetFinalMessage(1010, ui::MB_ICONEXCLAMATION, nullptr);
  options_->exit_code = kExitCancelled;
  ExitWnd(false);
  Next(ui::WM_CLOSE);
}

void CMainWnd::OnApplicationUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnApplicationUninstall");
  ApplyApplicationRemovals(options_);
  ExitWnd(true);
  Next(kMsgShortcutUninstall);
}

void CMainWnd::OnShortcutUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnShortcutUninstall");
  SendMessage(kMsgSetInfoDlgMsg, 604, 0);
  // Dialog 18 stays up over this step and the next; OnDirectoryUninstall hides it.
  SendMessage(kMsgShowInfoDlg, 18, 0x50001);
  const CPrinter* e = Selected();
  std::u16string folder, path;
  // A shell folder that cannot be resolved or does not exist is skipped, and the others are still
  // searched.
  auto walk = [&](int csidl, bool company) {
    if (!GetSpecialFolderPath(&folder, csidl)) return;
    path = folder;
    if (company) JoinPath(folder, &path, options_->company, kMaxPath);
    if (PathExists(path, true)) ShortcutUninstallWorker(path, options_, e, log_, m_hWnd);
  };
  // In the program menus only the company's subfolder is searched, while the desktops are searched
  // directly.
  walk(kCsidlCommonPrograms, true);
  walk(kCsidlCommonDesktopDirectory, false);
  walk(kCsidlPrograms, true);
  walk(kCsidlDesktopDirectory, false);
  ExitWnd(true);
  Next(kMsgDirectoryUninstall);
}

void CMainWnd::OnDirectoryUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnDirectoryUninstall");
  CRegistryIF reg(options_, log_);
  std::vector<std::u16string> created;
  // The folder list is read from the uninstall key here, before OnUninstallerUninstall hands that
  // same key over for deletion.
  reg.EnumCreatedDirectory(&created, options_->uninstall_key);
  for (const std::u16string& folder : created) {
    SendMessage(kMsgKeepResponsive);
    RemoveEmptyFolderInsideRoot(folder, false, options_, log_);
  }
  // Folders that held removed files are tried as well, so that those not recorded as created are
  // covered too. The same folder can come up once per file.
  for (std::size_t i = 0; i < options_->removed_files.GetSize(); ++i) {
    SendMessage(kMsgKeepResponsive);
    std::u16string folder;
    if (GetFolderOfPath(options_->removed_files.StringAt(i), &folder))
      RemoveEmptyFolderInsideRoot(folder, true, options_, log_);
  }
  SendMessage(kMsgHideInfoDlg, 18, 0);
  ExitWnd(true);
  Next(kMsgResetDefaultPrinter);
}

void CMainWnd::OnResetDefaultPrinter() {
  if (log_) log_->PrivateIn(kClass, "OnResetDefaultPrinter");
  // The mutex is released before a message box below can keep this step waiting for the user.
  if (installer_mutex_) {
    installer_mutex_->Unlock();
    installer_mutex_.reset();
  }
  // This matters only if the default printer was deleted. An existing default is just reported;
  // otherwise the first listed printer takes its place, and with no printer left message 1008 is
  // shown.
  if (options_->state_flags & kStDefaultPrinterDeleted) {
    CPrinterFunc f(log_, options_, m_hWnd);
    std::u16string name;
    if (!f.GetDefaultPrinterEx(&name) || name.empty()) {
      CPtrArrayEx printers;
      if (f.EnumPrintersEx(&printers) && printers.GetSize() > 0) {
        f.SetDefaultPrinterEx(printers.StringAt(0));
        name = printers.StringAt(0);
      }
    }
    if (!name.empty()) {
      options_->MessageById(1007, ui::MB_OK, m_hWnd, name.c_str(), nullptr);
    } else {
      options_->MessageById(1008, ui::MB_OK, m_hWnd, nullptr, nullptr);
    }
  }
  ExitWnd(true);
  Next(kMsgUninstallerUninstall);
}

void CMainWnd::OnUninstallerUninstall() {
  if (log_) log_->PrivateIn(kClass, "OnUninstallerUninstall");
  if (!(options_->state_flags & kStNoUninstallEntry)) {
    CRegistryIF reg(options_, log_);
    // The key deletion stands first in the condition so that it runs even without a log; the log
    // is removed only if the deletion reports success and kSwLogNoValue is not set.
    if (reg.DeleteEmptyUninstallKey(options_->company, options_->program_path, options_->uninstall_key) &&
        !(options_->switch_flags & kSwLogNoValue) && log_)
      log_->Remove(options_->company);
  }
  options_->SetFinalMessage(1001, ui::MB_ICONINFORMATION, nullptr);
  options_->exit_code = kExitCompleted;
  ExitWnd(true);
  Next(ui::WM_CLOSE);
}

void CMainWnd::StartUninstallCommands() {
  for (const std::u16string& c : options_->uninstall_commands) {
    // Only the first comma separates: "a.exe,/x,/y" gives the program "a.exe" and the arguments
    // "/x,/y". Without a comma the whole text is the program and the arguments are empty.
    const std::size_t comma = c.find(u',');
    const std::u16string program = c.substr(0, comma);
    const std::u16string arguments = comma == std::u16string::npos ? std::u16string() : c.substr(comma + 1);
    if (log_) log_->Message("アンインストールコマンドを起動します。%s", U8(c).c_str());
    // One successful start is enough to set the bit, and a failed one does not stop the commands
    // after it.
    if (StartProcess(program, arguments) > 0) options_->state_flags |= kStFinalShown;
  }
}

}  // namespace driverwizard
