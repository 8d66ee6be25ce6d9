// A printer unit's status record: what the unit itself puts into the 2992
// bytes, at the offsets clients read, and the unit's own sync event.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/named_objects.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/tests/helper/test_media.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace {

template <typename T>
T At(const PSPrinterStatus& rec, std::size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&rec) + offset, sizeof value);
  return value;
}

class UnitStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    printhub_test::WritePrinterInfo(7);
    CPrinterInfoFile file;
    ASSERT_EQ(file.GetPrinterInfo(0, &printer_), 0);
    ASSERT_EQ(file.GetControlPcInfo(&pc_), 0);
    pc_.nIP = 0x0A00000B;
    queue_ = printhub_test::EmulatedPrinter(printer_);
  }
  zel::test::StagedRoot root_;
  PSPrinterBlock printer_{};
  PSControlPcRecord pc_{};
  zel::test::StandInPrinter queue_;
};

TEST_F(UnitStatus, RecordCarriesTheUnitsFields) {
  static_assert(sizeof(PSPrinterStatus) == 2992);
  CPrinterUnitCtrl unit;
  PSPrinterStatus rec{};
  EXPECT_EQ(unit.UpdatePrinterStatus(0, PSRequest_StartCheckup), -1000);  // no state machine yet
  ASSERT_EQ(unit.Initialize(&pc_, &printer_), 0);
  ASSERT_EQ(unit.GetPrinterStatus(&rec), 0);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_EQ(At<std::uint32_t>(rec, 0), 0x40000u);
  EXPECT_LE(std::abs(At<std::int64_t>(rec, 8) - now), 2);
  EXPECT_EQ(At<std::int32_t>(rec, 16), 0x1);  // WaitingStartWork after the boot
  EXPECT_EQ(At<std::uint32_t>(rec, 20), 0u);
  EXPECT_EQ(At<std::uint32_t>(rec, 1900), 0x0A00000Bu);  // control PC
  EXPECT_EQ(At<std::int32_t>(rec, 2072), 7);             // printer ID
  EXPECT_EQ(At<std::uint32_t>(rec, 2072 + 580), 0x0A00000Bu);  // PrinterIP: the control PC's
  EXPECT_EQ(At<std::int64_t>(rec, 2072 + 584), 4294967396);    // SetupDate, all 64 bits
  EXPECT_EQ(At<std::int32_t>(rec, 2688), 2100);
  EXPECT_EQ(At<std::int32_t>(rec, 2692), 3050);
  // The settings file: its defaults, and what start-up read from the printer.
  const CPrinterSettingsFile& settings = *unit.GetPrinterSettingsFile();
  EXPECT_EQ(At<std::uint8_t>(rec, 2681), settings.GetUseSorter() ? 1 : 0);
  EXPECT_EQ(At<std::uint8_t>(rec, 2683), 1);     // UseBackPrintUnit
  EXPECT_EQ(At<std::uint8_t>(rec, 2684), 1);     // HasMoistureControlUnit
  EXPECT_EQ(At<std::uint8_t>(rec, 2685), settings.GetHasFrontRoll());
  EXPECT_NE(settings.GetHasFrontRoll(), -1);     // learned from the printer
  EXPECT_EQ(At<std::uint8_t>(rec, 2812), 1);     // PrintQuality
  EXPECT_EQ(At<std::uint8_t>(rec, 2813), settings.GetAIDMode());
  EXPECT_EQ(At<std::uint8_t>(rec, 2814), settings.GetBuzzerMode());
  EXPECT_EQ(At<std::uint8_t>(rec, 2815), 0);     // DoorOpenMode
  EXPECT_EQ(At<std::int16_t>(rec, 2818), 33);    // PrinterSettingMode
  EXPECT_TRUE(std::filesystem::exists(printhub_test::DataFolder(2) / "PrinterSettings_7.dat"));
  EXPECT_TRUE(std::filesystem::exists(printhub_test::DataFolder(2) / "OperationInfo_7.dat"));

  // Changes reach the next refresh.
  unit.GetPrinterSettingsFile()->SetUseSorter(0);
  unit.GetPrinterSettingsFile()->SetPrinterSettingMode(0x12);
  COperationInfoManager* info = unit.GetOperationInfoManager();
  info->IncrementPrintAccumCount();
  info->IncrementCleaningAccumCount();
  info->IncrementCleaningAccumCount();
  std::int32_t upper = 0, lower = 1, length = 25;
  info->AddRollUsedPaperLength(&upper, &length);
  info->AddRollUsedPaperLength(&lower, &length);
  info->AddRollUsedPaperLength(&lower, &length);
  info->AddCutCount(1300);
  ASSERT_EQ(unit.UpdatePrinterStatus(0x0A000001, PSRequest_StartCheckup), 0);
  ASSERT_EQ(unit.GetPrinterStatus(&rec), 0);
  EXPECT_EQ(At<std::int32_t>(rec, 16), 0x2);  // StartingWork
  EXPECT_EQ(At<std::uint32_t>(rec, 20), 0x0A000001u);
  EXPECT_EQ(unit.GetCurrentRequester(), 0x0A000001u);
  EXPECT_EQ(At<std::uint8_t>(rec, 2681), 0);
  EXPECT_EQ(At<std::int16_t>(rec, 2818), 0x12);
  EXPECT_EQ(At<std::int32_t>(rec, 2948), 2);   // CleaningAccumCount
  EXPECT_EQ(At<std::int32_t>(rec, 2952), 1);   // PrintAccumCount
  EXPECT_EQ(At<std::int32_t>(rec, 2956), 25);  // upper roll
  EXPECT_EQ(At<std::int32_t>(rec, 2960), 50);  // lower roll
  EXPECT_EQ(At<std::uint8_t>(rec, 2968), 50);  // CutCountRate

  // A refused request changes nothing in the record.
  EXPECT_EQ(unit.UpdatePrinterStatus(0x0A000002, PSRequest_ExecuteCheckup), -8004);
  unit.SetRejectAllRequests(true);
  EXPECT_EQ(unit.UpdatePrinterStatus(0x0A000001, PSRequest_ExecuteCheckup), -8004);
  unit.SetRejectAllRequests(false);
  ASSERT_EQ(unit.GetPrinterStatus(&rec), 0);
  EXPECT_EQ(At<std::int32_t>(rec, 16), 0x2);
  EXPECT_EQ(At<std::uint32_t>(rec, 20), 0x0A000001u);
}

TEST_F(UnitStatus, EachUnitHasItsOwnSyncEvent) {
  // Quick polls: a round is due every quarter second, so four of them
  // passing without one show a thread asleep.
  printhub_test::QuickStatusPolls();
  const int quiet_ms = 4 * printhub_test::kQuickPollMs;
  CPrinterUnitCtrl first, second;
  PSPrinterBlock other = printhub_test::PrinterRecord(8, u"QM-8200 Queue 2");
  zel::test::StandInPrinter queue2 = printhub_test::EmulatedPrinter(other);
  ASSERT_EQ(first.Initialize(&pc_, &printer_), 0);
  ASSERT_EQ(second.Initialize(&pc_, &other), 0);
  ASSERT_NE(first.GetSynchEvent(), nullptr);
  ASSERT_NE(second.GetSynchEvent(), nullptr);
  EXPECT_NE(CPrinterUnitCtrl::SynchEventName(7), CPrinterUnitCtrl::SynchEventName(8));
  // The status threads set their events each round: send both to sleep for
  // an hour, which they show by no longer setting them.
  for (CPrinterUnitCtrl* unit : {&first, &second}) {
    unit->GetStatusMonitor()->SetInterval(3600);
    bool quiet = false;
    for (int round = 0; round < 5 && !quiet; ++round) {
      unit->GetSynchEvent()->Reset();
      quiet = unit->GetSynchEvent()->Wait(quiet_ms) == zel::WaitResult::Timeout;
    }
    ASSERT_TRUE(quiet);
  }
  first.GetSynchEvent()->Set();
  EXPECT_EQ(second.GetSynchEvent()->Wait(50), zel::WaitResult::Timeout);
  EXPECT_EQ(first.GetSynchEvent()->Wait(50), zel::WaitResult::Signaled);
  EXPECT_EQ(first.GetSynchEvent()->Wait(0), zel::WaitResult::Signaled);  // manual reset
  printhub_test::QuickStatusPolls(2000);
}

// The unit's magazine list comes from the installed media properties and
// the printer's magazine file.
TEST(UnitMagazines, ListComesFromTheMediaPropertiesAndTheMagazineFile) {
  zel::test::StagedRoot root;
  std::vector<std::filesystem::path> media;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
    if (e.path().filename() == "MediaProperty.xml") media.push_back(e.path());
  ASSERT_FALSE(media.empty());
  for (const auto& path : media) {
    std::filesystem::remove(path);  // staged files are links: replaced, never written
    printhub_test::WriteMediaProperty(path);
  }
  printhub_test::WritePrinterInfo(7);
  PSPrinterBlock printer{};
  PSControlPcRecord pc{};
  ASSERT_EQ(CPrinterInfoFile().GetPrinterInfo(0, &printer), 0);
  zel::test::StandInPrinter queue = printhub_test::EmulatedPrinter(printer);
  std::filesystem::path file = printhub_test::DataFolder(2) / "MagazineList_7.dat";
  {
    CPrinterUnitCtrl unit;
    PSMagazineList list{};
    EXPECT_EQ(unit.GetMagazineList(&list), -1000);
    ASSERT_EQ(unit.Initialize(&pc, &printer), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(unit.GetMagazineInfoManager()->SetPaperRemain(1, 0x910, 777), 0);
  }
  CPrinterUnitCtrl unit;
  ASSERT_EQ(unit.Initialize(&pc, &printer), 0);
  PSMagazineList list{};
  ASSERT_EQ(unit.GetMagazineList(&list), 0);
  SZELMagazineInfo entries[128];
  std::memcpy(entries, &list, sizeof list);
  EXPECT_EQ(entries[0].eID, 0x200);
  EXPECT_EQ(entries[0].MaxPaperRemain, 65000);
  const SZELMagazineInfo& lower2100 = entries[24 + 6 * 6 + 1];
  EXPECT_EQ(lower2100.eID, 0x910);
  EXPECT_EQ(lower2100.MaxPaperRemain, 50016);
  EXPECT_EQ(lower2100.PaperRemain, 777);  // from the magazine file
  EXPECT_EQ(entries[66].eID, 0);
}

}  // namespace
