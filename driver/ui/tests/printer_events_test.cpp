// The printer events through the spooler harness: sharing a printer starts
// the status software's two sharing programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/settings/data.h"
#include "driver/support/install_events.h"
#include "driver/support/status_storage.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
using zel::spoolharness::SpoolHarness;

// The data file names the two sharing programs, and a copy of the recorder lies under each name in
// the status folder. Starting either one therefore leaves its path and arguments behind for
// Recorded to read.
class PrinterEventsTest : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    if (HasFatalFailure()) return;
    DataFileLines("NBPPrgSrvI=ShareSrv.exe\nNBPNBAPISrvI=ApiSrv.exe\n");
    const fs::path status = zel::ToUtf8(zel::drvui::StatusSoftwareFolder());
    fs::create_directories(status);
    for (const char* name : {"ShareSrv.exe", "ApiSrv.exe"})
      fs::copy_file(zel::test::BinDir() / "StatusRecorder", status / name, fs::copy_options::overwrite_existing);
    LinkIntoPackage("libStudioDriverUi64.so");
    // data_ is empty from here on. Tests that read stored values call UseModel first or create a
    // settings object themselves.
    data_.reset();
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }

  // Hands the driver an old and a new attribute word without changing the printer itself. What
  // counts is bit 0x8, the shared attribute, in one word against the other.
  int AttributesChanged(std::uint32_t old_attributes, std::uint32_t new_attributes) {
    return harness_.AttributesChanged(old_attributes, new_attributes);
  }


  SpoolHarness harness_;
};

// The two programs run independently and may record in either order, so both sides of a comparison
// are sorted. This loses which argument belonged to which program, and therefore suits lists where
// both get the same switches.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PrinterEventsTest, SharingStartsBothSharingPrograms) {
  const std::string folder = zel::ToUtf8(zel::drvui::StatusSoftwareFolder());
  // 0x40 to 0x48 sets the shared bit. Six entries must follow: path, switch and printer name for
  // each program.
  EXPECT_EQ(AttributesChanged(0x40, 0x48), 1);
  EXPECT_EQ(Sorted(Recorded(2)), Sorted({folder + "ApiSrv.exe", "/IS", "/PN:Queue", folder + "ShareSrv.exe", "/IS",
                                         "/PN:Queue"}));
}

TEST_F(PrinterEventsTest, UnsharingStartsThemWithTheRemoveSwitch) {
  // The shared bit goes from set to clear, which picks "/IR" in place of "/IS" for both programs.
  EXPECT_EQ(AttributesChanged(0x48, 0x40), 1);
  const auto args = Recorded(2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IR"), 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IS"), 0);
}

TEST_F(PrinterEventsTest, OtherAttributeChangesStartNothing) {
  // Both calls change bit 0x1 and leave 0x8 as it was, clear in the first and set in the second,
  // so neither is a change of sharing.
  EXPECT_EQ(AttributesChanged(0x40, 0x41), 1);
  EXPECT_EQ(AttributesChanged(0x48, 0x49), 1);
  // The sharing programs would have started by now; a later share shows
  // only its own two starts.
  EXPECT_EQ(AttributesChanged(0x41, 0x49), 1);
  const auto args = Recorded(2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IS"), 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IR"), 0);
}

// The flag lives in the pre-install file of the model's data folder.
class DefaultPrinterTest : public PrinterEventsTest {
 protected:
  fs::path PreInstallFile() const { return zel::ProgramDataFolder() / "NORVO" / "QM-8200" / "PreInstall.DAT"; }
  // Writes the whole file anew with just this flag. The folder is made first because it need not
  // exist before the driver has run.
  void WriteFlag(int flag) {
    fs::create_directories(PreInstallFile().parent_path());
    zel::test::WriteFile(PreInstallFile(), "[PreInstall]\nDefaultPrinter=" + std::to_string(flag) + "\n");
  }
  std::string FileText() const { return zel::test::ReadFile(PreInstallFile()); }
  int Event(int event) { return harness_.PrinterEvent(event); }
};

TEST_F(DefaultPrinterTest, DeletionRaisesTheFlagAndTheNextPrinterBecomesTheDefault) {
  WriteFlag(0);
  std::u16string before;
  // The result is ignored on purpose: with no default printer the text stays empty, and the
  // comparison after the deletion uses the same empty text for that case.
  zel::spooler::GetDefaultPrinter(&before);
  // The flag goes through a full round here. Deletion turns 0 into 1 and leaves the default
  // printer alone; the next initialisation finds the 1, makes its printer the default and puts the
  // flag back to 0.
  EXPECT_EQ(Event(4), 1);
  EXPECT_NE(FileText().find("DefaultPrinter=1"), std::string::npos) << FileText();
  std::u16string name;
  EXPECT_EQ(zel::spooler::GetDefaultPrinter(&name) ? name : u"", before);
  EXPECT_EQ(Event(3), 1);
  ASSERT_TRUE(zel::spooler::GetDefaultPrinter(&name));
  EXPECT_EQ(name, u"Queue");
  EXPECT_NE(FileText().find("DefaultPrinter=0"), std::string::npos) << FileText();
}

TEST_F(DefaultPrinterTest, InitialisationWithTheFlagClearLeavesTheDefault) {
  WriteFlag(0);
  EXPECT_EQ(Event(3), 1);
  std::u16string name;
  // No default printer at all and another printer as default both pass; what must not happen is
  // that this printer became the default.
  EXPECT_FALSE(zel::spooler::GetDefaultPrinter(&name) && name == u"Queue");
  // A raised flag is not raised again by a second deletion.
  WriteFlag(2);
  // The flag was set to 2 and not 1, because a deletion that wrote 1 over a raised flag could not
  // be seen otherwise.
  EXPECT_EQ(Event(4), 1);
  EXPECT_NE(FileText().find("DefaultPrinter=2"), std::string::npos) << FileText();
}

TEST_F(DefaultPrinterTest, WithoutThePreInstallFileTheStoredValueHoldsTheFlag) {
  // fs::remove merely returns false when the file is not there, so the test works whether or not
  // set-up left one.
  fs::remove(PreInstallFile());
  std::unique_ptr<CData> settings(CData::Create(nullptr, package_.printer, u"Queue", u"QM-8200"));
  ASSERT_NE(settings, nullptr);
  std::int32_t flag = 0;
  // The flag is stored as a number, type 4, under id 264, and starts at 0 just as the file's flag
  // does in the tests above.
  ASSERT_EQ(SetStoredValue(settings.get(), nullptr, nullptr, 264, 4, &flag, sizeof flag, 0), 1);
  EXPECT_EQ(Event(4), 1);
  std::uint32_t type = 0;
  std::uint32_t size = sizeof flag;
  // Reads through the settings object made before the event, so the driver's change must be
  // visible to an object that was already open.
  ASSERT_EQ(GetStoredValue(settings.get(), nullptr, nullptr, 264, &type, &flag, &size, 0), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Event(3), 1);
  std::u16string name;
  ASSERT_TRUE(zel::spooler::GetDefaultPrinter(&name));
  EXPECT_EQ(name, u"Queue");
  // The size is passed by address and may have been changed by the last read, so it is set again
  // before the next.
  size = sizeof flag;
  ASSERT_EQ(GetStoredValue(settings.get(), nullptr, nullptr, 264, &type, &flag, &size, 0), 1);
  EXPECT_EQ(flag, 0);
}

// Printer initialisation and connection: the data file's printer data and
// the helper programs of its list.
class PrinterSetUpTest : public DefaultPrinterTest {
 protected:
  // Puts the recorder into the package folder under both helper names. A helper still starts only
  // when a test names it with HelperList.
  void SetUp() override {
    DefaultPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* name : {"Stamp64", "PrnSet64"})
      fs::copy_file(zel::test::BinDir() / "StatusRecorder", package_.folder / name,
                    fs::copy_options::overwrite_existing);
  }
  // Adds one line to the data file's section of printer data; initialisation copies such lines to
  // the printer as values of the same name.
  void DriverData(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"PrinterDriverData", &key, &value));
  }
  // Writes the list of helpers as "label:program" pairs separated by commas, for example
  // "Stamp:Stamp64,Setup:PrnSet64".
  void HelperList(const std::u16string& list) {
    const std::u16string key = u"ExeNameI";
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"User Mode Printer Driver Information", &key, &list));
  }
  // Reads a printer data value as text. A missing value gives "(none)" and one that is not a
  // string, type 1, gives "(type)". The terminating zero stays in the result, because the length
  // is taken from the bytes stored.
  std::u16string PrinterText(const std::u16string& name) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (zel::spooler::GetPrinterData(package_.printer, name, &type, &data) != 0) return u"(none)";
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    return type == 1 ? text : u"(type)";
  }
};

TEST_F(PrinterSetUpTest, InitialisationWritesPrinterDataAndStartsStampAndSetUp) {
  DriverData(u"ModelId", u"QM8200");
  DriverData(u"Port Mode", u"2");
  HelperList(u"Stamp:Stamp64,Setup:PrnSet64");
  EXPECT_EQ(Event(3), 1);
  // The length is given so that the zero at the end is compared too: 6 characters and the
  // terminator make 7. A plain literal would stop before it.
  EXPECT_EQ(PrinterText(u"ModelId"), std::u16string(u"QM8200\0", 7));
  EXPECT_EQ(PrinterText(u"Port Mode"), std::u16string(u"2\0", 2));
  const std::string folder = zel::ToUtf8(package_.folder.u16string()) + "/";
  // Five entries in all: the stamp program gets the system folder, the set-up program the
  // printer's name and "/s".
  EXPECT_EQ(Sorted(Recorded(2)), Sorted({folder + "Stamp64", zel::SystemFolder().string(), folder + "PrnSet64",
                                         "Queue", "/s"}));
}

TEST_F(PrinterSetUpTest, ConnectionStartsOnlyTheStampProgram) {
  DriverData(u"ModelId", u"QM8200");
  HelperList(u"Stamp:Stamp64,Setup:PrnSet64");
  EXPECT_EQ(Event(1), 1);
  const std::string folder = zel::ToUtf8(package_.folder.u16string()) + "/";
  // With a single start the order is certain, so the list is compared unsorted.
  EXPECT_EQ(Recorded(1), (std::vector<std::string>{folder + "Stamp64", zel::SystemFolder().string()}));
  // The section is filled in as for initialisation, yet a connection copies none of it to the
  // printer.
  EXPECT_EQ(PrinterText(u"ModelId"), u"(none)");
}

TEST_F(PrinterSetUpTest, ListWithoutSetUpStartsNoSetUpProgram) {
  HelperList(u"Stamp:Stamp64");
  EXPECT_EQ(Event(3), 1);
  const auto args = Recorded(1);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/s"), 0);
  // The stamp program's path and its one argument; a further start would add to them.
  EXPECT_EQ(args.size(), 2u);
}

TEST_F(PrinterSetUpTest, SectionFillingTheBufferWritesNothingAndWarns) {
  DriverData(u"ModelId", u"QM8200");
  // This one value of 32800 characters is longer than 32768 on its own. The short ModelId line
  // would fit, but the section is given up as a whole, so it must be missing as well.
  DriverData(u"Large", std::u16string(32800, u'x'));
  // The trace has to be listening before the event, as the warning is sent while the event runs.
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  EXPECT_EQ(Event(3), 1);
  EXPECT_EQ(PrinterText(u"ModelId"), u"(none)");
  const std::string log = zel::test::ReadFile(zel::MachineRoot() / "EventLog" / "StudioDriverUi64.log");
  EXPECT_NE(log.find("exceeded 32KByte"), std::string::npos) << log;
  // The warning reaches the trace, where a spooler process's output goes.
  bool traced = false;
  for (const std::string& line : trace.Take()) traced = traced || line.find("exceeded 32KByte") != std::string::npos;
  EXPECT_TRUE(traced);
}

// Reads a stored number and ignores the call's answer: when nothing is stored, the preset
// 0xFFFFFFFF comes back. The feature tests use that as their mark for a missing value, which keeps
// it apart from a stored 0.
std::uint32_t Number(CData* settings, std::uint32_t id) {
  std::uint32_t value = 0xFFFFFFFF;
  std::uint32_t type = 0;
  std::uint32_t size = sizeof value;
  GetStoredValue(settings, nullptr, nullptr, id, &type, &value, &size, 0);
  return value;
}

// The model lines to try and what initialisation must make of them: the numbers under ids 121 and
// 115, 0xFFFFFFFF if absent, and whether "CBT Enable" and "DeviceSupport" exist in the printer's
// data.
struct FeatureCase {
  const char* words;
  std::uint32_t platen;
  std::uint32_t cutter;
  bool cbt;
  bool device;
};

class FeatureValuesTest : public PrinterSetUpTest {
 protected:
  // Runs one case: installs the model, initialises the printer, then compares. Id 266 must be 1
  // whatever the feature words say. For the two printer data values only their presence is
  // checked, not their content.
  void Check(const FeatureCase& c) {
    UseModel(std::string(c.words) + "A: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Event(3), 1);
    EXPECT_EQ(Number(data_.get(), 121), c.platen) << c.words;
    EXPECT_EQ(Number(data_.get(), 115), c.cutter) << c.words;
    EXPECT_EQ(Number(data_.get(), 266), 1u) << c.words;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    EXPECT_EQ(zel::spooler::GetPrinterData(package_.printer, u"CBT Enable", &type, &data) == 0, c.cbt) << c.words;
    EXPECT_EQ(zel::spooler::GetPrinterData(package_.printer, u"DeviceSupport", &type, &data) == 0, c.device)
        << c.words;
  }
};

TEST_F(FeatureValuesTest, AllFeatureBits) {
  Check({"dat 20 u32 = 0x20\ndat 24 u32 = 0x50\ndat 28 u32 = 0x20\ndat 32 u32 = 0x20000\n", 3, 1, true, true});
}

TEST_F(FeatureValuesTest, FeatureBitsWithoutTheirValueBits) {
  // Other bits of words 24 and 28 are set here, and the result is a stored 0 for both numbers.
  // That differs from the next test, where they are not stored at all.
  Check({"dat 24 u32 = 0x08\ndat 28 u32 = 0x10\n", 0, 0, false, false});
}

TEST_F(FeatureValuesTest, NoFeatureBitsStoreOnlyThePreviewValue) {
  // With no feature bits nothing may be written for ids 121 and 115, so both reads give the preset
  // back; Check still expects the 1 under id 266.
  Check({"dat 24 u32 = 0x0\n", 0xFFFFFFFF, 0xFFFFFFFF, false, false});
}

TEST_F(FeatureValuesTest, ACutterValueAlreadySetStays) {
  UseModel("dat 28 u32 = 0x20\nA: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0\n");
  ASSERT_FALSE(HasFatalFailure());
  std::uint32_t zero = 0;
  // The same word 28 gives a 1 in the test with all bits. A 0 stored beforehand must survive, so
  // the event fills in this value only where it is missing.
  ASSERT_EQ(SetStoredValue(data_.get(), nullptr, nullptr, 115, 4, &zero, sizeof zero, 0), 1);
  EXPECT_EQ(Event(3), 1);
  EXPECT_EQ(Number(data_.get(), 115), 0u);
}

TEST_F(FeatureValuesTest, UpgradeStoresThemAndRefusesLevelTwo) {
  UseModel("dat 20 u32 = 0x20\nA: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0\n");
  ASSERT_FALSE(HasFatalFailure());
  // An upgrade at level 2 answers 0 and stops before the feature values are stored, as the missing
  // "CBT Enable" shows.
  EXPECT_EQ(harness_.UpgradePrinter(2), 0);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  EXPECT_NE(zel::spooler::GetPrinterData(package_.printer, u"CBT Enable", &type, &data), 0u);
  // An older record of the printer.
  zel::spooler::PrinterInfo printer_info;
  ASSERT_TRUE(zel::spooler::GetPrinter(harness_.printer(), 2, &printer_info));
  // The 220 bytes of the public record, with their size at offset 68 and no driver part, give the
  // upgrade something to convert.
  printer_info.devmode.assign(220, 0);
  printer_info.devmode[68] = 220;
  ASSERT_TRUE(zel::spooler::SetPrinter(harness_.printer(), 2, printer_info));
  EXPECT_EQ(harness_.UpgradePrinter(), 1);
  ASSERT_TRUE(zel::spooler::GetPrinter(harness_.printer(), 2, &printer_info));
  // The upgraded record has the 220 public bytes followed by 988 of the driver's own, together
  // 1208.
  EXPECT_EQ(printer_info.devmode.size(), 1208u);
  EXPECT_EQ(zel::spooler::GetPrinterData(package_.printer, u"CBT Enable", &type, &data), 0u);
  EXPECT_EQ(Number(data_.get(), 266), 1u);
}

// Names an agent program and its data file in the package, the program being another copy of the
// recorder. Whether and how it is started depends on the "NBAPIX" value a test adds and on the
// event.
class AgentStepTest : public PrinterSetUpTest {
 protected:
  void SetUp() override {
    PrinterSetUpTest::SetUp();
    if (HasFatalFailure()) return;
    fs::copy_file(zel::test::BinDir() / "StatusRecorder", package_.folder / "SAInst",
                  fs::copy_options::overwrite_existing);
    Key(u"SAInstI", u"SAInst");
    Key(u"SADatI", u"SA.dat");
  }
  void Key(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"User Mode Printer Driver Information", &key, &value));
  }
};

TEST_F(AgentStepTest, ProgramDrivenAgentAtInitialisationAndConnection) {
  Key(u"NBAPIX", u"4");
  const std::string folder = zel::ToUtf8(package_.folder.u16string()) + "/";
  // The data file's path is joined to its switch as one argument, and so is the printer's name.
  const std::vector<std::string> expected{folder + "SAInst", "/IU:" + folder + "SA.dat", "/P:Queue"};
  for (const int event : {3, 1}) {
    // The recorder's log is removed before each event; otherwise the second pass would read the
    // start left by the first.
    fs::remove(zel::MachineRoot() / "fixtures" / "StatusRecorder.log");
    EXPECT_EQ(Event(event), 1);
    EXPECT_EQ(Recorded(1), expected) << event;
  }
}

TEST_F(AgentStepTest, OtherGenerationsStartNoAgentProgram) {
  // "5" does nothing at initialisation; the stamp program shows the event ran.
  Key(u"NBAPIX", u"5");
  HelperList(u"Stamp:Stamp64");
  EXPECT_EQ(Event(3), 1);
  const auto args = Recorded(1);
  // Stops the test when nothing was recorded, since front() on an empty list is undefined.
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.front(), zel::ToUtf8(package_.folder.u16string()) + "/Stamp64");
  // Two entries are the stamp program's own path and argument, which leaves no room for an agent
  // start.
  EXPECT_EQ(args.size(), 2u);
}

TEST_F(AgentStepTest, LibraryDrivenAgentAtInitialisationOnly) {
  fs::copy_file(zel::test::LibDir() / "libAgentInstaller64.so", package_.folder / "SAInst.so",
                fs::copy_options::overwrite_existing);
  // Replaces the program's name from SetUp with a library, so the agent is installed by a function
  // call. The library logs the function, the data file and the printer in one line.
  Key(u"SAInstI", u"SAInst.so");
  const std::string expected = "PrInstallLarkEx " + zel::ToUtf8(package_.folder.u16string()) + "/SA.dat|Queue";
  // Without a generation, and with "3".
  EXPECT_EQ(Event(3), 1);
  EXPECT_EQ(LogLines("AgentInstaller.log"), std::vector<std::string>{expected});
  Key(u"NBAPIX", u"3");
  EXPECT_EQ(Event(3), 1);
  // The log keeps growing, so the line of the first event and that of the second, equal to it,
  // must both be there.
  EXPECT_EQ(LogLines("AgentInstaller.log"), (std::vector<std::string>{expected, expected}));
  // A connection calls no library.
  EXPECT_EQ(Event(1), 1);
  EXPECT_EQ(LogLines("AgentInstaller.log").size(), 2u);
}

}  // namespace
