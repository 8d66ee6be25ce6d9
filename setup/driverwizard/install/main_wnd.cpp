#include "setup/driverwizard/install/main_wnd.h"

#include <cstring>
#include <filesystem>

#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/user_locale.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "setup/driverwizard/app/setup_app.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/kick_module.h"
#include "setup/driverwizard/install/language_dialog.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/registry/registry_if.h"
#include "setup/driverwizard/script/script_file_if.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/ui/info_dlg.h"
#include "setup/driverwizard/ui/la_dlg.h"
#include "setup/driverwizard/ui/printer_cstm_page.h"
#include "setup/driverwizard/ui/prp_sheet_ex.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;
constexpr const char* kClass = "CMainWnd";
constexpr char kInstallerMutex[] = "Global\\NorvoPrinterInstaller";
constexpr char kBusyMarker[] = "Global\\NorvoOmataseMutex";
// State bit: a kick module's error message is up; steps wait.
constexpr std::uint32_t kStDeferMessages = 0x100000;
constexpr unsigned kMsgModuleCompletion = 0x7FF1;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

bool FileExists(const std::u16string& path) { return !path.empty() && PathExists(path, false) != 0; }

}  // namespace

CMainWnd::CMainWnd(CSetupOptions* options, CLogFile* log, CScriptFileIF* script)
    : options_(options), log_(log), script_(script) {}

CMainWnd::~CMainWnd() {
  // The dialogs go before the window; the information dialog removes the
  // animation files it wrote.
  sheet_.reset();
  la_dlg_.reset();
  info_dlg_.reset();
}

bool CMainWnd::Create() {
  if (log_) log_->PrivateIn(kClass, "Create");
  ui::WNDCLASSEXW c{};
  c.lpfnWndProc = ui::StandardWindowProc;
  c.lpszClassName = kMainWndClass;
  // The window's face while the steps run.
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(ui::COLOR_BTNFACE + 1));
  ui::RegisterClassExW(&c);
  options_->state_flags &= ~kStWindowMade;
  const ui::RECT r{0, 0, 480, 160};
  const bool made = CreateEx(0, kMainWndClass, u"", ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, r, nullptr, 0) != 0;
  if (made) {
    ShowWindow(ui::SW_HIDE);
    options_->state_flags |= kStWindowMade;
    options_->main_window = m_hWnd;
    for (const auto& e : options_->printers) e->SetMainWindow(m_hWnd);
    if (log_)
      log_->Message("メインウィンドウ作成。hWnd=0x%#x(%d)", static_cast<unsigned>(ui::IdOfHandle(m_hWnd)),
                    static_cast<int>(ui::IdOfHandle(m_hWnd)));
  }
  if (log_) log_->PrivateOut(kClass, "Create", "%d", made ? 1 : 0);
  return made;
}

void CMainWnd::PostNcDestroy() { ui::PostQuitMessage(0); }

CPrinter* CMainWnd::Selected() const {
  const std::int32_t i = options_->selected_printer;
  if (i < 0 || static_cast<std::size_t>(i) >= options_->printers.size()) return nullptr;
  return options_->printers[static_cast<std::size_t>(i)].get();
}

void CMainWnd::Next(unsigned msg, ui::WPARAM w, ui::LPARAM l) { PostMessage(msg, w, l); }

void CMainWnd::ExitWnd(bool going_on) {
  if (log_) log_->PrivateIn(kClass, "ExitWnd", "bSts=%d", going_on ? 1 : 0);
}

void CMainWnd::Fail(std::uint16_t number, const char* reason, const char16_t* text1) {
  if (log_) log_->Message("%s為処理を中断します。", reason);
  options_->SetFinalMessage(number, ui::MB_ICONEXCLAMATION, text1);
  options_->exit_code = kExitFailed;
  Next(ui::WM_CLOSE);
}

ui::LRESULT CMainWnd::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if ((options_->state_flags & kStDeferMessages) && msg >= ui::WM_USER) {
    deferred_.push_back({msg, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(l)});
    return 0;
  }
  switch (msg) {
    case kMsgNextKickModule: OnNextKickModule(w, l); return 0;
    case kMsgCompleteKickModule: OnCompleteKickModule(w, l); return 0;
    case kMsgModuleCompletion: return OnOutputKickModuleMessage(w, l);
    case ui::WM_CLOSE: OnClose(); return 0;
    case kMsgSetInfoDlgMsg:
    case kMsgSetInfoDlgWnd:
    case kMsgShowInfoDlg:
    case kMsgHideInfoDlg:
    case kMsgKeepResponsive:
      RelayInfoDlg(msg, w, l);
      return 0;
    case kMsgDuplicationError: return OnDuplicationError();
    case kMsgDifxLog:
      if (log_ && w && l)
        log_->Step("CDIFxFunc", "Log", "%s:%s", U8(reinterpret_cast<const char16_t*>(w)).c_str(),
                   U8(reinterpret_cast<const char16_t*>(l)).c_str());
      return 0;
    case kMsgInitMainWnd: OnInitMainWnd(); return 0;
    case kMsgStartUp: OnStartUp(); return 0;
    case kMsgCheckSetup: return OnCheckSetup();
    case kMsgWaitBusyMarker: return OnWaitBusyMarker();
    case kMsgShowLangDlg: OnShowLangDlg(); return 0;
    case kMsgShowLADlg: OnShowLADlg(); return 0;
    case kMsgApplicationInstall: OnApplicationInstall(); return 0;
    case kMsgPrinterInstall: OnPrinterInstall(); return 0;
    case kMsgSetPrinterData: OnSetPrinterData(); return 0;
    case kMsgInstallUninstaller: OnInstallUninstaller(); return 0;
    case kMsgEntryAddRegistry: OnEntryAddRegistry(w); return 0;
    case kMsgKickModule: OnKickModule(w); return 0;
    case kMsgSetKickModuleName:
      if (w) kick_module_name_ = reinterpret_cast<const char16_t*>(w);
      return 0;
    case kMsgMakeShortcut: OnMakeShortcut(w); return 0;
    case kMsgExitWnd: Next(ui::WM_CLOSE); return 0;
    case kMsgNextUninstall: OnNextUninstall(); return 0;
    case kMsgPreKickModule: OnPreKickModule(); return 0;
    case kMsgCheckUninstall: OnCheckUninstall(); return 0;
    case kMsgPrinterUninstall: OnPrinterUninstall(); return 0;
    case kMsgDriverUninstall: OnDriverUninstall(); return 0;
    case kMsgApplicationUninstall: OnApplicationUninstall(); return 0;
    case kMsgShortcutUninstall: OnShortcutUninstall(); return 0;
    case kMsgDirectoryUninstall: OnDirectoryUninstall(); return 0;
    case kMsgResetDefaultPrinter: OnResetDefaultPrinter(); return 0;
    case kMsgUninstallerUninstall: OnUninstallerUninstall(); return 0;
    case kMsgRestartNeeded: options_->state_flags |= kStRestartSharedFiles; return 0;
    case kMsgGetWndHandle:
      if (w == 0) return static_cast<ui::LRESULT>(ui::IdOfHandle(m_hWnd));
      if (w == 1 && info_dlg_ && info_dlg_->m_hWnd) return reinterpret_cast<ui::LRESULT>(info_dlg_->m_hWnd);
      return 0;
    default: break;
  }
  return CWnd::WindowProc(msg, w, l);
}

void CMainWnd::OnInitMainWnd() {
  if (log_) log_->PrivateIn(kClass, "OnInitMainWnd");
  SetWindowText(options_->caption);
  const bool silent = options_->Silent();
  if (!silent) {
    ui::RECT r{};
    GetWindowRect(&r);
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    ui::RECT desk{};
    ui::GetWindowRect(ui::GetDesktopWindow(), &desk);
    SetWindowPos(nullptr, desk.left + (desk.right - desk.left - cx) / 2, desk.top + (desk.bottom - desk.top - cy) / 2,
                 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    ShowWindow(ui::SW_SHOW);
  }
  if (!(options_->state_flags & kStNoCopyGauge)) CreateInfoDlg();
  bool ready = false;
  if (!silent) {
    const bool p = (options_->switch_flags & (kSwPNoValue | kSwPValues)) != 0;
    const bool choice = options_->ChoiceMode() && (options_->switch_flags & kSwPValues);
    ready = (!p || choice) ? CreatePrpSheet() : true;
  }
  ExitWnd(ready || silent);
  if (ready || silent) {
    Next(kMsgStartUp);
  } else {
    options_->SetFinalMessage(1118, ui::MB_ICONEXCLAMATION, nullptr);
    options_->exit_code = kExitFailed;
    Next(ui::WM_CLOSE);
  }
}

void CMainWnd::OnStartUp() {
  if (log_) log_->PrivateIn(kClass, "OnStartUp");
  const bool p = (options_->switch_flags & (kSwPNoValue | kSwPValues)) != 0;
  const bool choice = options_->ChoiceMode() && (options_->switch_flags & kSwPValues);
  if (!p || (options_->Removal() && choice && !options_->Silent())) {
    // The user's choices on the sheet take the run on from here.
    if (!sheet_ || sheet_->m_hWnd == nullptr) {
      ExitWnd(false);
      Fail(1118, "プロパティシートが作成できない");
      return;
    }
    sheet_->ShowWindow(ui::SW_SHOW);
    sheet_->SetWindowPos(nullptr, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    ExitWnd(true);
    return;
  }
  const bool go = SendMessage(kMsgCheckSetup) != 0;
  ExitWnd(go);
  Next(go ? (options_->Removal() ? kMsgCheckUninstall : kMsgShowLangDlg) : ui::WM_CLOSE);
}

int CMainWnd::OnCheckSetup() {
  if (log_) log_->PrivateIn(kClass, "OnCheckSetup");
  CPrinter* e = Selected();
  if (e == nullptr) {
    Fail(1100, "インストール対象がない");
    return 0;
  }
  if (options_->switch_flags & kSwF) e->SetSourceFolder();
  if (options_->state_flags & kStDependentDriver) return 1;
  if (!installer_mutex_) {
    installer_mutex_ = zel::NamedMutex::Create(kInstallerMutex);
    if (installer_mutex_) installer_mutex_->Lock(0);
  }
  if (!(options_->switch_flags & kSwNdi)) {
    std::u16string library;
    if ((options_->switch_flags & kSwDif) && FileExists(options_->difx_library)) {
      library = options_->difx_library;
    } else {
      options_->switch_flags &= ~kSwDif;
      JoinPath(options_->program_folder, &library, u"NV_DIFX01.so", 260);
      if (!FileExists(library)) JoinPath(options_->program_folder, &library, u"DIFxAPI.so", 260);
    }
    options_->difx_library = library;
    if (!FileExists(library) && !options_->Removal()) {
      options_->SetFinalMessage(1102, ui::MB_ICONEXCLAMATION, nullptr);
      options_->exit_code = kExitFailed;
      if (log_) log_->Message("DIFxライブラリがない為処理を中断します。%s", U8(library).c_str());
      return 0;
    }
  }
  if ((options_->switch_flags & kSwB) && (e->flags & kPrnQueuePresent)) {
    SendDeviceOpStatus(kDevOpDriverPresent);
    if (!(options_->switch_flags & kSwNld)) ShowLanguageDlg(0);
    options_->state_flags |= kStNoMoreMessages;
    options_->SetFinalMessage(1125, ui::MB_ICONEXCLAMATION, nullptr);
    options_->exit_code = kExitFailed;
    return 0;
  }
  // Pre-removal check: a [preuninstall] driver whose queues are in use
  // stops the run.
  if (const int r = e->CheckPreUninstall(); r != 0) return r;
  options_->SetFinalMessage(1110, ui::MB_ICONEXCLAMATION, nullptr);
  options_->exit_code = kExitFailed;
  return 0;
}

int CMainWnd::OnWaitBusyMarker() {
  if (!busy_marker_waited_) {
    for (int i = 0; i < 61 && zel::NamedMutex::Open(kBusyMarker); ++i) {
      ui::UiSleep(1000);
      SendMessage(kMsgKeepResponsive);
    }
    busy_marker_waited_ = true;
  }
  return 1;
}

void CMainWnd::OnShowLangDlg() {
  if (log_) log_->PrivateIn(kClass, "OnShowLangDlg");
  if (!(options_->switch_flags & kSwNld) && ShowLanguageDlg(options_->Silent() ? 0 : 5)) {
    script_->MakeDiscriminationTbl();
    std::u16string caption;
    if (script_->IsCustom(&caption) && !caption.empty()) {
      options_->caption = caption;
      SetWindowText(caption);
    }
  }
  ExitWnd(true);
  if (options_->switch_flags & kSwNola) {
    Next(kMsgKickModule, 1);
  } else {
    Next(kMsgShowLADlg);
  }
}

void CMainWnd::OnShowLADlg() {
  if (log_) log_->PrivateIn(kClass, "OnShowLADlg");
  CPrinter* e = Selected();
  std::u16string path;
  if (e != nullptr && e->GetLAFilePath(&path) && !path.empty()) {
    // The dialog goes on with the run itself (Accept) or ends it (Decline).
    la_dlg_ = std::make_unique<CLADlg>(UiContext{options_, log_, script_, &metrics_});
    if (!la_dlg_->CreateDlg(this)) {
      la_dlg_.reset();
      ExitWnd(false);
      options_->SetFinalMessage(1118, ui::MB_ICONEXCLAMATION, nullptr);
      options_->exit_code = kExitFailed;
      Next(ui::WM_CLOSE);
      return;
    }
    la_dlg_->ShowWindow(ui::SW_SHOW);
    ExitWnd(true);
    return;
  }
  ExitWnd(true);
  Next(kMsgKickModule, 1);
}

void CMainWnd::OnKickModule(ui::WPARAM before) {
  if (log_) log_->PrivateIn(kClass, "OnKickModule", "%d", static_cast<int>(before));
  if (before == 1) {
    if (!KickModule(true)) Next(kMsgApplicationInstall);
  } else if (before == 0) {
    if (!KickModule(false)) Next(kMsgEntryAddRegistry, 1);
  }
  ExitWnd(true);
}

bool CMainWnd::KickModule(bool before) {
  if (log_) log_->PrivateIn(kClass, "KickModule", "bBefore=%d", before ? 1 : 0);
  CPrinter* e = Selected();
  const bool restored = e != nullptr && e->result == 14;
  if (options_->switch_flags & kSwSkips) {
    if (!before && !restored) {
      SendDeviceOpStatus(kDevOpModulesSkipped);
      SendPrinterName();
    }
    if (log_) log_->PrivateOut(kClass, "KickModule", "%d", 0);
    return false;
  }
  std::vector<KickModuleRecord> groups;
  if (e != nullptr && script_ != nullptr) script_->GetKickModule(e->driver_name, e->script_index, &groups, before);
  bool any_module = false;
  bool status_set = false;
  std::uint32_t status = kDevOpDone;
  for (const KickModuleRecord& g : groups) {
    for (const ModuleEntry& m : g.modules) {
      any_module = true;
      const std::u16string file = m.file.value_or(u"");
      if (!zel::EqualsNoCase(file, u"deviceop.exe")) continue;
      if (options_->ChoiceMode() || (options_->state_flags & kStCustomPageOffered) ||
          (e->result == 14 || e->result == kResAlternativeQueue)) {
        status = kDevOpNotRun;
        status_set = true;
      } else if (options_->q_list.FindString(file, true)) {
        status = kDevOpSkipped;
        status_set = true;
      } else if (e->result == 0 || e->result == 1 || e->result == 8) {
        // deviceop runs and reports itself.
      } else {
        status = kDevOpFailure;
        status_set = true;
      }
    }
  }
  if (!before && !restored) {
    if (status_set) {
      SendDeviceOpOption(e->inf_path);
      SendDeviceOpStatus(status);
      SendPrinterName();
    } else if (!any_module) {
      SendDeviceOpStatus(kDevOpDone);
      SendPrinterName();
    }
  }
  // Groups with modules to run, each on its own threads, in group order.
  auto& phase = before ? pre_modules_ : post_modules_;
  phase.clear();
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    KickModuleRecord run;
    run.flags = groups[gi].flags;
    for (const ModuleEntry& m : groups[gi].modules) {
      const std::u16string file = m.file.value_or(u"");
      const bool deviceop = zel::EqualsNoCase(file, u"deviceop.exe");
      if (deviceop ? status_set : options_->q_list.FindString(file, true) != 0) continue;
      ModuleEntry filled = m;
      if (filled.command_line) e->FillKickOptions(&*filled.command_line);
      run.modules.push_back(std::move(filled));
    }
    if (run.modules.empty()) continue;
    phase.push_back(std::make_unique<CKickModule>(options_, log_, m_hWnd, std::move(run),
                                                  static_cast<std::uint32_t>(phase.size()),
                                                  before ? kKickBefore : 0));
  }
  const bool started = !phase.empty();
  if (started) ResumeFrom(phase, 0);
  if (log_) log_->PrivateOut(kClass, "KickModule", "%d", started ? 1 : 0);
  return started;
}

void CMainWnd::ResumeFrom(std::vector<std::unique_ptr<CKickModule>>& groups, std::size_t index) {
  for (std::size_t i = index; i < groups.size(); ++i) {
    if (!groups[i]) continue;
    groups[i]->Resume();
    if (!(groups[i]->Flags() & kKickAllAtOnce)) break;
  }
}

void CMainWnd::PhaseEnded(bool before) {
  if (before) {
    Next(kMsgApplicationInstall);
  } else {
    Next(kMsgEntryAddRegistry, 1);
  }
}

void CMainWnd::OnNextKickModule(ui::WPARAM index, ui::LPARAM bits) {
  if (log_) log_->PrivateIn(kClass, "OnNextKickModule", "%d,%d", static_cast<int>(index), static_cast<int>(bits));
  const bool before = (bits & kKickBefore) != 0;
  auto& phase = before ? pre_modules_ : post_modules_;
  if (index >= phase.size() || !phase[index]) return;
  CPrinter* e = Selected();
  for (const ModuleEntry& m : phase[index]->Record().modules)
    if (e && zel::EqualsNoCase(m.file.value_or(u""), u"deviceop.exe")) {
      SendDeviceOpOption(e->inf_path);
      SendPrinterName();
    }
  phase[index].reset();
  bool left = false;
  for (const auto& g : phase) left = left || g != nullptr;
  if (!left) {
    phase.clear();
    PhaseEnded(before);
    return;
  }
  ResumeFrom(phase, index + 1);
}

void CMainWnd::OnCompleteKickModule(ui::WPARAM index, ui::LPARAM bits) {
  if (log_) log_->PrivateIn(kClass, "OnCompleteKickModule", "%d,%d", static_cast<int>(index), static_cast<int>(bits));
  const bool before = (bits & kKickBefore) != 0;
  auto& phase = before ? pre_modules_ : post_modules_;
  if (index >= phase.size()) return;
  const bool last = index + 1 == phase.size();
  phase[index].reset();
  bool left = false;
  for (const auto& g : phase) left = left || g != nullptr;
  if (!left) phase.clear();
  if (last) PhaseEnded(before);
}

int CMainWnd::OnOutputKickModuleMessage(ui::WPARAM w, ui::LPARAM l) {
  if (log_) log_->PrivateIn(kClass, "OnOutputKickModuleMessage", "%d,%d", static_cast<int>(w), static_cast<int>(l));
  std::u16string name;
  GetFileNameOfPath(&name, kick_module_name_);
  const bool deviceop = zel::EqualsNoCase(name, u"deviceop.exe");
  CPrinter* e = Selected();
  switch (w) {
    case 1:
    case 2:
      if (deviceop && e) e->flags |= kPrnInstalled;
      if (w == 2) options_->state_flags |= kStRestartApplications;
      break;
    case 3: {
      // While the message is up, the steps that arrive wait.
      options_->state_flags |= kStDeferMessages;
      const std::u16string number = zel::ToUtf16(std::to_string(static_cast<long>(l)));
      options_->MessageById(450, ui::MB_ICONEXCLAMATION, m_hWnd, number.c_str(), name.c_str());
      options_->state_flags &= ~kStDeferMessages;
      std::vector<Deferred> waiting;
      waiting.swap(deferred_);
      for (const Deferred& d : waiting) PostMessage(d.msg, d.w, d.l);
      break;
    }
    case 5: {
      const auto number = static_cast<std::uint16_t>(l & 0xFFFF);
      const auto type = static_cast<std::uint32_t>((l >> 16) & 0xFFFF);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%#x", number);
      const std::string text = hex;
      if (options_->QuietInstall() && !text.empty() && text.back() == '0') {
        options_->state_flags |= kStNoMoreMessages;
      } else {
        options_->SetFinalMessage(number, type, nullptr);
        options_->state_flags |= kStFinalFixed;
      }
      break;
    }
    case 102:
      options_->SetFinalMessage(static_cast<std::uint16_t>(l & 0xFFFF), static_cast<std::uint32_t>((l >> 16) & 0xFFFF),
                                nullptr);
      options_->state_flags |= kStNoMoreMessages;
      break;
    default: break;
  }
  return 1;
}

void CMainWnd::OnApplicationInstall() {
  if (log_) log_->PrivateIn(kClass, "OnApplicationInstall");
  CPrinter* e = Selected();
  if (e != nullptr) e->PreUninstall();
  // The applications of the entry join the run with their own entries.
  std::uint16_t failure = 0;
  if (e != nullptr && e->driver_apps) {
    for (std::size_t i = 0; i < e->driver_apps->GetSize() && failure == 0; ++i) {
      CApplication* app = FindApplication(options_, e->driver_apps->StringAt(i));
      if (app == nullptr || app->Install(e->driver_name.c_str())) {
        if (app && log_) log_->Step(kClass, "OnApplicationInstall", "%s: %d", U8(app->key_name).c_str(), app->result);
        continue;
      }
      switch (app->result) {
        case kAppResCommitFailed: failure = 1109; break;
        case kAppResSourceMissing: failure = 1108; break;
        case kAppResFolderFailed: failure = 1107; break;
        case 5: failure = 1122; break;
        default: break;
      }
    }
  }
  ExitWnd(failure == 0);
  if (failure != 0) {
    if (log_) log_->Message("アプリケーションがインストールできない為処理を中断します。");
    options_->SetFinalMessage(failure, ui::MB_ICONEXCLAMATION, nullptr);
    options_->exit_code = kExitFailed;
    Next(kMsgExitWnd);
    return;
  }
  Next(kMsgPrinterInstall);
}

void CMainWnd::OnPrinterInstall() {
  if (log_) log_->PrivateIn(kClass, "OnPrinterInstall");
  CPrinter* e = Selected();
  if (e == nullptr) {
    ExitWnd(false);
    Fail(1127, "インストール対象がない");
    return;
  }
  std::uint16_t failure = 0;
  bool done = false;
  // A name the user typed goes to the print UI as a value and names the
  // queue's folder: one it cannot be is refused before anything goes in.
  if (!(e->flags & kPrnNetwork) && !IsPrinterNameAllowed(e->queue_name)) {
    if (log_) log_->Message("プリンタ名が使用できない為処理を中断します。%s", U8(e->queue_name).c_str());
    failure = 1127;
  }
  if (failure == 0 && !(options_->switch_flags & kSwNdi)) e->OtherDriverInstall();
  if (failure == 0 && (e->flags & kPrnPreUninstalled)) {
    switch (e->result) {
      case 6: failure = 1126; break;
      case 16: failure = 1110; break;
      case 17: failure = 1128; break;
      case 14:
        e->flags |= kPrnDone | kPrnInstalled;
        SendDeviceOpOption(e->inf_path);
        SendDeviceOpStatus(kDevOpNotRun);
        SendPrinterName();
        Next(kMsgEntryAddRegistry, 0);
        done = true;
        break;
      case 9:
      case 10:
      case 15: break;
      // A state the pre-removal does not handle installs nothing.
      default: failure = 1127; break;
    }
  }
  if (!done && failure == 0) {
    e->InstallDriver();
    switch (e->result) {
      case 0:
      case 1:
      case 8:
      case 18:
        e->flags |= kPrnDone | kPrnInstalled;
        Next(kMsgEntryAddRegistry, 0);
        break;
      case 9:
      case 10:
        e->flags |= kPrnDone;
        SendDeviceOpStatus(kDevOpDone);
        Next(kMsgEntryAddRegistry, 0);
        break;
      case 6: failure = 1126; break;
      default: failure = 1127; break;
    }
  }
  ExitWnd(failure == 0);
  if (failure != 0) {
    SendDeviceOpStatus(kDevOpFailure);
    if (log_) log_->Message("プリンタドライバがインストールできない為処理を中断します。%s", U8(e->driver_name).c_str());
    options_->SetFinalMessage(failure, ui::MB_ICONEXCLAMATION, e->driver_name.c_str());
    options_->exit_code = kExitFailed;
    Next(ui::WM_CLOSE);
  }
}

void CMainWnd::OnEntryAddRegistry(ui::WPARAM timing) {
  if (log_) log_->PrivateIn(kClass, "OnEntryAddRegistry", "%d", static_cast<int>(timing));
  if (timing != 0 && timing != 1) return;
  if (CPrinter* e = Selected()) e->AddRegistry(static_cast<std::uint16_t>(timing));
  ExitWnd(true);
  if (timing == 0) {
    Next(kMsgKickModule, 0);
  } else {
    Next(kMsgSetPrinterData);
  }
}

void CMainWnd::OnSetPrinterData() {
  if (log_) log_->PrivateIn(kClass, "OnSetPrinterData");
  SendMessage(kMsgSetInfoDlgMsg, 610, 0);
  SendMessage(kMsgShowInfoDlg, 9, 0x40001);
  if (CPrinter* e = Selected()) {
    if (e->flags & kPrnAppOnly) {
      SetDependentDriver(options_, log_);
    } else if (e->flags & kPrnDone) {
      e->SetPrinterData();
      // The applications installed with the driver: linked to it, their
      // colour profiles installed for its queues.
      if (e->driver_apps)
        for (std::size_t i = 0; i < e->driver_apps->GetSize(); ++i) {
          SendMessage(kMsgKeepResponsive);
          CApplication* app = FindApplication(options_, e->driver_apps->StringAt(i));
          if (app == nullptr || !(app->flags & kAppInstalledNow)) continue;
          app->LinkPrinterDriver(e->driver_name);
          app->SetColorProfile(e->driver_name);
        }
    }
    e->EntryUninstallFilesEx();
    e->EntryUninstallSettings();
  }
  SendMessage(kMsgHideInfoDlg, 9, 1000);
  ExitWnd(true);
  Next(kMsgMakeShortcut, 0);
}

void CMainWnd::OnMakeShortcut(ui::WPARAM pass) {
  if (log_) log_->PrivateIn(kClass, "OnMakeShortcut", "%d", static_cast<int>(pass));
  if (CPrinter* e = Selected()) e->SetProgman(static_cast<int>(pass));
  if (pass == 0 || pass == 1) {
    ExitWnd(true);
    Next(kMsgMakeShortcut, pass + 1);
    return;
  }
  if (pass != 2) return;
  ExitWnd(true);
  if (options_->switch_flags & kSwPValues) {
    for (std::size_t i = 0; i < options_->printers.size(); ++i) {
      const CPrinter& p = *options_->printers[i];
      if ((p.flags & kPrnSelected) && !(p.flags & kPrnDone)) {
        options_->selected_printer = static_cast<std::int32_t>(i);
        options_->switch_flags |= kSwNola;
        options_->switch_flags &= ~kSwB;
        Next(kMsgStartUp);
        return;
      }
    }
  }
  Next(kMsgInstallUninstaller);
}

void CMainWnd::OnInstallUninstaller() {
  if (log_) log_->PrivateIn(kClass, "OnInstallUninstaller");
  SetupUninstallRecord record;
  bool have = false;
  if (script_ != nullptr) {
    CPrinter* e = Selected();
    const std::u16string key = options_->uninstall_key;
    const std::size_t cut = key.find_last_of(u"\\");
    const std::u16string entry = cut == std::u16string::npos ? key : key.substr(cut + 1);
    have = (e != nullptr && script_->GetSetupUninstall2(entry, &record)) || script_->GetSetupUninstall(&record);
  }
  if (have && !(options_->switch_flags & kSwNur)) {
    CRegistryIF reg(options_, log_);
    reg.ReplaceUninstallerStore(record);
  }
  options_->SetFinalMessage(1000, ui::MB_ICONINFORMATION, nullptr);
  options_->exit_code = kExitCompleted;
  if (options_->QuietInstall() &&
      ((options_->state_flags & (kStRestartSharedFiles | kStRestartApplications)) ||
       !(options_->state_flags & kStFinalFixed)))
    options_->state_flags |= kStNoMoreMessages;
  ExitWnd(true);
  Next(ui::WM_CLOSE);
}

void CMainWnd::OnClose() {
  if (closed_) return;
  closed_ = true;
  if (log_) log_->PrivateIn(kClass, "OnClose");
  if (info_dlg_ && info_dlg_->m_hWnd) info_dlg_->SendMessage(kMsgInfoExitWnd);
  if (la_dlg_ && la_dlg_->m_hWnd) la_dlg_->SendMessage(kMsgInfoExitWnd);
  if (options_->Removal()) StartUninstallCommands();
  if (installer_mutex_) {
    installer_mutex_->Unlock();
    installer_mutex_.reset();
  }
  options_->ShowFinalMessage(m_hWnd);
  options_->main_window = nullptr;
  DestroyWindow();
}

bool CMainWnd::CreatePrpSheet() {
  if (log_) log_->PrivateIn(kClass, "CreatePrpSheet");
  if (sheet_) return sheet_->m_hWnd != nullptr;
  sheet_ = std::make_unique<CPrpSheetEx>(UiContext{options_, log_, script_, &metrics_}, options_->caption, this);
  return (options_->state_flags & kStWindowMade) != 0;
}

bool CMainWnd::CreateInfoDlg() {
  if (log_) log_->PrivateIn(kClass, "CreateInfoDlg");
  info_dlg_ = std::make_unique<CInfoDlg>(UiContext{options_, log_, script_, &metrics_});
  if (!info_dlg_->CreateDlg(this)) {
    info_dlg_.reset();
    return false;
  }
  return true;
}

void CMainWnd::RelayInfoDlg(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  // Nothing while APD is set, with NOCOPYGAUGE or without the dialog.
  if ((options_->switch_flags & kSwApd) || (options_->state_flags & kStNoCopyGauge) || !info_dlg_ ||
      info_dlg_->m_hWnd == nullptr)
    return;
  const auto lw = static_cast<std::uintptr_t>(l);
  switch (msg) {
    case kMsgSetInfoDlgMsg: {
      std::u16string text;
      if (l != 0) text = reinterpret_cast<const char16_t*>(l);
      else if (script_ != nullptr) script_->GetScriptMsg(static_cast<std::uint16_t>(w), &text);
      info_dlg_->SetMessage(text);
      break;
    }
    case kMsgSetInfoDlgWnd: info_dlg_->SetParentWnd(reinterpret_cast<ui::HWND>(w)); break;
    case kMsgShowInfoDlg:
      info_dlg_->ShowInfoDlg(static_cast<std::uint32_t>(w), ui::LOWORD(lw), ui::HIWORD(lw));
      break;
    case kMsgHideInfoDlg: info_dlg_->HideInfoDlg(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(l)); break;
    case kMsgKeepResponsive: info_dlg_->SendMessage(kMsgInfoPump); break;
    default: break;
  }
}

int CMainWnd::OnDuplicationError() {
  if (log_) log_->PrivateIn(kClass, "OnDuplicationError");
  ForceForegroundWindow(m_hWnd);
  ui::SetActiveWindow(m_hWnd);
  return 1;
}

bool CMainWnd::CallerNotified() const {
  return (options_->switch_flags & kSwCdi) && (options_->switch_flags & kSwW32) && options_->caller_window != 0;
}

void CMainWnd::SendCallerText(const std::string& text) {
  if (!CallerNotified()) return;
  auto mapping = zel::SharedMemory::Create(kCallerMappingName, text.size() + 2);
  if (!mapping) return;
  std::memset(mapping->Data(), 0, text.size() + 2);
  std::memcpy(mapping->Data(), text.data(), text.size());
  ui::SendMessageW(ui::HandleFromId(options_->caller_window), kMsgCallerText, 1, 0);
  if (log_) log_->Step(kClass, "SendCallerText", "%s", text.c_str());
}

void CMainWnd::SendPrinterName() {
  const CPrinter* e = Selected();
  std::string ansi;
  ToAnsi(u"PRINTER_QUEUE_NAME=" + (e ? e->queue_name : std::u16string()), &ansi, 0x10000);
  SendCallerText(ansi);
}

void CMainWnd::SendDeviceOpOption(const std::u16string& inf) {
  std::string ansi;
  ToAnsi(u"DEVOP_OPT_INF=/INF:\"" + inf + u"\"", &ansi, 0x10000);
  SendCallerText(ansi);
}

void CMainWnd::SendDeviceOpStatus(std::uint32_t status) {
  if (!CallerNotified()) return;
  ui::SendMessageW(ui::HandleFromId(options_->caller_window), kMsgCallerStatus, 1, status);
  if (log_) log_->Step(kClass, "SendDeviceOpStatus", "%u", status);
}

bool CMainWnd::ShowLanguageDlg(std::uint32_t mode) {
  if (log_) log_->PrivateIn(kClass, "ShowLanguageDlg", "%u", mode);
  CPrinter* e = Selected();
  std::u16string source;
  CPtrArrayEx list;
  bool changed = false;
  if (e != nullptr && script_ != nullptr && script_->GetLCIDs(e->driver_name, e->script_index, &source, &list)) {
    std::vector<std::uint32_t> languages;
    for (std::size_t i = 0; i < list.GetSize(); ++i)
      languages.push_back(static_cast<std::uint32_t>(ParseNumberText(list.StringAt(i))));
    const std::uint32_t current =
        (options_->switch_flags & kSwLid) ? options_->language : zel::UserLanguageId();
    std::u16string texts[4];
    texts[0] = options_->caption;
    script_->GetScriptMsg(572, &texts[1]);
    script_->GetScriptMsg(573, &texts[2]);
    script_->GetScriptMsg(500, &texts[3]);
    const char16_t* text_ptrs[4] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str()};
    const LanguageDialogRecord record{1,
                                      static_cast<std::uint32_t>(ui::IdOfHandle(m_hWnd)),
                                      current,
                                      source.c_str(),
                                      mode,
                                      static_cast<std::uint32_t>(languages.size()),
                                      languages.data(),
                                      4,
                                      text_ptrs};
    std::u16string module_name, path;
    script_->GetScriptMsg(570, &module_name);
    JoinPath(options_->program_folder, &path, module_name, 260);
    if (zel::ModuleHandle module = zel::LoadModule(FsPath(path))) {
      auto call = zel::GetModuleFunction<DriverInstallExtensionFn>(module, "DriverInstallExtensionW");
      std::uint32_t chosen = current;
      if (call != nullptr && call(module, 1, &record, &chosen) == 0 && chosen != current) {
        const unsigned primary = chosen & 0x3FF;
        const bool right_to_left = primary == 0x01 || primary == 0x29;
        if (!right_to_left || ui::GetSystemMetrics(74) != 0) {
          if (log_) log_->Message("インストール言語が変更されました。LCID=0x%08lX", static_cast<unsigned long>(chosen));
          options_->language = static_cast<std::uint16_t>(chosen);
          options_->switch_flags |= kSwLid;
          changed = true;
        }
      }
      zel::FreeModule(module);
    }
  }
  if (log_) log_->PrivateOut(kClass, "ShowLanguageDlg", "%d", changed ? 1 : 0);
  return changed;
}

}  // namespace driverwizard
