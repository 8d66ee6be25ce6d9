/*
 * Installs, repairs and removes a small package, then checks the files, registry values, service
 * and log that each run leaves. SetUp writes the package description and its payload beside the
 * temporary root, and Run hands the package to the installer within this process. Several runs in
 * one test share the same machine root, so each starts from what the one before left there.
 * TearDown stops the service before its files are taken away.
 */
#include "platform/installer.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// This key and code repeat InstallerKey and ProductCode in the package text below; a change to one
// needs the same change to the other.
constexpr char16_t kKey[] = u"Software\\NORVO\\NORVO QM-8200\\Installer";
constexpr char16_t kCode[] = u"{00000000-1111-2222-3333-444444444444}";

// Gives nullopt for a missing value and for one that is not a string, so an empty string still
// means the value exists.
std::optional<std::string> Value(std::u16string_view key, const char16_t* name) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, key, name, &v) != RegResult::Ok || !v.AsString()) return std::nullopt;
  return ToUtf8(*v.AsString());
}

// A small package beside the root: one program, one data folder, one service.
class InstallerPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEL_SERVICE_MODE", "root", 1);
    // The package lies next to the root, not in it, so files found under the root come from the
    // installation. TearDown therefore has to remove it separately.
    media_ = root_.path().string() + ".pkg";
    package_ = media_ / "Test.msi";
    Write("Property", "ProductVersion=2.1.0\nProductCode={00000000-1111-2222-3333-444444444444}\n"
                      "InstallerKey=Software\\NORVO\\NORVO QM-8200\\Installer\nInstallOption=11\n",
          "Services", "Count=1\nName1=SampleE01\nProgram1=Controller/Sample\nSwitch1=\n");
    // What lies below "Norvo QM-8200" lands in InstallFolder(), so this file becomes
    // Controller/Sample there, the path Program1 names.
    const fs::path program = media_ / "Test" / "Norvo" / "Norvo QM-8200" / "Controller" / "Sample";
    fs::create_directories(program.parent_path());
    // exec replaces the shell without a new process, so the service's pid ends up showing "sleep
    // 60" as its command line.
    std::ofstream(program) << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(program.parent_path() / "Settings.ini") << "[A]\nB=1\n";
  }
  void TearDown() override {
    // Runs even after a failed assertion, so no service process outlives the test. The mode
    // variable is unset only after this stop.
    StopServiceAndWait("SampleE01", std::chrono::milliseconds(200));
    std::error_code ec;
    fs::remove_all(media_, ec);
    ::unsetenv("ZEL_SERVICE_MODE");
  }
  // Replaces the whole package file, so a second call in a test drops the sections of the first.
  // The data folders are added each time.
  void Write(const char* section, const std::string& body, const char* section2 = nullptr,
             const std::string& body2 = {}) {
    fs::create_directories(media_);
    std::ofstream f(package_);
    f << "[" << section << "]\n" << body;
    if (section2) f << "\n[" << section2 << "]\n" << body2;
    f << "\n[DataFolders]\nCount=2\nFolder1=Log\nFolder2=Backup/Controller\n";
  }
  int Run(std::vector<std::string> args) {
    // The package path goes after the action: "/i", "/quiet" becomes "/i", path, "/quiet". args
    // must therefore hold at least one entry.
    args.insert(args.begin() + 1, package_.string());
    return RunInstallerPackage(args);
  }
  std::string LastLog() {
    std::ifstream f(TempFolder() / "zelmsi.log");
    std::string line, last;
    while (std::getline(f, line)) last = line;
    // Empty when the log is missing or has no lines.
    return last;
  }

  test::TempRoot root_;
  fs::path media_, package_;
};

TEST_F(InstallerPackage, InstallsPayloadValuesEntryAndServiceAndRemovesThem) {
  EXPECT_EQ(QueryProductState(kCode), kInstallStateUnknown);
  ASSERT_EQ(Run({"/i", "/quiet"}), kInstallSuccess);
  EXPECT_EQ(LastLog(), "/i\t" + package_.string() + "\t/quiet\t0");
  EXPECT_TRUE(fs::is_regular_file(InstallFolder() / "Controller" / "Sample"));
  EXPECT_TRUE(fs::is_regular_file(InstallFolder() / "Controller" / "Settings.ini"));
  EXPECT_TRUE(fs::is_directory(ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Backup" / "Controller"));
  EXPECT_EQ(Value(kKey, u"Version"), "2.1.0");
  EXPECT_EQ(Value(kKey, u"InstallOption"), "11");
  // No work drive was recorded, yet the value is created, empty rather than absent.
  EXPECT_EQ(Value(kKey, u"WorkDrive"), "");
  EXPECT_EQ(QueryProductState(kCode), kInstallStateDefault);
  EXPECT_EQ(Value(UninstallKey(kCode), u"DisplayVersion"), "2.1.0");
  EXPECT_TRUE(ServiceInstalled("SampleE01"));
  EXPECT_TRUE(ServiceEnabled("SampleE01"));
  ServiceInfo info;
  ASSERT_EQ(QueryService("SampleE01", &info), 0);
  ASSERT_GT(info.pid, 0);
  // The program ran (it turns itself into its sleep).
  ASSERT_TRUE(test::WaitFor([&] { return ProcessCommandLine(info.pid) == std::vector<std::string>{"sleep", "60"}; }));

  // An installed file changed by hand is put back; the program's file is replaced, not written.
  std::ofstream(InstallFolder() / "Controller" / "Settings.ini") << "changed";
  ASSERT_EQ(Run({"/i", "REINSTALL=ALL", "REINSTALLMODE=vomus"}), kInstallSuccess);
  EXPECT_EQ(test::ReadFile(InstallFolder() / "Controller" / "Settings.ini"), "[A]\nB=1\n");
  EXPECT_FALSE(ProcessRunning(info.pid));  // stopped for the copy, started again

  // The repair started the service anew, so its pid is asked for again; the removal must end this
  // process, not the one in info.
  const pid_t last = [] {
    ServiceInfo i;
    QueryService("SampleE01", &i);
    return i.pid;
  }();
  ASSERT_EQ(Run({"/x", "/qb"}), kInstallSuccess);
  EXPECT_FALSE(ProcessRunning(last));
  EXPECT_FALSE(ServiceInstalled("SampleE01"));
  EXPECT_FALSE(fs::exists(InstallFolder()));
  EXPECT_FALSE(Value(kKey, u"InstallOption"));
  EXPECT_FALSE(Value(kKey, u"WorkDrive"));
  EXPECT_FALSE(Value(kKey, u"Version"));
  EXPECT_EQ(QueryProductState(kCode), kInstallStateUnknown);
  // The data area stays.
  EXPECT_TRUE(fs::is_directory(ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Log"));
}

TEST_F(InstallerPackage, KeepsTheRecordedOptionAndDataArea) {
  const fs::path work = MachineRoot() / "work";
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  // Recorded before the installation, so 10 has to win over the 11 that the package brings.
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"InstallOption", RegValue::String(u"10")), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"WorkDrive", RegValue::String(ToUtf16(work.string() + "/"))),
            RegResult::Ok);
  ASSERT_EQ(Run({"/i"}), kInstallSuccess);
  EXPECT_EQ(Value(kKey, u"InstallOption"), "10");
  // With a work drive recorded, data folders go below its "Data" folder instead of the program
  // data folder, and the trailing slash does no harm.
  EXPECT_TRUE(fs::is_directory(work / "Norvo" / "Norvo QM-8200" / "Data" / "Backup" / "Controller"));
  // Not a control PC: no service.
  EXPECT_FALSE(ServiceInstalled("SampleE01"));
}

TEST_F(InstallerPackage, RefusesAServiceProgramOutsideTheInstallation) {
  Write("Property", "ProductVersion=2.1.0\nProductCode={00000000-1111-2222-3333-444444444444}\n"
                    "InstallerKey=Software\\NORVO\\NORVO QM-8200\\Installer\n",
        "Services", "Count=1\nName1=EvilE01\nProgram1=../../../bin/sh\n");
  EXPECT_EQ(Run({"/i"}), kInstallFailure);
  EXPECT_FALSE(ServiceInstalled("EvilE01"));
  // The bad program path is refused before anything is copied, so not even the install folder
  // appears.
  EXPECT_FALSE(fs::exists(InstallFolder()));
  // A package without its properties.
  Write("Property", "ProductVersion=2.1.0\n");
  // This package has a version but neither product code nor installer key.
  EXPECT_EQ(Run({"/i"}), kInstallFailure);
  // A failed run is logged too. Without further arguments the result follows the package path
  // directly.
  EXPECT_EQ(LastLog(), "/i\t" + package_.string() + "\t1603");
}

}  // namespace
}  // namespace zel
