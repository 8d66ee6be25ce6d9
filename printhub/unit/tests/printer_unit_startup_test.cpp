// A printer unit's start-up against MechDriver and the printer emulator: the
// machine-control object, the settings read back from the printer, the
// firmware version, the event-log records of a printer that does not
// answer, and two units side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "mechdriver/machine_property.h"
#include "platform/root.h"
#include "printhub/unit/machine_ctrl_accessor.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

std::string EventLog() {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(zel::EventLogFolder(), ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class UnitStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = printhub_test::PrinterRecord(7, u"QM-8200 Queue");
    queue_ = printhub_test::EmulatedPrinter(printer_);
    pc_.nIP = 0x0A00000B;
  }
  qm_emu::EmulatorControl Emulator(const std::u16string& name = u"QM-8200 Queue") {
    return qm_emu::EmulatorControl::ForPrinter(name);
  }

  zel::test::StagedRoot root_;
  PSPrinterBlock printer_{};
  PSControlPcRecord pc_{};
  zel::test::StandInPrinter queue_;
};

TEST_F(UnitStartUp, AccessorCreatesTheObjectInEmulatorModeAndReleasesTwice) {
  CMachineCtrlAccessor accessor;
  EXPECT_EQ(accessor.GetMcInstance(), nullptr);
  accessor.Release();  // nothing loaded: nothing changes
  ASSERT_EQ(accessor.Initialize(u"QM-8200 Queue"), 0);
  ASSERT_NE(accessor.GetMcInstance(), nullptr);
  CZELVariant in, out;
  EXPECT_EQ(accessor.GetMcInstance()->Request(ZEL_MC_REQ_ST_VERSION, &in, &out), 0);
  EXPECT_TRUE(fs::exists(Emulator().Folder()));  // the emulator answered
  accessor.Release();
  EXPECT_EQ(accessor.GetMcInstance(), nullptr);
  accessor.Release();
}

TEST_F(UnitStartUp, StartsAgainstTheEmulatorAndReadsItsSettings) {
  CPrinterUnitCtrl unit;
  ASSERT_EQ(unit.Initialize(&pc_, &printer_), 0) << EventLog();
  ASSERT_NE(unit.GetMachineCtrl(), nullptr);

  PSFirmwareVersion firmware{};
  ASSERT_EQ(unit.GetFirmwareVersionInfo(&firmware), 0);
  EXPECT_EQ(std::string(firmware.szVersion, 16), "A115FC0102030001");  // the emulator's defaults
  EXPECT_EQ(std::string(firmware.szVersion + 16, 4), "B101");
  EXPECT_EQ(firmware.nStructVersion, 0x40000);

  // The serial number came from the printer and went into the information file.
  char16_t serial[16] = {};
  ASSERT_EQ(unit.GetPrinterSerialNoString(serial), 0);
  EXPECT_FALSE(std::u16string(serial).empty());
  // The panel media, as media IDs of the media property file.
  EXPECT_EQ(unit.GetMediaID4Mc(0, 0), 0x00);
  EXPECT_EQ(unit.GetMediaID4Mc(0, 1), 0x10);
  EXPECT_EQ(unit.GetMediaID4Mc(0, 2), 0x20);
  EXPECT_EQ(unit.GetMediaID4Mc(0, 3), -2);  // no media on that LED
  EXPECT_EQ(unit.GetMediaID4Mc(1, 1), 0x10);
  // The front-roll type was learned once and kept.
  EXPECT_NE(unit.GetPrinterSettingsFile()->GetHasFrontRoll(), -1);
  for (const char* file : {"PrinterSettings_7.dat", "OperationInfo_7.dat", "MagazineList_7.dat"}) {
    EXPECT_TRUE(fs::exists(printhub_test::DataFolder(2) / file)) << file;
  }
  const std::string log = EventLog();
  EXPECT_EQ(Count(log, "Successful CPrinterUnitCtrl::Initialize"), 1u);
  EXPECT_EQ(Count(log, "Unconnected Printer"), 0u);
  // Put to sleep at start-up: the system shut-down's state.
  EXPECT_EQ(unit.GetPrinterInnerStatus(true), 0xF0);
}

TEST_F(UnitStartUp, UnconnectedPrinterIsLoggedAndALaterStartSucceeds) {
  ASSERT_TRUE(Emulator().SetLost(true));
  CPrinterUnitCtrl unit;
  const int rc = unit.Initialize(&pc_, &printer_);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(unit.GetMachineCtrl(), nullptr);  // the library was let go
  std::string log = EventLog();
  EXPECT_EQ(Count(log, "Unconnected Printer"), 1u);
  EXPECT_EQ(Count(log, "CPrinterUnitCtrl::Initialize"), 1u);

  ASSERT_TRUE(Emulator().SetLost(false));
  ASSERT_EQ(unit.Initialize(&pc_, &printer_), 0);
  EXPECT_NE(unit.GetMachineCtrl(), nullptr);
  EXPECT_EQ(Count(EventLog(), "Successful CPrinterUnitCtrl::Initialize"), 1u);
}

TEST_F(UnitStartUp, ShutDownIsRefusedWhileTheCheckupRunsAndSkippedWhenAsleep) {
  CPrinterUnitCtrl unit;
  ASSERT_EQ(unit.Initialize(&pc_, &printer_), 0);
  ASSERT_TRUE(Emulator().SetStatus(0xF0));
  EXPECT_EQ(unit.ShutDownPrinter(true), 0);
  ASSERT_TRUE(Emulator().SetStatus(0x05));
  EXPECT_EQ(unit.ShutDownPrinter(true), -8004);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

// The printer's way down at start-up, at the unit's real waits: at once,
// at the first look, between the early looks and past a half-second slice.
// Start-up goes on only once the printer sleeps.
class UnitStartUpWayDown : public UnitStartUp, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override { printhub_test::FastUnitWaits(); }
};

TEST_P(UnitStartUpWayDown, StartUpGoesOnOnceThePrinterSleeps) {
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.shutdown_ms = GetParam(); }));
  CPrinterUnitCtrl::SetSleepFunction(nullptr);
  CPrinterUnitCtrl unit;
  ASSERT_EQ(unit.Initialize(&pc_, &printer_), 0) << EventLog();
  EXPECT_EQ(unit.GetPrinterInnerStatus(false), 0xF0);
  EXPECT_EQ(unit.GetPrinterInnerStatus(true), 0xF0);
}

INSTANTIATE_TEST_SUITE_P(ShutdownMs, UnitStartUpWayDown, ::testing::Values(0, 20, 100, 700),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Down" + std::to_string(info.param) + "ms";
                         });

TEST_F(UnitStartUp, TwoUnitsRunSideBySide) {
  PSPrinterBlock second = printhub_test::PrinterRecord(8, u"QM-8200 Queue 2");
  zel::test::StandInPrinter queue2 = printhub_test::EmulatedPrinter(second);
  ASSERT_TRUE(Emulator(u"QM-8200 Queue 2").Update([](qm_emu::ControlSettings& s) {
    s.firmware_version = "A115FC0102039999";
  }));
  CPrinterUnitCtrl unit1, unit2;
  ASSERT_EQ(unit1.Initialize(&pc_, &printer_), 0);
  ASSERT_EQ(unit2.Initialize(&pc_, &second), 0);
  PSFirmwareVersion f1{}, f2{};
  unit1.GetFirmwareVersionInfo(&f1);
  unit2.GetFirmwareVersionInfo(&f2);
  EXPECT_EQ(std::string(f1.szVersion, 16), "A115FC0102030001");
  EXPECT_EQ(std::string(f2.szVersion, 16), "A115FC0102039999");
  EXPECT_NE(unit1.GetSynchEvent(), unit2.GetSynchEvent());
  EXPECT_EQ(unit1.UpdatePrinterStatus(5, PSRequest_StartCheckup), 0);
  PSPrinterStatus s1{}, s2{};
  unit1.GetPrinterStatus(&s1);
  unit2.GetPrinterStatus(&s2);
  EXPECT_EQ(s1.nSecondValue, 5);
  EXPECT_EQ(s2.nSecondValue, 0);
  EXPECT_NE(s1.nServerState, s2.nServerState);
  for (const char* file : {"PrinterSettings_8.dat", "OperationInfo_8.dat", "MagazineList_8.dat"}) {
    EXPECT_TRUE(fs::exists(printhub_test::DataFolder(2) / file)) << file;
  }
}

}  // namespace
