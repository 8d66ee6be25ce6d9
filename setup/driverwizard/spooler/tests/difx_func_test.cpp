// The package operations through the driver-package library on a private
// root: the store, the INF folder, the spooler and the setup log read back.
#include "setup/driverwizard/spooler/difx_func.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/spooler/printer_func.h"
#include "setup/driverwizard/spooler/tests/driver_package.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

using drvtest::Package;

namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace sp = zel::spooler;

// Turns the setup log, UTF-16 with the low byte first, into UTF-8 lines without their leading 27
// bytes, so the tests compare message text and not what stands before it. Text after the last CR
// LF is not returned.
std::vector<std::string> LogLines(const fs::path& file) {
  const std::string bytes = zel::test::ReadFile(file);
  std::u16string text;
  // Starts at 2 to step over the two bytes ahead of the text; the i + 1 test drops an odd last
  // byte. The unsigned casts keep a byte of 0x80 or more from sign-extending into the other half
  // of the character.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::vector<std::string> out;
  std::size_t start = 0;
  // The cut comes after the UTF-8 conversion, so it counts bytes; a line shorter than 27 bytes
  // would make substr throw.
  for (std::size_t at; (at = text.find(u"\r\n", start)) != std::u16string::npos; start = at + 2)
    out.push_back(zel::ToUtf8(text.substr(start, at - start)).substr(27));
  return out;
}

// Counts lines, not occurrences, by plain substring. A short part needs its closing delimiter:
// "dwFlags=0)" does not match "dwFlags=0x18)", while "dwFlags=0" would.
std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class DifxTest : public ::testing::Test {
 protected:
  // Runs before each test, so each begins with its own root, log and staged package; nothing is
  // published or installed yet.
  void SetUp() override {
    log_.Open((root_.path() / "log").u16string(), 4);
    options_.difx_library = (zel::test::LibDir() / "NV_DIFX01.so").u16string();
    inf_ = Package(root_);
  }
  // Reads the file again on each call. A vector taken earlier does not show what later operations
  // logged.
  std::vector<std::string> Lines() { return LogLines(log_.Path()); }

  // Declared first, so it is destroyed last, after the log that lies inside it. level_ and
  // switches_ stand before log_ because its constructor is given their addresses.
  zel::test::TempRoot root_;
  int level_ = 4;
  std::uint32_t switches_ = 0;
  CLogFile log_{&level_, &switches_};
  CSetupOptions options_;
  std::u16string inf_;
};

// With no device the first preinstall, flags 0x18, returns 0xe000020b; the second drops bit 0x08
// (0x18 becomes 0x10) and succeeds, so the caller sees 0.
TEST_F(DifxTest, InstallPackageWithoutADeviceAsksTwiceAndPublishes) {
  CPrinterFunc f(&log_, &options_);
  EXPECT_EQ(f.InstallPackage(inf_), 0u);
  const auto lines = Lines();
  EXPECT_EQ(Count(lines, "CDIFxFunc::DriverPackagePreinstallEx(lpszInfPath=" + zel::ToUtf8(inf_) + ", dwFlags=0x18)"), 1u);
  EXPECT_EQ(Count(lines, "CDIFxFunc::DriverPackagePreinstallEx(lpszInfPath=" + zel::ToUtf8(inf_) + ", dwFlags=0x10)"), 1u);
  EXPECT_EQ(Count(lines, "DriverPackagePreinstallEx:return = 0xe000020b"), 1u);
  // The OEM INF, its precompiled file, its catalog and the store folder.
  const fs::path oem = root_.path() / "Windows/inf/oem0.inf";
  EXPECT_TRUE(fs::exists(oem));
  EXPECT_TRUE(fs::exists(root_.path() / "Windows/inf/oem0.PNF"));
  EXPECT_TRUE(fs::exists(root_.path() / "Windows/System32/CatRoot/oem0.cat"));
  // Taken while oem0.inf still exists: the folder is looked up through that INF, and the check
  // after the uninstall needs the path again.
  const fs::path store = sa::OemInfStoreFolder(oem);
  ASSERT_FALSE(store.empty());
  EXPECT_TRUE(fs::exists(store / "QmRaster64.so"));
  std::u16string store_inf;
  // Goes from the published name back to the package: oem0.inf in, the store's QM8200.inf under
  // its original name out.
  ASSERT_EQ(f.GetPackagePath(oem.u16string(), &store_inf), 1);
  EXPECT_EQ(FsPath(store_inf), store / "QM8200.inf");
  // The same package again; with /NLM no legacy mode.
  options_.switch_flags |= kSwNlm;
  // 183 is ERROR_ALREADY_EXISTS: the package of equal version is in the store from the call above.
  EXPECT_EQ(f.InstallPackage_NODEV(inf_), 183u);
  EXPECT_EQ(Count(Lines(), "dwFlags=0)"), 1u);  // printf gives 0 as "0" with %#x

  // Takes the original INF path, not oem0.inf, and must find the published copy from it. The
  // second call below returns 0, as nothing is left to remove.
  EXPECT_EQ(f.UninstallPackage(inf_), 1);
  for (const fs::path& gone : {oem, fs::path(root_.path() / "Windows/inf/oem0.PNF"),
                               fs::path(root_.path() / "Windows/System32/CatRoot/oem0.cat"), store})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_EQ(f.UninstallPackage(inf_), 0);
}

TEST_F(DifxTest, TheGlobalFlagsAreTheSameAfterEveryCall) {
  // A start value other than zero tells a real restore from a mere reset to 0.
  sa::pSetupSetGlobalFlags(0x100);
  CPrinterFunc f(&log_, &options_);
  // Two library calls happen here, since no device is present; InstallDriver and UninstallPackage
  // add one each. That makes the four log lines counted at the end, each going from 256 to 260,
  // which is 0x100 with bit 0x4 set.
  f.InstallPackage(inf_);
  EXPECT_EQ(sa::pSetupGetGlobalFlags(), 0x100u);
  f.InstallDriver(inf_, false);
  EXPECT_EQ(sa::pSetupGetGlobalFlags(), 0x100u);
  f.UninstallPackage(inf_);
  EXPECT_EQ(sa::pSetupGetGlobalFlags(), 0x100u);
  // The library changed them each time, and each change was logged.
  EXPECT_EQ(Count(Lines(), "セットアップグローバルフラグ値は256から260に変更されました."), 4u);
}

// Two devices share one hardware ID and differ in instance, port and the present flag, so the
// queue count shows that presence decides and not the ID match.
TEST_F(DifxTest, InstallDriverAddsTheDriverAndAQueuePerPresentDevice) {
  ASSERT_TRUE(sp::AddPort(u"USB001", u"/dev/null"));
  ASSERT_TRUE(sa::AddDevice({u"USBPRINT\\NorvoQM-8200B3D6\\7&1&0&USB001", {u"USBPRINT\\NorvoQM-8200B3D6"}, 0, true,
                             u"USB001"}));
  ASSERT_TRUE(sa::AddDevice({u"USBPRINT\\NorvoQM-8200B3D6\\7&1&0&USB002", {u"USBPRINT\\NorvoQM-8200B3D6"}, 0, false,
                             u"USB002"}));
  CPrinterFunc f(&log_, &options_);
  EXPECT_EQ(f.InstallDriver(inf_, true), 0u);
  sp::DriverInfo d;
  ASSERT_TRUE(sp::GetDriverByName(u"NORVO QM-8200", 3, &d));
  EXPECT_TRUE(fs::exists(sp::PrinterDriverDirectory() / "3" / "QM8200.ini"));
  const auto printers = sp::EnumPrinters();
  ASSERT_EQ(printers.size(), 1u);  // the absent device gets none
  EXPECT_EQ(printers[0].name, u"NORVO QM-8200");
  EXPECT_EQ(printers[0].port_name, u"USB001");
  zel::RegValue v;
  // These values tie the queue to its device. The instance ID must be the USB001 one, which proves
  // the queue was made for the present device.
  const std::u16string pnp = std::u16string(sp::kPrintersKey) + u"\\NORVO QM-8200\\PnPData";
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, pnp, u"HardwareID", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsString().value_or(u""), u"USBPRINT\\NorvoQM-8200B3D6");
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, pnp, u"DeviceInstanceId", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsString().value_or(u""), u"USBPRINT\\NorvoQM-8200B3D6\\7&1&0&USB001");
  // An equal driver is installed now.
  EXPECT_EQ(f.InstallDriver(inf_, true), 259u);
  // The repeated call, answered with 259, must not add a second queue for the same device.
  EXPECT_EQ(sp::EnumPrinters().size(), 1u);
}

// The true argument makes a present device a condition. Without one the call must fail before
// anything is changed: no driver is added and no package is left in the store.
TEST_F(DifxTest, OnlyIfDevicePresentWithoutADevice) {
  CPrinterFunc f(&log_, &options_);
  EXPECT_EQ(f.InstallDriver(inf_, true), kDifxNoSuchDevinst);
  EXPECT_TRUE(sp::EnumPrinterDrivers().empty());
  EXPECT_TRUE(sa::PublishedPackages().empty());
}

TEST_F(DifxTest, ASilentInstallRefusedIsRetriedOnceWithoutSilent) {
  fs::create_directories(zel::RunFolder());
  // The empty file is a marker: while it exists, the library refuses a silent install. Its
  // presence counts, not its content.
  zel::test::WriteFile(zel::RunFolder() / "difx-non-interactive", "");
  options_.switch_flags |= kSwNoDispOnly | kSwPNoValue;  // a silent run
  ASSERT_TRUE(options_.Silent());
  CPrinterFunc f(&log_, &options_);
  EXPECT_EQ(f.InstallDriver(inf_, false), 0u);
  const auto lines = Lines();
  // Found once although two calls were made: the refused call carried other flags, and this is the
  // retry.
  EXPECT_EQ(Count(lines, "CDIFxFunc::DriverPackageInstallEx(lpszInfPath=" + zel::ToUtf8(inf_) + ", dwFlags=0x12)"), 1u);
  EXPECT_EQ(Count(lines, "セットアップグローバルフラグ値は"), 2u);  // two guarded calls
  sp::DriverInfo d;
  EXPECT_TRUE(sp::GetDriverByName(u"NORVO QM-8200", 3, &d));
}

TEST_F(DifxTest, InstallAlternativeDriverOnlyWhenAnotherPackageHasTheModel) {
  CPrinterFunc f(&log_, &options_);
  std::u16string other = u"unset";
  // 2 means that no other package offers the device. The output string keeps its old value and no
  // driver is added.
  EXPECT_EQ(f.InstallAlternativeDriver(inf_, u"NORVO QM-8200", &other), 2u);
  EXPECT_EQ(other, u"unset");
  EXPECT_TRUE(sp::EnumPrinterDrivers().empty());
  // 1168 is ERROR_NOT_FOUND: here the given INF itself lacks the model, a different answer from
  // the 2 above.
  EXPECT_EQ(f.InstallAlternativeDriver(inf_, u"NORVO QM-9000", &other), 1168u);
  // An OEM package of the same device under another name.
  std::string text = zel::test::ReadFile(FsPath(inf_));
  // The quotes and the " =" tie the match to the model's entry, so other uses of the name in the
  // INF stay as they are. If it were not found, replace would throw.
  const std::string from = "\"NORVO QM-8200\" =";
  text.replace(text.find(from), from.size(), "\"NORVO QM-8200 Photo\" =");
  fs::create_directories(sa::InfFolder());
  zel::test::WriteFile(sa::InfFolder() / "oem7.inf", text);
  // The driver comes from oem7.inf, whose own model name goes to other, yet it is installed under
  // the name asked for.
  EXPECT_EQ(f.InstallAlternativeDriver(inf_, u"NORVO QM-8200", &other), 0u);
  EXPECT_EQ(other, u"NORVO QM-8200 Photo");
  sp::DriverInfo d;
  EXPECT_TRUE(sp::GetDriverByName(u"NORVO QM-8200", 3, &d));
}

TEST_F(DifxTest, ANewerPackageOrDriverWins) {
  // A newer package of the same INF name in the store first.
  const fs::path newer_folder = root_.path() / "media" / "Newer";
  fs::create_directories(newer_folder);
  for (const auto& e : fs::directory_iterator(FsPath(inf_).parent_path()))
    fs::copy_file(e.path(), newer_folder / e.path().filename());
  std::string text = zel::test::ReadFile(newer_folder / "QM8200.inf");
  // Changes the first match alone, and both versions are seven characters long, so the rest of the
  // INF keeps its place.
  text.replace(text.find("1.0.0.0"), 7, "1.1.0.0");
  zel::test::WriteFile(newer_folder / "QM8200.inf", text);
  CPrinterFunc f(&log_, &options_);
  EXPECT_EQ(f.InstallPackage_NODEV((newer_folder / "QM8200.inf").u16string()), 0u);
  EXPECT_EQ(f.InstallPackage_NODEV(inf_), 259u);
  EXPECT_EQ(sa::PublishedPackages().size(), 1u);
  // A newer driver installed: the older one is not put over it.
  EXPECT_EQ(f.InstallDriver((newer_folder / "QM8200.inf").u16string(), false), 0u);
  EXPECT_EQ(f.InstallDriver(inf_, false), 259u);
  std::u16string from;
  std::uint64_t version = 0;
  ASSERT_TRUE(sp::GetPrinterDriverPackage(u"NORVO QM-8200", &from, &version));
  EXPECT_EQ(version, 0x0001000100000000ull);
}

// A null path, an empty path and a path to no file must all end the same way: the object can be
// built, and its four operations return kDifxNoLibrary.
TEST_F(DifxTest, WithoutALibraryEveryCallIsMissing) {
  struct Case {
    const char16_t* path;
  } cases[] = {{nullptr}, {u""}, {u"/nonexistent/NV_DIFX01.so"}};
  for (const auto& c : cases) {
    CDIFxFunc difx(&log_, c.path, nullptr);
    EXPECT_EQ(difx.DriverPackagePreinstallEx(inf_, true, true), kDifxNoLibrary);
    EXPECT_EQ(difx.DriverPackageInstallEx(inf_, false, false, true), kDifxNoLibrary);
    EXPECT_EQ(difx.DriverPackageUninstallEx(inf_, false), kDifxNoLibrary);
    std::u16string path;
    EXPECT_EQ(difx.DriverPackageGetPathEx(inf_, &path), kDifxNoLibrary);
  }
  // The global flags are not touched when there is no library to call. The next count is 3 paths
  // times 4 operations, 12 logged returns.
  EXPECT_EQ(Count(Lines(), "セットアップグローバルフラグ"), 0u);
  EXPECT_EQ(Count(Lines(), "return = 0x80000000"), 12u);
  EXPECT_TRUE(sa::PublishedPackages().empty());
  // The other name of the library is the same library.
  CDIFxFunc other(&log_, (zel::test::LibDir() / "DIFxAPI.so").u16string().c_str(), nullptr);
  EXPECT_EQ(other.DriverPackagePreinstallEx(inf_, false, true), 0u);
}

}  // namespace
}  // namespace driverwizard
