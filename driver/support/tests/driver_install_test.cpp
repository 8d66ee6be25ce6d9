// The driver's install and remove events through the spooler harness: the
// status agent's keys and values, its installation program or library, the
// driver's registry keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings/status_command.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/support/driver_install.h"
#include "driver/support/install_events.h"
#include "platform/os_version.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
namespace reg = zel::reg;
using zel::spoolharness::SpoolHarness;

// The registry keeps separate contents for 64-bit and 32-bit programs, so the tests look into
// both; a key made in one view alone would otherwise pass.
constexpr std::uint32_t kViews[] = {reg::kKeyWow64_64, reg::kKeyWow64_32};
const std::u16string kAgent = u"SOFTWARE\\NORVO\\NBPrinter4";

// A key that cannot be opened for whatever reason counts as absent.
bool KeyIn(const std::u16string& path, std::uint32_t view) {
  reg::HKey key = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, path.c_str(), 0, reg::kKeyRead | view, &key) != 0) return false;
  reg::RegCloseKey(key);
  return true;
}

// Empty if the key, the value or the read fails, including a value larger than the buffer. The key
// is closed before the result is looked at, so no path leaves it open.
std::optional<std::vector<std::uint8_t>> Value(const std::u16string& path, const char16_t* name, std::uint32_t view) {
  reg::HKey key = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, path.c_str(), 0, reg::kKeyRead | view, &key) != 0) return std::nullopt;
  std::uint8_t data[1040] = {};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof data;
  const bool read = reg::RegQueryValueEx(key, name, nullptr, &type, data, &size) == 0;
  reg::RegCloseKey(key);
  if (!read) return std::nullopt;
  return std::vector<std::uint8_t>(data, data + size);
}

// "(none)" keeps a missing value apart from an empty text. The closing zeros are part of the
// stored bytes and are cut off, so the tests can compare with plain strings.
std::string Text(const std::u16string& path, const char16_t* name, std::uint32_t view) {
  const auto v = Value(path, name, view);
  if (!v) return "(none)";
  std::u16string text(v->size() / 2, u'\0');
  std::memcpy(text.data(), v->data(), text.size() * 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return zel::ToUtf8(text);
}

// The wider result leaves room for -1 as "missing or not four bytes": a stored 0xFFFFFFFF comes
// back as 4294967295, not as -1.
std::int64_t Number(const std::u16string& path, const char16_t* name, std::uint32_t view) {
  const auto v = Value(path, name, view);
  if (!v || v->size() != 4) return -1;
  std::uint32_t n = 0;
  std::memcpy(&n, v->data(), 4);
  return n;
}

// Creates the key in both views, with a text value if a name is given; "x" is stored as 4 bytes
// with its closing zero. It must return void because ASSERT_EQ leaves the function with a bare
// return, and that ends the helper but not the calling test.
void MakeKey(const std::u16string& path, const char16_t* name, const std::u16string& text) {
  for (const std::uint32_t view : kViews) {
    reg::HKey key = 0;
    std::uint32_t disposition = 0;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::kLocalMachine, path.c_str(), 0, nullptr, 0, reg::kKeyAllAccess | view, nullptr,
                                  &key, &disposition),
              0);
    if (name)
      reg::RegSetValueEx(key, name, 0, 1, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                         static_cast<std::uint32_t>((text.size() + 1) * 2));
    reg::RegCloseKey(key);
  }
}

// Sets up a package whose data file describes a status agent, in one of two ways, and raises the
// driver's events on it. The agent's own installer is replaced by a recording program or library,
// whose logs show how it was called.
class DriverInstallTest : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    // A failed ASSERT in the base SetUp leaves just that function, so without this line the setup
    // would go on with a broken package.
    if (HasFatalFailure()) return;
    zel::test::CopyIntoPackage(package_, {"libStudioDriverUi64.so"});
    // The object from the base fixture is dropped here. A test that needs one gets it anew through
    // UseModel.
    data_.reset();
    folder_ = zel::ToUtf8(package_.folder.u16string()) + "/";
  }
  // The system version is set for the whole process; left in place, it would carry over into the
  // next test.
  void TearDown() override { zel::ResetOsVersion(); }

  void Key(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"User Mode Printer Driver Information", &key, &value));
  }
  // The agent installed by its program (generation "4").
  void ProgramDriven() {
    // The recorder takes the place of the installation program, so a start leaves its arguments in
    // a log instead of installing something.
    fs::copy_file(zel::test::BinDir() / "StatusRecorder", package_.folder / "SAInst",
                  fs::copy_options::overwrite_existing);
    // These are bare file names, as a data file has them; the driver is expected to put the
    // package folder before them. The two times differ, so mixing them up would show.
    for (const auto& [k, v] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"NBAPIX", u"4"}, {u"SAInstI", u"SAInst"}, {u"SADatI", u"SA.dat"}, {u"NBAPII", u"nbapi.so"},
             {u"NBPShareI", u"share.so"}, {u"NBPSAgentI", u"sagent.so"}, {u"StatusNCT", u"30"},
             {u"NBRcvCTO", u"45"}, {u"ModelNameI", u"QM-8200"}})
      Key(k, v);
  }
  // The agent installed by its library (no generation).
  void LibraryDriven() {
    fs::copy_file(zel::test::LibDir() / "libAgentInstaller64.so", package_.folder / "SAInst.so",
                  fs::copy_options::overwrite_existing);
    for (const auto& [k, v] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"SAInstI", u"SAInst.so"}, {u"SADatI", u"SA.dat"}, {u"NBPLPTI", u"lpt.so"},
             {u"NBPrflI", u"profile.inf"}, {u"ModelNameI", u"QM-8200"}})
      Key(k, v);
  }
  // Goes through the spooler harness and so tests the exported entry point, unlike Step, which
  // calls the function directly.
  int Event(std::uint32_t event) { return SpoolHarness::RaiseDriverEvent(u"QM-8200", event); }
  // The step in this process, where the system version can be set.
  int Step(std::uint32_t event) {
    return zel::drvui::DriverInstallStep(event, u"QM-8200", package_.data_file.u16string());
  }

  // The recorded arguments of the program starts since the last call.
  std::vector<std::string> Recorded() {
    std::vector<std::string> args;
    for (const auto& l : LogLines("StatusRecorder.log"))
      if (l.rfind("arg ", 0) == 0) args.push_back(l.substr(l.find(' ', 4) + 1));
    // Removed so that the next call sees new starts alone; a test can then check install and
    // removal one after the other.
    fs::remove(root_.path() / "fixtures" / "StatusRecorder.log");
    return args;
  }

  std::string folder_;
};

TEST_F(DriverInstallTest, ProgramDrivenAgentKeysAndItsInstallationProgram) {
  // The agent's keys are kept only where the older agent runs.
  zel::SetOsVersion({5, 0, 2195, zel::kPlatformNt});
  // Writes the data file that the install step reads, so it has to come first.
  ProgramDriven();
  ASSERT_EQ(Step(zel::drvui::kDriverEventInitialize), 1);
  // Waited for: the program has ended when the event answers.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{folder_ + "SAInst", "/IS:" + folder_ + "SA.dat "}));
  // The generation "4" from the data file is the ending of the key names. Paths are stored
  // complete with the package folder, and the two times land in the Env keys below their modules.
  for (const std::uint32_t view : kViews) {
    EXPECT_TRUE(KeyIn(kAgent + u"\\NBAPI4", view));
    EXPECT_TRUE(KeyIn(kAgent + u"\\OldNBAPIPorts", view));
    EXPECT_EQ(Text(kAgent + u"\\SHARE4", u"Path", view), folder_ + "share.so");
    EXPECT_EQ(Text(kAgent + u"\\SAgent4", u"Path", view), folder_ + "sagent.so");
    EXPECT_EQ(Number(kAgent + u"\\SAgent4", u"AllowMonitoring", view), 0);
    EXPECT_EQ(Number(kAgent + u"\\SHARE4\\Env", u"StatusNoChkTime", view), 30);
    EXPECT_EQ(Number(kAgent + u"\\SAgent4\\Env", u"SS_NBRcvCmdTimeOut", view), 45);
  }
  // 0x20006 is the Windows write access mask; its presence in the usage log shows that the step
  // asked for write access rather than full access.
  const std::string usage = zel::test::ReadFile(zel::EventLogFolder() / "UsageData.log");
  EXPECT_NE(usage.find("access mask 0x20006"), std::string::npos) << usage;

  // The agent's profile, as its program leaves it.
  MakeKey(kAgent + u"\\Profile", u"QM-8200", u"profile");
  // The only profile belongs to the model being removed, so nothing holds the agent any longer and
  // its whole key tree has to go from both views. The program is told the model by /RU and the
  // data file by /V.
  ASSERT_EQ(Step(zel::drvui::kDriverEventDelete), 1);
  EXPECT_EQ(Recorded(), (std::vector<std::string>{folder_ + "SAInst", "/RU:QM-8200",
                                                  "/V:" + zel::ToUtf8(package_.data_file.u16string())}));
  for (const std::uint32_t view : kViews) EXPECT_FALSE(KeyIn(kAgent, view)) << view;
}

// The profile left behind names another model, which still uses the agent. Removal must then leave
// the shared keys and paths in place and succeed all the same.
TEST_F(DriverInstallTest, AProfileStillInUseKeepsTheAgentKeys) {
  zel::SetOsVersion({5, 0, 2195, zel::kPlatformNt});
  ProgramDriven();
  ASSERT_EQ(Step(zel::drvui::kDriverEventInitialize), 1);
  MakeKey(kAgent + u"\\Profile", u"Other model", u"profile");
  ASSERT_EQ(Step(zel::drvui::kDriverEventDelete), 1);
  for (const std::uint32_t view : kViews) {
    EXPECT_EQ(Text(kAgent + u"\\Profile", u"Other model", view), "profile");
    EXPECT_EQ(Text(kAgent + u"\\SHARE4", u"Path", view), folder_ + "share.so");
    EXPECT_TRUE(KeyIn(kAgent + u"\\NBAPI4", view));
  }
}

TEST_F(DriverInstallTest, LaterSystemsLeaveTheOlderAgentsKeysAlone) {
  ProgramDriven();
  ASSERT_EQ(Event(zel::drvui::kDriverEventInitialize), 1);
  // The program still runs with its two arguments; what a later system skips is the writing of the
  // agent's keys.
  EXPECT_EQ(Recorded().size(), 2u);
  for (const std::uint32_t view : kViews) EXPECT_FALSE(KeyIn(kAgent, view));
}

// Follows the library way from install to removal. On install the library gets the data file's
// path, on removal the model name, and afterwards no key of the maker may be left.
TEST_F(DriverInstallTest, LibraryDrivenAgentAndTheDriverKeysAtRemoval) {
  LibraryDriven();
  ASSERT_EQ(Event(zel::drvui::kDriverEventInitialize), 1);
  const std::u16string lpt = u"SOFTWARE\\NORVO\\NBProvider3\\LPT";
  const std::u16string profile = u"SOFTWARE\\NORVO\\SA\\Profile";
  for (const std::uint32_t view : kViews) {
    EXPECT_EQ(Text(lpt, u"LPTSA", view), folder_ + "lpt.so");
    EXPECT_EQ(Text(profile, u"QM-8200", view), folder_ + "profile.inf");
  }
  // This log is not emptied between the steps, unlike the one Recorded reads, so the check after
  // removal lists both calls.
  EXPECT_EQ(LogLines("AgentInstaller.log"), (std::vector<std::string>{"PrInstallLark " + folder_ + "SA.dat"}));

  // The driver's key with a printer's key and values below it.
  MakeKey(u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Queue", u"Value", u"x");
  // With a printer's key and a value below it, the driver's key is not empty, so it goes only if
  // removal takes what lies below as well.
  MakeKey(u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", u"Other", u"y");
  ASSERT_EQ(Event(zel::drvui::kDriverEventDelete), 1);
  EXPECT_EQ(LogLines("AgentInstaller.log"),
            (std::vector<std::string>{"PrInstallLark " + folder_ + "SA.dat", "PrUnInstallLark QM-8200"}));
  for (const std::uint32_t view : kViews) {
    // Checked from the agent's keys up to the maker's key. The outer keys can go only after the
    // inner ones, so one key left behind shows up in the lines after it too.
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO\\SA", view)) << view;
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO\\NBProvider3", view)) << view;
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", view)) << view;
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO\\PRINTER", view)) << view;
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO", view)) << view;
  }
}

// A key beside the driver's own holds the maker's key in place: the emptied printer key still
// goes, while the neighbour and its value must survive.
TEST_F(DriverInstallTest, AnotherMakersKeyKeepsTheMakersKey) {
  LibraryDriven();
  MakeKey(u"SOFTWARE\\NORVO\\Other", u"Value", u"x");
  ASSERT_EQ(Event(zel::drvui::kDriverEventInitialize), 1);
  ASSERT_EQ(Event(zel::drvui::kDriverEventDelete), 1);
  for (const std::uint32_t view : kViews) {
    EXPECT_FALSE(KeyIn(u"SOFTWARE\\NORVO\\PRINTER", view)) << view;
    EXPECT_EQ(Text(u"SOFTWARE\\NORVO\\Other", u"Value", view), "x");
  }
}

TEST_F(DriverInstallTest, RemovalTakesTheHelperProgramsElevationPolicy) {
  const std::u16string policy = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
  // The policy key has to exist beforehand, and it must still be there at the end: the last
  // listing answers Ok with no subkeys, so just the registered entries were taken out.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, policy), zel::RegResult::Ok);
  UseModel(zel::test::kStatusModel);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 1), 1);
  ASSERT_EQ(DrvPrinterEventRegisterElevation(data_.get(), 2), 1);
  // Lets go of the settings object before the event, so the removal works without it.
  data_.reset();
  std::vector<std::u16string> keys;
  ASSERT_EQ(zel::RegListSubKeys(zel::RegHive::LocalMachine, policy, &keys), zel::RegResult::Ok);
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_EQ(Event(zel::drvui::kDriverEventDelete), 1);
  ASSERT_EQ(zel::RegListSubKeys(zel::RegHive::LocalMachine, policy, &keys), zel::RegResult::Ok);
  EXPECT_TRUE(keys.empty());
}

TEST_F(DriverInstallTest, OtherEventsAndLevelsAreRefused) {
  SpoolHarness harness;
  ASSERT_TRUE(harness.Open(u"Queue")) << harness.error();
  ASSERT_NE(harness.exports().driver_event, nullptr);
  // Each call breaks one condition: an event that is not handled, a level other than 3, and the
  // right event and level without driver information.
  EXPECT_EQ(harness.exports().driver_event(3, 3, nullptr, nullptr), 0);
  EXPECT_EQ(harness.exports().driver_event(1, 2, nullptr, nullptr), 0);
  EXPECT_EQ(harness.exports().driver_event(1, 3, nullptr, nullptr), 0);
  // Without names nothing is done, and that is no failure.
  EXPECT_EQ(zel::drvui::DriverInstallStep(1, u"", u""), 1);
}

// The same call stores different things by system version: module names under fixed value names on
// the older system, and the data file's PrinterDriverData section on later ones.
TEST_F(DriverInstallTest, OlderSystemsKeepTheModuleNamesAsPrinterData) {
  for (const auto& [k, v] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"NBPMONI", u"nbpmon.dll"}, {u"NBAPII", u"nbapi.dll"}, {u"NBPrflI", u"profile.inf"}})
    Key(k, v);
  const std::u16string key = u"ModelId";
  const std::u16string value = u"QM8200";
  ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"PrinterDriverData", &key, &value));
  auto text = [&](const char16_t* name) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // Anything but a readable value of type 1, a text, is reported as "(none)".
    if (zel::spooler::GetPrinterData(package_.printer, name, &type, &data) != 0 || type != 1) return std::string("(none)");
    std::u16string t(data.size() / 2, u'\0');
    std::memcpy(t.data(), data.data(), t.size() * 2);
    while (!t.empty() && t.back() == u'\0') t.pop_back();
    return zel::ToUtf8(t);
  };
  zel::SetOsVersion({5, 0, 2195, zel::kPlatformNt});
  EXPECT_EQ(zel::drvui::StorePrinterModuleNames(package_.printer, package_.data_file.u16string()), 1);
  EXPECT_EQ(text(u"NBPMON24Name"), "nbpmon.dll");
  EXPECT_EQ(text(u"NBAPI4Name"), "nbapi.dll");
  EXPECT_EQ(text(u"ProfileInfName"), "profile.inf");
  // The data file has no entry for this module, so no value may be made for it, not even an empty
  // one.
  EXPECT_EQ(text(u"NBPLPT4Name"), "(none)");
  // Still absent on the older system although the data file has it; the second half of the test
  // expects it to appear.
  EXPECT_EQ(text(u"ModelId"), "(none)");
  // Later systems take the data file's printer data instead.
  zel::ResetOsVersion();
  EXPECT_EQ(zel::drvui::StorePrinterModuleNames(package_.printer, package_.data_file.u16string()), 1);
  EXPECT_EQ(text(u"ModelId"), "QM8200");
}

TEST(WaitedProgram, WaitsForTheEndAndRefusesWhatItCannotStart) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const auto start = std::chrono::steady_clock::now();
  // The result tells that the program was started, not how it ended, so exit code 3 still answers
  // 1. The time check shows that the wait ends with the program and not at its limit.
  EXPECT_EQ(zel::drvui::RunProgramAndWait({u"/bin/sh", u"-c", u"exit 3"}, std::chrono::seconds(30)), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // A bare name is refused although a shell by that name exists: the path must be given in full.
  // An empty command and a missing file answer 0 too.
  EXPECT_EQ(zel::drvui::RunProgramAndWait({u"sh", u"-c", u"exit 0"}, std::chrono::seconds(1)), 0);
  EXPECT_EQ(zel::drvui::RunProgramAndWait({}, std::chrono::seconds(1)), 0);
  EXPECT_EQ(zel::drvui::RunProgramAndWait({u"/nonexistent/program"}, std::chrono::seconds(1)), 0);
  // A program that outlasts the wait is left running.
  const auto before = std::chrono::steady_clock::now();
  // The program sleeps 2 seconds against a wait of 50 milliseconds, and the answer is 1 because it
  // did start. It gives up its output streams first, so while it sleeps on it does not hold those
  // of the test run open.
  EXPECT_EQ(zel::drvui::RunProgramAndWait({u"/bin/sh", u"-c", u"exec >/dev/null 2>&1; sleep 2"},
                                           std::chrono::milliseconds(50)),
            1);
  // Well under the 2 seconds of sleep, so a call that waited for the program's end would fail
  // here, with room left for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
}

}  // namespace
