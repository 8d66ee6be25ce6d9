// DriverWizard removes what it installed, started as the uninstall entry's
// command is: the staged driver with its queue installed silently first,
// then removed with /R; the root's own readers check what is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "platform/setupapi/driver_store.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;

// Runs the real DriverWizard as a child process on a staged root, first to install and then with
// /R to remove, and checks the result from outside the program. The fixture puts the test's own
// script on the medium and adds the port; Install and Run start the program and give its exit
// code, Dump asks a separate tool for the spooler's state, and SetupLog supplies the log text for
// failure messages. Tests confirm that things exist before they remove them, since a later absence
// proves nothing otherwise. The last test sets up its queues and registry entries itself instead
// of installing.
constexpr char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";

// The setup script of the media; the uninstall entry's command is the
// program itself with /R.
std::string Script(const fs::path& program) {
  const std::string p = program.string();
  // The registry lines are built from kUninstall, the same key whose presence and absence the
  // tests check, so the script and the checks cannot drift apart.
  return "[setup]\r\n"
         "eifversion=7.60\r\n"
         "oemdriver=NORVO\r\n"
         "nt60printer.inf=\"..\",\"QM8200.inf\"\r\n"
         "nt61printer.inf=\"..\",\"QM8200.inf\"\r\n"
         "application=photoapp\r\n"
         "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"" + p + " /R\",\"NORVO QM-8200 "
         "Uninstall\"\r\n"
         "\r\n"
         "[photoapp]\r\n"
         "\"NORVO QM-8200\"=1\r\n"
         "\r\n"
         "[addregistry]\r\n"
         "\"NORVO QM-8200\"=80000002,1,\"" + std::string(kUninstall) + "\",UninstallString,\"" + p + " /R\",0\r\n"
         "\"NORVO QM-8200\"=80000002,1,\"" + std::string(kUninstall) + "\",DisplayName,\"placeholder\",0\r\n"
         "\"NORVO QM-8200\"=80000002,1,\"" + std::string(kUninstall) + "\",caption,\"placeholder\",0\r\n";
}

class RemovalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = root_.InstallFolder() / "Driver" / "Setup";
    // The staged installation medium; its script is replaced by the test's
    // (the staged files are never written into).
    for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat", "NV_DIFX01.so"})
      EXPECT_TRUE(fs::exists(setup_ / name)) << name;
    // Removed first, so that the write below creates a new file instead of changing the staged one
    // in place.
    fs::remove(setup_ / "nvsetup.eif");
    zel::test::WriteFile(setup_ / "nvsetup.eif", Script(setup_ / "DriverWizard"));
    // The root goes with the test: the driver's copies are not forced to disk.
    zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
    // Install names this port in /PPN, so it must exist before the program runs.
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
  }

  // Starts the program from the staged medium and gives its exit code.
  int Run(std::vector<std::string> args) {
    std::vector<std::string> argv{(setup_ / "DriverWizard").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    zel::test::Child child(argv);
    // The output is read and thrown away, so that the child cannot block on a full pipe. The 120
    // seconds apply to each line, not to the whole run.
    while (child.ReadLine(std::chrono::seconds(120))) {
    }
    // Without an exit code the result is -1, which no check for 0 can take for success.
    return child.Wait().value_or(-1);
  }

  // /P names the printer model here and the queue name goes into /APC. The removal runs below
  // mostly put a queue name into /P.
  int Install(const std::string& queue = "QM-8200 Photos") {
    return Run({"/P:NORVO QM-8200", "/NODISP", "/APD", "/APC:" + queue, "/PPN:QMPHOTOS", "/NOLA", "/LOG:4"});
  }

  // A second queue of the installed driver, as a user adds one.
  void AddQueue(const std::u16string& name) {
    // Adds a port and a queue but no driver, so Install must have run before.
    ASSERT_TRUE(sp::AddPort(u"QMPROOFS", u"/dev/null"));
    sp::PrinterInfo p;
    p.name = name;
    p.driver_name = u"NORVO QM-8200";
    p.port_name = u"QMPROOFS";
    p.attributes = sp::kAttributeLocal;
    ASSERT_TRUE(sp::AddPrinter(p));
  }

  std::string SetupLog() const {
    const std::string bytes = zel::test::ReadFile(root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt");
    std::u16string text;
    // Starts behind the two bytes of the byte-order mark and joins two bytes at a time, low byte
    // first. The casts to unsigned char prevent sign extension: E9 00 gives 00E9, not FFE9. An odd
    // last byte is ignored, and an empty file gives an empty text.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return zel::ToUtf8(text);
  }

  std::string Dump() {
    // A program of its own reads the root, so the checks do not depend on what DriverWizard says
    // about its work.
    zel::test::Child child({(zel::test::BinDir() / "zeldrv").string(), "dump"});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) out += *line + "\n";
    child.Wait();
    return out;
  }

  // A member, so it is ready before SetUp asks it for the install folder. Each test gets a new
  // fixture and with it a new root, but the cases within one test share theirs.
  zel::test::StagedRoot root_;
  fs::path setup_;
};

TEST_F(RemovalRun, SilentRemovalTakesQueueDriverPackageAndEntry) {
  ASSERT_EQ(Install(), 0) << SetupLog();
  ASSERT_NE(Dump().find("QM-8200 Photos"), std::string::npos);
  ASSERT_TRUE(fs::exists(root_.path() / "Windows/inf/oem0.inf"));
  ASSERT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, zel::ToUtf16(kUninstall)));

  // The queue is named, not the driver, yet driver, package and uninstall entry are expected to go
  // as well, because no other queue uses them.
  EXPECT_EQ(Run({"/R", "/NODISP", "/P:QM-8200 Photos", "/RCP", "/LOG:4"}), 0) << SetupLog();
  const std::string dump = Dump();
  EXPECT_EQ(dump.find("QM-8200 Photos"), std::string::npos) << dump;
  // Searched without brackets, so the name may not be left anywhere in the dump. The tests below
  // search with brackets, which is narrower.
  EXPECT_EQ(dump.find("NORVO QM-8200"), std::string::npos) << dump;
  EXPECT_FALSE(fs::exists(root_.path() / "Windows/inf/oem0.inf"));
  EXPECT_FALSE(fs::exists(root_.path() / "Windows/System32/CatRoot/oem0.cat"));
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, zel::ToUtf16(kUninstall))) << SetupLog();
  // The program was started from this folder and must not remove its own medium.
  EXPECT_TRUE(fs::exists(setup_ / "DriverWizard"));
}

// With the uninstall entry gone the setup log goes too, unless /LOG
// without a value keeps it.
TEST_F(RemovalRun, LogSwitchKeepsTheLog) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    bool log_stays;
  } cases[] = {
      {"/LOG", {"/R", "/NODISP", "/P:QM-8200 Photos", "/LOG"}, true},
      {"without /LOG", {"/R", "/NODISP", "/P:QM-8200 Photos"}, false},
      {"/LOG with a level", {"/R", "/NODISP", "/P:QM-8200 Photos", "/LOG:4"}, false},
  };
  const fs::path log = root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one root, so each installs anew on what the removal before it left behind.
    ASSERT_EQ(Install(), 0) << SetupLog();
    ASSERT_TRUE(fs::exists(log));
    EXPECT_EQ(Run(c.switches), 0);
    // Checked in each case, since the log is cleaned up only when the uninstall entry has gone.
    EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, zel::ToUtf16(kUninstall)));
    EXPECT_EQ(fs::exists(log), c.log_stays);
  }
}

TEST_F(RemovalRun, TwoQueuesShareTheDriver) {
  ASSERT_EQ(Install("QM-8200 Photos"), 0) << SetupLog();
  AddQueue(u"QM-8200 Proofs");
  ASSERT_NE(Dump().find("QM-8200 Proofs"), std::string::npos);

  // One of them: the driver stays for the other.
  EXPECT_EQ(Run({"/R", "/NODISP", "/P:QM-8200 Photos", "/LOG:4"}), 0) << SetupLog();
  std::string dump = Dump();
  EXPECT_EQ(dump.find("[QM-8200 Photos]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[QM-8200 Proofs]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[NORVO QM-8200]"), std::string::npos) << dump;
  // The uninstall entry lives as long as the driver: while a queue is left, the user still needs a
  // way to remove it.
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, zel::ToUtf16(kUninstall)));

  // The other one as well: now the driver goes with it.
  EXPECT_EQ(Run({"/R", "/NODISP", "/P:QM-8200 Proofs", "/LOG:4"}), 0) << SetupLog();
  dump = Dump();
  EXPECT_EQ(dump.find("QM-8200 Proofs"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("[NORVO QM-8200]"), std::string::npos) << dump;
}

TEST_F(RemovalRun, BothQueuesInOneRunAndNduKeepsTheDriver) {
  struct Case {
    const char* name;
    // The rows differ in /NDU alone, so a driver that stays can only be due to that switch. /P may
    // be given several times, once per queue.
    std::vector<std::string> switches;
    bool driver_stays;
  } cases[] = {
      {"both named", {"/R", "/NODISP", "/P:QM-8200 Photos", "/P:QM-8200 Proofs", "/LOG:4"}, false},
      {"both named with /NDU", {"/R", "/NODISP", "/P:QM-8200 Photos", "/P:QM-8200 Proofs", "/NDU", "/LOG:4"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Install("QM-8200 Photos"), 0) << SetupLog();
    AddQueue(u"QM-8200 Proofs");
    EXPECT_EQ(Run(c.switches), 0) << SetupLog();
    const std::string dump = Dump();
    EXPECT_EQ(dump.find("[QM-8200 Photos]"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("[QM-8200 Proofs]"), std::string::npos) << dump;
    // Compares found with expected, so one line covers the driver that must be gone and the driver
    // that must stay.
    EXPECT_EQ(dump.find("[NORVO QM-8200]") != std::string::npos, c.driver_stays) << dump;
    if (c.driver_stays) {
      // Taken away for the next case.
      EXPECT_EQ(Run({"/R", "/NODISP", "/APD", "/P:NORVO QM-8200", "/LOG:4"}), 0) << SetupLog();
      EXPECT_EQ(Dump().find("[NORVO QM-8200]"), std::string::npos);
    }
  }
}

// An application linked to the queues of two printers with different
// drivers stays while one of them is left and goes with the second.
TEST_F(RemovalRun, AnApplicationOfTwoQueuesGoesWithTheSecond) {
  namespace reg = zel;
  // Nothing is installed in this test, so the uninstall entry and its command are written by hand.
  const std::u16string entry = zel::ToUtf16(kUninstall);
  ASSERT_EQ(reg::RegCreateKey(reg::RegHive::LocalMachine, entry), reg::RegResult::Ok);
  ASSERT_EQ(reg::RegSetValue(reg::RegHive::LocalMachine, entry, u"UninstallString",
                             reg::RegValue::String(zel::ToUtf16((setup_ / "DriverWizard").string()) + u" /R")),
            reg::RegResult::Ok);
  const fs::path folder = root_.path() / "Program Files" / "NORVO" / "QM-8200 Tool";
  fs::create_directories(folder);
  zel::test::WriteFile(folder / "tool.dat", "tool");
  // The last part of this key, QM-8200 Tool, is the same name that the queues' link values hold.
  // It ties the queues to the application.
  const std::u16string app = u"SOFTWARE\\NORVO\\QM-8200 Tool";
  ASSERT_EQ(reg::RegCreateKey(reg::RegHive::LocalMachine, app), reg::RegResult::Ok);
  for (const auto& [name, text] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"caption", u"QM-8200 Tool"},
           {u"Installer Version", u"7.60.0"},
           {u"Installed Files", zel::ToUtf16((folder / "tool.dat").string())}})
    reg::RegSetValue(reg::RegHive::LocalMachine, app, name, reg::RegValue::String(text));
  ASSERT_TRUE(sp::AddPort(u"QMPROOFS", u"/dev/null"));
  // Two printers of the company, each on a driver of its own, whose link
  // value names the application.
  for (const auto& [queue, driver, port] : std::vector<std::tuple<std::u16string, std::u16string, std::u16string>>{
           {u"QM-8200 Photos", u"NORVO QM-8200", u"QMPHOTOS"}, {u"QM-8300 Proofs", u"NORVO QM-8300", u"QMPROOFS"}}) {
    // A driver for each queue, so that the first removal can take its driver away completely and
    // the application's survival hangs on the other queue's link value alone.
    sp::DriverInfo d;
    d.name = driver;
    d.driver_path = d.data_file = d.config_file = (sp::PrinterDriverDirectory() / "3" / "none.so").u16string();
    ASSERT_TRUE(sp::AddPrinterDriver(d));
    sp::PrinterInfo p;
    p.name = queue;
    p.driver_name = driver;
    p.port_name = port;
    p.attributes = sp::kAttributeLocal;
    ASSERT_TRUE(sp::AddPrinter(p));
    sp::PrinterHandle h = 0;
    ASSERT_TRUE(sp::OpenPrinter(queue, &h));
    // The name stands in double quotes, the form in which link values hold their names.
    const std::u16string link = u"\"QM-8200 Tool\"";
    // The end pointer lies one character past the text, so the NUL is stored too: 14 characters
    // with the quotes plus the NUL make 30 bytes.
    std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(link.c_str()),
                                    reinterpret_cast<const std::uint8_t*>(link.c_str() + link.size() + 1));
    EXPECT_EQ(sp::SetPrinterData(h, u"LinkedAppName", 1, bytes), 0u);
    sp::ClosePrinter(h);
  }

  EXPECT_EQ(Run({"/R", "/NODISP", "/P:QM-8200 Photos", "/LOG:4"}), 0) << SetupLog();
  EXPECT_EQ(Dump().find("[QM-8200 Photos]"), std::string::npos);
  // QM-8300 Proofs still names the application, so its file and its registry key must both be
  // there.
  EXPECT_TRUE(fs::exists(folder / "tool.dat")) << SetupLog();
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, app));

  EXPECT_EQ(Run({"/R", "/NODISP", "/P:QM-8300 Proofs", "/LOG:4"}), 0) << SetupLog();
  EXPECT_EQ(Dump().find("[QM-8300 Proofs]"), std::string::npos);
  // With the last link gone, the file named in Installed Files goes, and the application's key
  // with it.
  EXPECT_FALSE(fs::exists(folder / "tool.dat")) << SetupLog();
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, app));
}

}  // namespace
