// DriverWizard as a program on a private machine root, as a calling program
// starts it: a recording caller window gets the completion message 0x7FF1,
// the exit status mirrors the end, and an independent reader checks the
// setup log where the run left it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "testsupport/python.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

std::vector<std::pair<unsigned long, long>> g_completions;
int g_duplicates = 0;

// The caller's window; it also plays a running setup's main window, which
// takes a second start's request (11028) and answers that it handled it.
ui::LRESULT CallerProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m == 0x7FF1) {
    g_completions.emplace_back(static_cast<unsigned long>(w), static_cast<long>(l));
    return 0;
  }
  if (m == 11028) {
    ++g_duplicates;
    return 1;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

struct RunResult {
  int status = -1;
  std::vector<std::pair<unsigned long, long>> completions;
};

class DriverWizardRun : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = root_.path() / "Media";
    fs::create_directories(media_);
    for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat"})
      fs::copy_file(zel::test::BinDir() / name, media_ / name);
    ui::WNDCLASSEXW c{};
    c.lpfnWndProc = CallerProc;
    c.lpszClassName = u"RecordingCaller";
    ui::RegisterClassExW(&c);
    caller_ = ui::CreateWindowExW(0, u"RecordingCaller", u"caller", ui::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(caller_, nullptr);
    ASSERT_TRUE(ui::ServeWindowMessages());
    g_completions.clear();
    g_duplicates = 0;
  }
  void TearDown() override { ui::DestroyWindow(caller_); }

  std::string CallerSwitch() const { return "/W32:" + std::to_string(ui::IdOfHandle(caller_)); }

  fs::path WriteScript(const fs::path& path) {
    fs::create_directories(path.parent_path());
    zel::test::WriteFile(path, "[setup]\r\neifversion=7.60\r\n");
    return path;
  }

  void SetArchitecture(const char16_t* name) {
    constexpr std::u16string_view kKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kKey), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kKey, u"PROCESSOR_ARCHITECTURE", zel::RegValue::String(name)),
              zel::RegResult::Ok);
  }

  // Runs the program (prefix: a program that starts it, as setpriv) and
  // serves the caller window until it ended and its message arrived.
  RunResult Run(std::vector<std::string> args, std::vector<std::string> prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back((media_ / "DriverWizard").string());
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r;
    const pid_t pid = zel::SpawnProcess(argv);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return r;
    std::optional<int> status;
    zel::test::WaitFor(
        [&] {
          ui::WaitMessageFor(20);
          ui::PumpUntilIdle();
          if (!status) status = zel::WaitProcess(pid, std::chrono::milliseconds(0));
          return status.has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(0));
    // The completion is posted before the program ends.
    ui::PumpUntilIdle();
    r.status = status.value_or(-1);
    r.completions = g_completions;
    return r;
  }

  // The independent reader's verdict on a log; 0 when all holds.
  int ReadLog(const fs::path& log, const std::vector<std::string>& checks, std::string* out = nullptr) {
    std::vector<std::string> argv{zel::test::Python(),
                                  (zel::test::SourceDir() / "setup/driverwizard/tests/read_setup_log.py").string(),
                                  log.string()};
    argv.insert(argv.end(), checks.begin(), checks.end());
    zel::SpawnOptions opts;
    opts.stderr_to_stdout = true;
    std::string text;
    const int rc = zel::RunProcess(argv, &text, std::chrono::seconds(30), opts);
    if (out) *out = text;
    return rc;
  }

  fs::path CompanyLog() const { return root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt"; }
  fs::path NeutralLog() const { return root_.path() / "ProgramData" / "nvstplog.txt"; }

  zel::test::TempRoot root_;
  fs::path media_;
  ui::HWND caller_ = nullptr;
};

TEST_F(DriverWizardRun, SilentRunEndsAtTheMainWindowAndTellsTheCaller) {
  const fs::path script = WriteScript(media_ / "my scripts" / "setup one.eif");
  const RunResult r = Run({"/F:" + script.string(), "/LOG:4", "/NODISP", "/P", "/CDI", CallerSwitch()});
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(r.completions.size(), 1u);
  EXPECT_EQ(r.completions[0], std::make_pair(3ul, 1100l));
  // The log moved to the company's folder; the neutral one is gone.
  EXPECT_FALSE(fs::exists(NeutralLog()));
  std::string out;
  EXPECT_EQ(ReadLog(CompanyLog(),
                    {"--kinds", "message,step,public_in,public_out,private_in,private_out", "--has",
                     "##private CSetupApp::ChkEnv()", "--has", "OS:32bit", "--has", "setup one.eif:1", "--has",
                     "LogFilePath=", "--has", "為処理を中断します。", "--has", "起動モジュール    :", "--has",
                     "ファイルバージョン:7.60.0"},
                    &out),
            0)
      << out;
}

// The settings file's PROFILE_LEVEL decides from the start; a LOG switch
// from where the switches are read.
void SetProfileLevel(const fs::path& dat, int level) {
  std::string bytes = zel::test::ReadFile(dat);
  const std::u16string from = u"PROFILE_LEVEL=3";
  const std::u16string to = u"PROFILE_LEVEL=" + zel::ToUtf16(std::to_string(level));
  auto raw = [](const std::u16string& t) {
    std::string b;
    for (char16_t c : t) b += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return b;
  };
  const std::size_t at = bytes.find(raw(from));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, raw(from).size(), raw(to));
  zel::test::WriteFile(dat, bytes);
}

TEST_F(DriverWizardRun, ScriptsSetupSectionGivesCompanyAndSwitches) {
  const fs::path script = media_ / "acme.eif";
  zel::test::WriteFile(script,
                       "[setup]\r\neifversion=7.60\r\noemdriver=\"ACME\"\r\noptions=\"/LOG:1 /NOLA\"\r\n");
  struct Case {
    std::vector<std::string> extra;
    const char* company;
  } cases[] = {{{}, "ACME"}, {{"/K:OTHER"}, "OTHER"}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"/F:" + script.string(), "/NODISP", "/P", "/LOG:4", CallerSwitch()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    g_completions.clear();
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << c.company;
    const fs::path log = root_.path() / "ProgramData" / c.company / "Setup" / "nvstplog.txt";
    std::string out;
    // The script's switches are read too, but the command line's level stays.
    EXPECT_EQ(ReadLog(log, {"--has", "CreateSetupFlags(/LOG:1 /NOLA)", "--has", "##private CSetupApp::ChkEnv()"},
                      &out),
              0)
        << c.company << "\n"
        << out;
    EXPECT_FALSE(fs::exists(CompanyLog())) << c.company;
  }
}

TEST_F(DriverWizardRun, RemovalRunsOnTheProgramsOwnSettings) {
  // The removal program registered in the system runs alone: no settings
  // file and no script beside it.
  fs::remove(media_ / "DriverWizard.dat");
  // Nothing of the company is installed here: nothing to remove.
  const RunResult r = Run({"/R", "/LOG:4", "/NODISP", "/P:QM-8200", CallerSwitch()});
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(r.completions.size(), 1u);
  EXPECT_EQ(r.completions[0], std::make_pair(3ul, 1117l));
  EXPECT_FALSE(fs::exists(media_ / "DriverWizard.dat"));
  std::string out;
  EXPECT_EQ(ReadLog(CompanyLog(), {"--has", "OS:32bit", "--lacks", "OpenEifFile"}, &out), 0) << out;
  // An installation without the settings file fails at once, silently; the
  // caller learns it without a message number.
  g_completions.clear();
  const RunResult install = Run({"/NODISP", "/P", CallerSwitch()});
  EXPECT_EQ(install.status, 2);
  ASSERT_EQ(install.completions.size(), 1u);
  EXPECT_EQ(install.completions[0], std::make_pair(3ul, 0l));
}

TEST_F(DriverWizardRun, LogLevels) {
  WriteScript(media_ / "nvsetup.eif");
  struct Case {
    int profile_level;
    const char* level_switch;  // nullptr: none
    const char* kinds;
    const char* lacks;
  } cases[] = {
      {0, nullptr, "none", "***"},
      {1, nullptr, "message", "<<<"},
      {2, nullptr, "message,step", "@@public"},
      {3, nullptr, "message,step,public_in,public_out", "##private"},
      {4, nullptr, "message,step,public_in,public_out,private_in,private_out", "\x01"},
      // The switch wins from where the command line is read on.
      {3, "/LOG:4", "message,step,public_in,public_out,private_in,private_out", "\x01"},
      {3, "/LOG:0", "message,public_in", "CreateSetupFlags:return"},
      {0, "/LOG:2", "message,step", "@@public"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.profile_level) + (c.level_switch ? c.level_switch : ""));
    fs::copy_file(zel::test::BinDir() / "DriverWizard.dat", media_ / "DriverWizard.dat",
                  fs::copy_options::overwrite_existing);
    SetProfileLevel(media_ / "DriverWizard.dat", c.profile_level);
    std::vector<std::string> args{"/NODISP", "/P"};
    if (c.level_switch) args.push_back(c.level_switch);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    std::string out;
    EXPECT_EQ(ReadLog(CompanyLog(), {"--kinds", c.kinds, "--lacks", c.lacks}, &out), 0) << out;
  }
  // Every run kept the one before it as ".bak" beside the log: the last
  // but one was the level 0 run with LOG:2.
  fs::path bak = CompanyLog();
  bak.replace_extension(".bak");
  std::string out;
  EXPECT_EQ(ReadLog(bak, {"--kinds", "message,public_in", "--has", "CreateSetupFlags"}, &out), 0) << out;
}

TEST_F(DriverWizardRun, StartFailures) {
  struct Case {
    const char* name;
    const char16_t* architecture;  // nullptr: not set
    bool script;
    std::vector<std::string> extra;
    long message;
    const char* log_text;
    bool company_log;
  } cases[] = {
      {"no script", nullptr, false, {}, 1101, "セットアップスクリプトが開けない", false},
      {"IA64", u"IA64", true, {}, 1124, "OS:IA64bit", true},
      {"AMD64", u"AMD64", true, {}, 1100, "OS:32bit", true},
      {"x86", u"x86", true, {}, 1100, "OS:32bit", true},
      {"unset", nullptr, true, {}, 1100, "OS:32bit", true},
      {"old system", nullptr, true, {"/OSID:2.4.0"}, 1124, "MajorVer=4", true},
      {"not NT", nullptr, true, {"/OSID:1.6.1"}, 1124, "OS:Platform=1", true},
  };
  constexpr std::u16string_view kKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(root_.path() / "ProgramData", ec);
    fs::remove(media_ / "nvsetup.eif", ec);
    zel::RegDeleteValue(zel::RegHive::LocalMachine, kKey, u"PROCESSOR_ARCHITECTURE");
    if (c.architecture) SetArchitecture(c.architecture);
    if (c.script) WriteScript(media_ / "nvsetup.eif");
    std::vector<std::string> args{"/LOG:4", "/NODISP", "/P", CallerSwitch()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    g_completions.clear();
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.completions.size(), 1u);
    EXPECT_EQ(r.completions[0], std::make_pair(3ul, c.message));
    std::string out;
    EXPECT_EQ(ReadLog(c.company_log ? CompanyLog() : NeutralLog(), {"--has", c.log_text, "--has", "為処理を中断します。"},
                      &out),
              0)
        << out;
  }
}

TEST_F(DriverWizardRun, SecondStartHandsOverToTheRunningSetup) {
  WriteScript(media_ / "nvsetup.eif");
  // A running setup: its instance mutex and the instance file naming its
  // main window.
  auto running = zel::NamedMutex::Create("jp.co.norvo.qm8200.driver-wizard");
  ASSERT_NE(running, nullptr);
  const fs::path work = root_.path() / "ProgramData" / "Microsoft" / "Windows" / "Templates";
  fs::create_directories(work);
  const std::int64_t handle = ui::IdOfHandle(caller_);
  zel::test::WriteFile(work / "hwnd.tmp", std::string(reinterpret_cast<const char*>(&handle), sizeof handle));
  const RunResult r = Run({"/LOG:4", CallerSwitch()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(g_duplicates, 1);
  // The second start shows nothing, tells no caller, leaves the file and
  // writes no log.
  EXPECT_TRUE(r.completions.empty());
  EXPECT_TRUE(fs::exists(work / "hwnd.tmp"));
  EXPECT_FALSE(fs::exists(NeutralLog()));
  EXPECT_FALSE(fs::exists(CompanyLog()));
  // A program under another name runs on its own: its mutex name differs.
  fs::copy_file(media_ / "DriverWizard", media_ / "Setup64");
  fs::copy_file(media_ / "DriverWizard.res", media_ / "Setup64.res");
  fs::copy_file(media_ / "DriverWizard.dat", media_ / "Setup64.dat");
  std::vector<std::string> argv{(media_ / "Setup64").string(), "/NODISP", "/P", CallerSwitch()};
  const pid_t pid = zel::SpawnProcess(argv);
  ASSERT_GT(pid, 0);
  std::optional<int> status;
  EXPECT_TRUE(zel::test::WaitFor([&] {
    ui::WaitMessageFor(20);
    ui::PumpUntilIdle();
    if (!status) status = zel::WaitProcess(pid, std::chrono::milliseconds(0));
    return status.has_value() && !g_completions.empty();
  }));
  EXPECT_EQ(status.value_or(-1), 2);
  EXPECT_EQ(g_duplicates, 1);
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0], std::make_pair(3ul, 1100l));
}

TEST_F(DriverWizardRun, NotAnAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  WriteScript(media_ / "nvsetup.eif");
  // The machine root belongs to root; the program runs as nobody, who may
  // read and write in it but owns nothing.
  for (const auto& e : fs::recursive_directory_iterator(root_.path())) ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
  ::chmod(root_.path().c_str(), 0777);
  ::chmod((media_ / "DriverWizard").c_str(), 0755);
  const RunResult r = Run({"/LOG:4", "/NODISP", "/P", CallerSwitch()},
                          {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  // The layer serves no other user's window: only the exit status tells.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.completions.empty());
  std::string out;
  EXPECT_EQ(ReadLog(CompanyLog(), {"--has", "管理者権限がない為処理を中断します。", "--has", "OS:32bit"}, &out), 0) << out;
}

}  // namespace
