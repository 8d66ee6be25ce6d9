#include "setup/driverwizard/app/setup_app.h"

#include "platform/ui/classlib/wnd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/os_version.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "platform/user_locale.h"
#include "setup/driverwizard/app/switches.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/install/application.h"
#include "setup/driverwizard/install/install_data.h"
#include "setup/driverwizard/install/main_wnd.h"
#include "setup/driverwizard/install/printer.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;

constexpr const char* kClass = "CSetupApp";
// GetSystemMetrics index of the Middle-East support (the layer answers 0).
constexpr int kSmMidEastEnabled = 74;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

std::u16string ProgramPath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::u16string() : PathText(p);
}

bool IsRightToLeftLanguage(std::uint16_t language) {
  const unsigned primary = language & 0x3FF;
  return primary == 0x01 || primary == 0x29;
}

std::uint32_t OsPart(const std::u16string& text) {
  if (text.empty()) return kOsNotGiven;
  const bool hex = text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  const char16_t first = hex ? text[2] : text[0];
  const bool digit = (first >= u'0' && first <= u'9') || (hex && ((first >= u'a' && first <= u'f') ||
                                                                  (first >= u'A' && first <= u'F')));
  if (!digit) return kOsNotGiven;
  return ParseNumber(hex ? 0 : 10, text);
}

}  // namespace

// The record, the log and the script reader (the start's first step).
CSetupApp::CSetupApp(std::u16string command_line)
    : command_line_(std::move(command_line)),
      options_(std::make_unique<CSetupOptions>()),
      log_(std::make_unique<CLogFile>(&log_level_, &options_->switch_flags)),
      script_(std::make_unique<CScriptFileIF>(options_.get(), log_.get())) {}

CSetupApp::~CSetupApp() {
  if (wnd_ && wnd_->m_hWnd) wnd_->DestroyWindow();
  wnd_.reset();
  SetAppContext(CmnContext{});
}

bool CSetupApp::Fail(std::uint16_t number, const char* reason) {
  if (log_) log_->Message("%s為処理を中断します。", reason);
  OutputNoWndMsg(number);
  options_->SetFinalMessage(number, ui::MB_ICONWARNING, nullptr);
  options_->exit_code = kExitFailed;
  return false;
}

bool CSetupApp::FailWithoutInstall() {
  // An application whose printer drivers are all missing names them.
  for (const auto& e : options_->printers) {
    if (!(e->flags & kPrnAppOnly) || !e->driver_apps) continue;
    for (std::size_t i = 0; i < e->driver_apps->GetSize(); ++i) {
      const CApplication* app = FindApplication(options_.get(), e->driver_apps->StringAt(i));
      if (app == nullptr || app->result != kAppResNoDependentDriver || !app->dependent_drivers) continue;
      const CPtrArrayEx& drivers = *app->dependent_drivers;
      const std::uint16_t number = drivers.GetSize() == 1 ? 1115 : 1116;
      std::u16string names;
      for (std::size_t d = 0; d < drivers.GetSize(); ++d) names += (d ? u"," : u"") + std::u16string(drivers.StringAt(d));
      std::u16string text;
      script_->GetScriptMsg(number, &text);
      ReplaceAll(&text, u"%1", names);
      if (log_) log_->Message("プリンタドライバがインストールされていない為処理を中断します。%s", U8(names).c_str());
      options_->SetFinalMessage(number, ui::MB_ICONWARNING, names.c_str());
      options_->exit_code = kExitFailed;
      OutputNoWndMsg(text);
      return false;
    }
  }
  return Fail(1100, "インストール対象がない");
}

bool CSetupApp::InitInstance() {
  // 1. The record, the log and the script reader are made with the object.
  SetAppContext(CmnContext{log_.get(), options_.get()});

  // 2. Switch R decides where the settings come from; NODISP with P keeps
  // the start's failures silent before the switches are read, and W32
  // names the caller that learns of them.
  if (FindSwitch(command_line_, u"R", nullptr, nullptr)) options_->switch_flags |= kSwR;
  {
    std::vector<std::u16string> values;
    std::size_t length = 0;
    if (FindSwitch(command_line_, u"W32", &values, &length) && length > 0) {
      options_->caller_window = static_cast<std::uint32_t>(ParseNumberText(values.front()));
      options_->switch_flags |= kSwW32;
    }
  }
  if (FindSwitch(command_line_, u"NODISP", nullptr, nullptr)) {
    std::size_t length = 0;
    const bool p = FindSwitch(command_line_, u"P", nullptr, &length);
    if (p) options_->switch_flags |= kSwNoDisp | (length > 0 ? kSwPValues : kSwPNoValue);
  }

  // 3. Folders.
  options_->SetUpPaths(script_.get(), ProgramPath());

  // 4. The settings data; without it the start has failed.
  if (!script_->InitScriptIF()) {
    options_->exit_code = kExitFailed;
    return false;
  }

  // 5. A setup that runs already takes the request.
  if (IsMyApp()) {
    handed_over_ = true;
    return false;
  }

  // 6. The log.
  const int level = static_cast<int>(script_->GetLogLv());
  const std::u16string folder =
      (options_->state_flags & kStLogFolderGiven) ? options_->log_folder : options_->common_appdata;
  log_->Open(folder, level);
  log_->PublicIn(kClass, "InitInstance");

  // 7, 8.
  LogStartModule(options_->program_path);
  CreateSetupFlags(&command_line_);

  // 9. The scripts, and what their [setup] gives the run.
  if (!options_->Removal()) {
    if (!script_->OpenEifFile()) return Fail(1101, "セットアップスクリプトが開けない");
    script_->MakeDiscriminationTbl();
    SetupUninstallRecord uninstaller;
    if (script_->GetSetupUninstall(&uninstaller))
      options_->uninstall_key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + uninstaller.entry_name;
    std::u16string company;
    if (!(options_->switch_flags & kSwK) && script_->GetSetupOemDriver(&company)) {
      options_->company = company;
      options_->switch_flags |= kSwK;
    }
    std::u16string switches;
    if (script_->GetSetupOptions(&switches)) CreateSetupFlags(&switches);
  } else {
    script_->MakeDiscriminationTbl();
  }

  // 10.
  if (!(options_->state_flags & kStLogFolderGiven)) log_->MoveLogFile(options_->common_appdata, options_->company);

  // 11. A right-to-left language mirrors the windows where the system can.
  const std::uint16_t language = (options_->switch_flags & kSwLid) ? options_->language : zel::UserLanguageId();
  if (IsRightToLeftLanguage(language) && ui::GetSystemMetrics(kSmMidEastEnabled) != 0)
    log_->Step(kClass, "InitInstance", "LAYOUT_RTL");

  // 12 to 14.
  if (!ChkEnv()) return Fail(1124, "サポートされないOSの");
  if (!IsAdministratorsMember(nullptr)) return Fail(1103, "管理者権限がない");
  if (!CreateMainWnd()) return Fail(1118, "メインウィンドウが作成できない");

  // 15 to 17.
  EntryMyApp();
  if (!options_->Removal()) {
    CInstallData data(options_.get(), log_.get(), script_.get());
    if (!data.CreateInstData()) return FailWithoutInstall();
  }
  ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgInitMainWnd, 0, 0);
  return true;
}

void CSetupApp::CreateSetupFlags(const std::u16string* text) {
  if (text == nullptr) return;
  log_->PublicIn(kClass, "CreateSetupFlags", "%s", U8(*text).c_str());
  CSetupOptions& o = *options_;
  std::vector<std::u16string> values;
  std::size_t length = 0;
  auto has = [&](const char16_t* name) { return FindSwitch(*text, name, &values, &length); };

  static const struct {
    const char16_t* name;
    std::uint32_t switch_bits;
    std::uint32_t state_bits;
  } kPlain[] = {
      {u"APD", kSwApd, 0},      {u"CDI", kSwCdi, 0},         {u"NLM", kSwNlm, 0},
      {u"NDI", kSwNdi, 0},      {u"NODISP", kSwNoDisp, 0},   {u"NOCOPYGAUGE", 0, kStNoCopyGauge},
      {u"NOLA", kSwNola, 0},    {u"NOPOPUP", kSwNoPopup, 0}, {u"SHOWCOPYRIGHT", kSwShowCopyright, 0},
      {u"RCP", kSwRcp, 0},      {u"FDP", kSwFdp, 0},         {u"NDU", kSwNdu, 0},
      {u"NLD", kSwNld, 0},      {u"NUR", kSwNur, 0},         {u"SKIPS", kSwSkips, 0},
      {u"INDEPEND", 0, kStIndepend},
  };
  for (const auto& s : kPlain) {
    if (has(s.name)) {
      o.switch_flags |= s.switch_bits;
      o.state_flags |= s.state_bits;
    }
  }
  const auto first = [&]() { return values.empty() ? std::u16string() : values.front(); };
  if (has(u"APC")) {
    if (length > 0) {
      o.queue_name = first();
      o.switch_flags |= kSwApcValue;
    } else {
      o.switch_flags |= kSwApcNoValue;
    }
  }
  if (has(u"DIF") && length > 0) {
    o.difx_library = first();
    o.switch_flags |= kSwDif;
  }
  if (has(u"F") && length > 0) {
    script_->SetEifFile(first());
    o.switch_flags |= kSwF;
  }
  if (has(u"K") && length > 0) {
    o.company = first();
    o.switch_flags |= kSwK;
  }
  if ((has(u"LID") || has(u"L")) && length > 0) {
    const auto language = static_cast<std::uint16_t>(ParseNumberText(first()));
    // Arabic and Farsi need the system's Middle-East support.
    if (!IsRightToLeftLanguage(language) || ui::GetSystemMetrics(kSmMidEastEnabled) != 0) {
      o.language = language;
      o.switch_flags |= kSwLid;
    } else {
      log_->Step(kClass, "CreateSetupFlags", "LID=0x%04x refused", language);
    }
  }
  if (has(u"LOG")) {
    if (length > 0) {
      if (!(o.switch_flags & kSwLogValue)) log_level_ = ParseNumberText(first());
      o.switch_flags |= kSwLogValue;
    } else {
      o.switch_flags |= kSwLogNoValue;
    }
  }
  if (has(u"OSID") && length > 0) {
    OsRecord r;
    std::uint32_t* parts[] = {&r.platform, &r.major, &r.minor, &r.build, &r.service_pack_major};
    auto split = SplitString(first(), u'.', 0);
    for (std::size_t i = 0; i < 5 && i < split->GetSize(); ++i) *parts[i] = OsPart(std::u16string(split->StringAt(i)));
    o.SetOsOverride(&r);
  }
  if (has(u"PPN") && length > 0) {
    o.port_name = first();
    o.switch_flags |= kSwPpn;
  }
  if (has(u"P")) {
    if (length > 0) {
      for (const std::u16string& v : values) {
        if (v.empty()) break;
        o.p_list.AddString(v);
      }
      o.switch_flags |= kSwPValues;
    } else {
      o.switch_flags |= kSwPNoValue;
    }
  }
  if (has(u"Q") && length > 0) {
    for (const std::u16string& v : values) {
      if (v.empty()) break;
      o.q_list.AddString(v);
    }
    o.switch_flags |= kSwQ;
  }
  if (has(u"W32") && length > 0) {
    o.caller_window = static_cast<std::uint32_t>(ParseNumberText(first()));
    o.switch_flags |= kSwW32;
  }
  if (has(u"B")) o.switch_flags |= kSwB;
  if (has(u"R")) o.switch_flags |= kSwR;
  if (has(u"X")) o.switch_flags |= kSwX;
  log_->PublicOut(kClass, "CreateSetupFlags", "0x%08x,0x%08x", o.switch_flags, o.state_flags);
}

bool CSetupApp::IsMyApp() {
  log_->PrivateIn(kClass, "IsMyApp", "%s", U8(options_->instance_name).c_str());
  bool handled = false;
  if (auto other = zel::NamedMutex::Open(U8(options_->instance_name))) {
    other_instance_ = true;
    std::ifstream in(FsPath(options_->work_folder) / "hwnd.tmp", std::ios::binary);
    std::int64_t handle = 0;
    if (in.read(reinterpret_cast<char*>(&handle), sizeof handle) && handle != 0)
      handled = ui::SendMessageW(ui::HandleFromId(static_cast<std::uint32_t>(handle)), kMsgDuplicationError, 0, 0) != 0;
  }
  log_->PrivateOut(kClass, "IsMyApp", "%d", handled ? 1 : 0);
  return handled;
}

void CSetupApp::EntryMyApp() {
  instance_mutex_ = zel::NamedMutex::Create(U8(options_->instance_name));
  if (instance_mutex_) instance_mutex_->Lock(0);
  const auto handle = static_cast<std::int64_t>(static_cast<std::int32_t>(
      ui::SendMessageW(static_cast<ui::HWND>(main_window_), kMsgGetWndHandle, 0, 0)));
  std::ofstream out(FsPath(options_->work_folder) / "hwnd.tmp", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&handle), sizeof handle);
}

void CSetupApp::ReleaseMyApp() {
  if (instance_mutex_) {
    instance_mutex_->Unlock();
    instance_mutex_.reset();
    if (!other_instance_ && options_) {
      std::error_code ec;
      std::filesystem::remove(FsPath(options_->work_folder) / "hwnd.tmp", ec);
    }
  }
}

bool CSetupApp::CreateMainWnd() {
  log_->PrivateIn(kClass, "CreateMainWnd");
  // The removal sequence is not part of this program yet.
  bool made = false;
  if (!options_->Removal()) {
    wnd_ = std::make_unique<CMainWnd>(options_.get(), log_.get(), script_.get());
    made = wnd_->Create();
  }
  if (made) main_window_ = wnd_->m_hWnd;
  log_->PrivateOut(kClass, "CreateMainWnd", "%d", made ? 1 : 0);
  return made;
}

bool CSetupApp::ChkEnv() {
  log_->PrivateIn(kClass, "ChkEnv");
  const OsRecord& os = options_->GetOsVersion();
  log_->Message("OS:Platform=%u,MajorVer=%u,MinorVer=%u,BuildNo=%u,SPVer=%u", os.platform, os.major, os.minor,
                os.build, os.service_pack_major);
  bool ok = false;
  if (os.platform == 2 && os.major >= 5) {
    const bool wide = IsNative64BitSystem(nullptr) != 0;
    const bool itanium = IsItaniumSystem(nullptr) != 0;
    if (wide && itanium) {
      log_->Message("OS:IA64bit");
    } else if (wide) {
      log_->Message("OS:AMD64bit");
    } else if (itanium) {
      log_->Message("OS:IA32bit");
    } else {
      log_->Message("OS:32bit");
      ok = true;
    }
  }
  log_->PrivateOut(kClass, "ChkEnv", "%d", ok ? 1 : 0);
  return ok;
}

int CSetupApp::OutputNoWndMsg(std::uint16_t number) {
  std::u16string text;
  script_->GetScriptMsg(number, &text);
  return OutputNoWndMsg(text);
}

int CSetupApp::OutputNoWndMsg(const std::u16string& text) {
  // A silent run shows nothing: the caller and the exit status learn the end.
  if (options_->Silent()) return 0;
  std::u16string caption;
  script_->GetScriptMsg(options_->Removal() ? 401 : 400, &caption);
  ReplaceAll(&caption, u"%1", options_->company);
  return ui::MessageBoxW(nullptr, text.c_str(), caption.c_str(), ui::MB_ICONWARNING);
}

void CSetupApp::RemoveLogFile() { log_->Remove(options_->company); }

void CSetupApp::LogStartModule(const std::u16string& program_path) {
  log_->Message("起動モジュール    :%s", U8(program_path).c_str());
  VersionNumbers v;
  GetFileVersionNumbers(nullptr, &v, program_path);
  log_->Message("ファイルバージョン:%u.%u.%u", v.major, v.minor, v.build);
  struct stat st{};
  if (::stat(FsPath(program_path).c_str(), &st) == 0) {
    tm t{};
    localtime_r(&st.st_mtim.tv_sec, &t);
    log_->Message("タイムスタンプ    :%04d.%02d.%02d %02d:%02d:%02d %03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
    log_->Message("ファイルサイズ    :%ubyte", static_cast<unsigned>(st.st_size));
  }
  const zel::OsVersion os = zel::GetOsVersion();
  log_->Message("起動OSバージョン  :Version[%u.%u.%u] Platform[%d] ServisPack[%s(%u.%u)] ProductType[%u]", os.major,
                os.minor, os.build, static_cast<int>(os.platform), U8(os.service_pack).c_str(),
                os.service_pack_major, os.service_pack_minor, static_cast<unsigned>(os.product_type));
}

int CSetupApp::ExitInstance() {
  installer_mutex_.reset();
  // A start handed to the running setup tells nobody: that setup reports.
  if (!handed_over_ && (options_->switch_flags & kSwW32) && options_->caller_window != 0) {
    ui::WPARAM w = 3;
    ui::LPARAM l = options_->final_message;
    if (options_->exit_code == kExitCompleted) {
      w = (options_->state_flags & kStRestartSharedFiles) ? 2 : 1;
      l = 0;
    } else if (options_->exit_code == kExitCancelled) {
      w = 4;
      l = 0;
    }
    const bool posted = ui::PostMessageW(ui::HandleFromId(options_->caller_window), kMsgCallerCompletion, w, l) != 0;
    if (log_) log_->Step(kClass, "ExitInstance", "0x7FF1(%d,%d):%d", static_cast<int>(w), static_cast<int>(l),
                         posted ? 1 : 0);
  }
  ReleaseMyApp();
  if (handed_over_) return 1;
  switch (options_->exit_code) {
    case kExitFailed: return 2;
    case kExitCancelled: return 3;
    default: return 0;
  }
}

int RunDriverWizard(const std::u16string& command_line) {
  ui::ServeWindowMessages();
  CSetupApp app(command_line);
  if (app.InitInstance()) {
    ui::MSG msg;
    while (ui::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // The modeless sheet and dialogs take their dialog keys first.
      if (ui::WalkPreTranslateTree(&msg)) continue;
      ui::TranslateMessage(&msg);
      ui::DispatchMessageW(&msg);
    }
  }
  return app.ExitInstance();
}

}  // namespace driverwizard
