// DriverWizard installs the staged driver and its queue as a calling
// program starts it: silent, with the queue and port named by switches.
// The root's own readers check what it left: the driver dump, the queue's
// printer data, the registry and the caller's messages.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/named_objects.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "setup/driverwizard/install/main_wnd.h"
#include "testsupport/child.h"
#include "testsupport/python.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
namespace sp = zel::spooler;

struct CallerMessage {
  unsigned msg;
  unsigned long w;
  long l;
  std::string text;  // the mapping's text of 0x8010
};
std::vector<CallerMessage> g_messages;

ui::LRESULT CallerProc(ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
  if (m == 0x8010 || m == 0x8011 || m == 0x7FF1) {
    CallerMessage r{m, static_cast<unsigned long>(w), static_cast<long>(l), {}};
    if (m == 0x8010)
      if (auto map = zel::SharedMemory::Open(driverwizard::kCallerMappingName))
        r.text = std::string(static_cast<const char*>(map->Data()), strnlen(static_cast<const char*>(map->Data()),
                                                                               map->Size()));
    g_messages.push_back(r);
    return 0;
  }
  return ui::DefWindowProcW(h, m, w, l);
}

// The setup script of the staged media: the INF beside the setup folder,
// the model's application section, its printer data and registry lines.
// The printer-data names follow the driver's own settings values.
constexpr char kKickModules[] =
    "[kickmodule]\r\n"
    "\"NORVO QM-8200\"=0,\",deviceop.exe,'/W32'\"\r\n";

constexpr char kScript[] =
    "[setup]\r\n"
    "eifversion=7.60\r\n"
    "oemdriver=NORVO\r\n"
    "nt60printer.inf=\"..\",\"QM8200.inf\"\r\n"
    "nt61printer.inf=\"..\",\"QM8200.inf\"\r\n"
    "application=photoapp\r\n"
    "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"'/x/DriverWizard' /R\",\"NORVO QM-8200 "
    "Uninstall\"\r\n"
    "\r\n"
    "[photoapp]\r\n"
    "\"NORVO QM-8200\"=1\r\n"
    "\r\n"
    "[setprinterdata]\r\n"
    "\"NORVO QM-8200\"=QMSetupVersion,1,\"7.60\"\r\n"
    "\"NORVO QM-8200\"=QMPaperTray,4,2\r\n"
    "\r\n"
    "[addregistry]\r\n"
    "\"NORVO QM-8200\"=80000002,1,\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 "
    "Driver\",UninstallString,\"'/x/DriverWizard' /R\",0\r\n"
    "\"NORVO QM-8200\"=80000002,1,\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 "
    "Driver\",DisplayName,\"placeholder\",0\r\n"
    "\"NORVO QM-8200\"=80000002,1,\"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 "
    "Driver\",caption,\"placeholder\",0\r\n"
    "\"NORVO QM-8200\"=80000002,4,\"SOFTWARE\\Norvo\\QM-8200 Setup\",AfterData,1,1\r\n";

class InstallSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    // The staged installation medium; its script is replaced by the test's.
    setup_ = root_.InstallFolder() / "Driver" / "Setup";
    for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat", "NV_DIFX01.so", "nvsetup.eif"})
      ASSERT_TRUE(fs::exists(setup_ / name)) << name;
    staged_script_ = zel::test::ReadFile(setup_ / "nvsetup.eif");
    zel::test::WriteFile(setup_ / "nvsetup.eif", kScript);
    // The root goes with the test: the driver's copies are not forced to disk.
    zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
    ui::WNDCLASSEXW c{};
    c.lpfnWndProc = CallerProc;
    c.lpszClassName = u"RecordingSetupCaller";
    ui::RegisterClassExW(&c);
    caller_ = ui::CreateWindowExW(0, u"RecordingSetupCaller", u"caller", ui::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(caller_, nullptr);
    ASSERT_TRUE(ui::ServeWindowMessages());
    g_messages.clear();
  }
  void TearDown() override { ui::DestroyWindow(caller_); }

  int Run(std::vector<std::string> args) {
    std::vector<std::string> argv{(setup_ / "DriverWizard").string()};
    argv.insert(argv.end(), args.begin(), args.end());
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

  // The setup log as text, for a failure's message.
  std::string SetupLog() const { return SetupLogOf(root_.path()); }
  static std::string SetupLogOf(const fs::path& root) {
    const std::string bytes = zel::test::ReadFile(root / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt");
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return zel::ToUtf8(text);
  }

  std::string Caller() const { return "/W32:" + std::to_string(ui::IdOfHandle(caller_)); }

  std::string Dump() {
    zel::test::Child child({(zel::test::BinDir() / "zeldrv").string(), "dump"});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) out += *line + "\n";
    child.Wait();
    return out;
  }

  std::vector<std::uint8_t> QueueData(const std::u16string& queue, const std::u16string& value) {
    sp::PrinterHandle h = 0;
    std::vector<std::uint8_t> data;
    if (!sp::OpenPrinter(queue, &h)) return data;
    std::uint32_t type = 0;
    sp::GetPrinterData(h, value, &type, &data);
    sp::ClosePrinter(h);
    return data;
  }

  // The registry tool's answer for a value of HKLM.
  std::string RegGet(const std::string& key, const std::string& name) {
    zel::test::Child child({(zel::test::BinDir() / "zelreg").string(), "get", "HKLM", key, name});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(30))) out += *line + "\n";
    child.Wait();
    return out;
  }

  zel::test::StagedRoot root_;
  fs::path setup_;
  std::string staged_script_;  // the medium's own script
  ui::HWND caller_ = nullptr;
};

std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text + u'\0') {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

TEST_F(InstallSequence, SilentRunInstallsDriverQueueDataAndRegistry) {
  const int status = Run({"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA",
                          "/CDI", Caller(), "/LOG:4"});
  EXPECT_EQ(status, 0) << SetupLog();

  const std::string dump = Dump();
  const std::string drivers = (root_.path() / "Windows/System32/spool/drivers/x64/3").string();
  EXPECT_NE(dump.find("  [NORVO QM-8200] version 3, Windows x64\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("    driver: " + drivers + "/libStudioDriverUi64.so\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("QM-8200 Photos"), std::string::npos) << dump;
  EXPECT_NE(dump.find("QMPHOTOS"), std::string::npos) << dump;
  EXPECT_TRUE(fs::exists(root_.path() / "Windows/inf/oem0.inf"));

  // The script's printer data on the new queue.
  EXPECT_EQ(QueueData(u"QM-8200 Photos", u"QMSetupVersion"), Utf16Bytes(u"7.60"));
  EXPECT_EQ(QueueData(u"QM-8200 Photos", u"QMPaperTray"), (std::vector<std::uint8_t>{2, 0, 0, 0}));

  // Registry lines of both timings; the uninstall entry's name and caption
  // come from the script's uninstall line.
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  EXPECT_EQ(RegGet(uninstall, "UninstallString"), "\"/x/DriverWizard\" /R\n") << SetupLog();
  EXPECT_EQ(RegGet(uninstall, "DisplayName"), "NORVO QM-8200 Printer Driver\n");
  EXPECT_EQ(RegGet(uninstall, "caption"), "NORVO QM-8200 Uninstall\n");
  EXPECT_EQ(RegGet("SOFTWARE\\Norvo\\QM-8200 Setup", "AfterData"), "1\n");

  // The caller: no kick modules gives status 0 and the queue's name, then
  // the completion.
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[0].msg, 0x8011u);
  EXPECT_EQ(g_messages[0].l, 0);
  EXPECT_EQ(g_messages[1].msg, 0x8010u);
  EXPECT_EQ(g_messages[1].text, "PRINTER_QUEUE_NAME=QM-8200 Photos");
  EXPECT_EQ(g_messages[2].msg, 0x7FF1u);
  EXPECT_EQ(g_messages[2].w, 1ul);
}

std::string Slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The file names of an INF section, one a line.
std::vector<std::string> InfSectionFiles(const fs::path& inf, const std::string& section) {
  std::vector<std::string> files;
  const std::string text = zel::test::ReadFile(inf);
  bool inside = false;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inside = line == "[" + section + "]";
    } else if (inside) {
      files.push_back(line);
    }
  }
  return files;
}

// The staged medium as it stands, with the demo's command line: driver,
// queue, printer data, registry lines and the shortcut of its own script;
// its device-operation module is left to the caller in choice mode.
TEST_F(InstallSequence, StagedMediumInstallsSilently) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", staged_script_);
  const fs::path tools = root_.path() / "tools";
  fs::create_directories(tools);
  fs::copy_file(zel::test::BinDir() / "arg_recorder", tools / "xdg-open");
  const fs::path record = root_.path() / "xdg-open.txt";
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);
  setenv("ZEL_ARG_RECORD", record.string().c_str(), 1);
  const int status = Run({"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA",
                          "/CDI", Caller(), "/LOG:4"});
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(status, 0) << SetupLog();

  // Every file of the INF's install section in the driver folder.
  const std::string dump = Dump();
  const fs::path drivers = root_.path() / "Windows/System32/spool/drivers/x64/3";
  EXPECT_NE(dump.find("  [NORVO QM-8200] version 3, Windows x64\n"), std::string::npos) << dump;
  const std::vector<std::string> files = InfSectionFiles(setup_.parent_path() / "QM8200.inf", "QM8200.Files");
  ASSERT_GE(files.size(), 3u);
  for (const std::string& f : files) EXPECT_TRUE(fs::exists(drivers / f)) << f;
  EXPECT_NE(dump.find("QM-8200 Photos"), std::string::npos) << dump;
  sp::PrinterHandle h = 0;
  ASSERT_TRUE(sp::OpenPrinter(u"QM-8200 Photos", &h));
  sp::ClosePrinter(h);
  bool on_port = false;
  for (const auto& p : sp::EnumPrinters())
    if (p.name == u"QM-8200 Photos") on_port = p.port_name == u"QMPHOTOS" && p.driver_name == u"NORVO QM-8200";
  EXPECT_TRUE(on_port);
  std::string oem;
  for (const auto& e : fs::directory_iterator(root_.path() / "Windows/inf"))
    if (e.path().filename().string().rfind("oem", 0) == 0 && e.path().extension() == ".inf") oem = e.path().string();
  EXPECT_FALSE(oem.empty());

  EXPECT_EQ(QueueData(u"QM-8200 Photos", u"QMSetupVersion"), Utf16Bytes(u"7.60"));

  // The uninstall entry as [setup] uninstall names it, and both timings.
  const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  EXPECT_EQ(RegGet(uninstall, "DisplayName"), "NORVO QM-8200 Printer Driver\n") << SetupLog();
  EXPECT_EQ(RegGet(uninstall, "caption"), "NORVO QM-8200 Uninstall\n");
  EXPECT_EQ(RegGet(uninstall, "Publisher"), "NORVO\n");
  // The removal starts the setup's own installed copy (its "uninstaller"
  // application); stored paths keep the backslash separator of the scripts.
  const fs::path copy = root_.path() / "Program Files" / "NORVO" / "Setup";
  const std::string command = Slashes(RegGet(uninstall, "UninstallString"));
  EXPECT_EQ(command.rfind((copy / "DriverWizard").string(), 0), 0u) << command;
  EXPECT_NE(command.find(" /R"), std::string::npos) << command;
  for (const char* name : {"DriverWizard", "DriverWizard.res", "NV_DIFX01.so"})
    EXPECT_EQ(fs::file_size(copy / name), fs::file_size(setup_ / name)) << name;
  EXPECT_EQ(RegGet("SOFTWARE\\Norvo\\QM-8200 Setup", "Version"), "7.60\n");
  // The driver's uninstall record of that key, for the removal.
  EXPECT_EQ(RegGet(uninstall + "\\PrinterDrivers\\NORVO QM-8200\\Settings\\QM-8200 Setup", "0"),
            "\"SOFTWARE\\Norvo\\QM-8200 Setup\",\"\",\",\",\"0\"\n");

  // The Start-menu shortcut names the driver's user interface.
  std::vector<fs::path> links;
  for (const fs::path& p : fs::recursive_directory_iterator(root_.path() / "ProgramData"))
    if (p.extension() == ".lnk") links.push_back(p);
  ASSERT_EQ(links.size(), 1u) << SetupLog();
  EXPECT_EQ(links[0].filename(), "QM-8200 Printing Preferences.lnk");
  std::string out;
  ASSERT_EQ(zel::RunProcess({zel::test::Python(),
                             (zel::test::SourceDir() / "setup/driverwizard/common/tests/read_shell_link.py").string(),
                             links[0].string()},
                            &out, std::chrono::seconds(30)),
            0)
      << out;
  EXPECT_NE(out.find("Target: " + (drivers / "libStudioDriverUi64.so").string()), std::string::npos) << out;
  EXPECT_TRUE(zel::test::WaitFor([&] { return fs::exists(record) && zel::test::ReadFile(record).size() > 10; },
                                 std::chrono::seconds(20)));
  unsetenv("ZEL_ARG_RECORD");

  // In choice mode the caller runs the device-operation module itself, on
  // the printer's INF.
  ASSERT_EQ(g_messages.size(), 4u) << SetupLog();
  EXPECT_EQ(g_messages[0].msg, 0x8010u);
  EXPECT_EQ(Slashes(g_messages[0].text), "DEVOP_OPT_INF=/INF:\"" + (setup_.parent_path() / "QM8200.inf").string() + "\"");
  EXPECT_EQ(g_messages[1].msg, 0x8011u);
  EXPECT_EQ(g_messages[1].l, 1);
  EXPECT_EQ(g_messages[2].text, "PRINTER_QUEUE_NAME=QM-8200 Photos");
  EXPECT_EQ(g_messages[3].msg, 0x7FF1u);
  EXPECT_EQ(std::make_pair(g_messages[3].w, g_messages[3].l), std::make_pair(1ul, 0l));
}

// Two printers named on the command line: the run installs one after the
// other, each driver with its queue on the port; with more than one name
// each queue takes the first free name after APC's, in the print UI's copy
// pattern. The INF offers a second model on the same files, as a family
// INF lists its models.
TEST_F(InstallSequence, TwoPrintersOfTheCommandLine) {
  const fs::path inf = setup_.parent_path() / "QM8200.inf";
  std::string text = zel::test::ReadFile(inf);
  const std::string model = "\"NORVO QM-8200\" = QM8200.Install, USBPRINT\\NorvoQM-8200B3D6, NorvoQM-8200B3D6";
  const std::size_t at = text.find(model);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + model.size(),
              "\r\n\"NORVO QM-8200 Proof\" = QM8200.Install, USBPRINT\\NorvoQM-8200_Proof, NorvoQM-8200_Proof");
  fs::remove(inf);
  zel::test::WriteFile(inf, text);
  std::string script = kScript;
  const std::string app = "[photoapp]\r\n\"NORVO QM-8200\"=1\r\n";
  script.replace(script.find(app), app.size(), app + "\"NORVO QM-8200 Proof\"=1\r\n");
  const std::string data = "\"NORVO QM-8200\"=QMSetupVersion,1,\"7.60\"\r\n";
  script.replace(script.find(data), data.size(), data + "\"NORVO QM-8200 Proof\"=QMSetupVersion,1,\"7.60\"\r\n");
  zel::test::WriteFile(setup_ / "nvsetup.eif", script);

  EXPECT_EQ(Run({"/P:NORVO QM-8200", "/P:NORVO QM-8200 Proof", "/NODISP", "/APD", "/APC:QM-8200 Photos",
                 "/PPN:QMPHOTOS", "/NOLA", "/CDI", Caller(), "/LOG:4"}),
            0)
      << SetupLog();
  sp::DriverInfo d;
  EXPECT_TRUE(sp::GetDriverByName(u"NORVO QM-8200", 3, &d));
  EXPECT_TRUE(sp::GetDriverByName(u"NORVO QM-8200 Proof", 3, &d));
  std::vector<std::pair<std::u16string, std::u16string>> queues;
  for (const auto& p : sp::EnumPrinters()) {
    EXPECT_EQ(p.port_name, u"QMPHOTOS");
    queues.emplace_back(p.driver_name, p.name);
  }
  std::sort(queues.begin(), queues.end());
  const std::vector<std::pair<std::u16string, std::u16string>> expected{
      {u"NORVO QM-8200", u"QM-8200 Photos"}, {u"NORVO QM-8200 Proof", u"QM-8200 Photos (Copy 1)"}};
  EXPECT_EQ(queues, expected) << SetupLog();
  // Each printer's printer data, and the caller learns each queue.
  for (const auto& p : sp::EnumPrinters()) EXPECT_EQ(QueueData(p.name, u"QMSetupVersion"), Utf16Bytes(u"7.60"));
  std::size_t names = 0;
  for (const auto& m : g_messages)
    if (m.msg == 0x8010u && m.text.rfind("PRINTER_QUEUE_NAME=", 0) == 0) ++names;
  EXPECT_EQ(names, 2u);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back().msg, 0x7FF1u);
  EXPECT_EQ(g_messages.back().w, 1ul);
}

// What the caller learns, run after run on one root: the first run
// installs, the later ones find the queue there.
TEST_F(InstallSequence, CallerStatuses) {
  struct Case {
    const char* name;
    bool kick_modules;
    std::vector<std::string> args;
    int status;
    std::vector<std::pair<unsigned, long>> statuses;  // 0x8011 and 0x8010 (l = -1) in order
    std::vector<std::string> texts;
    std::pair<unsigned long, long> completion;
  } cases[] = {
      // A queue name holding a quote is refused by the print UI's command.
      {"failing print UI", false, {"/APD", "/APC:\"Bad\"\"Name\"", "/PPN:QMPHOTOS"}, 2, {{0x8011, 5}}, {},
       {3, 1127}},
      // A queue name with a separator would be a path: refused before the
      // driver goes in.
      {"separator in the name", false, {"/APD", "/APC:Lab\\Proofs", "/PPN:QMPHOTOS"}, 2, {{0x8011, 5}}, {},
       {3, 1127}},
      {"skipped modules", true, {"/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/SKIPS"}, 0,
       {{0x8011, 4}, {0x8010, -1}}, {"PRINTER_QUEUE_NAME=QM-8200 Photos"}, {1, 0}},
      {"existing queue with B", false, {"/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/B"}, 2, {{0x8011, 2}}, {},
       {3, 1125}},
      {"deviceop in choice mode", true, {"/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS"}, 0,
       {{0x8010, -1}, {0x8011, 1}, {0x8010, -1}}, {"DEVOP_OPT_INF=/INF:\"", "PRINTER_QUEUE_NAME=QM-8200 Photos"},
       {1, 0}},
      {"deviceop in the Q list", true, {"/Q:deviceop.exe"}, 0, {{0x8010, -1}, {0x8011, 3}, {0x8010, -1}},
       {"DEVOP_OPT_INF=/INF:\"", "PRINTER_QUEUE_NAME="}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zel::test::WriteFile(setup_ / "nvsetup.eif", std::string(kScript) + (c.kick_modules ? kKickModules : ""));
    g_messages.clear();
    std::vector<std::string> args{"/P:NORVO QM-8200", "/NODISP", "/NOLA", "/CDI", Caller(), "/LOG:4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), c.status) << SetupLog();
    if (std::string(c.name) == "separator in the name")
      EXPECT_NE(SetupLog().find("プリンタ名が使用できない為処理を中断します。Lab\\Proofs"), std::string::npos) << SetupLog();
    ASSERT_EQ(g_messages.size(), c.statuses.size() + 1) << SetupLog();
    std::size_t text = 0;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      EXPECT_EQ(g_messages[i].msg, c.statuses[i].first) << i;
      if (c.statuses[i].second >= 0) {
        EXPECT_EQ(g_messages[i].w, 1ul);
        EXPECT_EQ(g_messages[i].l, c.statuses[i].second);
      } else if (text < c.texts.size()) {
        EXPECT_EQ(g_messages[i].text.rfind(c.texts[text++], 0), 0u) << g_messages[i].text;
      }
    }
    EXPECT_EQ(g_messages.back().msg, 0x7FF1u);
    EXPECT_EQ(std::make_pair(g_messages.back().w, g_messages.back().l), c.completion);
  }
}

// Without choice mode the driver goes in through the package library: a
// connected printer of the model gets its queue on the device's port; an
// absent one is marked to pick the driver up when it comes.
class PackageRoute : public InstallSequence {
 protected:
  void RunWithDevice(bool present) {
    namespace sa = zel::setupapi;
    ASSERT_TRUE(sp::AddPort(u"USB001", u"/dev/null"));
    const std::u16string instance = u"USBPRINT\\NorvoQM-8200B3D6\\7&1&0&USB001";
    ASSERT_TRUE(sa::AddDevice({instance, {u"USBPRINT\\NorvoQM-8200B3D6"}, 0, present, u"USB001"}));
    EXPECT_EQ(Run({"/P:NORVO QM-8200", "/NODISP", "/NOLA", "/CDI", Caller(), "/LOG:4"}), 0) << SetupLog();
    sp::DriverInfo d;
    EXPECT_TRUE(sp::GetDriverByName(u"NORVO QM-8200", 3, &d));
    EXPECT_FALSE(sa::PublishedPackages().empty());
    const auto printers = sp::EnumPrinters();
    std::uint32_t flags = 0;
    for (const auto& dev : sa::EnumDevices())
      if (dev.instance_id == instance) flags = dev.config_flags;
    if (present) {
      ASSERT_EQ(printers.size(), 1u);
      EXPECT_EQ(printers[0].port_name, u"USB001");
      EXPECT_EQ(flags & sa::kConfigFlagReinstall, 0u);
    } else {
      EXPECT_TRUE(printers.empty());
      EXPECT_EQ(flags & sa::kConfigFlagReinstall, sa::kConfigFlagReinstall);
    }
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back().msg, 0x7FF1u);
    EXPECT_EQ(g_messages.back().w, 1ul);
  }
};

TEST_F(PackageRoute, DevicePresentGetsItsQueue) { RunWithDevice(true); }
TEST_F(PackageRoute, DeviceAbsentIsMarkedForReinstall) { RunWithDevice(false); }

// Outside choice mode the setup runs the device-operation module itself:
// the module learns the driver, its INF, the queue and the setup window,
// and its completion reaches the setup; the caller then learns the INF and
// the queue, without a status.
TEST_F(InstallSequence, DeviceOpRunsOutsideChoiceMode) {
  zel::test::WriteFile(setup_ / "nvsetup.eif",
                       std::string(kScript) + "[kickmodule]\r\n\"NORVO QM-8200\"=0,\",deviceop.exe,/DRV /INF /W32\"\r\n");
  fs::copy_file(zel::test::BinDir() / "deviceop.exe", setup_ / "deviceop.exe");
  const fs::path fixtures = root_.path() / "fixtures";
  fs::create_directories(fixtures);
  zel::test::WriteFile(fixtures / "deviceop.ini", "[Completion]\nWParam=1\nLParam=0\n");
  EXPECT_EQ(Run({"/P:NORVO QM-8200", "/NODISP", "/NOLA", "/CDI", Caller(), "/LOG:4"}), 0) << SetupLog();
  const std::string log = fs::exists(fixtures / "deviceop.log") ? zel::test::ReadFile(fixtures / "deviceop.log") : "";
  std::vector<std::string> argv;
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos && end > at; at = end + 1)
    argv.push_back(log.substr(at, end - at));
  ASSERT_EQ(argv.size(), 4u) << log;
  EXPECT_EQ(fs::path(argv[0]).filename(), "deviceop.exe");
  EXPECT_EQ(argv[1], "/DRV:NORVO QM-8200");
  EXPECT_EQ(Slashes(argv[2]), "/INF:" + (root_.path() / "Windows/inf/oem0.inf").string());
  EXPECT_EQ(argv[3].rfind("/W32:0x", 0), 0u);
  const std::string setup_log = SetupLog();
  EXPECT_NE(setup_log.find("CMainWnd::OnOutputKickModuleMessage(1,0)"), std::string::npos) << setup_log;
  ASSERT_EQ(g_messages.size(), 3u) << setup_log;
  EXPECT_EQ(g_messages[0].msg, 0x8010u);
  EXPECT_EQ(Slashes(g_messages[0].text), "DEVOP_OPT_INF=/INF:\"" + (setup_.parent_path() / "QM8200.inf").string() + "\"");
  EXPECT_EQ(g_messages[1].msg, 0x8010u);
  EXPECT_EQ(g_messages[1].text.rfind("PRINTER_QUEUE_NAME=", 0), 0u);
  EXPECT_EQ(g_messages[2].msg, 0x7FF1u);
  EXPECT_EQ(std::make_pair(g_messages[2].w, g_messages[2].l), std::make_pair(1ul, 0l));
}

// Start-menu shortcuts of [progman]: link files in the common programs
// folder naming the installed program, each folder opened once for the
// user unless NOPOPUP; an address shortcut needs an application and makes
// none here.
TEST_F(InstallSequence, Shortcuts) {
  constexpr char kProgman[] =
      "[progman]\r\n"
      "\"NORVO QM-8200\"=\"NORVO QM-8200\",,,\"3/libStudioDriverUi64.so\",\"QM-8200 Settings\",\"Settings\",,0,,"
      "\"3/QM8200.ini\",\"QM-8200 Notes\",\"Notes\",,0\r\n"
      "[progman.url]\r\n"
      "\"NORVO QM-8200\"=\"NORVO QM-8200\",,,\"http://127.0.0.1/\",\"QM-8200 Web\",\"Web\",,0\r\n";
  zel::test::WriteFile(setup_ / "nvsetup.eif", std::string(kScript) + kProgman);
  // A recorder stands in for the desktop's folder viewer. What the run
  // leaves running falls to this process, which waits for all of it.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const auto every_descendant_ended = [] {
    return zel::test::WaitFor(
        [] {
          for (;;) {
            const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid > 0) continue;
            return pid < 0 && errno == ECHILD;
          }
        },
        std::chrono::seconds(20), std::chrono::milliseconds(5));
  };
  const fs::path tools = root_.path() / "tools";
  fs::create_directories(tools);
  fs::copy_file(zel::test::BinDir() / "arg_recorder", tools / "xdg-open");
  const fs::path record = root_.path() / "xdg-open.txt";
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);
  setenv("ZEL_ARG_RECORD", record.string().c_str(), 1);

  struct Case {
    const char* name;
    bool popup;
  } cases[] = {{"with popup", true}, {"NOPOPUP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(record, ec);
    std::vector<std::string> args{"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS",
                                  "/NOLA", "/LOG:4"};
    if (!c.popup) args.push_back("/NOPOPUP");
    for (const fs::path& p : fs::recursive_directory_iterator(root_.path() / "ProgramData", ec))
      if (p.extension() == ".lnk") fs::remove(p, ec);
    EXPECT_EQ(Run(args), 0) << SetupLog();
    std::vector<fs::path> links, urls;
    for (const fs::path& p : fs::recursive_directory_iterator(root_.path(), ec)) {
      if (p.extension() == ".lnk") links.push_back(p);
      if (p.extension() == ".url") urls.push_back(p);
    }
    std::sort(links.begin(), links.end());
    ASSERT_EQ(links.size(), 2u) << SetupLog();
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(links[0].filename(), "QM-8200 Notes.lnk");
    EXPECT_EQ(links[1].filename(), "QM-8200 Settings.lnk");
    EXPECT_EQ(links[0].parent_path().filename(), "NORVO QM-8200");
    // The link's target as an independent reader sees it.
    std::string out;
    zel::SpawnOptions opts;
    opts.stderr_to_stdout = true;
    ASSERT_EQ(zel::RunProcess({zel::test::Python(),
                               (zel::test::SourceDir() / "setup/driverwizard/common/tests/read_shell_link.py").string(),
                               links[1].string()},
                              &out, std::chrono::seconds(30), opts),
              0)
        << out;
    EXPECT_NE(out.find("Target: " + (root_.path() / "Windows/System32/spool/drivers/x64/3/libStudioDriverUi64.so").string()),
              std::string::npos)
        << out;
    // The viewer runs on its own: its record is written by the time every
    // process the run started has ended.
    EXPECT_TRUE(every_descendant_ended());
    const std::string opened = fs::exists(record) ? zel::test::ReadFile(record) : "";
    if (c.popup) {
      EXPECT_EQ(opened, "xdg-open\n" + links[0].parent_path().string() + "\n\n") << opened;
    } else {
      EXPECT_EQ(opened, "");
    }
  }
  setenv("PATH", old_path.c_str(), 1);
  unsetenv("ZEL_ARG_RECORD");
}

// The programs of [prekickmodule] and [kickmodule]: recorders that log
// their argument vectors, in the order the groups start them.
TEST_F(InstallSequence, KickModules) {
  constexpr char kModules[] =
      "[prekickmodule]\r\n"
      "\"NORVO QM-8200\"=0,\",pre1,/DRV /INF:old /DEV\",\",pre2,/LANG /W32:0\"\r\n"
      "[kickmodule]\r\n"
      "\"NORVO QM-8200\"=1,\",all1\",\",all2\",\",all3\"\r\n"
      "\"NORVO QM-8200\"=2,\",post2\",\",appmod,,,photoapp\"\r\n"
      "\"NORVO QM-8200\"=4,\",post4\"\r\n";
  zel::test::WriteFile(setup_ / "nvsetup.eif", std::string(kScript) + kModules);
  for (const char* name : {"pre1", "pre2", "all1", "all2", "all3", "post2", "post4", "appmod"})
    fs::copy_file(zel::test::BinDir() / "arg_recorder", setup_ / name);
  const fs::path record = root_.path() / "modules.txt";
  setenv("ZEL_ARG_RECORD", record.string().c_str(), 1);
  EXPECT_EQ(Run({"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA",
                 "/LID:0x0409", "/LOG:4"}),
            0)
      << SetupLog();
  unsetenv("ZEL_ARG_RECORD");
  // Each start: its argument vector, then an empty line.
  std::vector<std::vector<std::string>> starts(1);
  std::string text = fs::exists(record) ? zel::test::ReadFile(record) : "";
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.empty()) {
      starts.emplace_back();
    } else {
      starts.back().push_back(line);
    }
  }
  starts.pop_back();
  std::vector<std::string> names;
  for (const auto& argv : starts) names.push_back(fs::path(argv.at(0)).filename().string());
  ASSERT_EQ(names.size(), 7u) << text;
  EXPECT_EQ(names[0], "pre1");
  EXPECT_EQ(names[1], "pre2");
  const std::vector<std::string> rest(names.begin() + 2, names.end());
  auto at = [&](const char* n) { return std::find(rest.begin(), rest.end(), n) - rest.begin(); };
  for (const char* n : {"all1", "all2", "all3", "post2", "post4"}) EXPECT_LT(at(n), 5) << n;
  EXPECT_LT(at("post2"), at("post4"));
  EXPECT_EQ(std::find(names.begin(), names.end(), "appmod"), names.end());
  // The placeholders as the module sees them.
  const auto& pre1 = starts[0];
  ASSERT_EQ(pre1.size(), 4u) << text;
  EXPECT_EQ(pre1[1], "/DRV:NORVO QM-8200");
  EXPECT_EQ(pre1[2].rfind("/INF:", 0), 0u);
  EXPECT_EQ(pre1[3], "/DEV:QM-8200 Photos");
  const auto& pre2 = starts[1];
  ASSERT_EQ(pre2.size(), 3u) << text;
  EXPECT_EQ(pre2[1], "/LANG:0x409");
  EXPECT_EQ(pre2[2].rfind("/W32:0x", 0), 0u);
  EXPECT_NE(pre2[2], "/W32:0x0");
  // The all-at-once group ends with its own message.
  EXPECT_NE(SetupLog().find("CMainWnd::OnCompleteKickModule(0,0)"), std::string::npos);
}

// The language module's choice changes the run's language; NLD asks no
// module.
TEST_F(InstallSequence, LanguageChoice) {
  constexpr char kLanguages[] =
      "[lcidslist]\r\n"
      "\"NORVO QM-8200\"=0x0409,0x0411\r\n"
      "[lcidstore]\r\n"
      "\"NORVO QM-8200\"=\"SOFTWARE\\Norvo\\QM-8200 Language\"\r\n";
  zel::test::WriteFile(setup_ / "nvsetup.eif", std::string(kScript) + kLanguages);
  fs::copy_file(zel::test::LibDir() / "NV_DLSDLG.so", setup_ / "NV_DLSDLG.so");
  const fs::path fixtures = root_.path() / "fixtures";
  fs::create_directories(fixtures);
  zel::test::WriteFile(fixtures / "LanguageDialog.ini", "[Dialog]\nLanguage=0x0411\n");
  struct Case {
    const char* name;
    bool nld;
  } cases[] = {{"module asked", false}, {"NLD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(fixtures / "LanguageDialog.log", ec);
    std::vector<std::string> args{"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:QM-8200 Photos", "/PPN:QMPHOTOS",
                                  "/NOLA", "/LID:0x0409", "/LOG:4"};
    if (c.nld) args.push_back("/NLD");
    EXPECT_EQ(Run(args), 0) << SetupLog();
    const std::string log = SetupLog();
    const std::string calls =
        fs::exists(fixtures / "LanguageDialog.log") ? zel::test::ReadFile(fixtures / "LanguageDialog.log") : "";
    if (c.nld) {
      EXPECT_EQ(calls, "");
      EXPECT_EQ(log.find("インストール言語が変更されました。"), std::string::npos);
    } else {
      EXPECT_EQ(calls,
                "DriverInstallExtensionW 1 current=1033 source=SOFTWARE\\Norvo\\QM-8200 Language mode=0 "
                "languages=1033,1041 texts=Setup|Select a language|Language|OK\n");
      EXPECT_NE(log.find("インストール言語が変更されました。LCID=0x00000411"), std::string::npos) << log;
    }
  }
}

// A second start while a run installs hands over to it: the running one
// comes to the front, the second ends at once with status 1; the instance
// file goes with the first.
TEST_F(InstallSequence, SecondStartWhileRunning) {
  std::vector<std::string> argv{(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP", "/APD",
                                "/APC:QM-8200 Photos", "/PPN:QMPHOTOS", "/NOLA", "/LOG:4"};
  const fs::path instance = root_.path() / "ProgramData" / "Microsoft" / "Windows" / "Templates" / "hwnd.tmp";
  // The machine's common templates folder, where the running setup names
  // its window.
  fs::create_directories(instance.parent_path());
  const pid_t first = zel::SpawnProcess(argv);
  ASSERT_GT(first, 0);
  // The first run is in its steps once its log names the driver's install.
  ASSERT_TRUE(zel::test::WaitFor([&] { return SetupLog().find("CPrinter::InstallDriver()") != std::string::npos; },
                                 std::chrono::seconds(60)));
  EXPECT_TRUE(fs::exists(instance));
  const pid_t second = zel::SpawnProcess({(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP"});
  ASSERT_GT(second, 0);
  // The running setup answers when its thread takes the message; a step
  // that waits for the package library answers when that call returns.
  const std::optional<int> handed = zel::WaitProcess(second, std::chrono::seconds(120));
  ASSERT_TRUE(handed.has_value());
  EXPECT_EQ(*handed, 1);
  const std::optional<int> status = zel::WaitProcess(first, std::chrono::seconds(120));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << SetupLog();
  EXPECT_NE(SetupLog().find("CMainWnd::OnDuplicationError()"), std::string::npos);
  EXPECT_FALSE(fs::exists(instance));
}

}  // namespace
