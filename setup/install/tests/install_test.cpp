// Install run from the installation media (build/media) on fresh machine
// roots, with the real runner and package or with doubles in their place.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/installer.h"
#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "setup/install/suite_installer.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;

constexpr char16_t kKey[] = u"Software\\NORVO\\NORVO QM-8200\\Installer";
constexpr char16_t kParent[] = u"Software\\NORVO\\NORVO QM-8200";
const std::vector<std::string> kServices = {"PrintHubE01", "EventRelayE01", "PrinterInfoWriterE01",
                                            "TraceCollectorE01"};

std::optional<std::string> Value(const char16_t* name, const char16_t* key = kKey) {
  zel::RegValue v;
  if (zel::RegGetValue(RegHive::LocalMachine, key, name, &v) != zel::RegResult::Ok || !v.AsString())
    return std::nullopt;
  return zel::ToUtf8(*v.AsString());
}

void SetValue(const char16_t* name, const std::string& text, const char16_t* key = kKey) {
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, key, name, zel::RegValue::String(zel::ToUtf16(text))),
            zel::RegResult::Ok);
}

// Hard links of the media's files (a file a test changes is replaced, never
// written into), copies where links cannot be made; the payload, which no
// test changes, is the media's own.
void LinkMedia(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = to / it->path().lexically_relative(from);
    const auto st = it->symlink_status();
    if (it->path().filename() == "NVIJEx86" && fs::is_directory(st)) {
      fs::create_directory_symlink(it->path(), target);
      it.disable_recursion_pending();
    } else if (fs::is_directory(st)) {
      fs::create_directories(target);
    } else if (fs::is_symlink(st)) {
      fs::copy_symlink(it->path(), target);
    } else {
      std::error_code ec;
      fs::create_hard_link(it->path(), target, ec);
      if (ec) fs::copy_file(it->path(), target);
    }
  }
}

// A runner double: appends its arguments and exit code as the runner does,
// after waiting for `gate` when that is given.
void WriteRunnerDouble(const fs::path& file, int code, const fs::path& gate = {}) {
  fs::remove(file);
  std::ofstream f(file);
  f << "#!/bin/bash\n";
  if (!gate.empty()) f << "while [ ! -e '" << gate.string() << "' ]; do sleep 0.05; done\n";
  f << "mkdir -p \"$ZEL_ROOT/Temp\"\n"
    << "line=''\nfor a in \"$@\"; do line+=\"$a\"$'\\t'; done\n"
    << "printf '%s%s\\n' \"$line\" " << code << " >> \"$ZEL_ROOT/Temp/zelmsi.log\"\n"
    << "exit " << code << "\n";
  f.close();
  fs::permissions(file, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
}

class Install : public ::testing::Test {
 protected:
  // The root beside the build, where the installed programs can be links of
  // the built ones; in the system's temporary folder when false.
  virtual bool RootBesideBuild() const { return true; }

  void SetUp() override {
    ::setenv("ZEL_SERVICE_MODE", "root", 1);
    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> saved_tmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    if (RootBesideBuild()) {
      const fs::path folder = zel::test::BinDir().parent_path() / "install-roots";
      fs::create_directories(folder);
      ::setenv("TMPDIR", folder.c_str(), 1);
    }
    root_.emplace();
    if (saved_tmp)
      ::setenv("TMPDIR", saved_tmp->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    // Services the runner leaves behind come back to this process.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const fs::path built = zel::test::BinDir().parent_path() / "media";
    ASSERT_TRUE(fs::exists(built / "Install")) << built;
    // Inside the root: a root left by a test that died goes with it.
    media_ = root_->path() / "media";
    LinkMedia(built, media_);
    package_ = media_ / "resources" / "NVIJEx86.msi";
  }
  void TearDown() override {
    for (const std::string& s : kServices) {
      pid_t pid = 0;
      if (zel::StopService(s, &pid) == 0 && pid > 0)
        zel::test::WaitFor([&] { return !zel::ProcessRunning(pid); }, std::chrono::seconds(30));
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::error_code ec;
    fs::remove_all(media_, ec);
    root_.reset();
    ::unsetenv("ZEL_SERVICE_MODE");
  }

  int RunInstall(const std::vector<std::string>& args, std::vector<std::string> prefix = {}) {
    std::vector<std::string> argv = std::move(prefix);
    argv.push_back((media_ / "Install").string());
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = zel::SpawnProcess(argv);
    if (pid <= 0) return -1;
    return zel::WaitProcess(pid, std::chrono::seconds(240)).value_or(-2);
  }
  int RunRunner(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(media_ / "resources" / "zelmsi").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    zel::SpawnOptions so;
    so.working_dir = (media_ / "resources").string();
    const pid_t pid = zel::SpawnProcess(argv, so);
    if (pid <= 0) return -1;
    return zel::WaitProcess(pid, std::chrono::seconds(240)).value_or(-2);
  }
  std::vector<std::string> Log() const {
    std::ifstream f(zel::TempFolder() / "zelmsi.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) {
      std::string spaced;
      for (char c : line) spaced += c == '\t' ? ' ' : c;
      lines.push_back(spaced);
    }
    return lines;
  }
  void SetPackageVersion(const std::string& version) {
    const std::u16string v = zel::ToUtf16(version);
    const std::u16string key = u"ProductVersion";
    ASSERT_TRUE(zel::ProfileWrite(package_, u"Property", &key, &v));
  }
  void AddQueue() {
    std::string error;
    ASSERT_EQ(zel::standin::CreatePrinterQueue(u"QM-8200", u"", zel::test::LibDir(), nullptr, &error), 0) << error;
  }
  // Every service runs its unit's command line.
  void ExpectServicesRun() {
    for (const std::string& s : kServices) {
      zel::ServiceInfo info;
      ASSERT_TRUE(zel::test::WaitFor(
          [&] { return zel::QueryService(s, &info) == 0 && info.state == zel::ServiceState::Running && info.pid > 0; },
          std::chrono::seconds(60)))
          << s;
      zel::UnitFile unit;
      ASSERT_TRUE(zel::ReadUnitFile(zel::UnitFolder() / zel::ServiceUnitName(s), &unit));
      std::vector<std::string> exec;
      ASSERT_TRUE(zel::SplitUnitCommandLine(unit.Values("Service.ExecStart").at(0), &exec));
      EXPECT_EQ(zel::ProcessCommandLine(info.pid), exec) << s;
      EXPECT_EQ(zel::ProcessEnvironmentValue(info.pid, "ZEL_ROOT"), zel::MachineRoot().string()) << s;
    }
  }
  std::vector<pid_t> ServicePids() {
    std::vector<pid_t> out;
    for (const std::string& s : kServices) {
      zel::ServiceInfo info;
      zel::QueryService(s, &info);
      out.push_back(info.pid);
    }
    return out;
  }
  std::string Systemctl(const std::vector<std::string>& args, int* rc = nullptr) {
    std::vector<std::string> argv{"systemctl", "--root=" + zel::MachineRoot().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int code = zel::RunProcess(argv, &out, std::chrono::seconds(60));
    if (rc) *rc = code;
    return out;
  }

  std::optional<zel::test::TempRoot> root_;
  fs::path media_;
  fs::path package_;
};

// Another user reaches what lies in the system's temporary folder.
class InstallAsOtherUser : public Install {
 protected:
  bool RootBesideBuild() const override { return false; }
};

TEST(InstallRules, VersionsCompareFieldByField) {
  struct Case {
    const char* installed;
    const char* packaged;
    ChangeGrade grade;
  } cases[] = {
      {"", "1.0.0", ChangeGrade::New},     {"1.0.0", "", ChangeGrade::Same},      {"1.0.0", "1.0.0", ChangeGrade::Same},
      {"1.0.0", "1.0.1", ChangeGrade::Up}, {"1.0.0", "1.0.0.1", ChangeGrade::Up}, {"1.10.0", "1.9.9", ChangeGrade::Down},
      {"1.0.0", "1.0", ChangeGrade::Down}, {"2.0", "10.0", ChangeGrade::Up},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.installed, c.packaged), c.grade) << c.installed << " " << c.packaged;
}

TEST(InstallRules, LanguageCodesFollowTheUsersLanguage) {
  struct Case {
    unsigned id;
    const char* code;
  } cases[] = {{0x0411, "ja"}, {0x0409, "en"}, {0x0804, "sc"}, {0x1004, "sc"}, {0x0404, "tc"}, {0x0C04, "tc"},
               {0x0407, "de"}, {0x0C0A, "es"}, {0x040C, "fr"}, {0x0410, "it"}, {0x0412, "ko"}, {0x0416, "pt"},
               {0x0816, "pt"}, {0x041F, "tr"}, {0x0419, "en"}};
  for (const Case& c : cases) EXPECT_EQ(LanguageCode(c.id), c.code) << std::hex << c.id;
}

TEST(InstallRules, FormatsFillFieldsInOrder) {
  EXPECT_EQ(FormatCommand("zelmsi /i NVIJEx86.msi %s %s %s", {"/quiet", "", ""}), "zelmsi /i NVIJEx86.msi /quiet  ");
  EXPECT_EQ(FormatCommand("TRANSFORMS=%s.mst", {"ja"}), "TRANSFORMS=ja.mst");
  EXPECT_EQ(FormatCommand("100%% %s %s", {"a"}), "100% a ");
}

// A new installation, a repair, an upgrade and a downgrade of a control PC,
// then the removal.
TEST_F(Install, ControlPcInstallationRepairUpgradeDowngradeAndRemoval) {
  ASSERT_NO_FATAL_FAILURE(AddQueue());
  ASSERT_EQ(RunInstall({"-SM", "-11"}), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi /quiet 0"});
  for (const std::string& s : kServices) {
    const std::string unit = zel::ServiceUnitName(s);
    EXPECT_EQ(Systemctl({"is-enabled", unit}), "enabled\n") << s;
    std::string out;
    const int rc = zel::RunProcess({"systemd-analyze", "verify", (zel::UnitFolder() / unit).string()}, &out,
                                   std::chrono::seconds(60));
    EXPECT_EQ(rc, 0) << s << ": " << out;
  }
  ASSERT_NO_FATAL_FAILURE(ExpectServicesRun());
  const auto version = zel::ReadPackageProperty(package_, u"ProductVersion");
  ASSERT_TRUE(version);
  EXPECT_EQ(Value(u"Version"), zel::ToUtf8(*version));
  EXPECT_EQ(Value(u"InstallOption"), "11");
  EXPECT_EQ(Value(u"WorkDrive"), "");
  EXPECT_FALSE(Value(u"ChangeGrade"));
  EXPECT_FALSE(Value(u"BootOption"));
  EXPECT_TRUE(fs::is_regular_file(zel::InstallFolder() / "Controller" / "PrintHub"));
  EXPECT_TRUE(fs::is_directory(zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Log"));
  const auto code = zel::ReadPackageProperty(package_, u"ProductCode");
  ASSERT_TRUE(code);
  EXPECT_EQ(zel::QueryProductState(*code), zel::kInstallStateDefault);

  // The same package again: a repair.
  const auto first = ServicePids();
  ASSERT_EQ(RunInstall({"-SM"}), 0);
  EXPECT_EQ(Log().back(), "/i NVIJEx86.msi /quiet REINSTALL=ALL REINSTALLMODE=vomus 0");
  ASSERT_NO_FATAL_FAILURE(ExpectServicesRun());
  for (pid_t pid : first) EXPECT_FALSE(zel::ProcessRunning(pid));  // replaced, not written into
  EXPECT_FALSE(Value(u"ChangeGrade"));

  // A higher version: an upgrade.
  ASSERT_NO_FATAL_FAILURE(SetPackageVersion("1.0.1"));
  ASSERT_EQ(RunInstall({"-SM", "-11"}), 0);
  EXPECT_EQ(Log().back(), "/i NVIJEx86.msi /quiet REINSTALL=ALL REINSTALLMODE=vomus 0");
  EXPECT_EQ(Value(u"Version"), "1.0.1");
  ASSERT_NO_FATAL_FAILURE(ExpectServicesRun());

  // A lower one: removal first (with a visible progress), then the
  // installation, the option and data area kept.
  SetValue(u"WorkDrive", "");
  ASSERT_NO_FATAL_FAILURE(SetPackageVersion("0.9.0"));
  const std::size_t before = Log().size();
  ASSERT_EQ(RunInstall({"-SM"}), 0);
  const auto log = Log();
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(log[before], "/x NVIJEx86.msi /qb PACKAGEVERSION=0.9.0 0");
  EXPECT_EQ(log[before + 1], "/i NVIJEx86.msi /quiet 0");
  EXPECT_EQ(Value(u"Version"), "0.9.0");
  EXPECT_EQ(Value(u"InstallOption"), "11");
  EXPECT_EQ(Value(u"WorkDrive"), "");
  EXPECT_FALSE(Value(u"ChangeGrade"));
  EXPECT_FALSE(Value(u"BootOption"));
  ASSERT_NO_FATAL_FAILURE(ExpectServicesRun());

  // The removal: services, units and the installation gone.
  const auto running = ServicePids();
  ASSERT_EQ(RunRunner({"/x", "NVIJEx86.msi"}), 0);
  for (pid_t pid : running) EXPECT_FALSE(zel::ProcessRunning(pid));
  for (const std::string& s : kServices) {
    EXPECT_FALSE(fs::exists(zel::UnitFolder() / zel::ServiceUnitName(s))) << s;
    EXPECT_FALSE(fs::exists(fs::symlink_status(zel::UnitFolder() / "multi-user.target.wants" / zel::ServiceUnitName(s))));
  }
  EXPECT_FALSE(fs::exists(zel::InstallFolder()));
  EXPECT_FALSE(Value(u"InstallOption"));
  EXPECT_FALSE(Value(u"WorkDrive"));
  EXPECT_EQ(zel::QueryProductState(*code), zel::kInstallStateUnknown);
  EXPECT_EQ(Log().back(), "/x NVIJEx86.msi 0");
}

TEST_F(Install, RefusedCommandLinesRunNothing) {
  struct Case {
    std::vector<std::string> args;
    bool installed;  // option 11 and a version recorded
  } cases[] = {
      {{"-SM", "-12"}, true},       // another option than the recorded one
      {{"-SM"}, false},             // nothing installed to repair
      {{"-SM", "-11", "-x"}, true}, // three arguments
      {{"-X"}, true},               // unknown
      {{"-FRB", "-11"}, true},      // a second argument after another than entry 0
      {{"-SM", "-13"}, false},      // no such second argument
  };
  for (const Case& c : cases) {
    zel::RegDeleteKey(RegHive::LocalMachine, kParent);
    if (c.installed) {
      SetValue(u"InstallOption", "11");
      SetValue(u"Version", "1.0.0");
    }
    EXPECT_EQ(RunInstall(c.args), 1) << c.args[0];
    EXPECT_FALSE(fs::exists(zel::TempFolder() / "zelmsi.log")) << c.args[0];
    if (c.installed) {
      EXPECT_EQ(Value(u"InstallOption"), "11");
    }
  }
}

TEST_F(Install, ASecondInstallOnTheRootIsRefused) {
  const fs::path gate = zel::MachineRoot() / "gate";
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0, gate);
  const pid_t first = zel::SpawnProcess({(media_ / "Install").string()});
  ASSERT_GT(first, 0);
  // The first waits in its package run.
  ASSERT_TRUE(zel::test::WaitFor([&] { return Value(u"ChangeGrade").has_value(); }));
  EXPECT_EQ(RunInstall({}), 1);
  EXPECT_EQ(RunInstall({"-FRB"}), 1);
  EXPECT_FALSE(fs::exists(zel::TempFolder() / "zelmsi.log"));
  zel::test::WriteFile(gate, "");
  EXPECT_EQ(zel::WaitProcess(first, std::chrono::seconds(60)), std::optional<int>(0));
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi 0"});
}

TEST_F(Install, TheUsersLanguageChoosesTheTransform) {
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0);
  struct Case {
    const char* locale;
    const char* line;
  } cases[] = {{"00000411", "/i NVIJEx86.msi TRANSFORMS=ja.mst 0"},
               {"00000409", "/i NVIJEx86.msi 0"},
               {"00000804", "/i NVIJEx86.msi TRANSFORMS=sc.mst 0"},
               {"00000419", "/i NVIJEx86.msi 0"}};
  for (const Case& c : cases) {
    ASSERT_EQ(zel::RegCreateKey(RegHive::CurrentUser, u"Control Panel\\International"), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(RegHive::CurrentUser, u"Control Panel\\International", u"Locale",
                               zel::RegValue::String(zel::ToUtf16(c.locale))),
              zel::RegResult::Ok);
    ASSERT_EQ(RunInstall({}), 0) << c.locale;
    EXPECT_EQ(Log().back(), c.line);
  }
}

TEST_F(Install, CommandLinesRunAsArgumentVectorsWithoutAShell) {
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0);
  const fs::path ini = media_ / "resources" / "Install.ini";
  const std::u16string key = u"Installerx64";
  const std::u16string line = u"zelmsi /i \"NVIJEx86.msi; touch pwned\" $(touch pwned2) %s %s %s";
  ASSERT_TRUE(zel::ProfileWrite(ini, u"StartupCommand", &key, &line));
  const std::u16string x86 = u"Installer";
  ASSERT_TRUE(zel::ProfileWrite(ini, u"StartupCommand", &x86, &line));
  ASSERT_EQ(RunInstall({}), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi; touch pwned $(touch pwned2) 0"});
  EXPECT_FALSE(fs::exists(media_ / "resources" / "pwned"));
  EXPECT_FALSE(fs::exists(media_ / "resources" / "pwned2"));
}

TEST_F(Install, AFailedNewInstallationTakesItsKeyAndAnEmptyParent) {
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 1603);
  ASSERT_EQ(RunInstall({"-SM", "-11"}), 1);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi /quiet 1603"});
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, kKey));
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, kParent));
  EXPECT_TRUE(zel::RegKeyExists(RegHive::LocalMachine, u"Software\\NORVO"));

  // A parent that holds another key stays.
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, u"Software\\NORVO\\NORVO QM-8200\\Other"), zel::RegResult::Ok);
  ASSERT_EQ(RunInstall({"-SM", "-11"}), 1);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, kKey));
  EXPECT_TRUE(zel::RegKeyExists(RegHive::LocalMachine, u"Software\\NORVO\\NORVO QM-8200\\Other"));

  // An upgrade that fails keeps the key, without the run's values.
  SetValue(u"Version", "0.1");
  SetValue(u"InstallOption", "11");
  ASSERT_EQ(RunInstall({"-SM", "-11"}), 1);
  EXPECT_EQ(Value(u"Version"), "0.1");
  EXPECT_FALSE(Value(u"ChangeGrade"));
  EXPECT_FALSE(Value(u"BootOption"));
}

TEST_F(Install, ARunTimeThatIsNotListedAfterwardsFailsTheRun) {
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0);
  const fs::path runtime = media_ / "resources" / "vcredist_x86.exe";
  fs::remove(runtime);
  zel::test::WriteFile(runtime, "#!/bin/bash\nexit 0\n");
  fs::permissions(runtime, fs::perms::owner_all);
  ASSERT_EQ(RunInstall({}), 1);
  EXPECT_FALSE(fs::exists(zel::TempFolder() / "zelmsi.log"));
  // The real one lists its product, x86 and on a 64-bit system x64.
  fs::remove(runtime);
  fs::create_hard_link(zel::test::BinDir() / "vcredist", runtime);
  ASSERT_EQ(RunInstall({}), 0);
  EXPECT_EQ(zel::QueryProductState(u"{710f4c1c-cc18-4c49-8cbf-51240c89a1a2}"), zel::kInstallStateDefault);
  EXPECT_EQ(zel::QueryProductState(u"{ad8a2fa1-06e7-4b0d-927d-6e54b3d31028}"), zel::kInstallStateDefault);
}

TEST_F(Install, OnA32BitSystemOnlyTheX86RunTimeIsInstalled) {
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0);
  constexpr char16_t kEnvironment[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  SetValue(u"PROCESSOR_ARCHITECTURE", "x86", kEnvironment);
  ASSERT_EQ(RunInstall({}), 0);
  EXPECT_EQ(zel::QueryProductState(u"{710f4c1c-cc18-4c49-8cbf-51240c89a1a2}"), zel::kInstallStateDefault);
  EXPECT_EQ(zel::QueryProductState(u"{ad8a2fa1-06e7-4b0d-927d-6e54b3d31028}"), zel::kInstallStateUnknown);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi 0"});
}

TEST_F(InstallAsOtherUser, AUserWhoDoesNotOwnTheRootRunsOnlyThePackage) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  WriteRunnerDouble(media_ / "resources" / "zelmsi", 0);
  // The other user reaches the media and may write the runner's log.
  ::chmod(zel::MachineRoot().c_str(), 0755);
  fs::create_directories(zel::TempFolder());
  ::chmod(zel::TempFolder().c_str(), 0777);
  const auto registry = zel::RegistryFolder();
  ASSERT_EQ(RunInstall({}, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}), 0);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi 0"});
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, kKey));
  EXPECT_EQ(zel::QueryProductState(u"{710f4c1c-cc18-4c49-8cbf-51240c89a1a2}"), zel::kInstallStateUnknown);
}

TEST_F(Install, ARestartAfterTheInstallationIsOnlyRecorded) {
  SetValue(u"InstallOption", "10");  // an operator PC: no services
  SetValue(u"WorkDrive", "");
  const int status = RunRunner({"/i", "NVIJEx86.msi", "/quiet", "/forcerestart"});
  EXPECT_EQ(status, zel::kInstallRebootInitiated & 0xFF);
  EXPECT_EQ(Log(), std::vector<std::string>{"/i NVIJEx86.msi /quiet /forcerestart 1641"});
  EXPECT_EQ(zel::test::ReadFile(zel::RunFolder() / "reboot.request"), "reboot\n");
  EXPECT_EQ(Value(u"InstallOption"), "10");
  for (const std::string& s : kServices) EXPECT_FALSE(zel::ServiceInstalled(s));
  // Through Install: -FRB gives the restart option.
  ASSERT_EQ(RunInstall({"-FRB"}), 0);
  EXPECT_EQ(Log().back(), "/i NVIJEx86.msi /forcerestart REINSTALL=ALL REINSTALLMODE=vomus 1641");
  EXPECT_EQ(Value(u"InstallOption"), "10");
}

TEST_F(Install, TheRunnerRefusesWhatItCannotRead) {
  EXPECT_EQ(RunRunner({"/i"}), zel::kInstallBadArguments & 0xFF);
  EXPECT_EQ(RunRunner({"/y", "NVIJEx86.msi"}), zel::kInstallBadArguments & 0xFF);
  EXPECT_EQ(RunRunner({"/i", "NVIJEx86.msi", "/unknown"}), zel::kInstallBadArguments & 0xFF);
  EXPECT_EQ(RunRunner({"/i", "Missing.msi"}), zel::kInstallFailure & 0xFF);
  EXPECT_EQ(RunRunner({"/x", "NVIJEx86.msi"}), zel::kInstallFailure & 0xFF);  // not installed
  EXPECT_EQ(Log(), (std::vector<std::string>{"/i 1639", "/y NVIJEx86.msi 1639", "/i NVIJEx86.msi /unknown 1639",
                                             "/i Missing.msi 1603", "/x NVIJEx86.msi 1603"}));
}

}  // namespace
