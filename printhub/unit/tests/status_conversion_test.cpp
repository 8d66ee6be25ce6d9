// How the status monitor reads the printer's replies into its status
// record: inner status, ink, settings, heater, roll widths, the paper
// sources with their magazines and an exchange, and the Tarn error's
// follow-up after a poll.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "printhub/notification/event_handler.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"
#include "printhub/tests/helper/started_unit.h"

namespace {

using linkhost_standin::Recorder;
using printhub_test::Has;
using printhub_test::NotifiedEvents;

// Builds a reply whose status is valid and whose warning block counts as valid only when warnings
// are given. The other fields stay zero, so a test sees just the effect of what it sets itself.
// The list must fit the warnings array, because the copy takes its length from the list.
SZELMCStatusInfo StatusReply(std::uint8_t state, std::vector<std::uint8_t> warnings = {}) {
  SZELMCStatusInfo s{};
  s.status_valid = 1;
  s.status = state;
  s.warning_valid = warnings.empty() ? 0 : 1;
  s.warning_count = static_cast<std::uint8_t>(warnings.size());
  std::copy(warnings.begin(), warnings.end(), s.warnings);
  return s;
}

// Reads the monitor's record into a zeroed one. The result is a snapshot: a test has to call this
// again after each setter it wants to check.
PSPrinterStatus Record(CStatusMonitor& monitor) {
  PSPrinterStatus rec{};
  monitor.GetStatusInfo(&rec);
  return rec;
}

TEST(StatusConversion, InnerStatusCodes) {
  CStatusMonitor monitor;
  // Runs through every value a status byte can hold, so the gaps between the known ranges are
  // covered as well: 14 is kept, 15 becomes -1, 242 is kept, 243 becomes -1.
  for (int code = 0; code < 256; ++code) {
    SZELMCStatusInfo s = StatusReply(static_cast<std::uint8_t>(code));
    monitor.SetInnerStatus(&s);
    const bool known = code <= 14 || code == 224 || code == 225 || (code >= 240 && code <= 242);
    EXPECT_EQ(Record(monitor).nInnerState, known ? code : -1) << code;
  }
  // A reply without a valid status changes nothing.
  SZELMCStatusInfo idle = StatusReply(0);
  // The loop ended on 255, which left -1. Going back to 0 first makes the last check clear: 0 can
  // only mean that the invalid reply's 2 was ignored and did not turn into -1 either.
  monitor.SetInnerStatus(&idle);
  SZELMCStatusInfo invalid = StatusReply(2);
  invalid.status_valid = 0;
  monitor.SetInnerStatus(&invalid);
  EXPECT_EQ(Record(monitor).nInnerState, 0);
}

TEST(StatusConversion, RollWidthClasses) {
  // The pairs sit on both sides of each limit, and the upper limit belongs to the class: 1616 is
  // still 1020, 1617 is already 1270. Widths outside 1 to 7200 have no class and give 0.
  const std::pair<std::int16_t, std::int32_t> cases[] = {
      {-5, 0},     {0, 0},      {1, 1020},   {1616, 1020}, {1617, 1270}, {1974, 1270}, {1975, 1520}, {2512, 1520},
      {2513, 2030}, {2922, 2030}, {2923, 2100}, {3284, 2100}, {3285, 2540}, {3958, 2540}, {3959, 3050}, {7200, 3050},
      {7201, 0}};
  for (const auto& [width, cls] : cases) EXPECT_EQ(CStatusMonitor::WidthClass(width), cls) << width;
}

TEST(StatusConversion, InkCartridgesRemainingInkAndPageCount) {
  CStatusMonitor monitor;
  SZELMCInkInfo ink{};
  ink.job_valid = 1;
  // The count is read as a signed 16-bit number, so 0xFFFE comes out as -2 and not as 65534.
  ink.job_information = 0xFFFE;
  ink.cartridges_valid = 1;
  // The record's index is not the printer's colour code: codes 2, 5 and 7 become 1, 2 and 6. The
  // fourth value is the ink left, the fifth an error state.
  ink.cartridges[0] = {1, 2, 0, 40, 0};  // colour code 2 -> index 1
  ink.cartridges[1] = {1, 5, 0, 0, 0};   // colour code 5 -> index 2, empty
  ink.cartridges[2] = {1, 7, 0, 30, 3};  // colour code 7 -> index 6, error
  ink.cartridges[3] = {0, 3, 0, 60, 0};  // not valid
  ink.remain_valid = 1;
  ink.remain = 55;
  // Warning 2 concerns a single cartridge, warning 6 the remain value, so the two show up in
  // different counters of the record.
  SZELMCStatusInfo status = StatusReply(0, {2, 6});
  monitor.SetInkInfo(&ink, &status);
  PSPrinterStatus rec = Record(monitor);
  EXPECT_EQ(rec.progress.nPrintedPage, -2);
  const PSCounterEntry* c = rec.counters.six;
  EXPECT_EQ(c[0].nValue1, 1);
  EXPECT_EQ(c[0].byValues[0], 1);
  EXPECT_EQ(c[0].byValues[1], 40);
  EXPECT_EQ(c[0].nValue2, 1);  // warning 2: ink low of colour index 1
  // No warning names this cartridge. Its state 2 comes from the remaining ink of 0 alone, just as
  // the next one's state 3 comes from its error value.
  EXPECT_EQ(c[1].nValue1, 2);
  EXPECT_EQ(c[1].nValue2, 2);
  EXPECT_EQ(c[2].nValue1, 6);
  EXPECT_EQ(c[2].nValue2, 3);
  // The entry's valid flag is 0, so neither its colour code 3 nor its 60 may reach the record.
  EXPECT_EQ(c[3].nValue1, 0);
  EXPECT_EQ(c[3].byValues[1], 0);
  EXPECT_EQ(rec.counters.byValues[1], 55);
  EXPECT_EQ(rec.counters.nValues[4], 1);  // warning 6 with ink left
  ink.remain = 0;
  monitor.SetInkInfo(&ink, &status);
  EXPECT_EQ(Record(monitor).counters.nValues[4], 2);
  // The remain value is still 0, which gave 2 just before. That the result is now 3 shows that the
  // remain state goes before the empty level.
  ink.remain_state = 4;
  monitor.SetInkInfo(&ink, &status);
  EXPECT_EQ(Record(monitor).counters.nValues[4], 3);
}

TEST(StatusConversion, CartridgeReplaceFlag) {
  CStatusMonitor monitor;
  SZELMCInkInfo ink{};
  ink.cartridges_valid = 1;
  // Colour code 3 is also the index into the two flag arrays below: this cartridge is judged by
  // element 3 of each.
  ink.cartridges[0] = {1, 3, 0, 40, 0};
  ink.replace_valid = 1;
  ink.ink_info2_valid = 1;
  ink.ink_info2_low[3] = 1;
  SZELMCStatusInfo idle = StatusReply(0);
  monitor.SetInkInfo(&ink, &idle);
  EXPECT_EQ(Record(monitor).counters.six[0].byValues[2], 1);
  // The flag follows each reply and does not stick: once the low mark is gone, the next call
  // clears it.
  ink.ink_info2_low[3] = 0;
  monitor.SetInkInfo(&ink, &idle);
  EXPECT_EQ(Record(monitor).counters.six[0].byValues[2], 0);
  // Only while the printer is idle and its own replace flag is off.
  ink.ink_info2_low[3] = 1;
  SZELMCStatusInfo error = StatusReply(2);
  monitor.SetInkInfo(&ink, &error);
  EXPECT_EQ(Record(monitor).counters.six[0].byValues[2], 0);
  // The status is idle again and the low mark still on, so only the printer's own replace flag can
  // keep the result at 0 here.
  ink.replace_flags[3] = 1;
  monitor.SetInkInfo(&ink, &idle);
  EXPECT_EQ(Record(monitor).counters.six[0].byValues[2], 0);
}

TEST(StatusConversion, SettingCodesFlagsAndHeater) {
  CStatusMonitor monitor;
  SZELMCPrtInfo settings{};
  settings.sleep_interval_valid = 1;
  settings.sleep_interval = 23;
  settings.overloaded_alert_valid = 1;
  settings.overloaded_alert = 36;
  settings.option_valid = 1;
  // Compared with the 0x02 further down, this value adds bits 0 and 2. The two option flags are 1
  // here and 0 there, so bit 1 alone sets neither.
  settings.option_absent = 0x07;
  monitor.SetPrinterSettingInfo(&settings);
  PSPrinterStatus rec = Record(monitor);
  EXPECT_EQ(rec.quality.nValues[0], 6);
  EXPECT_EQ(rec.quality.nValues[2], 7);
  EXPECT_EQ(rec.option.byLongPrintMode, 1);
  EXPECT_EQ(rec.option.byFurther[1], 1);
  // The second reply goes to the same monitor, so the zeros expected below also prove that the
  // earlier 6, 7 and option flags are overwritten.
  settings.sleep_interval = 3;
  settings.overloaded_alert = 0;
  settings.option_absent = 0x02;
  monitor.SetPrinterSettingInfo(&settings);
  rec = Record(monitor);
  EXPECT_EQ(rec.quality.nValues[0], 0);
  EXPECT_EQ(rec.quality.nValues[2], 0);
  EXPECT_EQ(rec.option.byLongPrintMode, 0);
  EXPECT_EQ(rec.option.byFurther[1], 0);
  // The codes are not passed through: 2 stays 2, but 3 becomes 1 and 1 becomes 0. A code outside 1
  // to 3 gives 255. The reply is otherwise zero, so the heater is read without any of the valid
  // flags.
  const std::pair<std::uint8_t, std::uint8_t> heater[] = {{1, 0}, {2, 2}, {3, 1}, {0, 255}, {9, 255}};
  for (const auto& [m1, kind] : heater) {
    SZELMCPaperInfo paper{};
    paper.heater_m1 = m1;
    monitor.SetPaperInfo(&paper);
    EXPECT_EQ(Record(monitor).counters.byValues[2], kind) << int(m1);
  }
}

class UnitStatusConversion : public printhub_test::StatusMonitorUnit {
 protected:
  // Stops the status thread once the unit has started, so that no polling round overwrites the
  // replies the tests feed in by hand. A fatal failure in the base SetUp only leaves that
  // function, hence the check before going on.
  void SetUp() override {
    StatusMonitorUnit::SetUp();
    if (HasFatalFailure()) return;
    StopStatusThread();
  }
  // A paper reply: upper roll in use, both rolls of media code 16.
  static SZELMCPaperInfo Paper(std::uint16_t upper, std::uint16_t lower) {
    SZELMCPaperInfo p{};
    p.path_valid = 1;
    p.path_m1 = 3;
    p.width_valid = 1;
    p.width_m1 = upper;
    p.width_m2 = lower;
    p.kind_valid = 1;
    p.kind_m1 = 16;
    p.kind_m2 = 16;
    return p;
  }
  std::int32_t Tarn(std::int32_t* state) { return unit_.GetTarnErrorCtrl()->GetErrorDetail(state); }
};

TEST_F(UnitStatusConversion, PaperSourcesFindTheirMagazines) {
  SZELMCStatusInfo idle = StatusReply(0);
  // 2154 lies between 1975 and 2512 and gives class 1520. 7201 is just past the last class, so the
  // lower roll has none.
  SZELMCPaperInfo paper = Paper(2154, 7201);
  PSPaperSourceEntry records[2] = {};
  monitor_->SetPaperSourceInfo(&unit_, &idle, &paper, records);
  EXPECT_EQ(records[0].bySource, 0);
  EXPECT_EQ(records[0].byAvailability, 2);
  EXPECT_EQ(records[0].magazine.nPaperWidth, 1520);
  EXPECT_NE(records[0].magazine.nMagazineID, 0);
  // No width class: no magazine.
  EXPECT_EQ(records[1].bySource, 1);
  EXPECT_EQ(records[1].byAvailability, 1);
  // The comparison covers the whole entry, so a single field filled in for a roll without a class
  // would fail it.
  const PSMagazineEntry zero{};
  EXPECT_EQ(std::memcmp(&records[1].magazine, &zero, sizeof zero), 0);
  // The status record has them too.
  PSPaperSourceEntry kept{};
  PSPrinterStatus rec = Status();
  kept = rec.paperSources[0];
  EXPECT_EQ(kept.magazine.nMagazineID, records[0].magazine.nMagazineID);

  // Printing marks the roll in use; error codes mark the rolls.
  SZELMCStatusInfo printing = StatusReply(1);
  // The lower roll now has a valid width (2877, class 2030), so its availability rises from 1 to
  // 2, while the upper roll, the one in use, goes to 3 during printing.
  paper = Paper(2154, 2877);
  monitor_->SetPaperSourceInfo(&unit_, &printing, &paper, records);
  EXPECT_EQ(records[0].byAvailability, 3);
  EXPECT_EQ(records[1].byAvailability, 2);
  SZELMCStatusInfo ends = StatusReply(14);
  ends.error_valid = 1;
  ends.error_count = 2;
  // Each error touches one roll only: 21 sets the upper one to 0, 27 the lower one to 1.
  ends.errors[0] = 21;
  ends.errors[1] = 27;
  monitor_->SetPaperSourceInfo(&unit_, &ends, &paper, records);
  EXPECT_EQ(records[0].byAvailability, 0);
  EXPECT_EQ(records[1].byAvailability, 1);
}

TEST_F(UnitStatusConversion, AMagazineExchangeRefillsAnEmptyRollOnlyWhileIdle) {
  SZELMCStatusInfo idle = StatusReply(0);
  SZELMCPaperInfo paper = Paper(2154, 2877);
  PSPaperSourceEntry records[2] = {};
  monitor_->SetPaperSourceInfo(&unit_, &idle, &paper, records);
  SZELMagazineInfo magazine{};
  // The copy relies on both magazine types having the same layout, since the ID and the maximum
  // are read from the copy afterwards.
  std::memcpy(&magazine, &records[0].magazine, sizeof magazine);
  ASSERT_NE(magazine.eID, 0);
  // The refill sets the maximum less 120. Only with a larger maximum can the result be told from
  // the empty roll's 0.
  ASSERT_GT(magazine.MaxPaperRemain, 120);
  CMagazineInfoManager* magazines = unit_.GetMagazineInfoManager();
  // Empties the roll in both places, the remaining paper and the paper end flag, because the
  // exchange has to reset both.
  ASSERT_EQ(magazines->SetPaperRemain(0, magazine.eID, 0), 0);
  ASSERT_EQ(magazines->RecordPaperEnd(0, magazine.eID), 0);
  paper.form_exchange_valid = 1;
  paper.form_exchange_bit0 = 1;
  auto remain = [&] {
    SZELMagazineInfo found{};
    magazines->FindMagazine(0, magazine.ePaperKind, magazine.nPaperWidth, &found);
    return found.PaperRemain;
  };
  // Not idle: nothing happens.
  SZELMCStatusInfo error = StatusReply(2);
  monitor_->SetInnerStatus(&error);
  monitor_->SetPaperSourceInfo(&unit_, &error, &paper, records);
  EXPECT_EQ(remain(), 0);
  EXPECT_TRUE(magazines->GetPaperEndFlag(0, magazine.eID));
  // The reply still carries the same exchange bit. Having seen it during the error did not use it
  // up, so it takes effect in the first idle round.
  monitor_->SetInnerStatus(&idle);
  monitor_->SetPaperSourceInfo(&unit_, &idle, &paper, records);
  EXPECT_EQ(remain(), magazine.MaxPaperRemain - 120);
  EXPECT_FALSE(magazines->GetPaperEndFlag(0, magazine.eID));
}

TEST_F(UnitStatusConversion, TheTarnErrorFollowUp) {
  CTarnErrorCtrl* tarn = unit_.GetTarnErrorCtrl();
  SZELMCInkInfo ink{};
  ink.replace_valid = 1;
  ink.ink_info2_valid = 1;
  std::int32_t state = 0;
  // Each row gives the error held, the two ink flags and the error expected afterwards. From 2350
  // in state 2, no flag clears the error, one flag leaves 0 in state 8, and both bring 2350 back
  // in state 1. State 8 then waits: it ends when only the replace flag is on and stays while only
  // the second one is.
  struct Case {
    std::int32_t event, state;
    bool replace_on, second_on;
    std::int32_t want_event, want_state;
  } cases[] = {
      {2350, 2, false, false, 0, 0}, {2350, 2, true, false, 0, 8},  {2350, 2, false, true, 0, 8},
      {2350, 2, true, true, 2350, 1}, {2351, 2, false, false, 0, 0}, {2351, 2, true, false, 0, 0},
      {2351, 2, false, true, 2350, 1}, {0, 8, true, false, 0, 0},    {0, 8, false, true, 0, 8},
      {2350, 1, false, false, 2350, 1},
  };
  for (const Case& c : cases) {
    // Sets the starting point anew for every row, so no row depends on the outcome of the one
    // before.
    tarn->SetErrorDetail(c.event, c.state, 0);
    ink.replace_flags[1] = c.replace_on ? 1 : 0;
    ink.ink_info2_low[1] = c.second_on ? 1 : 0;
    monitor_->AfterTarnErrorHandling(&unit_, &ink);
    EXPECT_EQ(Tarn(&state), c.want_event) << c.event << "/" << c.state << " " << c.replace_on << c.second_on;
    EXPECT_EQ(state, c.want_state) << c.event << "/" << c.state << " " << c.replace_on << c.second_on;
  }
  // Not idle: nothing changes.
  SZELMCStatusInfo error = StatusReply(2);
  // Both ink flags are still off from the last row. When idle, 2350 in state 2 would then be
  // cleared as in the first row, so keeping it shows that the inner status blocks the change.
  monitor_->SetInnerStatus(&error);
  tarn->SetErrorDetail(2350, 2, 0);
  monitor_->AfterTarnErrorHandling(&unit_, &ink);
  EXPECT_EQ(Tarn(&state), 2350);
  EXPECT_EQ(state, 2);
}

TEST_F(UnitStatusConversion, ADeclinedTarnErrorAsksTheOperatorAgain) {
  const std::uint32_t operator_pc = 0x0A000044;
  Recorder::RegisterTerminal(operator_pc);
  CNotificationFrequencyControl* frequency = unit_.GetNotificationFrequencyControl();
  ASSERT_NE(frequency, nullptr);
  unit_.GetTarnErrorCtrl()->SetErrorDetail(2350, CTarnErrorCtrl::kDeclined, operator_pc);
  // Nothing in the ink reply is marked valid, so the step from 2350 to 2351 comes from the
  // declined state and not from a cartridge flag.
  SZELMCInkInfo ink{};
  monitor_->AfterTarnErrorHandling(&unit_, &ink);
  std::int32_t state = -1;
  EXPECT_EQ(Tarn(&state), 2351);
  // The new error keeps the address of the PC that declined the old one.
  EXPECT_EQ(unit_.GetTarnErrorCtrl()->GetClientIP(), operator_pc);
  EXPECT_TRUE(Has(HeldEvents(), 2351));
  EXPECT_TRUE(Has(NotifiedEvents(printhub_test::kOperatorPc), 2351));
  // Raised once: the next round finds 2351.
  monitor_->AfterTarnErrorHandling(&unit_, &ink);
  EXPECT_EQ(Tarn(&state), 2351);
}

}  // namespace
