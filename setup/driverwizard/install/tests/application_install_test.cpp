// DriverWizard installs the applications of a fixture medium beside the
// staged driver, as a calling program starts it: cabinets made by gcab, an
// LZ file made by mscompress, plain files, a folder, renames, a condition
// line, the copy modes and a disk's description. What it left is read back
// by the installed files' bytes against cabextract and msexpand, by the
// registry tool and by the driver dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/setupapi/driver_store.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;
namespace ui = zel::ui;

// The completions (0x7FF1) the program sends its caller.
std::vector<std::pair<unsigned long, long>> g_completions;

ui::LRESULT CallerProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m == 0x7FF1) {
    g_completions.emplace_back(static_cast<unsigned long>(w), static_cast<long>(l));
    return 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}
using zel::test::ReadFile;
using zel::test::WriteFile;

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// The driver's part, as the staged script has it, then the applications.
constexpr char kDriverPart[] =
    "[setup]\r\n"
    "eifversion=7.60\r\n"
    "oemdriver=NORVO\r\n"
    "nt60printer.inf=\"..\",\"QM8200.inf\"\r\n"
    "nt61printer.inf=\"..\",\"QM8200.inf\"\r\n"
    "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"'/x/DriverWizard' /R\",\"NORVO QM-8200 "
    "Uninstall\"\r\n";

// utility: the cabinet's two entries under their own names, the LZ file
// under its expanded name, a renamed plain file, a folder's files, a file
// below the Windows folder; fonts (copy mode 0) and manual (copy mode 1)
// over files already there.
std::string ApplicationPart(const std::string& condition) {
  return std::string(
             "application=utility,fonts,manual\r\n"
             "utility=\"QM-8200 Utility\",,\"@@38\\NORVO\\QM-8200 Utility\",utilityexp,\"QM-8200 Utility\","
             "\"Utility\",,\"qmuninst.exe,/S\"\r\n"
             "fonts=\"QM-8200 Fonts\",,\"@@38\\NORVO\\QM-8200 Fonts\",,\"QM-8200 Fonts\"\r\n"
             "manual=\"QM-8200 Manual\",,\"@@38\\NORVO\\QM-8200 Manual\",,\"QM-8200 Manual\"\r\n"
             "\r\n"
             "[express]\r\n"
             "utilityexp=\"Utilities of the QM-8200\"\r\n"
             "\r\n"
             "[disks]\r\n"
             "1=\"disk1\",\"QM-8200 Setup Disk 1\"\r\n"
             "\r\n"
             "[copymode]\r\n"
             "fonts=0\r\n"
             "manual=1\r\n"
             "\r\n"
             "[utility]\r\n"
             "\"NORVO QM-8200\"=\"apps\",,\"1:pack.cab\",\"1:pack.cab\",\"1:setup.ini\",\"1:readme.txt\","
             "\"1:qmuninst.exe\"\r\n"
             "\"NORVO QM-8200\"=\"apps\\tree\",\"\\Tree\",\"1:*.*\"\r\n"
             "\"NORVO QM-8200\"=\"apps\",\"0:\\QM8200\",\"1:qmwin.dat\"\r\n"
             "\r\n"
             "[utility.rename]\r\n"
             "\"NORVO QM-8200\"=\"tool.exe\",\"data.txt\",,\"readme-qm.txt\"\r\n"
             "\r\n"
             "[utility.condition.fileexist]\r\n") +
         condition +
         "\r\n"
         "[fonts]\r\n"
         "\"NORVO QM-8200\"=\"apps\",,\"1:font.dat\"\r\n"
         "\r\n"
         "[manual]\r\n"
         "\"NORVO QM-8200\"=\"apps\",,\"1:manual.txt\"\r\n"
         "\r\n"
         "[uninstall.files.ex]\r\n"
         "utility=\"@@38\\NORVO\\QM-8200 Utility\",\"*.log\",yes\r\n";
}

// One application with the driver: its readme into its folder.
std::string OneAppOfDriver() {
  return "application=utility\r\n"
         "utility=\"QM-8200 Utility\",,\"@@38\\NORVO\\QM-8200 Utility\",,\"QM-8200 Utility\"\r\n"
         "\r\n[utility]\r\n\"NORVO QM-8200\"=\"apps\",,\"1:readme.txt\"\r\n";
}

class ApplicationInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root goes with the test: the driver's copies are not forced to disk.
    zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
    setup_ = root_.InstallFolder() / "Driver" / "Setup";
    apps_ = setup_ / "apps";
    fs::create_directories(apps_ / "tree");
    // The staged installation medium; the tests replace its script.
    for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat", "NV_DIFX01.so", "nvsetup.eif"})
      ASSERT_TRUE(fs::exists(setup_ / name)) << name;
    staged_script_ = ReadFile(setup_ / "nvsetup.eif");
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
    // The medium.
    fs::create_directories(apps_ / "help");
    WriteFile(apps_ / "tool.exe", std::string(40000, 'T') + "QM-8200 tool");
    WriteFile(apps_ / "help" / "data.txt", "QM-8200 help data\n");
    Shell("cd " + Q(apps_) + " && gcab -c -z pack.cab tool.exe help/data.txt && rm -r tool.exe help");
    WriteFile(apps_ / "setup.ini", "[QM-8200]\r\nTray=2\r\nPaper=Photo Glossy\r\n");
    Shell("cd " + Q(apps_) + " && mscompress setup.ini && mv setup.ini_ setup.in_ && rm setup.ini");
    std::string lz = ReadFile(apps_ / "setup.in_");
    lz[9] = 'i';
    WriteFile(apps_ / "setup.in_", lz);
    WriteFile(apps_ / "readme.txt", "Read me: QM-8200\n");
    WriteFile(apps_ / "qmuninst.exe", "uninstaller");
    WriteFile(apps_ / "qmwin.dat", "below Windows");
    WriteFile(apps_ / "tree" / "one.txt", "one");
    WriteFile(apps_ / "tree" / "two.txt", "two");
    WriteFile(apps_ / "font.dat", "font of the medium");
    WriteFile(apps_ / "manual.txt", "manual of the medium");
    ui::WNDCLASSEXW c{};
    c.lpfnWndProc = CallerProc;
    c.lpszClassName = u"ApplicationSetupCaller";
    ui::RegisterClassExW(&c);
    caller_ = ui::CreateWindowExW(0, u"ApplicationSetupCaller", u"caller", ui::WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(caller_, nullptr);
    ASSERT_TRUE(ui::ServeWindowMessages());
    g_completions.clear();
  }
  void TearDown() override { ui::DestroyWindow(caller_); }

  int Run() {
    std::vector<std::string> argv{(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP", "/APD",
                                  "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA", "/CDI", "/LOG:4",
                                  "/W32:" + std::to_string(ui::IdOfHandle(caller_))};
    const pid_t pid = zel::SpawnProcess(argv);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return -1;
    std::optional<int> status;
    zel::test::WaitFor(
        [&] {
          ui::WaitMessageFor(20);
          ui::PumpUntilIdle();
          if (!status) status = zel::WaitProcess(pid, std::chrono::milliseconds(0));
          return status.has_value();
        },
        std::chrono::seconds(120), std::chrono::milliseconds(0));
    ui::PumpUntilIdle();
    return status.value_or(-1);
  }

  std::string SetupLog() const {
    const std::string bytes = ReadFile(root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt");
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return zel::ToUtf8(text);
  }

  std::string RegGet(const std::string& key, const std::string& name) {
    zel::test::Child child({(zel::test::BinDir() / "zelreg").string(), "get", "HKLM", key, name});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(30))) out += *line + "\n";
    child.Wait();
    return out;
  }

  fs::path ProgramFiles() const { return root_.path() / "Program Files"; }

  std::string Dump() {
    zel::test::Child child({(zel::test::BinDir() / "zeldrv").string(), "dump"});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) out += *line + "\n";
    child.Wait();
    return out;
  }

  zel::test::StagedRoot root_;
  fs::path setup_, apps_;
  std::string staged_script_;
  ui::HWND caller_ = nullptr;
};

TEST_F(ApplicationInstall, SilentRunCopiesEveryFileExpandedAndRecordsTheApplication) {
  WriteFile(setup_ / "nvsetup.eif",
            std::string(kDriverPart) + ApplicationPart("\"NORVO QM-8200\"=0,\"@@38\\NORVO\\no-such-file\",\"@11\"\r\n"));
  // Files already in place for the copy modes: a newer font is replaced
  // (mode 0), the manual is kept (mode 1).
  fs::create_directories(ProgramFiles() / "NORVO" / "QM-8200 Fonts");
  fs::create_directories(ProgramFiles() / "NORVO" / "QM-8200 Manual");
  WriteFile(ProgramFiles() / "NORVO" / "QM-8200 Fonts" / "font.dat", "installed font");
  WriteFile(ProgramFiles() / "NORVO" / "QM-8200 Manual" / "manual.txt", "installed manual");
  ASSERT_EQ(Run(), 0) << SetupLog();
  ASSERT_EQ(g_completions.size(), 1u);
  EXPECT_EQ(g_completions[0], std::make_pair(1ul, 0l));

  const fs::path utility = ProgramFiles() / "NORVO" / "QM-8200 Utility";
  EXPECT_TRUE(ReadFile(utility / "tool.exe") == Output("cabextract -q -p -F tool.exe " + Q(apps_ / "pack.cab")))
      << SetupLog();
  EXPECT_TRUE(ReadFile(utility / "data.txt") == Output("cabextract -q -p -F help/data.txt " + Q(apps_ / "pack.cab")));
  EXPECT_EQ(ReadFile(utility / "setup.ini"), Output("msexpand < " + Q(apps_ / "setup.in_")));
  EXPECT_EQ(ReadFile(utility / "readme-qm.txt"), ReadFile(apps_ / "readme.txt"));
  EXPECT_EQ(ReadFile(utility / "qmuninst.exe"), "uninstaller");
  EXPECT_EQ(ReadFile(utility / "Tree" / "one.txt"), "one");
  EXPECT_EQ(ReadFile(utility / "Tree" / "two.txt"), "two");
  EXPECT_EQ(ReadFile(root_.path() / "Windows" / "QM8200" / "qmwin.dat"), "below Windows");
  EXPECT_FALSE(fs::exists(utility / "pack.cab"));
  EXPECT_FALSE(fs::exists(utility / "setup.in_"));
  EXPECT_EQ(ReadFile(ProgramFiles() / "NORVO" / "QM-8200 Fonts" / "font.dat"), "font of the medium");
  EXPECT_EQ(ReadFile(ProgramFiles() / "NORVO" / "QM-8200 Manual" / "manual.txt"), "installed manual");

  // The application's key under the maker's.
  const std::string key = "SOFTWARE\\NORVO\\QM-8200 Utility";
  EXPECT_EQ(RegGet(key, "caption"), "QM-8200 Utility\n");
  EXPECT_EQ(RegGet(key, "Description"), "Utilities of the QM-8200\n");
  EXPECT_EQ(RegGet(key, "Invisible"), "0\n");
  EXPECT_EQ(RegGet(key, "Flags"), "0\n");
  const std::string uninstall_string = RegGet(key, "UninstallString");
  EXPECT_NE(uninstall_string.find("QM-8200 Utility"), std::string::npos) << uninstall_string;
  EXPECT_NE(uninstall_string.find("qmuninst.exe,/S"), std::string::npos) << uninstall_string;
  EXPECT_FALSE(RegGet(key, "Installer Version").empty());
  const std::string files = RegGet(key, "Installed Files");
  EXPECT_NE(files.find("0:QM8200"), std::string::npos) << files;
  EXPECT_NE(files.find("tool.exe"), std::string::npos) << files;
  EXPECT_NE(RegGet(key + "\\Installed Files", "0"), "") << SetupLog();

  // The uninstall entry: the application's file lines and the folders made.
  const std::string entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  EXPECT_EQ(RegGet(entry + "\\Applications\\utility\\Files\\Extension\\0", "FileSpec"), "*.log\n");
  const std::string created = RegGet(entry + "\\CreatedDirectory", "0");
  EXPECT_NE(created.find("NORVO"), std::string::npos) << created;
  // The driver's linked applications name it.
  EXPECT_NE(RegGet(entry + "\\PrinterDrivers\\NORVO QM-8200", "LinkedAppName").find("QM-8200 Utility"),
            std::string::npos);
}

// The staged medium's colour profiles: installed into the colour directory
// from the medium's copies and, with associateicm on, associated with the
// new queue; with off, installed only. Each opens in LittleCMS's tool.
class StagedColourProfiles : public ApplicationInstall, public ::testing::WithParamInterface<bool> {};

TEST_P(StagedColourProfiles, AreInstalledAndAssociatedAsTheScriptSays) {
  const bool on = GetParam();
  const fs::path color = root_.path() / "Windows" / "System32" / "spool" / "drivers" / "color";
  const std::vector<std::string> profiles = {"sRGB.icc", "AdobeRGB1998.icc", "QM8200_Glossy.icc", "QM8200_Luster.icc",
                                             "QM8200_Matte.icc"};
  std::string script = staged_script_;
  if (!on) script.replace(script.find("associateicm=on"), 15, "associateicm=off");
  WriteFile(setup_ / "nvsetup.eif", script);
  // The colour directory starts without them: what is there after the run
  // is what the setup put there.
  for (const auto& p : profiles) fs::remove(color / p);
  Run();
  ASSERT_EQ(g_completions.size(), 1u) << SetupLog();
  EXPECT_EQ(g_completions[0].first, 1ul) << SetupLog();
  const std::string dump = Dump();
  const auto queue_at = dump.find("QM-8200 Photos");
  ASSERT_NE(queue_at, std::string::npos) << dump;
  const auto icm_at = dump.find("ICMProfile", queue_at);
  for (const auto& p : profiles) {
    EXPECT_TRUE(ReadFile(color / p) == ReadFile(root_.InstallFolder() / "Driver" / "Color" / p)) << p;
    EXPECT_EQ(Output("transicc -i " + Q(color / p) + " -o " + Q(color / "sRGB.icc") +
                     " -t 0 < /dev/null > /dev/null 2>&1; echo $?"),
              "0\n")
        << p;
    const bool associated = icm_at != std::string::npos && dump.find(p, icm_at) != std::string::npos;
    EXPECT_EQ(associated, on) << p << "\n" << dump;
  }
  // The installed files of the application name them.
  const std::string files = RegGet("SOFTWARE\\NORVO\\QM-8200 Color Profiles", "Installed Files");
  EXPECT_NE(files.find("QM8200_Glossy.icc"), std::string::npos) << files << SetupLog();
}

INSTANTIATE_TEST_SUITE_P(Associate, StagedColourProfiles, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "on" : "off"; });

// A later run of an application-only script whose [dependentdrivers]
// names the installed driver: the application is linked to the driver's
// queue; "independ" records version 7.5.0 and flag 1.
TEST_F(ApplicationInstall, AnApplicationOnlyRunLinksTheQueueOfItsDriver) {
  WriteFile(setup_ / "nvsetup.eif", std::string(kDriverPart) + OneAppOfDriver());
  ASSERT_EQ(Run(), 0) << SetupLog();
  ASSERT_EQ(g_completions.size(), 1u);
  ASSERT_EQ(g_completions[0].first, 1ul) << SetupLog();
  // The driver's linked-application record names the first application.
  const std::string entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  EXPECT_NE(RegGet(entry + "\\PrinterDrivers\\NORVO QM-8200", "LinkedAppName").find("QM-8200 Utility"),
            std::string::npos);

  WriteFile(setup_ / "nvsetup.eif",
            "[setup]\r\neifversion=7.60\r\noemdriver=NORVO\r\n"
            "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"'/x/DriverWizard' /R\",\"NORVO "
            "QM-8200 Uninstall\"\r\n"
            "application=linker\r\n"
            "linker=\"QM-8200 Linker\",independ,\"@@38\\NORVO\\QM-8200 Linker\",,\"QM-8200 Linker\"\r\n"
            "\r\n[linker]\r\n\"NORVO QM-8200\"=\"apps\",,\"1:readme.txt\"\r\n"
            "\r\n[dependentdrivers]\r\nlinker=\"NORVO QM-8200\"\r\n");
  g_completions.clear();
  Run();
  ASSERT_EQ(g_completions.size(), 1u) << SetupLog();
  EXPECT_EQ(g_completions[0].first, 1ul) << SetupLog();
  EXPECT_EQ(ReadFile(ProgramFiles() / "NORVO" / "QM-8200 Linker" / "readme.txt"), "Read me: QM-8200\n");
  const std::string dump = Dump();
  EXPECT_NE(dump.find("LinkedAppName"), std::string::npos) << dump;
  EXPECT_NE(dump.find("QM-8200 Linker"), std::string::npos) << dump << SetupLog();
  EXPECT_EQ(RegGet("SOFTWARE\\NORVO\\QM-8200 Linker", "Installer Version"), "7.5.0\n");
  EXPECT_EQ(RegGet("SOFTWARE\\NORVO\\QM-8200 Linker", "Flags"), "1\n");
}

// Failures of the application step: what the caller is told and what is
// left. Each case on a fresh staged installation.
struct FailureCase {
  const char* name;
  std::string script;    // the applications' part (the driver's part before it)
  bool driver_part;
  unsigned long status;  // completion: 1 done, 3 failed with the message
  long message;
  bool driver_installed;
  const char* absent;    // a file of the application that must not be there
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ApplicationFailure : public ApplicationInstall, public ::testing::WithParamInterface<FailureCase> {};

std::string OneApp(const std::string& lines, const std::string& extra = "") {
  return "application=utility\r\n"
         "utility=\"QM-8200 Utility\",,\"@@38\\NORVO\\QM-8200 Utility\",,\"QM-8200 Utility\"\r\n"
         "\r\n[utility]\r\n" +
         lines + "\r\n" + extra;
}

TEST_P(ApplicationFailure, TellsTheCallerAndLeavesTheRest) {
  const FailureCase& c = GetParam();
  // A file where a folder is wanted.
  WriteFile(root_.path() / "Windows" / "blocker", "a file");
  WriteFile(apps_ / "bad.cab", ReadFile(apps_ / "pack.cab").substr(0, 90));
  WriteFile(setup_ / "nvsetup.eif", (c.driver_part ? std::string(kDriverPart) : std::string(
                                                                                    "[setup]\r\neifversion=7.60\r\n"
                                                                                    "oemdriver=NORVO\r\n")) +
                                        c.script);
  Run();
  ASSERT_EQ(g_completions.size(), 1u) << SetupLog();
  EXPECT_EQ(g_completions[0], std::make_pair(c.status, c.message)) << SetupLog();
  const bool driver = Dump().find("[NORVO QM-8200]") != std::string::npos;
  EXPECT_EQ(driver, c.driver_installed);
  if (c.absent) EXPECT_FALSE(fs::exists(ProgramFiles() / "NORVO" / "QM-8200 Utility" / c.absent)) << c.absent;
  if (c.message == 1115) {
    // The message names the missing driver.
    EXPECT_NE(SetupLog().find("NORVO QM-9999"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationFailure,
    ::testing::Values(
        FailureCase{"missing source", OneApp("\"NORVO QM-8200\"=\"apps\",,\"1:readme.txt\",\"1:missing.bin\""), true,
                    3, 1108, false, "readme.txt"},
        FailureCase{"folder", OneApp("\"NORVO QM-8200\"=\"apps\",\"0:\\blocker\\sub\",\"1:readme.txt\""), true, 3,
                    1107, false, nullptr},
        FailureCase{"commit", OneApp("\"NORVO QM-8200\"=\"apps\",,\"1:bad.cab\""), true, 3, 1109, false, nullptr},
        FailureCase{"condition",
                    OneApp("\"NORVO QM-8200\"=\"apps\",,\"1:readme.txt\"",
                           "[utility.condition.fileexist]\r\n\"NORVO QM-8200\"=1,\"@11\",\"@@38\\NORVO\\absent\"\r\n"),
                    true, 1, 0, true, "readme.txt"},
        FailureCase{"dependent drivers", OneApp("\"NORVO QM-9999\"=\"apps\",,\"1:readme.txt\"",
                                                "[dependentdrivers]\r\nutility=\"NORVO QM-9999\"\r\n"),
                    false, 3, 1115, false, "readme.txt"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

}  // namespace
