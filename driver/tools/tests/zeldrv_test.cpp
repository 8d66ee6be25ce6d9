/*
 * Drives manifest installation and the zeldrv program against a root made afresh in each test,
 * then reads the result back. A helper writes a small package with its manifest; InstallManifest
 * turns that into a driver, ports and a printer, and the spooler calls or the text of a dump show
 * what was stored. Installing happens in the test's own process while zeldrv runs as a child, so
 * both have to see the same root. The root must therefore be created first and outlive everything
 * else. Refusals are checked by exit code and, for several manifests, by the reason given.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "driver/tools/driver_dump.h"
#include "driver/tools/driver_manifest.h"
#include "platform/process.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::drv {
namespace {

namespace fs = std::filesystem;

// A driver package and its manifest in the root's "package" folder.
fs::path WritePackage(const fs::path& root, const std::string& extra = "") {
  // The files and the record are named relative to the folder of the manifest, so all of them are
  // laid out under "package". Calling this again for the same root writes the same files over and
  // gives a manifest with the new extra text only.
  fs::path pkg = root / "package";
  fs::create_directories(pkg / "files");
  // Each file holds its own name, so a test can tell that the right one was copied.
  for (const char* f : {"QmRender64.so", "QM8200.ini", "libStudioDriverUi64.so", "QM8200.chm", "QM8200.dat"})
    test::WriteFile(pkg / "files" / f, std::string("content of ") + f);
  test::WriteFile(pkg / "record.bin", std::string(1208, 'R'));
  // The extra text lands behind the printer's section. It has to begin with a section header of
  // its own, or its keys would be added to that printer.
  test::WriteFile(pkg / "manifest.ini",
                  "[Driver]\n"
                  "Name=Norvo QM-8200\n"
                  "Source=files\n"
                  "DriverPath=QmRender64.so\n"
                  "DataFile=QM8200.ini\n"
                  "ConfigFile=libStudioDriverUi64.so\n"
                  "HelpFile=QM8200.chm\n"
                  "DependentFiles=QM8200.dat\n"
                  "[Port:QMPORT1]\n"
                  "Address=unix:" + (root / "p1.sock").string() + "\n"
                  "[Port:QMPORT2]\n"
                  "Address=" + (root / "p2.out").string() + "\n"
                  "[Printer:QM-8200 Studio]\n"
                  "Ports=QMPORT1, QMPORT2\n"
                  "Attributes=0x48\n"
                  "SettingsRecord=record.bin\n"
                  "Default=1\n"
                  "Data.CBT Enable=dword:1\n"
                  "Data.NBAPIBName=sz:libQmNbapi.so\n" +
                      extra);
  return pkg / "manifest.ini";
}

TEST(Zeldrv, InstallsThePackageAndPrintersFromTheManifest) {
  test::MemoryRoot root(test::kTestRootRoom);
  std::string error;
  ASSERT_EQ(InstallManifest(WritePackage(root.path()), &error), 0) << error;

  // The folder "3" matches the driver version 3 asked for in the next lookup; the installed paths
  // point into it and not at the package.
  const fs::path dir = spooler::PrinterDriverDirectory() / "3";
  spooler::DriverInfo d;
  ASSERT_TRUE(spooler::GetDriverByName(u"Norvo QM-8200", 3, &d));
  EXPECT_EQ(d.data_file, (dir / "QM8200.ini").u16string());
  EXPECT_EQ(d.dependent_files, std::vector<std::u16string>{(dir / "QM8200.dat").u16string()});
  EXPECT_EQ(test::ReadFile(dir / "QM8200.ini"), "content of QM8200.ini");

  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(u"QM-8200 Studio", &h));
  spooler::PrinterInfo p;
  ASSERT_TRUE(spooler::GetPrinter(h, 2, &p));
  // The manifest has a space after the comma, and the stored port list has none.
  EXPECT_EQ(p.port_name, u"QMPORT1,QMPORT2");
  // The attributes are exactly those of the manifest: Default=1 adds no bit here and shows only in
  // the default printer read below.
  EXPECT_EQ(p.attributes, 0x48u);
  EXPECT_EQ(p.devmode.size(), 1208u);
  EXPECT_EQ(p.driver_path, d.driver_path);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  // The manifest gives no DefaultSpoolDirectory, yet an installed printer has one, stored as a
  // string.
  ASSERT_EQ(spooler::GetPrinterData(h, u"DefaultSpoolDirectory", &type, &data), 0u);
  EXPECT_EQ(type, spooler::kRegSz);
  ASSERT_EQ(spooler::GetPrinterData(h, u"CBT Enable", &type, &data), 0u);
  // "dword:1" is stored as four bytes, low byte first.
  EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  spooler::ClosePrinter(h);
  std::u16string def;
  ASSERT_TRUE(spooler::GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"QM-8200 Studio");
  EXPECT_EQ(spooler::PortAddress(u"QMPORT2"), ToUtf16((root.path() / "p2.out").string()));

  // Installing again makes the printer anew.
  ASSERT_EQ(InstallManifest(root.path() / "package" / "manifest.ini", &error), 0) << error;
  // The second install replaces the printer of the same name, so the count stays 1.
  EXPECT_EQ(spooler::EnumPrinters().size(), 1u);
}

TEST(Zeldrv, BadManifestsAreRefusedWithTheirReason) {
  test::MemoryRoot root(test::kTestRootRoom);
  // Each extra section is added to a manifest that installs without it, so the refusal can only
  // come from that section.
  const struct {
    std::string extra;
    std::string reason;
  } cases[] = {
      {"[Printer:Bad data]\nPorts=QMPORT1\nData.X=float:1\n", "bad printer data value"},
      {"[Printer:No port]\nAttributes=1\n", "names no port"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(InstallManifest(WritePackage(root.path(), c.extra), &error), 1);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  fs::path m = WritePackage(root.path());
  test::WriteFile(m, test::ReadFile(m) + "\n");
  std::string text = test::ReadFile(m);
  // 25 is the length of "DependentFiles=QM8200.dat", so exactly that entry is exchanged. Files are
  // listed by bare name, and an entry with folders in it is refused.
  text.replace(text.find("DependentFiles=QM8200.dat"), 25, "DependentFiles=../../etc/passwd");
  test::WriteFile(m, text);
  EXPECT_EQ(InstallManifest(m, &error), 1);
  EXPECT_NE(error.find("not a file name"), std::string::npos) << error;
  EXPECT_EQ(InstallManifest(root.path() / "missing.ini", &error), 1);
}

// A manifest without [Driver] adds its ports; printers need the driver.
TEST(Zeldrv, PortOnlyManifestAddsItsPorts) {
  test::MemoryRoot root(test::kTestRootRoom);
  test::WriteFile(root.path() / "ports.ini", "[Port:QMPHOTOS]\nAddress=unix:" + (root.path() / "q.sock").string() + "\n");
  std::string error;
  ASSERT_EQ(InstallManifest(root.path() / "ports.ini", &error), 0) << error;
  bool found = false;
  for (const auto& port : spooler::EnumPorts()) found = found || port.name == u"QMPHOTOS";
  EXPECT_TRUE(found);
  // Ports can be set up with no driver present, and doing so must not create one.
  EXPECT_TRUE(spooler::EnumPrinterDrivers().empty());
  test::WriteFile(root.path() / "printer.ini", "[Port:QMP2]\nAddress=/dev/null\n[Printer:Q]\nPorts=QMP2\n");
  // This file has a port and a printer but no [Driver], and the error has to name the section that
  // is lacking.
  EXPECT_EQ(InstallManifest(root.path() / "printer.ini", &error), 1);
  EXPECT_NE(error.find("[Driver]"), std::string::npos) << error;
  EXPECT_TRUE(spooler::EnumPrinters().empty());
}

// zeldrv settings gives an installed printer a settings record and keeps
// its port and driver; an unknown printer or an empty record is refused.
TEST(Zeldrv, SettingsGivesAPrinterItsRecord) {
  test::MemoryRoot root(test::kTestRootRoom);
  std::string error;
  ASSERT_EQ(InstallManifest(WritePackage(root.path()), &error), 0) << error;
  // An almost empty record of the full 1208 bytes. Offset 68 holds the size of the public part of
  // a DEVMODEW, 220, and offsets 78 and 79 the paper code 280, which is 0x0118 with the low byte
  // first. Its bytes differ from the installed record of 'R's, so an unchanged printer would be
  // noticed.
  std::string record(1208, '\0');
  record[68] = static_cast<char>(220);
  record[78] = 0x18;
  record[79] = 0x01;
  test::WriteFile(root.path() / "new.settings", record);
  test::WriteFile(root.path() / "empty.settings", "");
  std::string out;
  const std::string zeldrv = (test::BinDir() / "zeldrv").string();
  ASSERT_EQ(RunProcess({zeldrv, "settings", "QM-8200 Studio", (root.path() / "new.settings").string()}, &out), 0)
      << out;
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(u"QM-8200 Studio", &h));
  spooler::PrinterInfo p;
  // The printer is read in this process after the child has ended, which shows that the change was
  // stored and not just reported.
  ASSERT_TRUE(spooler::GetPrinter(h, 2, &p));
  spooler::ClosePrinter(h);
  EXPECT_EQ(std::string(p.devmode.begin(), p.devmode.end()), record);
  EXPECT_EQ(p.port_name, u"QMPORT1,QMPORT2");
  EXPECT_EQ(p.driver_name, u"Norvo QM-8200");
  // A printer that does not exist and an empty record end with 1; a command line without the file
  // ends with 2.
  EXPECT_EQ(RunProcess({zeldrv, "settings", "No such printer", (root.path() / "new.settings").string()}, &out), 1);
  EXPECT_EQ(RunProcess({zeldrv, "settings", "QM-8200 Studio", (root.path() / "empty.settings").string()}, &out), 1);
  EXPECT_EQ(RunProcess({zeldrv, "settings", "QM-8200 Studio"}, &out), 2);
}

TEST(Zeldrv, DumpShowsDriversPrintersJobsAndBothRegistryViews) {
  test::MemoryRoot root(test::kTestRootRoom);
  std::string error;
  ASSERT_EQ(InstallManifest(WritePackage(root.path()), &error), 0) << error;
  reg::HKey k = 0;
  // The same key path is written once in each registry view, which keep separate values.
  for (std::uint32_t view : {reg::kKeyWow64_64, reg::kKeyWow64_32}) {
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", 0, nullptr, 0,
                                  reg::kKeyAllAccess | view, nullptr, &k, nullptr),
              reg::kOk);
    // The view flags are 0x0100 and 0x0200, so the shift gives 1 for the 64-bit view and 2 for the
    // 32-bit one. The dump must show both numbers, which it could not do if it read one view
    // twice.
    const std::uint8_t flag[4] = {static_cast<std::uint8_t>(view >> 8), 0, 0, 0};
    ASSERT_EQ(reg::RegSetValueEx(k, u"PMFlag", 0, reg::kRegDword, flag, 4), reg::kOk);
    reg::RegCloseKey(k);
  }
  spooler::PrinterHandle h = 0;
  ASSERT_TRUE(spooler::OpenPrinter(u"QM-8200 Studio", &h));
  // The document is left open so that the dump finds a job; its status 0x00000008 is the spooling
  // state. It is dropped only after the dump has been checked.
  ASSERT_NE(spooler::StartDocPrinter(h, u"Order 17", u"RAW"), 0u);

  std::string out;
  ASSERT_EQ(RunProcess({(test::BinDir() / "zeldrv").string(), "dump"}, &out, std::chrono::seconds(60)), 0);
  for (const std::string& want :
       {std::string("[Norvo QM-8200] version 3"), std::string("QMPORT1 -> unix:"),
        std::string("default printer: QM-8200 Studio"), std::string("[QM-8200 Studio]"),
        std::string("ports: QMPORT1,QMPORT2"), std::string("data DefaultSpoolDirectory = sz: "),
        std::string("data CBT Enable = dword: 0x00000001"), std::string("job 1 \"Order 17\" status 0x00000008"),
        std::string("settings record 1208 bytes"), std::string("registry HKLM\\SOFTWARE\\NORVO (64-bit view)"),
        std::string("registry HKLM\\SOFTWARE\\NORVO (32-bit view)"), std::string("PMFlag = dword: 0x00000001"),
        std::string("PMFlag = dword: 0x00000002"), std::string("QM-8200 Studio = sz: winspool,QMPORT1")})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  ASSERT_TRUE(spooler::AbortPrinter(h));
  spooler::ClosePrinter(h);

  DumpOptions one;
  // Dump is called directly here with a key that nothing has created. It must be listed as missing
  // and not left out.
  one.keys = {"HKCU\\Software\\Nothing"};
  EXPECT_NE(Dump(one).find("(missing)"), std::string::npos);
  EXPECT_EQ(RunProcess({(test::BinDir() / "zeldrv").string(), "frobnicate"}, nullptr, std::chrono::seconds(60)), 2);
}

TEST(Zeldrv, DumpListsMonitorsAndEachPortsMonitor) {
  test::MemoryRoot root(test::kTestRootRoom);
  // A new root need not have the system folder yet, and the monitor's module is put there before
  // the monitor is added. A plain text file is enough, so adding a monitor does not need a module
  // that loads.
  std::filesystem::create_directories(SystemFolder());
  test::WriteFile(SystemFolder() / "ZELPortMonCore.dll", "module");
  ASSERT_TRUE(spooler::AddMonitor({u"QM-8200 Port", u"", u"ZELPortMonCore.dll"}));
  ASSERT_TRUE(spooler::AddMonitorPort(u"QM-8200 Port", u"QMPORT7:", u"unix:/tmp/qm7.sock"));
  // This port is added without a monitor, for contrast with QMPORT7:.
  ASSERT_TRUE(spooler::AddPort(u"LPT1:", u"/dev/null"));
  std::string out;
  ASSERT_EQ(RunProcess({(test::BinDir() / "zeldrv").string(), "dump"}, &out, std::chrono::seconds(60)), 0);
  // The line end in each wanted text matters: "LPT1: -> /dev/null" must be followed by nothing, so
  // a monitor shown for that port would fail the test.
  for (const std::string& want : {std::string("  QMPORT7: -> unix:/tmp/qm7.sock (monitor QM-8200 Port)\n"),
                                  std::string("  LPT1: -> /dev/null\n"),
                                  std::string("monitors\n  QM-8200 Port: ZELPortMonCore.dll\n")})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
}  // namespace zel::drv
