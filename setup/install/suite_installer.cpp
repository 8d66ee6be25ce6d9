#include "setup/install/suite_installer.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/command_line.h"
#include "platform/installer.h"
#include "platform/os_version.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_account.h"
#include "platform/user_locale.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackage = "NVIJEx86.msi";
constexpr const char* kRunTimeX86 = "{710f4c1c-cc18-4c49-8cbf-51240c89a1a2}";
constexpr const char* kRunTimeX64 = "{ad8a2fa1-06e7-4b0d-927d-6e54b3d31028}";
constexpr const char* kProgramName = "Install";

struct Failed {};  // the one failure path of a run

std::vector<unsigned long> Fields(const std::string& version) {
  std::vector<unsigned long> out;
  std::stringstream in(version);
  std::string part;
  while (std::getline(in, part, '.')) out.push_back(std::strtoul(part.c_str(), nullptr, 10));
  return out;
}

// The runner's exit status is the low byte of its code.
bool Succeeded(int status) {
  for (int code : {zel::kInstallSuccess, zel::kInstallRebootInitiated, zel::kInstallRebootRequired})
    if (status == (code & 0xFF)) return true;
  return false;
}

std::u16string ParentKey(const std::u16string& key) {
  const auto cut = key.find_last_of(u'\\');
  return cut == std::u16string::npos ? std::u16string() : key.substr(0, cut);
}

}  // namespace

const char* ChangeGradeText(ChangeGrade grade) {
  switch (grade) {
    case ChangeGrade::New: return "NEW";
    case ChangeGrade::Same: return "SAME";
    case ChangeGrade::Up: return "UP";
    case ChangeGrade::Down: return "DOWN";
  }
  return "NEW";
}

ChangeGrade CompareVersions(const std::string& installed, const std::string& packaged) {
  if (packaged.empty()) return ChangeGrade::Same;
  if (installed.empty()) return ChangeGrade::New;
  const auto a = Fields(installed);
  const auto b = Fields(packaged);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > a[i]) return ChangeGrade::Up;
    if (b[i] < a[i]) return ChangeGrade::Down;
  }
  if (b.size() > a.size()) return ChangeGrade::Up;
  if (b.size() < a.size()) return ChangeGrade::Down;
  return ChangeGrade::Same;
}

std::string LanguageCode(unsigned lang_id) {
  const unsigned primary = lang_id & 0x3FF;
  const unsigned sub = lang_id >> 10;
  switch (primary) {
    case 0x04: return sub == 0x02 || sub == 0x04 ? "sc" : "tc";  // PRC, Singapore
    case 0x07: return "de";
    case 0x0A: return "es";
    case 0x0C: return "fr";
    case 0x10: return "it";
    case 0x11: return "ja";
    case 0x12: return "ko";
    case 0x16: return "pt";
    case 0x1F: return "tr";
    default: return "en";
  }
}

CSuiteInstaller::CSuiteInstaller(fs::path program_folder) : resources_(std::move(program_folder) / "resources") {}

bool CSuiteInstaller::AnotherInstallRuns() const {
  // One installation at a time on a machine root: another Install counts
  // when it works on this root (a process whose environment this user
  // cannot read is another user's, on a root of its own).
  const std::string own_root = zel::CanonicalRoot().string();
  for (const zel::ProcessEntry& p : zel::ListProcesses()) {
    if (p.pid == ::getpid() || (p.name != kProgramName && p.name != "Install.exe")) continue;
    if (!zel::ProcessRunning(p.pid)) continue;
    if (!fs::exists("/proc/" + std::to_string(p.pid) + "/environ")) continue;
    const auto root = zel::ProcessEnvironmentValue(p.pid, "ZEL_ROOT");
    std::error_code ec;
    const fs::path theirs = root && !root->empty() ? fs::path(*root) : fs::path("/var/lib/qm8200");
    if (root || ::access(("/proc/" + std::to_string(p.pid) + "/environ").c_str(), R_OK) == 0) {
      if (fs::weakly_canonical(theirs, ec).string() == own_root) return true;
    }
  }
  return false;
}

std::string CSuiteInstaller::ReadValue(const char16_t* name, bool* found) const {
  zel::RegValue v;
  const bool ok = zel::RegGetValue(zel::RegHive::LocalMachine, settings_.sub_key, name, &v) == zel::RegResult::Ok &&
                  v.AsString();
  if (found) *found = ok;
  return ok ? zel::ToUtf8(*v.AsString()) : std::string();
}

void CSuiteInstaller::WriteValue(const char16_t* name, const std::string& value) {
  if (zel::RegCreateKey(zel::RegHive::LocalMachine, settings_.sub_key) != zel::RegResult::Ok ||
      zel::RegSetValue(zel::RegHive::LocalMachine, settings_.sub_key, name, zel::RegValue::String(zel::ToUtf16(value))) !=
          zel::RegResult::Ok)
    throw Failed{};
}

void CSuiteInstaller::DeleteValue(const char16_t* name) {
  zel::RegDeleteValue(zel::RegHive::LocalMachine, settings_.sub_key, name);
}

// As RegDeleteKeyW: a key goes only when it has no subkeys.
void CSuiteInstaller::DeleteKeys() {
  for (const std::u16string& key : {settings_.sub_key, ParentKey(settings_.sub_key)}) {
    zel::RegKeyInfo info;
    if (key.empty() || zel::RegQueryKeyInfo(zel::RegHive::LocalMachine, key, &info) != zel::RegResult::Ok ||
        info.subkeys != 0)
      return;
    zel::RegDeleteKey(zel::RegHive::LocalMachine, key);
  }
}

std::string CSuiteInstaller::PackageVersion() const {
  const auto v = zel::ReadPackageProperty(resources_ / kPackage, u"ProductVersion");
  if (!v) return {};
  std::string text = zel::ToUtf8(*v);
  if (text.size() > 1023) text.resize(1023);
  return text;
}

bool CSuiteInstaller::CheckArguments(const std::vector<std::string>& args) const {
  const auto& p = settings_.parameters;
  if (args.empty()) return true;
  if (args.size() > 2) return false;
  bool known = false;
  for (const std::string& entry : p) known = known || entry == args[0];
  if (!known) return false;
  const bool entry0 = !p.empty() && args[0] == p[0];
  if (args.size() == 2) {
    if (!entry0) return false;
    bool sub = false;
    for (const std::string& entry : settings_.sm_sub_params) sub = sub || entry == args[1];
    if (!sub) return false;
    bool found = false;
    const std::string recorded = ReadValue(u"InstallOption", &found);
    return !found || recorded == args[1].substr(1);
  }
  return !entry0 || grade_ != ChangeGrade::New;
}

int CSuiteInstaller::RunCommand(const std::string& line) const {
  std::vector<std::string> argv = zel::SplitCommandLine(line);
  if (argv.empty()) return -1;
  // A program named without a folder: the media's own first, then PATH.
  if (argv[0].find('/') == std::string::npos) {
    std::error_code ec;
    const fs::path local = resources_ / argv[0];
    if (fs::is_regular_file(local, ec) && ::access(local.c_str(), X_OK) == 0) argv[0] = local.string();
  }
  zel::SpawnOptions so;
  so.working_dir = resources_.string();
  const pid_t pid = zel::SpawnProcess(argv, so);
  if (pid <= 0) return -1;
  return zel::WaitProcess(pid).value_or(-1);
}

void CSuiteInstaller::EnsureRunTime(const char* product_code, const char* program) {
  const std::u16string code = zel::ToUtf16(product_code);
  if (zel::QueryProductState(code) > 1) return;
  if (RunCommand(std::string(program) + " /Q") != 0) throw Failed{};
  if (zel::QueryProductState(code) <= 1) throw Failed{};
}

void CSuiteInstaller::DownGrade(const std::string& options) {
  const std::string removal_options = options == "/quiet" ? "/qb" : options;
  bool has_option = false, has_drive = false;
  const std::string option = ReadValue(u"InstallOption", &has_option);
  const std::string drive = ReadValue(u"WorkDrive", &has_drive);
  if (!has_option || !has_drive || package_version_.empty()) throw Failed{};
  if (!Succeeded(RunCommand(FormatCommand(settings_.uninstaller, {removal_options, package_version_}))))
    throw Failed{};
  // The removal takes both with it.
  WriteValue(u"InstallOption", option);
  WriteValue(u"WorkDrive", drive);
  WriteValue(u"ChangeGrade", ChangeGradeText(ChangeGrade::Down));
  if (!args_.empty()) WriteValue(u"BootOption", args_[0].substr(1));
  if (args_.size() == 2) WriteValue(u"InstallOption", args_[1].substr(1));
}

int CSuiteInstaller::Run(const std::vector<std::string>& args) {
  args_ = args;
  settings_.Load(resources_ / "Install.ini");
  if (AnotherInstallRuns()) return 1;
  admin_ = zel::IsUserAdministrator();
  bool ok = false;
  try {
    if (admin_) {
      DeleteValue(u"BootOption");
      DeleteValue(u"ChangeGrade");
    }
    package_version_ = PackageVersion();
    grade_ = CompareVersions(ReadValue(u"Version"), package_version_);
    if (!CheckArguments(args)) throw Failed{};
    const bool x64 = zel::NativeArchitecture() == zel::kArchitectureAmd64;
    if (admin_) {
      EnsureRunTime(kRunTimeX86, "vcredist_x86.exe");
      if (x64) EnsureRunTime(kRunTimeX64, "vcredist_x64.exe");
      WriteValue(u"ChangeGrade", ChangeGradeText(grade_));
      if (!args.empty()) WriteValue(u"BootOption", args[0].substr(1));
      if (args.size() == 2) WriteValue(u"InstallOption", args[1].substr(1));
    }
    std::string options;
    if (!args.empty()) {
      if (args[0] == "-SM") options = "/quiet";
      if (args[0] == "-FRB") options = "/forcerestart";
    }
    if (admin_ && grade_ == ChangeGrade::Down) DownGrade(options);
    std::string language;
    const std::string code = LanguageCode(zel::UserLanguageId());
    for (const std::string& l : settings_.languages)
      if (l == code && code != "en") language = FormatCommand(settings_.lang_file, {code});
    std::string reinstall;
    if (grade_ == ChangeGrade::Down && options != "/quiet") reinstall = "/qb!";
    if (grade_ == ChangeGrade::Same || grade_ == ChangeGrade::Up)
      reinstall = settings_.reinstall + " " + settings_.reinstall_mode;
    const std::string& format = x64 ? settings_.installer_x64 : settings_.installer;
    ok = Succeeded(RunCommand(FormatCommand(format, {options, reinstall, language})));
  } catch (const Failed&) {
    ok = false;
  } catch (...) {
    ok = false;
  }
  try {
    if (admin_) {
      if (grade_ == ChangeGrade::New && !ok) {
        DeleteKeys();
      } else {
        DeleteValue(u"BootOption");
        DeleteValue(u"ChangeGrade");
      }
    }
  } catch (...) {
  }
  return ok ? 0 : 1;
}
