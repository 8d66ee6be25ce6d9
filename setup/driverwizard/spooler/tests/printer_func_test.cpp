// The printer operations on a private root, read back from the spooler
// stand-in, the colour directory and the print UI's log.
#include "setup/driverwizard/spooler/printer_func.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/color/color_profile.h"
#include "platform/print_ui/print_ui.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/spooler/print_ui_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "setup/driverwizard/spooler/tests/driver_package.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

using drvtest::Package;

namespace fs = std::filesystem;
namespace sp = zel::spooler;
using zel::ToUtf8;

// Must equal the model name in the INF that Package stages; the install tests look it up there.
constexpr char16_t kModel[] = u"NORVO QM-8200";

// Makes a local queue and, if needed, a stub driver for it. It returns void because the ASSERT
// macros demand it; a failure in here ends this helper but not the calling test. Call it once a
// TempRoot exists.
void Queue(const std::u16string& name, const std::u16string& port = u"/dev/null",
           const std::u16string& driver = kModel) {
  // A queue's driver is installed, as the spooler has it.
  DriverInfo d;
  // A driver that is already there is left alone, so several queues can share one. The stub's
  // three files all name none.so, which is not created here.
  if (!sp::GetDriverByName(driver, 2, &d)) {
    d.name = driver;
    d.driver_path = d.data_file = d.config_file = (sp::PrinterDriverDirectory() / "3" / "none.so").u16string();
    ASSERT_TRUE(sp::AddPrinterDriver(d));
  }
  PrinterInfo p;
  p.name = name;
  p.driver_name = driver;
  p.port_name = port;
  p.attributes = sp::kAttributeLocal;
  ASSERT_TRUE(sp::AddPrinter(p)) << ToUtf8(name);
}

// Reads one queue value as text. The two marker strings keep a missing queue and a missing value
// apart in a failed comparison, where an empty string would hide both.
std::u16string Text(const std::u16string& queue, const std::u16string& value) {
  PrinterHandle h = 0;
  if (!sp::OpenPrinter(queue, &h)) return u"<no queue>";
  std::vector<std::uint8_t> data;
  const bool ok = sp::GetPrinterData(h, value, nullptr, &data) == 0;
  sp::ClosePrinter(h);
  return ok ? TextOfValue(data) : u"<none>";
}

// A log that does not exist gives an empty vector, so an empty result means that the print UI
// wrote nothing.
std::vector<std::string> PrintUILines() {
  std::ifstream in(zel::printui::PrintUILog());
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Puts the print UI's bundle in the root's system folder. Tests that expect a command to run call
// this first; without the bundle the install operations return 0. The root must exist before the
// call.
void StageBundle() {
  fs::create_directories(zel::SystemFolder());
  fs::copy_file(zel::test::LibDir() / "printui.res", zel::printui::PrintUIBundle(),
                fs::copy_options::overwrite_existing);
}

// The value is one string of quoted names joined by commas, kept on each queue of the driver. The
// return is 1 when something was written and 0 when the name was listed already, compared without
// case.
TEST(PrinterFunc, SetLinkedAppNameWritesOnceAndAppends) {
  zel::test::TempRoot root;
  CSetupOptions options;
  CPrinterFunc f(nullptr, &options);
  Queue(u"Photos");
  Queue(u"Proofs");
  // A queue of another driver, to show that the choice goes by driver and not by port, which all
  // three share.
  Queue(u"Foreign", u"/dev/null", u"Other Driver");
  EXPECT_EQ(f.SetLinkedAppName(kModel, u"Norvo PhotoStudio"), 1);
  EXPECT_EQ(Text(u"Photos", u"LinkedAppName"), u"\"Norvo PhotoStudio\"");
  EXPECT_EQ(Text(u"Proofs", u"LinkedAppName"), u"\"Norvo PhotoStudio\"");
  EXPECT_EQ(Text(u"Foreign", u"LinkedAppName"), u"<none>");
  EXPECT_EQ(f.SetLinkedAppName(kModel, u"norvo photostudio"), 0);  // listed already: nothing written
  EXPECT_EQ(Text(u"Photos", u"LinkedAppName"), u"\"Norvo PhotoStudio\"");
  EXPECT_EQ(f.SetLinkedAppName(kModel, u"Norvo Order"), 1);
  EXPECT_EQ(Text(u"Photos", u"LinkedAppName"), u"\"Norvo PhotoStudio\",\"Norvo Order\"");
  CPtrArrayEx linked;
  ASSERT_EQ(f.GetLinkedAppName(u"Proofs", &linked, u"LinkedAppName"), 1);
  // Reading splits the list at the commas and takes the quotes off: "Norvo PhotoStudio","Norvo
  // Order" gives two plain names.
  ASSERT_EQ(linked.GetSize(), 2u);
  EXPECT_EQ(linked.StringAt(0), u"Norvo PhotoStudio");
  EXPECT_EQ(linked.StringAt(1), u"Norvo Order");
}

// The order of preference is LPT1:, then COM1:, then FILE:. With USB001 alone none of the three
// exists, so the call returns 0 and the queue stays on /dev/null.
TEST(PrinterFunc, ChangePorFallsBackToCom1ThenFile) {
  struct Case {
    std::vector<const char16_t*> ports;
    const char16_t* expected;  // null: no port set
  } cases[] = {{{u"LPT1:", u"COM1:", u"FILE:"}, u"LPT1:"},
               {{u"COM1:", u"FILE:"}, u"COM1:"},
               {{u"FILE:"}, u"FILE:"},
               {{u"USB001"}, nullptr}};
  for (const auto& c : cases) {
    // A new root per case, or the ports of the case before would still be there to choose from.
    zel::test::TempRoot root;
    for (const char16_t* p : c.ports) ASSERT_TRUE(sp::AddPort(p, u"/dev/null"));
    Queue(u"Studio", u"/dev/null");
    CPrinterFunc f(nullptr, nullptr);
    EXPECT_EQ(f.ChangePor(u"Studio"), c.expected ? 1 : 0);
    std::u16string port;
    ASSERT_EQ(f.GetPrinterUsePort(u"Studio", &port), 1);
    EXPECT_EQ(port, c.expected ? c.expected : u"/dev/null");
  }
  zel::test::TempRoot root;
  EXPECT_EQ(CPrinterFunc(nullptr, nullptr).ChangePor(u"Nobody"), 0);
}

TEST(PrinterFunc, QueueFacts) {
  zel::test::TempRoot root;
  ASSERT_TRUE(sp::AddPort(u"WSD-1", u"/dev/null"));
  ASSERT_TRUE(sp::AddPort(u"wsd-2", u"/dev/null"));
  ASSERT_TRUE(sp::AddPort(u"USB001", u"unix:/run/qm.sock"));
  Queue(u"Wsd", u"WSD-1");
  Queue(u"Lower", u"wsd-2");
  CPrinterFunc f(nullptr, nullptr);
  EXPECT_EQ(f.IsWSDPrinter(u"Wsd"), 1);
  // The WSD test is case-sensitive: "WSD-1" passes and "wsd-2" does not. isPort below ignores
  // case, as "usb" finds USB001.
  EXPECT_EQ(f.IsWSDPrinter(u"Lower"), 0);
  EXPECT_EQ(f.IsLocalPrinter(u"Wsd"), 1);
  EXPECT_EQ(f.IsNetworkPrinter(u"Wsd"), 0);
  EXPECT_EQ(f.isPort(u"usb"), 1);
  EXPECT_EQ(f.isPort(u"LPT"), 0);
  CPtrArrayEx ports;
  ASSERT_EQ(f.EnumPortsEx(&ports, true), 1);
  // With true, an entry holds the port name, a tab and the target in parentheses. Index 2 is the
  // third port added.
  EXPECT_EQ(ports.StringAt(2), u"USB001\t(unix:/run/qm.sock)");

  // A driver without queues cannot be called removable; one with, can.
  EXPECT_EQ(f.IsUninstallDriver(u"Unused"), 0);
  EXPECT_EQ(f.IsUninstallDriver(kModel), 1);
  EXPECT_EQ(f.IsUninstallQueue(u"Wsd"), 1);
  EXPECT_EQ(f.IsUninstallQueue(u"Nobody"), 0);

  // Sharing, and a connection to the share.
  EXPECT_EQ(f.GetShareName(u"Wsd"), u"");
  // An empty share name is refused, so this call cannot be used to end sharing.
  EXPECT_EQ(f.SetSharedPrinter(u"Wsd", u""), 0);
  ASSERT_EQ(f.SetSharedPrinter(u"Wsd", u"WsdShare"), 1);
  EXPECT_EQ(f.GetShareName(u"Wsd"), u"WsdShare");
  ASSERT_TRUE(sp::AddPrinterConnection(u"\\\\pc1\\WsdShare"));
  EXPECT_EQ(f.IsNetworkPrinter(u"\\\\pc1\\WsdShare"), 1);
  std::u16string driver;
  // The connection has no driver of its own in this setup; the answer comes from the shared queue
  // Wsd behind it.
  ASSERT_EQ(f.PrinterQueueToPrinterDriver(u"\\\\pc1\\WsdShare", &driver), 1);
  EXPECT_EQ(driver, kModel);
  CPtrArrayEx queues;
  ASSERT_EQ(f.EnumQueueWithSpecificDriver(kModel, &queues), 1);
  // Wsd, Lower and the connection: a connected queue counts beside the local ones.
  EXPECT_EQ(queues.GetSize(), 3u);

  // Folders.
  std::u16string folder;
  ASSERT_EQ(f.GetPrintProcessorDirectoryEx(&folder), 1);
  EXPECT_EQ(folder, (root.path() / "Windows/System32/spool/prtprocs/x64").u16string());
  ASSERT_EQ(f.GetPrinterDriverDirectoryEx(&folder), 1);
  EXPECT_EQ(folder, (root.path() / "Windows/System32/spool/drivers/x64").u16string());
}

// Save, delete the queue, create it again, restore: the order an upgrade needs, as the values go
// with the queue. Restoring needs the new queue to exist first.
TEST(PrinterFunc, PrinterDataSurvivesAReinstalledQueue) {
  zel::test::TempRoot root;
  Queue(u"Studio");
  CPrinterFunc f(nullptr, nullptr);
  ASSERT_EQ(f.SetPrinterExtraData(u"Studio", PrinterDataRecord{u"NorvoDeviceID", sp::kRegSz,
                                                               ValueOfText(u"MFG:Norvo;MDL:QM-8200;")}),
            1);
  ASSERT_EQ(f.SetPrinterExtraData(u"Studio", PrinterDataRecord{u"Copies", sp::kRegDword, {2, 0, 0, 0}}), 1);
  CPtrArrayEx names;
  names.AddString(u"NorvoDeviceID");
  // A name without a value is skipped and does not fail the save: three names in, two records out.
  names.AddString(u"Missing");
  names.AddString(u"Copies");
  std::vector<PrinterDataRecord> saved;
  ASSERT_EQ(f.SavePrinterDataValues(u"Studio", names, &saved), 1);
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_TRUE(sp::DeletePrinter(u"Studio"));
  Queue(u"Studio");
  f.RestorePrinterDataValues(u"Studio", &saved);
  // Restoring empties the caller's vector, so the saved records serve for one restore.
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(Text(u"Studio", u"NorvoDeviceID"), u"MFG:Norvo;MDL:QM-8200;");
  std::vector<std::uint8_t> copies;
  ASSERT_EQ(f.GetPrinterExtraData(u"Studio", u"Copies", &copies), 1);
  // The DWORD 2 in its raw bytes, low byte first; the value must come back in binary form and not
  // as text.
  EXPECT_EQ(copies, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  ASSERT_EQ(f.RemovePrinterData(u"Studio", u"Copies"), 1);
  EXPECT_EQ(f.GetPrinterExtraData(u"Studio", u"Copies", &copies), 0);
  EXPECT_EQ(f.RemovePrinterData(u"Studio", u"Copies"), 0);
}

// Mode 1 installs the profile and associates it with the driver's queues, mode 2 installs it
// without associating, and mode 3 does neither.
TEST(PrinterFunc, InstallAndAssociateColorProfileByMode) {
  const std::string profile = "QM8200 Glossy.icc";
  for (int mode : {1, 2, 3}) {
    zel::test::TempRoot root;
    Queue(u"Photos");
    Queue(u"Foreign", u"/dev/null", u"Other Driver");
    const fs::path src = root.path() / "media" / profile;
    zel::test::WriteFile(src, std::string(132, 'p'));
    CPrinterFunc f(nullptr, nullptr);
    f.InstallAndAssociateColorProfile(kModel, src.u16string(), mode);
    const bool installed = fs::exists(zel::color::ColorDirectory() / profile);
    EXPECT_EQ(installed, mode != 3) << mode;
    EXPECT_EQ(zel::color::RegisteredColorProfiles().size(), mode != 3 ? 1u : 0u) << mode;
    CPtrArrayEx associated;
    f.GetAssociateColorProfile(u"Photos", &associated);
    // Follows from the mode alone: one profile for mode 1, none for mode 2 although the file is
    // installed.
    EXPECT_EQ(associated.GetSize(), mode == 1 ? 1u : 0u) << mode;
    if (mode == 1) {
      EXPECT_EQ(FsPath(associated.StringAt(0)), zel::color::ColorDirectory() / profile);
    }
    CPtrArrayEx foreign;
    f.GetAssociateColorProfile(u"Foreign", &foreign);
    EXPECT_EQ(foreign.GetSize(), 0u) << mode;  // only the driver's queues
  }
}

// The print UI's command lines: exactly as built, one per call.
TEST(PrinterFunc, InstallLocalPrinterChoosesThePort) {
  struct Case {
    // The wanted port, matched without case as the start of a name: "lpt" gives LPT1:. Null, or a
    // port that does not exist such as QMPHOTOS, falls back to USB, then LPT, then FILE:. So LPT1:
    // wins over a FILE: listed before it, and FILE: wins over COM1:.
    const char16_t* port;
    std::vector<const char16_t*> ports;
    std::string chosen;
  } cases[] = {{nullptr, {u"LPT1:", u"USB001", u"FILE:"}, "USB001"},
               {u"USB", {u"LPT1:", u"USB001", u"FILE:"}, "USB001"},
               {u"QMPHOTOS", {u"LPT1:", u"USB001", u"FILE:"}, "USB001"},
               {u"lpt", {u"LPT1:", u"USB001", u"FILE:"}, "LPT1:"},
               {nullptr, {u"FILE:", u"LPT1:"}, "LPT1:"},
               {nullptr, {u"COM1:", u"FILE:"}, "FILE:"}};
  for (const auto& c : cases) {
    zel::test::TempRoot root;
    StageBundle();
    const std::u16string inf = Package(root);
    for (const char16_t* p : c.ports) ASSERT_TRUE(sp::AddPort(p, u"/dev/null"));
    CPrinterFunc f(nullptr, nullptr);
    EXPECT_EQ(f.InstallLocalPrinter(inf, kModel, c.port, nullptr, false), 1);
    // The whole log is compared, so a second command or an error line would fail the case too.
    // With no queue name given there is no /b, and the queue takes the model's name, as the next
    // lookup shows.
    EXPECT_EQ(PrintUILines(), (std::vector<std::string>{"/if /q /m \"NORVO QM-8200\" /f \"" + ToUtf8(inf) +
                                                         "\" /r \"" + c.chosen + "\""}));
    std::u16string port;
    ASSERT_EQ(f.GetPrinterUsePort(kModel, &port), 1);
    EXPECT_EQ(ToUtf8(port), c.chosen);
  }
  // No port at all: nothing is asked of the print UI.
  zel::test::TempRoot root;
  StageBundle();
  // The bundle and the package are both in place here, so the missing port is the reason for the
  // 0.
  EXPECT_EQ(CPrinterFunc(nullptr, nullptr).InstallLocalPrinter(Package(root), kModel, nullptr, nullptr, false), 0);
  EXPECT_TRUE(PrintUILines().empty());
}

TEST(PrinterFunc, CommandLinesOfQueuesDriversAndAtSigns) {
  zel::test::TempRoot root;
  StageBundle();
  const std::u16string inf = Package(root);
  ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
  CPrinterFunc f(nullptr, nullptr);
  // Without port arguments this becomes /ia, which installs the driver and makes no queue. The
  // next call gives a port and a queue name and so becomes /if with /r and /b; its true argument
  // adds /u.
  ASSERT_EQ(f.InstallLocalPrinter(inf, kModel), 1);
  ASSERT_EQ(f.InstallLocalPrinter(inf, kModel, u"QMPHOTOS", u"QM-8200 Photos", true), 1);
  // A model the package does not have: the print UI ran, but nothing was installed.
  EXPECT_EQ(f.InstallLocalPrinter(inf, u"NORVO@QM-9000"), 0);
  const std::string f8 = ToUtf8(inf);
  const auto lines = PrintUILines();
  // Three commands and one error line; the failed command is logged before its error.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "/ia /q /m \"NORVO QM-8200\" /f \"" + f8 + "\"");
  EXPECT_EQ(lines[1], "/if /q /m \"NORVO QM-8200\" /f \"" + f8 + "\" /r \"QMPHOTOS\" /b \"QM-8200 Photos\" /u");
  // The @ is written as \@ in the command, yet the error line names the model with a bare @, so
  // the print UI takes the escape off again.
  EXPECT_EQ(lines[2], "/ia /q /m \"NORVO\\@QM-9000\" /f \"" + f8 + "\"");
  // rfind with position 0 tests for a prefix; what follows the model name is left open.
  EXPECT_EQ(lines[3].rfind("  error: the INF has no model NORVO@QM-9000", 0), 0u);
}

// The switches depend on the system version: 5.0 needs the architecture and version spelled out,
// while 5.1 and 6.1 use /K /v 3. The override lets one machine run all three cases.
TEST(PrinterFunc, UninstallPrinterDriverNamesTheVersion) {
  struct Case {
    std::uint32_t major, minor;
    std::string switches;
  } cases[] = {{5, 0, " /h intel /v \"windows 2000\""}, {5, 1, " /K /v 3"}, {6, 1, " /K /v 3"}};
  for (const auto& c : cases) {
    zel::test::TempRoot root;
    StageBundle();
    const std::u16string inf = Package(root);
    CSetupOptions options;
    OsRecord os;
    os.platform = 2;
    os.major = c.major;
    os.minor = c.minor;
    options.SetOsOverride(&os);
    CPrinterFunc f(nullptr, &options);
    ASSERT_EQ(f.InstallLocalPrinter(inf, kModel), 1);
    EXPECT_EQ(f.UninstallPrinterDriver(kModel), 1);
    const auto lines = PrintUILines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "/dd /q /m \"NORVO QM-8200\"" + c.switches);
    CPtrArrayEx drivers;
    // The enumeration returns 0 when there are no drivers.
    EXPECT_EQ(f.EnumPrinterDriversEx(&drivers), 0);
    EXPECT_FALSE(fs::exists(sp::PrinterDriverDirectory() / "3" / "QM8200.ini"));
  }
}

// Values go into the command line between quotes, so a quote inside one would end it early and
// turn the rest into switches. "Photos\" /dd ..." would become a driver removal. Each operation
// returns 0 before the print UI is started.
TEST(PrinterFunc, ValuesWithQuotesMakeNoCommand) {
  zel::test::TempRoot root;
  StageBundle();
  const std::u16string inf = Package(root);
  ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
  CPrinterFunc f(nullptr, nullptr);
  // A queue name as /APC or a page might give it.
  EXPECT_EQ(f.InstallLocalPrinter(inf, kModel, u"QMPHOTOS", u"Photos\" /dd /m \"NORVO QM-8200", false), 0);
  EXPECT_EQ(f.InstallLocalPrinter(inf, u"NORVO \"QM\""), 0);
  EXPECT_EQ(f.InstallNetworkPrinter(inf, kModel, u"\\\\pc1\\a\" /dd \"", nullptr), 0);
  // The same rule holds for removal, where the value would otherwise add an /ia install.
  EXPECT_EQ(f.UninstallPrinterDriver(u"X\" /ia /f \"evil.inf"), 0);
  EXPECT_TRUE(PrintUILines().empty());
  EXPECT_TRUE(sp::EnumPrinters().empty());
}

// StageBundle is left out on purpose. The package and a USB port are there, so the missing bundle
// alone explains the two zeros, for the driver-only form and for the form with a queue.
TEST(PrinterFunc, WithoutThePrintUINothingIsInstalled) {
  zel::test::TempRoot root;
  const std::u16string inf = Package(root);
  ASSERT_TRUE(sp::AddPort(u"USB001", u"/dev/null"));
  CPrinterFunc f(nullptr, nullptr);
  EXPECT_EQ(f.InstallLocalPrinter(inf, kModel), 0);
  EXPECT_EQ(f.InstallLocalPrinter(inf, kModel, nullptr, nullptr, false), 0);
  EXPECT_TRUE(PrintUILines().empty());
  EXPECT_TRUE(sp::EnumPrinterDrivers().empty());
}

// The second argument is true for a connection and false for a local queue. Removing the
// connection must leave the shared queue and its colour profile in place.
TEST(PrinterFunc, UninstallPrinterQueueLocalAndConnection) {
  zel::test::TempRoot root;
  StageBundle();
  Queue(u"Studio");
  const fs::path src = root.path() / "media" / "A.icc";
  zel::test::WriteFile(src, std::string(132, 'p'));
  ASSERT_TRUE(zel::color::InstallColorProfile(nullptr, src.u16string()));
  ASSERT_TRUE(zel::color::AssociateColorProfileWithDevice(nullptr, u"A.icc", u"Studio"));
  CSetupOptions options;
  CPrinterFunc f(nullptr, &options);
  ASSERT_EQ(f.SetSharedPrinter(u"Studio", u"Studio"), 1);
  ASSERT_TRUE(sp::AddPrinterConnection(u"\\\\pc1\\Studio"));
  EXPECT_EQ(f.UninstallPrinterQueue(u"\\\\pc1\\Studio", true), 1);
  EXPECT_TRUE(sp::EnumPrinterConnections().empty());
  EXPECT_EQ(Text(u"Studio", u"ICMProfile"), u"A.icc");  // without /RCP the profiles stay
  ASSERT_TRUE(sp::AddPrinterConnection(u"\\\\pc1\\Studio"));
  // A failed removal serves as the probe: an associated profile cannot be uninstalled, which shows
  // that the link to Studio still stands.
  EXPECT_FALSE(zel::color::UninstallColorProfile(nullptr, u"A.icc", true));  // still associated
  // Set after f was built: f holds a pointer to options, so the next call sees the switch and
  // drops the profile associations with the queue.
  options.switch_flags = kSwRcp;
  EXPECT_EQ(f.UninstallPrinterQueue(u"Studio", false), 1);
  EXPECT_TRUE(sp::EnumPrinters().empty());  // the connection reaches nothing now
  EXPECT_EQ(f.UninstallPrinterQueue(u"Studio", false), 0);
  EXPECT_TRUE(zel::color::UninstallColorProfile(nullptr, u"A.icc", true));  // no longer associated
}

TEST(PrinterFunc, InstallNetworkPrinterMakesAConnection) {
  zel::test::TempRoot root;
  StageBundle();
  const std::u16string inf = Package(root);
  Queue(u"Studio");
  CPrinterFunc f(nullptr, nullptr);
  // The print UI does run here and fails, which leaves two lines in the log; that is why the good
  // command is at index 2.
  EXPECT_EQ(f.InstallNetworkPrinter(inf, kModel, u"\\\\pc1\\Photos", nullptr), 0);  // nothing shared yet
  ASSERT_EQ(f.SetSharedPrinter(u"Studio", u"Photos"), 1);
  EXPECT_EQ(f.InstallNetworkPrinter(inf, kModel, u"\\\\pc1\\Photos", nullptr), 1);
  const auto lines = PrintUILines();
  ASSERT_EQ(lines.size(), 3u);  // the first command and its error line, then this one
  // A connection names the share twice, as /n and as /r, and still carries the model and the INF.
  EXPECT_EQ(lines[2], "/in /if /q /n \"\\\\pc1\\Photos\" /r \"\\\\pc1\\Photos\" /m \"NORVO QM-8200\" /f \"" + ToUtf8(inf) + "\"");
  EXPECT_EQ(f.IsNetworkPrinter(u"\\\\pc1\\Photos"), 1);
}

TEST(PrinterFunc, IdealNameAndDefaultPrinter) {
  zel::test::TempRoot root;
  StageBundle();
  Queue(u"QM-8200");
  CPrinterFunc f(nullptr, nullptr);
  std::u16string name = u"unset";
  f.GetIdealPrinterName(u"QM-8200", &name);
  // A taken name gets " (Copy 1)"; a free one comes back unchanged, as "Fresh" does below.
  EXPECT_EQ(name, u"QM-8200 (Copy 1)");
  f.GetIdealPrinterName(u"Fresh", &name);
  EXPECT_EQ(name, u"Fresh");
  // Queue alone sets no default printer, so the first read returns 0; it succeeds after the
  // explicit set.
  EXPECT_EQ(f.GetDefaultPrinterEx(&name), 0);
  ASSERT_EQ(f.SetDefaultPrinterEx(u"QM-8200"), 1);
  ASSERT_EQ(f.GetDefaultPrinterEx(&name), 1);
  EXPECT_EQ(name, u"QM-8200");
}

}  // namespace
}  // namespace driverwizard
