// The installation run removes an older package of the driver first when
// the script names it in [preuninstall]: the older package and its queues
// come first (the package operations of the setup itself), then DriverWizard
// runs silently and the root's readers tell what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/setupapi/driver_store.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/install/printer.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;

constexpr char16_t kModel[] = u"NORVO QM-8200";

std::string Script(bool preuninstall, const std::string& preuninstall_name = "NORVO QM-8200") {
  std::string s =
      "[setup]\r\n"
      "eifversion=7.60\r\n"
      "oemdriver=NORVO\r\n"
      "nt60printer.inf=\"..\",\"QM8200.inf\"\r\n"
      "nt61printer.inf=\"..\",\"QM8200.inf\"\r\n"
      "application=photoapp\r\n"
      "\r\n"
      "[photoapp]\r\n"
      "\"NORVO QM-8200\"=1\r\n"
      "\r\n";
  if (preuninstall)
    s += "[preuninstall]\r\n"
         "\"NORVO QM-8200\"=\"" + preuninstall_name + "\"\r\n"
         "\r\n"
         "[strings]\r\n"
         "MDL=\"QM-8200\"\r\n"
         "\r\n"
         "[restorevalname]\r\n"
         "\"NORVO QM-8200\"=QMPaperTray\r\n";
  return s;
}

class PreUninstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = root_.InstallFolder() / "Driver" / "Setup";
    // The staged installation medium; its script is replaced by the test's
    // (the staged files are never written into).
    for (const char* name : {"DriverWizard", "DriverWizard.res", "DriverWizard.dat", "NV_DIFX01.so"})
      EXPECT_TRUE(fs::exists(setup_ / name)) << name;
    fs::remove(setup_ / "nvsetup.eif");
    // The root goes with the test: the driver's copies are not forced to disk.
    zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
    ASSERT_TRUE(sp::AddPort(u"WSD-8200-01", u"/dev/null"));
    options_.difx_library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
  }

  // The package of a year before, with the same driver name (or another
  // one), in the store.
  fs::path StoreOlderPackage(const std::string& old_name = "NORVO QM-8200") {
    const fs::path media = root_.InstallFolder() / "Driver";
    const fs::path old = root_.path() / "media" / "Old";
    fs::create_directories(old);
    // The programs and libraries the medium shares with the build are
    // linked, as the staged root has them (never written into); the rest,
    // the script rewritten below among them, is copied.
    for (const auto& e : fs::directory_iterator(media)) {
      if (!e.is_regular_file()) continue;
      const fs::path to = old / e.path().filename();
      std::error_code ec;
      if (e.path().filename() != "QM8200.inf" && e.hard_link_count() > 1) fs::create_hard_link(e.path(), to, ec);
      if (ec || !fs::exists(to)) fs::copy_file(e.path(), to);
    }
    std::ifstream in(old / "QM8200.inf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string older = std::regex_replace(text.str(), std::regex("DriverVer=[^\r\n]*"),
                                           "DriverVer=10/01/2025,0.9.0.0");
    older = std::regex_replace(older, std::regex("\"NORVO QM-8200\" ="), "\"" + old_name + "\" =");
    std::ofstream(old / "QM8200.inf", std::ios::binary | std::ios::trunc) << older;
    CPrinterFunc f(nullptr, &options_);
    EXPECT_EQ(f.InstallPackage((old / "QM8200.inf").u16string()), 0u);
    return root_.path() / "Windows/inf/oem0.inf";
  }

  void OldQueue(const fs::path& oem, const std::u16string& queue, const std::u16string& port,
                const std::u16string& driver = kModel) {
    CPrinterFunc f(nullptr, &options_);
    ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), driver, port.c_str(), queue.c_str(), false), 1);
  }

  // A queue of an inbox driver whose printer is the model.
  void InboxQueue(const std::u16string& queue, const std::u16string& port) {
    sp::DriverInfo d;
    d.name = u"Microsoft IPP Class Driver";
    d.driver_path = d.data_file = d.config_file = (sp::PrinterDriverDirectory() / "3" / "ippclass.so").u16string();
    sp::AddPrinterDriver(d);
    sp::PrinterInfo p;
    p.name = queue;
    p.driver_name = d.name;
    p.port_name = port;
    p.attributes = sp::kAttributeLocal;
    ASSERT_TRUE(sp::AddPrinter(p));
    CPrinterFunc f(nullptr, &options_);
    ASSERT_EQ(f.SetPrinterExtraData(queue, {u"NorvoDeviceID", 1, ValueOfText(u"MFG:Norvo;MDL:QM-8200;CMD:QMRASTER;")}),
              1);
  }

  // The pre-uninstall's part of the log.
  std::string PreUninstallStep() const {
    const std::string log = SetupLog();
    const std::size_t pre = log.find("CPrinter::PreUninstall()");
    const std::size_t end = log.find("CPrinter::PreUninstall:return");
    if (pre == std::string::npos || end == std::string::npos || end < pre) return "<no step>\n" + log;
    return log.substr(pre, end - pre);
  }

  int Install(const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv{(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP", "/APD",
                                  "/APC:QM-8200 New", "/PPN:QMPHOTOS", "/NOLA", "/LOG:4"};
    argv.insert(argv.end(), more.begin(), more.end());
    zel::test::Child child(argv);
    while (child.ReadLine(std::chrono::seconds(120))) {
    }
    return child.Wait().value_or(-1);
  }

  std::string SetupLog() const {
    const std::string bytes = zel::test::ReadFile(root_.path() / "ProgramData" / "NORVO" / "Setup" / "nvstplog.txt");
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return zel::ToUtf8(text);
  }

  std::string Dump() {
    zel::test::Child child({(zel::test::BinDir() / "zeldrv").string(), "dump"});
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) out += *line + "\n";
    child.Wait();
    return out;
  }

  std::u16string Data(const std::u16string& queue, const std::u16string& value) {
    sp::PrinterHandle h = 0;
    if (!sp::OpenPrinter(queue, &h)) return u"<no queue>";
    std::vector<std::uint8_t> data;
    const bool ok = sp::GetPrinterData(h, value, nullptr, &data) == 0;
    sp::ClosePrinter(h);
    return ok ? TextOfValue(data) : u"<none>";
  }

  zel::test::StagedRoot root_;
  fs::path setup_;
  CSetupOptions options_;
};

TEST_F(PreUninstallRun, WithoutTheSectionNothingIsTakenAway) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(false));
  const fs::path oem = StoreOlderPackage();
  ASSERT_TRUE(fs::exists(oem));
  EXPECT_EQ(Install(), 0) << SetupLog();
  EXPECT_NE(SetupLog().find("CPrinter::PreUninstall:return = 0"), std::string::npos) << SetupLog();
  EXPECT_TRUE(fs::exists(oem));  // the older package stays where it was
}

TEST_F(PreUninstallRun, QueuesComeBackOverTheReinstalledPackage) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  const fs::path oem = StoreOlderPackage();
  OldQueue(oem, u"QM-8200 Photos", u"QMPHOTOS");
  OldQueue(oem, u"QM-8200 Proofs", u"WSD-8200-01");
  CPrinterFunc f(nullptr, &options_);
  ASSERT_EQ(f.SetSharedPrinter(u"QM-8200 Photos", u"Photos"), 1);
  ASSERT_TRUE(sp::SetDefaultPrinter(u"QM-8200 Photos"));
  ASSERT_EQ(f.SetPrinterExtraData(u"QM-8200 Photos", {u"QMPaperTray", 1, ValueOfText(u"2")}), 1);
  ASSERT_EQ(f.SetPrinterExtraData(u"QM-8200 Photos", {u"SimplePrintDummy", 1, ValueOfText(u"kept")}), 1);
  ASSERT_EQ(f.SetPrinterExtraData(u"QM-8200 Photos", {u"QMOther", 1, ValueOfText(u"dropped")}), 1);

  EXPECT_EQ(Install(), 0) << SetupLog();
  const std::string dump = Dump();
  EXPECT_NE(dump.find("  [QM-8200 Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos)
      << dump;
  EXPECT_EQ(dump.find("[QM-8200 Proofs]"), std::string::npos) << dump;
  EXPECT_EQ(f.GetShareName(u"QM-8200 Photos"), u"Photos");
  std::u16string def;
  ASSERT_TRUE(sp::GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"QM-8200 Photos");
  EXPECT_EQ(Data(u"QM-8200 Photos", u"QMPaperTray"), u"2");
  EXPECT_EQ(Data(u"QM-8200 Photos", u"SimplePrintDummy"), u"kept");
  EXPECT_EQ(Data(u"QM-8200 Photos", u"QMOther"), u"<none>");
  // The older package is gone, the new one stored.
  int older = 0, newer = 0;
  for (const auto& e : fs::directory_iterator(root_.path() / "Windows/inf")) {
    if (e.path().extension() != ".inf") continue;
    const std::string text = zel::test::ReadFile(e.path());
    older += text.find("0.9.0.0") != std::string::npos;
    newer += text.find("1.0.0.0") != std::string::npos;
  }
  EXPECT_EQ(older, 0);
  EXPECT_EQ(newer, 1);
  EXPECT_NE(SetupLog().find("CPrinter::ReinstallWithQueueRestore:return = 15"), std::string::npos) << SetupLog();
}

}  // namespace
}  // namespace driverwizard

namespace driverwizard {
namespace {

// The new package cannot be stored: the older queues are all still there
// and the run ends with the package failure.
TEST_F(PreUninstallRun, APackageThatCannotBeStoredLeavesTheQueues) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  const fs::path oem = StoreOlderPackage();
  OldQueue(oem, u"QM-8200 Photos", u"QMPHOTOS");
  OldQueue(oem, u"QM-8200 Proofs", u"WSD-8200-01");
  // A file the new package copies is missing from the media.
  fs::remove(root_.InstallFolder() / "Driver" / "QmRaster64.so");

  EXPECT_EQ(Install(), 2) << SetupLog();
  const std::string dump = Dump();
  EXPECT_NE(dump.find("  [QM-8200 Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  [QM-8200 Proofs]\n    driver: NORVO QM-8200\n    ports: WSD-8200-01\n"), std::string::npos)
      << dump;
  EXPECT_TRUE(fs::exists(oem));
  EXPECT_NE(SetupLog().find("CPrinter::ReinstallWithQueueRestore:return = 6"), std::string::npos) << SetupLog();
}

// The older driver without a queue, and /NDU: its packages go, the driver
// itself is not removed by the pre-uninstall.
TEST_F(PreUninstallRun, NduKeepsTheOlderDriverButNotItsPackages) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  const fs::path oem = StoreOlderPackage();
  CPrinterFunc f(nullptr, &options_);
  ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), kModel), 1);
  zel::test::Child child({(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP", "/APD",
                          "/APC:QM-8200 New", "/PPN:QMPHOTOS", "/NOLA", "/NDU", "/LOG:4"});
  while (child.ReadLine(std::chrono::seconds(120))) {
  }
  EXPECT_EQ(child.Wait().value_or(-1), 0) << SetupLog();
  const std::string log = SetupLog();
  const std::size_t pre = log.find("CPrinter::PreUninstall()");
  const std::size_t end = log.find("CPrinter::PreUninstall:return = 1");
  ASSERT_NE(pre, std::string::npos) << log;
  ASSERT_NE(end, std::string::npos) << log;
  const std::string step = log.substr(pre, end - pre);
  EXPECT_NE(step.find("\"/NDU\"によりプリンタドライバを削除しませんでした。NORVO QM-8200"), std::string::npos) << step;
  EXPECT_EQ(step.find("CPrinterFunc::UninstallPrinterDriver"), std::string::npos) << step;
  EXPECT_NE(step.find("CPrinterFunc::UninstallOemInfFiles"), std::string::npos) << step;
  for (const auto& e : fs::directory_iterator(root_.path() / "Windows/inf"))
    if (e.path().extension() == ".inf") EXPECT_EQ(zel::test::ReadFile(e.path()).find("0.9.0.0"), std::string::npos);
}

}  // namespace
}  // namespace driverwizard

namespace driverwizard {
namespace {

// A client's connection to a shared queue of the older driver: the
// pre-uninstall touches nothing and the run ends with the shared-printer
// failure.
TEST_F(PreUninstallRun, AConnectionOfTheOlderDriverTouchesNothing) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  const fs::path oem = StoreOlderPackage();
  OldQueue(oem, u"QM-8200 Photos", u"QMPHOTOS");
  CPrinterFunc f(nullptr, &options_);
  ASSERT_EQ(f.SetSharedPrinter(u"QM-8200 Photos", u"Photos"), 1);
  ASSERT_TRUE(sp::AddPrinterConnection(u"\\\\printhost\\Photos"));

  EXPECT_EQ(Install(), 2) << SetupLog();
  const std::string log = SetupLog();
  EXPECT_NE(log.find("CPrinter::ReinstallWithQueueRestore:return = 17"), std::string::npos) << log;
  EXPECT_EQ(PreUninstallStep().find("UninstallPrinterQueue"), std::string::npos) << PreUninstallStep();
  EXPECT_NE(Dump().find("  [QM-8200 Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(oem));
  EXPECT_EQ(sp::EnumPrinterConnections(), std::vector<std::u16string>{u"\\\\printhost\\Photos"});
}

// The older driver installed without a queue and no /NDU: the driver goes
// with its packages before the new one is installed.
TEST_F(PreUninstallRun, AnOlderDriverWithoutAQueueGoesWithItsPackages) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  const fs::path oem = StoreOlderPackage();
  CPrinterFunc f(nullptr, &options_);
  ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), kModel), 1);
  EXPECT_EQ(Install(), 0) << SetupLog();
  const std::string step = PreUninstallStep();
  EXPECT_NE(step.find("CPrinterFunc::UninstallPrinterDriver(lpszDriverName=NORVO QM-8200)"), std::string::npos) << step;
  EXPECT_NE(step.find("CPrinterFunc::UninstallOemInfFiles"), std::string::npos) << step;
  EXPECT_EQ(step.find("/NDU"), std::string::npos) << step;
  // The new driver and its queue are in; of the packages only the new one.
  EXPECT_NE(Dump().find("  [QM-8200 New]\n    driver: NORVO QM-8200\n"), std::string::npos) << Dump();
  int older = 0, newer = 0;
  for (const auto& e : fs::directory_iterator(root_.path() / "Windows/inf")) {
    if (e.path().extension() != ".inf") continue;
    const std::string text = zel::test::ReadFile(e.path());
    older += text.find("0.9.0.0") != std::string::npos;
    newer += text.find("1.0.0.0") != std::string::npos;
  }
  EXPECT_EQ(older, 0);
  EXPECT_EQ(newer, 1);
}

// Two queues of an inbox driver whose printers are the model: the new
// driver gets a queue beside each, on the same port, named from the driver
// name and then from the first new name; the default inbox queue's new
// queue becomes the default; the inbox queues stay.
TEST_F(PreUninstallRun, InboxQueuesOfTheModelGetNewQueuesBeside) {
  zel::test::WriteFile(setup_ / "nvsetup.eif", Script(true));
  ASSERT_TRUE(sp::AddPort(u"USB001", u"/dev/null"));
  ASSERT_TRUE(sp::AddPort(u"USB002", u"/dev/null"));
  InboxQueue(u"QM-8200 (IPP)", u"USB001");
  InboxQueue(u"QM-8200 (IPP) 2", u"USB002");
  ASSERT_TRUE(sp::SetDefaultPrinter(u"QM-8200 (IPP) 2"));

  EXPECT_EQ(Install(), 0) << SetupLog();
  EXPECT_NE(SetupLog().find("CPrinter::InstallBesideInboxQueues:return = 14"), std::string::npos) << SetupLog();
  std::vector<sp::PrinterInfo> ours;
  for (const auto& p : sp::EnumPrinters())
    if (p.driver_name == kModel) ours.push_back(p);
  ASSERT_EQ(ours.size(), 2u) << Dump();
  std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) { return a.port_name < b.port_name; });
  EXPECT_EQ(ours[0].port_name, u"USB001");
  EXPECT_EQ(ours[1].port_name, u"USB002");
  EXPECT_EQ(ours[0].name, kModel);
  EXPECT_NE(ours[1].name, ours[0].name);
  EXPECT_EQ(ours[1].name.rfind(kModel, 0), 0u) << zel::ToUtf8(ours[1].name);
  std::u16string def;
  ASSERT_TRUE(sp::GetDefaultPrinter(&def));
  EXPECT_EQ(def, ours[1].name);
  const std::string dump = Dump();
  EXPECT_NE(dump.find("[QM-8200 (IPP)]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[QM-8200 (IPP) 2]"), std::string::npos) << dump;
}

// The older package names the driver otherwise than the new one: its queue
// is made again under the old name, which the new package does not offer;
// the print UI refuses, the queue is logged and the result is 15. (A run
// never gets here: the check answers 1168 for a name the package lacks.)
TEST_F(PreUninstallRun, ARestoreThePrintUiRefusesIsLogged) {
  const fs::path oem = StoreOlderPackage("NORVO QM-8200 Series");
  OldQueue(oem, u"QM-8200 Photos", u"QMPHOTOS", u"NORVO QM-8200 Series");
  fs::create_directories(root_.path() / "logs");
  int level = 4;
  std::uint32_t switches = kSwLogValue;
  CLogFile log(&level, &switches);
  ASSERT_TRUE(log.Open((root_.path() / "logs").u16string(), 4) || log.IsOpen());
  options_.switch_flags = kSwNoDisp;
  const fs::path inf = root_.InstallFolder() / "Driver" / "QM8200.inf";
  CPrinter e(&options_, &log, nullptr, nullptr, kModel, 0, kPrnScript, 0, inf.u16string().c_str(), u"QM-8200 New",
             u"QMPHOTOS");

  EXPECT_EQ(e.ReinstallWithQueueRestore(u"NORVO QM-8200 Series"), 15);
  const std::string text = zel::test::ReadFile(log.Path());
  std::u16string wide;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                         (static_cast<unsigned char>(text[i + 1]) << 8)));
  EXPECT_NE(zel::ToUtf8(wide).find("プリンタを復元できませんでした。QM-8200 Photos"), std::string::npos)
      << zel::ToUtf8(wide);
  const std::string dump = Dump();
  EXPECT_EQ(dump.find("[QM-8200 Photos]"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("NORVO QM-8200 Series"), std::string::npos) << dump;
}

}  // namespace
}  // namespace driverwizard

namespace driverwizard {
namespace {

// An application of the company linked to the older queue, another one
// recorded as linked to the older driver: both go with them before the
// queue comes back.
TEST_F(PreUninstallRun, ApplicationsLinkedToTheOlderQueueAndDriverGo) {
  const std::u16string entry = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM-8200 Driver";
  // The script names the uninstall entry, under which the driver's links
  // are recorded.
  std::string script = Script(true);
  script.insert(script.find("application=photoapp"),
                "uninstall=\"NORVO QM-8200 Driver\",\"NORVO QM-8200 Printer Driver\",\"DriverWizard /R\",\"NORVO "
                "QM-8200 Uninstall\"\r\n");
  zel::test::WriteFile(setup_ / "nvsetup.eif", script);
  const fs::path oem = StoreOlderPackage();
  OldQueue(oem, u"QM-8200 Photos", u"QMPHOTOS");
  CPrinterFunc f(nullptr, &options_);
  ASSERT_EQ(f.SetPrinterExtraData(u"QM-8200 Photos", {u"LinkedAppName", 1, ValueOfText(u"\"QM-8200 Tool\"")}), 1);
  namespace reg = zel;
  ASSERT_EQ(reg::RegCreateKey(reg::RegHive::LocalMachine, entry + u"\\PrinterDrivers\\NORVO QM-8200"),
            reg::RegResult::Ok);
  reg::RegSetValue(reg::RegHive::LocalMachine, entry + u"\\PrinterDrivers\\NORVO QM-8200", u"LinkedAppName",
                   reg::RegValue::String(u"QM-8200 Other"));
  const fs::path folder = root_.path() / "Program Files" / "NORVO" / "Tools";
  fs::create_directories(folder);
  for (const char16_t* app : {u"QM-8200 Tool", u"QM-8200 Other"}) {
    const fs::path file = folder / (zel::ToUtf8(app) + ".dat");
    zel::test::WriteFile(file, "tool");
    const std::u16string key = std::u16string(u"SOFTWARE\\NORVO\\") + app;
    ASSERT_EQ(reg::RegCreateKey(reg::RegHive::LocalMachine, key), reg::RegResult::Ok);
    reg::RegSetValue(reg::RegHive::LocalMachine, key, u"caption", reg::RegValue::String(app));
    reg::RegSetValue(reg::RegHive::LocalMachine, key, u"Installer Version", reg::RegValue::String(u"7.60.0"));
    reg::RegSetValue(reg::RegHive::LocalMachine, key, u"Installed Files", reg::RegValue::String(file.u16string()));
  }

  EXPECT_EQ(Install(), 0) << SetupLog();
  const std::string step = PreUninstallStep();
  EXPECT_NE(step.find("RemoveQueueLinkedApp:QM-8200 Photos, QM-8200 Tool: 1"), std::string::npos) << step;
  EXPECT_NE(step.find("RemoveDriverLinkedApp:NORVO QM-8200, QM-8200 Other: 1"), std::string::npos) << step;
  for (const char16_t* app : {u"QM-8200 Tool", u"QM-8200 Other"}) {
    EXPECT_FALSE(fs::exists(folder / (zel::ToUtf8(app) + ".dat"))) << zel::ToUtf8(app);
    EXPECT_FALSE(reg::RegKeyExists(reg::RegHive::LocalMachine, std::u16string(u"SOFTWARE\\NORVO\\") + app));
  }
  EXPECT_NE(Dump().find("  [QM-8200 Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos);
}

}  // namespace
}  // namespace driverwizard
