// The staged driver package installed and removed as DriverWizard's steps
// do, on a staged installation, read back by the root's own readers: the
// driver dump, the registry tool, the spool harness and the file tree.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace sp = zel::spooler;

// What a finished program left behind; the code stays -1 when no exit code could be had, so a run
// that never ended properly cannot pass for 0.
struct ProgramRun {
  int code = -1;
  std::string out;
};

// Reads until ReadLine has nothing more to give, waiting at most 60 seconds for each line, and
// only then asks for the exit code. Every line gets its line break back, so callers can search for
// text that spans several lines.
ProgramRun Program(const std::vector<std::string>& argv) {
  zel::test::Child child(argv);
  ProgramRun r;
  while (auto line = child.ReadLine(std::chrono::seconds(60))) r.out += *line + "\n";
  r.code = child.Wait().value_or(-1);
  return r;
}

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

// Every path below the root whose name holds the text.
std::vector<std::string> Find(const fs::path& root, const std::string& text) {
  // find compares the last component of a path only and minds upper and lower case, so the text
  // has to be spelled as it is on disk.
  ProgramRun r = Program({"find", root.string(), "-name", "*" + text + "*"});
  std::vector<std::string> out;
  std::size_t start = 0;
  // Cuts the output at each line break: "a\nb\n" gives "a" and "b". Program ends every line with a
  // break, so no last path is lost.
  for (std::size_t at; (at = r.out.find('\n', start)) != std::string::npos; start = at + 1)
    out.push_back(r.out.substr(start, at - start));
  return out;
}

TEST(StagedPackage, InstallsAndRemovesWithoutATrace) {
  zel::test::StagedRoot root;
  const fs::path inf = root.InstallFolder() / "Driver" / "QM8200.inf";
  ASSERT_TRUE(fs::exists(inf));
  ASSERT_TRUE(fs::exists(root.path() / "Windows/System32/printui.res"));
  // The root goes with the test: the driver's copies are not forced to disk.
  zel::test::WriteFile(zel::setupapi::DriverCopySettingsFile(), "[Disk]\r\nFlushCopies=0\r\n");
  // The port has to exist before the queue that names it is installed below; /dev/null swallows
  // whatever is written to it.
  ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
  CSetupOptions options;
  // Set before the first call through f, which holds only a pointer to these options.
  options.difx_library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
  CPrinterFunc f(nullptr, &options);

  // Into the store.
  ASSERT_EQ(f.InstallPackage(inf.u16string()), 0u);
  // Everything below counts on the package being published under the number 0.
  const fs::path oem = root.path() / "Windows/inf/oem0.inf";
  const fs::path store = sa::OemInfStoreFolder(oem);
  // An empty folder would turn the store paths below into relative names, so the test stops here.
  ASSERT_FALSE(store.empty());
  for (const fs::path& p : {oem, fs::path(root.path() / "Windows/inf/oem0.PNF"),
                            fs::path(root.path() / "Windows/System32/CatRoot/oem0.cat"), store / "QM8200.inf",
                            store / "libStudioDriverUi64.so"})
    EXPECT_TRUE(fs::exists(p)) << p;
  std::u16string store_inf;
  ASSERT_EQ(f.GetPackagePath(oem.u16string(), &store_inf), 1);
  EXPECT_EQ(FsPath(store_inf), store / "QM8200.inf");

  // The driver and its queue from the OEM INF.
  ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), u"NORVO QM-8200", u"QMPHOTOS", u"QM-8200 Photos", false), 1);
  const ProgramRun dump = Program({Bin("zeldrv"), "dump"});
  ASSERT_EQ(dump.code, 0) << dump.out;
  const std::string drivers = (root.path() / "Windows/System32/spool/drivers/x64/3").string();
  // The line break is part of the searched text, so a longer value on the same line would not
  // match.
  EXPECT_NE(dump.out.find("  [NORVO QM-8200] version 3, Windows x64\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("    driver: " + drivers + "/libStudioDriverUi64.so\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("    data file: " + drivers + "/QM8200.ini\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("    dependent file: " + drivers + "/QmRaster64.so\n"), std::string::npos) << dump.out;
  // Name, driver and port are searched as one block, which shows that they belong to the same
  // queue.
  EXPECT_NE(dump.out.find("  [QM-8200 Photos]\n    driver: NORVO QM-8200\n    ports: QMPHOTOS\n"), std::string::npos)
      << dump.out;
  const ProgramRun dc = Program({Bin("spoolharness"), "QM-8200 Photos", "dc"});
  EXPECT_EQ(dc.code, 0) << dc.out;
  // rfind with position 0 finds the text only at the very start, so this asks whether the output
  // begins with it.
  EXPECT_EQ(dc.out.rfind("answer 1 ", 0), 0u) << dc.out;

  // And away again, in the removal's order.
  ASSERT_EQ(f.UninstallPrinterQueue(u"QM-8200 Photos", false), 1);
  ASSERT_EQ(f.UninstallPrinterDriver(u"NORVO QM-8200"), 1);
  ASSERT_EQ(f.UninstallPackage(inf.u16string()), 1);
  // No answer is looked at here; the search for oem0 below shows whether the files went.
  f.UninstallOemInfFiles(oem.u16string());
  const ProgramRun after = Program({Bin("zeldrv"), "dump"});
  EXPECT_EQ(after.out.find("NORVO QM-8200"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("QM-8200 Photos"), std::string::npos) << after.out;
  const ProgramRun key = Program({Bin("zelreg"), "get", "HKLM", "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QM-8200 Photos\\PnPData",
                           "HardwareID"});
  EXPECT_NE(key.code, 0) << key.out;
  // One search covers the INF, the PNF and the catalog, since all three carry the published name.
  EXPECT_TRUE(Find(root.path() / "Windows", "oem0").empty());
  EXPECT_TRUE(Find(root.path() / "Windows/System32/DriverStore", "qm8200").empty());
  EXPECT_FALSE(fs::exists(root.path() / "Windows/System32/spool/drivers/x64/3/QM8200.ini"));
  EXPECT_FALSE(fs::exists(root.path() / "Windows/System32/spool/drivers/x64/3/libStudioDriverUi64.so"));
  EXPECT_TRUE(fs::exists(inf));  // the installation's own copy stays
}

}  // namespace
}  // namespace driverwizard
