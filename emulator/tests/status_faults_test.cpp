// The status a printer reports, read as machine control reads it, under the
// faults of the control file, and the timed states of its operations.
#include <gtest/gtest.h>

#include "emulator/tests/emu_test_util.h"

namespace emu_test {
namespace {

using qm_emu::ControlSettings;
using qm_emu::PaperEnd;

struct Status {
  int status = -1;
  Bytes errors;
  Bytes warnings;
  Bytes fatal;
  bool operator==(const Status&) const = default;
};

Bytes Items(IPrtCtrlCmdIF* r, std::u16string_view field, std::u16string_view array, std::u16string_view key) {
  Bytes out;
  CmdNode* f = r->GetField(nullptr, field);
  std::uint32_t n = r->GetArrayItemCount(f, array);
  for (std::uint32_t i = 0; i < n; ++i) {
    Bytes v = Value(r, key, r->GetArrayItem(f, array, i));
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

class StatusFaults : public PrinterFixture {
 protected:
  Status Read() {
    Bytes reply = Ask(Build(0x2000A));
    EXPECT_EQ(Identify(reply), 0x102000A);
    auto r = Parsed(reply);
    Status s;
    if (!r) return s;
    Bytes status = Value(r.get(), u"Status", r->GetField(nullptr, u"StatusCode"));
    s.status = status.empty() ? -1 : status[0];
    s.errors = Items(r.get(), u"ErrorCode", u"ErrorCodeData", u"ErrorCode");
    s.warnings = Items(r.get(), u"WarningCode", u"WarningCodeData", u"WarningCode");
    s.fatal = Value(r.get(), u"FatalErrorcode", r->GetField(nullptr, u"FatalErrorcode"));
    return s;
  }
  std::string ShortAnswer(std::int32_t command) { return Text(Parsed(Ask(Build(command))).get(), u"Result"); }
};

// The front roll unit as the printer's fixed information gives it: its
// NVRAM flag, 0 fitted, 1 not; a control without the key keeps the flag.
TEST_F(StatusFaults, TheFrontRollUnitIsTheFixedInformationFlagOfTheNvram) {
  const auto flag = [&] {
    Read();  // a step: the control file is read again
    Bytes nvram;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { EXPECT_TRUE(m.NvramRead(0x1490, 1, &nvram)); });
    return nvram.empty() ? -1 : nvram[0];
  };
  EXPECT_EQ(flag(), 0);
  for (const auto& [fitted, expected] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 1}}) {
    ASSERT_TRUE(Control().Update([&](ControlSettings& s) { s.front_roll = fitted; }));
    EXPECT_EQ(flag(), expected) << fitted;
  }
  ASSERT_TRUE(Control().Update([](ControlSettings& s) { s.front_roll.reset(); }));
  EXPECT_EQ(flag(), 1);
}

TEST_F(StatusFaults, AFreshPrinterIsIdleWithoutErrors) {
  EXPECT_EQ(Read(), (Status{0, {}, {}, {}}));
}

TEST_F(StatusFaults, FaultsShowInTheStatusReply) {
  struct Case {
    const char* name;
    std::function<void(ControlSettings&)> fault;
    Status expected;
  };
  const Case cases[] = {
      {"upper paper end", [](ControlSettings& s) { s.paper_end = PaperEnd::kUpper; }, {14, {21}, {}, {}}},
      {"lower paper end", [](ControlSettings& s) { s.paper_end = PaperEnd::kLower; }, {14, {22}, {}, {}}},
      {"both paper ends", [](ControlSettings& s) { s.paper_end = PaperEnd::kBoth; }, {14, {21, 22}, {}, {}}},
      {"cover open", [](ControlSettings& s) { s.cover_open = {33}; }, {2, {33}, {}, {}}},
      {"error codes", [](ControlSettings& s) { s.errors = {0x10, 0x1F}; }, {2, {0x10, 0x1F}, {}, {}}},
      {"error codes, status 14",
       [](ControlSettings& s) {
         s.errors = {0x30};
         s.error_status = 14;
       },
       {14, {0x30}, {}, {}}},
      {"warnings", [](ControlSettings& s) { s.warnings = {2, 6}; }, {0, {}, {2, 6}, {}}},
      {"fatal error", [](ControlSettings& s) { s.fatal_error = 0x00000102; }, {0, {}, {}, {0, 0, 1, 2}}},
      {"forced status", [](ControlSettings& s) { s.status = 0xF0; }, {0xF0, {}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlSettings s;
    c.fault(s);
    ASSERT_TRUE(Control().Write(s));
    EXPECT_EQ(Read(), c.expected);
    ASSERT_TRUE(Control().ClearFaults());
    EXPECT_EQ(Read(), (Status{0, {}, {}, {}}));
  }
}

TEST_F(StatusFaults, CoverCodesAndSensorsFollowTheCoverFault) {
  ASSERT_TRUE(Control().SetCoverOpen({32, 36}));
  auto r = Parsed(Ask(Build(0x20010)));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Items(r.get(), u"CoverCode", u"CoverCodeData", u"CoverCode"), (Bytes{32, 36}));
  // Door detector 1 (printer sensor 16), read as machine control reads a sensor.
  Ask(Build(0x40008, {{u"m1", {16}}}));
  EXPECT_EQ(Text(Parsed(Ask(Build(0x40006, {{u"addr", Le(0x1900, 2)}, {u"cnt", {1}}}))).get(), u"data"), "01");
}

// Told to ignore the upper door ("FA 7D F6", as a head maintenance by hand
// begins), the printer reports that door among its covers but not as an
// error; the other covers stay errors, and d1 = 0 ends it.
TEST_F(StatusFaults, AnIgnoredUpperDoorIsACoverButNoError) {
  constexpr std::uint8_t kUpperDoor = 0x25, kInkCover = 0x20;
  const auto ignore = [&](std::uint8_t on) { Ask(Through(Build(0x3002A, {{u"d1", {on}}}))); };
  const auto covers = [&] {
    auto r = Parsed(Ask(Build(0x20010)));
    return r ? Items(r.get(), u"CoverCode", u"CoverCodeData", u"CoverCode") : Bytes{0xFF};
  };
  const struct {
    std::uint8_t ignored;
    Bytes open;
    Status expected;
  } cases[] = {
      {1, {kUpperDoor}, {0, {}, {}, {}}},
      {1, {kUpperDoor, kInkCover}, {2, {kInkCover}, {}, {}}},
      {0, {kUpperDoor}, {2, {kUpperDoor}, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ignored) << " " << c.open.size());
    ignore(c.ignored);
    ASSERT_TRUE(Control().SetCoverOpen(c.open));
    EXPECT_EQ(Read(), c.expected);
    EXPECT_EQ(covers(), c.open);
  }
}

// The answers the control file gives a sensor, read after read as machine
// control reads them, from the first again after the last; a new printer
// object on the same folder goes on where the last one stopped.
TEST_F(StatusFaults, ASensorGivesTheControlFilesAnswersInTurn) {
  ASSERT_TRUE(Control().Update([](ControlSettings& s) { s.sensor_answers[9] = {1, 0, 0}; }));
  const auto read = [&](std::uint8_t sensor) {
    Ask(Build(0x40008, {{u"m1", {sensor}}}));
    return Text(Parsed(Ask(Build(0x40006, {{u"addr", Le(0x1900, 2)}, {u"cnt", {1}}}))).get(), u"data");
  };
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(read(9));
  EXPECT_EQ(seen, (std::vector<std::string>{"01", "00", "00", "01"}));
  EXPECT_EQ(read(7), "00");  // a sensor without answers
  printer_ = std::make_shared<qm_emu::EmulatedPrinter>(kName, qm_emu::DefaultStateFolder(kName));
  EXPECT_EQ(read(9), "00");
}

TEST_F(StatusFaults, BusyAndNotAvailableAnswerEveryQuestionShort) {
  ASSERT_TRUE(Control().SetBusy(true));
  EXPECT_EQ(Identify(Ask(Build(0x2000A))), 0x102000F);
  EXPECT_EQ(ShortAnswer(0x2000A), "BUSY");
  EXPECT_EQ(ShortAnswer(0x2000B), "BUSY");
  EXPECT_EQ(ShortAnswer(0x20001), "BUSY");
  ASSERT_TRUE(Control().SetBusy(false));
  ASSERT_TRUE(Control().SetNotAvailable(true));
  EXPECT_EQ(ShortAnswer(0x2000C), "NA");
  ASSERT_TRUE(Control().SetNotAvailable(false));
  EXPECT_EQ(Identify(Ask(Build(0x2000A))), 0x102000A);
}

TEST_F(StatusFaults, ALostPrinterGivesNoAnswer) {
  ASSERT_TRUE(Control().SetLost(true));
  Bytes status = Build(0x2000A);
  EXPECT_TRUE(printer_->HandleFrame(status.data(), status.size()).lost);
  ASSERT_TRUE(Control().SetLost(false));
  EXPECT_FALSE(printer_->HandleFrame(status.data(), status.size()).lost);
}

TEST_F(StatusFaults, TimedOperationsPassThroughTheirStates) {
  // Long enough to be seen under load; the waits end as soon as they pass.
  ControlSettings s;
  s.checkup_ms = 600;
  s.operation_ms = 600;
  ASSERT_TRUE(Control().Write(s));
  // Start-up checkup (remote "LB 00H 01H", sent through): 5, then 0.
  Ask(Through(Build(0x1000B, {{u"m1", {2}}})));
  EXPECT_EQ(Read().status, 5);
  EXPECT_TRUE(WaitStatus(0));
  // Head cleaning: busy with a remote command (11), then 0.
  Ask(Through(Build(0x10005, {{u"m1", {1}}, {u"m2", {0x29}}})));
  EXPECT_EQ(Read().status, 11);
  EXPECT_TRUE(WaitStatus(0));
  // Shut-down: the printer answers OK and goes to standby; wake-up brings it back.
  EXPECT_EQ(ShortAnswer(0x20005), "OK");
  EXPECT_TRUE(WaitStatus(0xF2));
  Ask(Build(0x1000C));
  EXPECT_EQ(Read().status, 0);
}

TEST_F(StatusFaults, TheShutDownModeDecidesItsEndAndAStartUpLeavesEither) {
  ControlSettings s;
  s.checkup_ms = 300;
  s.operation_ms = 300;
  ASSERT_TRUE(Control().Write(s));
  // Mechanism (m1 0): standby; system (m1 1): the update state.
  EXPECT_EQ(ShortAnswer(0x20005), "OK");
  EXPECT_TRUE(WaitStatus(0xF2));
  EXPECT_EQ(Read().status, 0xF2);
  EXPECT_EQ(Text(Parsed(Ask(Build(0x20005, {{u"m1", {0x00, 0x01}}}))).get(), u"Result"), "OK");
  EXPECT_EQ(Read().status, 11);
  EXPECT_TRUE(WaitStatus(0xF0));
  EXPECT_EQ(Read().status, 0xF0);
  // The start-up leaves the update state, as it leaves standby.
  Ask(Through(Build(0x1000B, {{u"m1", {0}}})));
  EXPECT_TRUE(WaitStatus(0));
  EXPECT_EQ(ShortAnswer(0x20005), "OK");
  EXPECT_TRUE(WaitStatus(0xF2));
  Ask(Through(Build(0x1000B, {{u"m1", {0}}})));
  EXPECT_TRUE(WaitStatus(0));
  // The reset ("rs"): the soft reset, then idle.
  Ask(Build(0x20001));
  EXPECT_EQ(Read().status, 8);
  EXPECT_TRUE(WaitStatus(0));
}

// A shut-down time of its own: the printer is busy (11) for it alone and
// ends in the same states; the other remote commands keep the operation
// time. Long enough to be seen under load.
TEST_F(StatusFaults, TheShutDownTakesItsOwnTimeWhenGiven) {
  ControlSettings s;
  s.operation_ms = 60000;
  s.shutdown_ms = 600;
  ASSERT_TRUE(Control().Write(s));
  for (const std::uint8_t mode : {0x00, 0x01}) {
    SCOPED_TRACE(int(mode));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(Parsed(Ask(Build(0x20005, {{u"m1", {0x00, mode}}}))).get(), u"Result"), "OK");
    EXPECT_EQ(Read().status, 11);
    EXPECT_TRUE(WaitStatus(mode == 0 ? 0xF2 : 0xF0));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600));
    Ask(Through(Build(0x1000B, {{u"m1", {0}}})));
    EXPECT_TRUE(WaitStatus(0));
  }
  // A head cleaning still lasts the operation time.
  Ask(Through(Build(0x10005, {{u"m1", {1}}, {u"m2", {0x29}}})));
  EXPECT_EQ(Read().status, 11);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(Read().status, 11);
}

// Held, a head cleaning stays busy past its time, also when the hold comes
// while it runs; cleared, a cleaning past its time ends at the next read
// and one within it keeps its time.
TEST_F(StatusFaults, AHeldBusyPeriodEndsOnlyOnceTheHoldIsCleared) {
  ControlSettings s;
  s.operation_ms = 300;
  s.hold_busy = true;
  ASSERT_TRUE(Control().Write(s));
  EXPECT_EQ(qm_emu::ParseControl(qm_emu::FormatControl(s)), s);
  const Bytes cleaning = Through(Build(0x10005, {{u"m1", {1}}, {u"m2", {0x29}}}));
  Ask(cleaning);
  EXPECT_EQ(Read().status, 11);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(Read().status, 11) << "held three times its time";
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.hold_busy = false; }));
  EXPECT_EQ(Read().status, 0) << "past its time: over at once";
  // The hold set while the cleaning runs.
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.operation_ms = 200; }));
  Ask(cleaning);
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.hold_busy = true; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Read().status, 11);
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.hold_busy = false; }));
  EXPECT_EQ(Read().status, 0);
  // Cleared within its time: the cleaning lasts its time.
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.operation_ms = 60000; }));
  Ask(cleaning);
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.hold_busy = true; }));
  EXPECT_EQ(Read().status, 11);
  ASSERT_TRUE(Control().Update([](ControlSettings& c) { c.hold_busy = false; }));
  EXPECT_EQ(Read().status, 11);
}

// A printer in an error state is told the system shut-down: once it has
// gone down, the next status read reports the update state, not the error
// it had; a fault that comes later shows. Its start-up brings a fault that
// is still there back; one cleared meanwhile shows no more.
TEST_F(StatusFaults, AFaultedPrinterGoesDownOnTheSystemShutDown) {
  struct Case {
    const char* name;
    std::function<void(ControlSettings&)> fault;
    Status faulted;
  };
  const Case cases[] = {
      {"fatal error",
       [](ControlSettings& s) {
         s.fatal_error = 0x050A0102;
         s.errors = {0};
         s.error_status = qm_emu::kStatusError;
       },
       {2, {0}, {}, {0x05, 0x0A, 0x01, 0x02}}},
      {"cover open", [](ControlSettings& s) { s.cover_open = {33}; }, {2, {33}, {}, {}}},
      {"paper end", [](ControlSettings& s) { s.paper_end = PaperEnd::kUpper; }, {14, {21}, {}, {}}},
  };
  constexpr auto kDown = std::chrono::milliseconds(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlSettings s;
    s.checkup_ms = 0;
    s.shutdown_ms = static_cast<int>(kDown.count());
    c.fault(s);
    ASSERT_TRUE(Control().Write(s));
    EXPECT_EQ(Read(), c.faulted);
    const auto told = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(Parsed(Ask(Build(0x20005, {{u"m1", {0x00, 0x01}}}))).get(), u"Result"), "OK");
    // Still going down: the error shows.
    if (std::chrono::steady_clock::now() - told < kDown) EXPECT_EQ(Read().status, c.faulted.status);
    std::this_thread::sleep_until(told + kDown + std::chrono::milliseconds(50));
    EXPECT_EQ(Read().status, qm_emu::kStatusUpdate);
    // A fault that comes while it is down shows; gone again, the printer
    // is down as before.
    ASSERT_TRUE(Control().Update([](ControlSettings& d) { d.cover_open.push_back(34); }));
    EXPECT_EQ(Read().status, c.faulted.status);
    ASSERT_TRUE(Control().Update([](ControlSettings& d) { d.cover_open.pop_back(); }));
    EXPECT_EQ(Read().status, qm_emu::kStatusUpdate);
    // Started again with the fault still there: the error again.
    Ask(Through(Build(0x1000B, {{u"m1", {0}}})));
    EXPECT_EQ(Read(), c.faulted);
    // Down again, the fault cleared meanwhile: started, the printer is idle.
    EXPECT_EQ(Text(Parsed(Ask(Build(0x20005, {{u"m1", {0x00, 0x01}}}))).get(), u"Result"), "OK");
    std::this_thread::sleep_for(kDown + std::chrono::milliseconds(50));
    ASSERT_TRUE(Control().ClearFaults());
    EXPECT_EQ(Read(), (Status{qm_emu::kStatusUpdate, {}, {}, {}}));
    Ask(Through(Build(0x1000B, {{u"m1", {0}}})));
    EXPECT_EQ(Read(), (Status{0, {}, {}, {}}));
  }
}

TEST_F(StatusFaults, VersionsAndInformationAreThePrinters) {
  ControlSettings s;
  s.serial = "QM99000042";
  s.firmware_version = "A116FC0102030001";
  ASSERT_TRUE(Control().Write(s));
  auto vi = Parsed(Ask(Build(0x10003)));
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(Text(vi.get(), u"Result"), "A116FC0102030001");
  auto ich = Parsed(Ask(Build(0x10003, {{u"m1", {1}}})));
  EXPECT_EQ(Text(ich.get(), u"Result"), "B101A30100000002");
  auto info = Parsed(Ask(Build(0x2000D)));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info.get(), u"m1", info->GetField(nullptr, u"Serial Number")), "QM99000042");
}

}  // namespace
}  // namespace emu_test
