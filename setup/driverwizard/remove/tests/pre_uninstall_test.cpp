// The installation run removes an older package of the driver first when
// the script names it in [preuninstall]: the older package and its queues
// come first (the package operations of the setup itself), then DriverWizard
// runs silently and the root's readers tell what is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/spool_mgr.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;

constexpr char16_t kModel[] = u"NORVO QM-8200";

std::string Script(bool preuninstall) {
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
         "\"NORVO QM-8200\"=\"NORVO QM-8200\"\r\n"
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
    ASSERT_TRUE(sp::AddPort(u"QMPHOTOS", u"/dev/null"));
    ASSERT_TRUE(sp::AddPort(u"WSD-8200-01", u"/dev/null"));
    options_.difx_library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
  }

  // The package of a year before, with the same driver name, in the store.
  fs::path StoreOlderPackage() {
    const fs::path media = root_.InstallFolder() / "Driver";
    const fs::path old = root_.path() / "media" / "Old";
    fs::create_directories(old);
    for (const auto& e : fs::directory_iterator(media))
      if (e.is_regular_file()) fs::copy_file(e.path(), old / e.path().filename());
    std::ifstream in(old / "QM8200.inf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::string older = std::regex_replace(text.str(), std::regex("DriverVer=[^\r\n]*"),
                                                 "DriverVer=10/01/2025,0.9.0.0");
    std::ofstream(old / "QM8200.inf", std::ios::binary | std::ios::trunc) << older;
    CPrinterFunc f(nullptr, &options_);
    EXPECT_EQ(f.InstallPackage((old / "QM8200.inf").u16string()), 0u);
    return root_.path() / "Windows/inf/oem0.inf";
  }

  void OldQueue(const fs::path& oem, const std::u16string& queue, const std::u16string& port) {
    CPrinterFunc f(nullptr, &options_);
    ASSERT_EQ(f.InstallLocalPrinter(oem.u16string(), kModel, port.c_str(), queue.c_str(), false), 1);
  }

  int Install() {
    zel::test::Child child({(setup_ / "DriverWizard").string(), "/P:NORVO QM-8200", "/NODISP", "/APD",
                            "/APC:QM-8200 New", "/PPN:QMPHOTOS", "/NOLA", "/LOG:4"});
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
