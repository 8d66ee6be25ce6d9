// The adjustment pattern prints and the values that follow them, over RPC
// against the printer emulator with LinkHost's recording stand-in: every
// pattern branch prints its module and tells the client to take the paper
// as its table says; the cutter, side position and print timing values
// reach the printer clamped to its ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/atomic_file.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "emulator/printer_model.h"
#include "link/common/zel_com_command.h"
#include "link/standin/recording_com_server.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "common/media_property.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/unit/print_quality_mode.h"

using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;
// The info tag of a notice for a finished order that hands no data back; an order that returns
// something answers with another tag, as 1055 does with 7116.
constexpr std::uint32_t kTagComplete = 7161;

// Fixture that builds request records byte by byte, sends them as numbered orders and then looks
// at both ends: the emulated printer's archive, NVRAM and journal, and what machine control reads
// back. Job and notice counts grow over a test, so tests take them before an order and compare the
// difference afterwards.
class AdjustmentOrders : public printhub_test::MaintenanceSession {
 protected:
  AdjustmentOrders() : MaintenanceSession(kClockSpeed) {}

  static std::shared_ptr<qm_emu::EmulatedPrinter> Printer() {
    return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue");
  }
  static std::size_t Jobs() { return Printer()->Archive().List().size(); }
  // The bytes the printer took for its last job.
  static std::string LastStream() {
    const auto list = Printer()->Archive().List();
    std::string bytes;
    // The result of the read is not checked here. With no job in the archive the string stays
    // empty, and the callers' search for a document name then fails.
    if (!list.empty()) zel::ReadWholeFile(Printer()->Archive().StreamFile(list.back().number), &bytes);
    return bytes;
  }
  // Counts every delivered event notice, whatever its event, so a single value says nothing; only
  // the difference across one order does.
  static std::size_t RemovePaperNotices() {
    return linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED).size();
  }
  template <std::size_t N>
  static CZELVariant Record(std::uint32_t tag, const std::array<std::uint8_t, N>& bytes) {
    CZELVariant v;
    EXPECT_EQ(v.Set(tag, static_cast<int>(N), 1, bytes.data()), 0);
    return v;
  }
  // Copies the value in host byte order, and the type of the argument decides how many bytes are
  // written. Callers therefore spell out std::uint32_t or std::int32_t for literals, and offset
  // plus size must stay within the record.
  template <std::size_t N, typename T>
  static void Put(std::array<std::uint8_t, N>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }
  static CZELVariant Source(std::uint32_t source) { return Param(7159, source); }
  // Both timing patterns share this 72-byte layout, with the quality at 0 and the pattern at 56;
  // only the tag tells them apart, 7143 for timing 1 and 7444 for timing 2. Quality 1 is normal
  // and 2 is high, pattern 0 is A and 1 is B.
  static CZELVariant Timing(std::uint32_t tag, std::uint32_t quality, std::uint32_t pattern) {
    std::array<std::uint8_t, 72> r{};
    Put(r, 0, quality);
    r[4] = 1;
    Put(r, 56, pattern);
    return Record(tag, r);
  }
  // The source is one signed byte at 0, the magazine code two bytes at 8. The width at 16 stays
  // 2030 for every request, even for the 12 inch row, so the expected files depend on the magazine
  // code and not on this field.
  static CZELVariant PFEX(std::int8_t source, std::uint16_t magazine) {
    std::array<std::uint8_t, 68> r{};
    r[0] = static_cast<std::uint8_t>(source);
    Put(r, 8, magazine);
    Put(r, 16, std::uint32_t{2030});
    return Record(7302, r);
  }
  // What machine control reads back from the printer's media table.
  SZELMCDelayOffsetData DelayOffsets(std::int32_t quality, std::int32_t direction) {
    const SZELMCDelayOffsetDataRequest ask{MediaKey(0), quality, direction};
    CZELVariant in, out;
    EXPECT_EQ(in.Set(ZELTag_MCRequest_DelayOffsetDataRequest, sizeof ask, 1, &ask), 0);
    EXPECT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out), 0);
    // Zeroed first, so a reply without data reads as all zeros instead of leaving stack contents
    // in the comparison.
    SZELMCDelayOffsetData data{};
    if (out.GetData()) std::memcpy(&data, out.GetData(), sizeof data);
    return data;
  }
  // Gives all six values of one quality and direction the same start. The assertions leave only
  // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void SetDelayOffsets(std::int32_t quality, std::int32_t direction, std::int32_t value) {
    SZELMCDelayOffsetData data{MediaKey(0), quality, direction, {value, value, value, value, value, value}};
    CZELVariant in, out;
    ASSERT_EQ(in.Set(ZELTag_MCRequest_DelayOffsetData, sizeof data, 1, &data), 0);
    ASSERT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &in, &out), 0);
  }
  std::int32_t TimingBid(std::int32_t quality) {
    const SZELMCPrintTimingBidDataRequest ask{MediaKey(0), quality, 0};
    CZELVariant in, out;
    EXPECT_EQ(in.Set(ZELTag_MCRequest_PrintTimingBidDataRequest, sizeof ask, 1, &ask), 0);
    EXPECT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out), 0);
    SZELMCPrintTimingBidData data{};
    if (out.GetData()) std::memcpy(&data, out.GetData(), sizeof data);
    return data.value;
  }
};

TEST_F(AdjustmentOrders, EveryPatternPrintsItsModuleAndTellsTheClientAsItsTableSays) {
  // The wait knows a page from the printer's count, however short it is:
  // here pages shorter than a status round (the long-paper patterns print
  // about one, the charts several).
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = Rounds(300); }));
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant request;
    std::string document;
    bool remove_paper;
  };
  // Within a timing series only the last print asks for the paper to be taken: high B for timing 1
  // and high for timing 2. The single patterns ask each time.
  const std::vector<Case> cases = {
      {"paper feed tilt", 1004, Source(1), "PSRear8_12.prn", true},
      {"head tilt", 1005, Source(1), "HTRear8_12.prn", true},
      {"side position", 1043, Source(1), "SDRear6_12.prn", true},
      {"timing 1, normal, A", 1006, Timing(7143, 1, 0), "PT1Rear8_12_A.prn", false},
      {"timing 1, normal, B", 1006, Timing(7143, 1, 1), "PT1Rear8_12_B.prn", false},
      {"timing 1, high, A", 1006, Timing(7143, 2, 0), "PT1Rear_HQ_8_12_A.prn", false},
      {"timing 1, high, B", 1006, Timing(7143, 2, 1), "PT1Rear_HQ_8_12_B.prn", true},
      {"timing 2, normal", 1008, Timing(7444, 1, 0), "PT2Rear8_12.prn", false},
      {"timing 2, high", 1008, Timing(7444, 2, 0), "PT2Rear_HQ_8_12.prn", true},
      {"quality by the rear roll", 1011, Source(1), "BRRear_8.prn", true},
      {"cutter by the rear roll", 1040, Source(1), "CTRear_8.prn", true},
      {"paper feed extra, front 8 inch class 9", 1100, PFEX(0, 0x0937), "PA_F_8.prn", true},
      {"paper feed extra, rear 12 inch", 1100, PFEX(1, 0x0800), "PA_R_12.prn", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t jobs = Jobs();
    const std::size_t notices = RemovePaperNotices();
    MaintenanceNotice n;
    ASSERT_EQ(Order(c.id, c.request, &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    ASSERT_EQ(Jobs(), jobs + 1);
    // The pattern's file carries its own name; the back-print lines are in.
    const std::string stream = LastStream();
    // The zero byte is part of the search, so the name must end there in the stream. It is
    // appended as a counted string because a plain literal would stop at the zero and add nothing.
    EXPECT_NE(stream.find(c.document + std::string(1, '\0')), std::string::npos) << c.document;
    EXPECT_EQ(RemovePaperNotices() - notices, c.remove_paper ? 1u : 0u);
  }
}

// The rows of the long-paper unit, and the quality and cutter patterns of
// every rear-roll width of their table.
TEST_F(AdjustmentOrders, TheLongPaperUnitAndEachRearRollWidthHaveTheirOwnPatterns) {
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  // Option units 1 and 2 reported absent: the long-paper mode.
  Printer()->Inspect([](qm_emu::PrinterModel& m) { m.State().options[0] = 0x01; });
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Checks the precondition of the table below: if the option byte had not switched the mode, each
  // row would fail on its file name without showing why.
  ASSERT_EQ(Status().option.byLongPrintMode, 1);
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant request;
    std::string document;
    bool remove_paper;
  };
  const std::vector<Case> lej = {
      {"timing 1, normal, A", 1006, Timing(7143, 1, 0), "PT1RearLEJ8_12_A.prn", false},
      {"timing 1, normal, B", 1006, Timing(7143, 1, 1), "PT1RearLEJ8_12_B.prn", false},
      {"timing 1, high, A", 1006, Timing(7143, 2, 0), "PT1RearLEJ_HQ_8_12_A.prn", false},
      {"timing 1, high, B", 1006, Timing(7143, 2, 1), "PT1RearLEJ_HQ_8_12_B.prn", true},
      {"head shading", 1048, Source(1), "HSRearLEJ8_12.prn", true},
      {"paper feed extra, front 4 inch", 1100, PFEX(0, 0x0200), "PA_F_LEJ_4.prn", true},
      {"paper feed extra, rear 10 inch", 1100, PFEX(1, 0x0600), "PA_R_LEJ_10.prn", true},
  };
  // The assertions return from this lambda only, so a failed row is reported under its own trace
  // and the following rows still run.
  const auto run = [&](const Case& c) {
    SCOPED_TRACE(c.what);
    const std::size_t jobs = Jobs();
    const std::size_t notices = RemovePaperNotices();
    MaintenanceNotice n;
    ASSERT_EQ(Order(c.id, c.request, &n), 0);
    EXPECT_EQ(n.result, 0);
    ASSERT_EQ(Jobs(), jobs + 1);
    EXPECT_NE(LastStream().find(c.document + std::string(1, '\0')), std::string::npos) << c.document;
    EXPECT_EQ(RemovePaperNotices() - notices, c.remove_paper ? 1u : 0u);
  };
  for (const Case& c : lej) run(c);

  // Rear rolls in 1/360 inch, and the width the printer unit takes them for.
  struct Width {
    // The printer reports dots and the unit answers with a nominal width in tenths of a
    // millimetre. 3600 dots are 10 inches, thus 2540; 4320 are 12 inches or 3048, taken as 3050;
    // 3000 are about 2117, taken as the A4 width 2100.
    int dots;
    std::int32_t width;
    const char* quality;
    const char* cutter;
  };
  for (const Width w : {Width{3000, 2100, "BRRear_A4.prn", "CTRear_A4.prn"},
                        Width{3600, 2540, "BRRear_10.prn", "CTRear_10.prn"},
                        Width{4320, 3050, "BRRear_12.prn", "CTRear_12.prn"}}) {
    SCOPED_TRACE(w.width);
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) { s.lower_width = w.dots; }));
    // Polled by the status monitor; nobody asks for the printer's status.
    std::int32_t seen = 0;
    // The width changes while the server is running, so the orders have to wait until the monitor
    // has seen it. Sent earlier, they would still pick the pattern of the previous roll. The last
    // width seen goes into the failure message.
    ASSERT_TRUE(printhub_test::WaitUntil([&] {
      PSPrinterStatus polled{};
      Unit()->GetStatusMonitor()->GetStatusInfo(&polled);
      seen = polled.paperSources[1].magazine.nPaperWidth;
      return seen == w.width;
    }, std::chrono::seconds(30))) << seen;
    run({"quality", 1011, Source(1), w.quality, true});
    run({"cutter", 1040, Source(1), w.cutter, true});
  }
}

// Every row of the paper-feed extra pattern table, with and without the
// long-paper unit; the other bits of the magazine code do not count.
TEST(PFEXPatterns, EachPaperSourceAndWidthClassHasItsPattern) {
  struct Row {
    std::int32_t source;
    std::uint16_t magazine;
    std::uint32_t module, module_lej;
  };
  // The second hex digit is the width class and the low byte varies freely: 0x0210 and 0x0300
  // differ by class, while the 0x10 has no effect. Class 9 shares the modules of class 5 on either
  // source, 123 and 124 in front, 125 and 126 at the rear.
  const Row rows[] = {
      {0, 0x0210, 111, 112}, {0, 0x0300, 115, 116}, {0, 0x0420, 119, 120}, {0, 0x0500, 123, 124},
      {0, 0x0937, 123, 124}, {1, 0x0200, 113, 114}, {1, 0x0340, 117, 118}, {1, 0x0400, 121, 122},
      {1, 0x0500, 125, 126}, {1, 0x0610, 127, 128}, {1, 0x0800, 129, 130}, {1, 0x0900, 125, 126},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.magazine);
    // The third argument is the long-print mode: 0 gives the ordinary module, 2 the one for the
    // long-paper unit. The pattern length is the same for both.
    for (const auto& [out, expected] : {std::pair{0, r.module}, std::pair{2, r.module_lej}}) {
      std::uint32_t module = 0;
      std::int32_t length = 0;
      ASSERT_EQ(CServiceSupportBody::PFEXAdjust_GetPrnFileInfo(r.source, r.magazine, out, &module, &length), 0);
      EXPECT_EQ(module, expected);
      EXPECT_EQ(length, 6445);
    }
  }
  std::uint32_t module = 0;
  std::int32_t length = 0;
  // Combinations without a row: the front source has no 10 or 12 inch class although the rear has
  // both, class 1 does not exist at the rear, and there is no source 2.
  for (const auto& [source, magazine] : {std::pair{0, std::uint16_t{0x0600}}, std::pair{0, std::uint16_t{0x0800}},
                                         std::pair{1, std::uint16_t{0x0100}}, std::pair{2, std::uint16_t{0x0500}}})
    EXPECT_EQ(CServiceSupportBody::PFEXAdjust_GetPrnFileInfo(source, magazine, 0, &module, &length), -1007);
}

TEST_F(AdjustmentOrders, PatternRequestsWithoutTheirDataAreRefusedBeforeAnythingPrints) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant request;
    std::int32_t result;
  };
  // Two codes are told apart. A record that is absent or holds a value outside its range gives
  // -1004, while a well-formed paper feed extra request whose source and width class match no row
  // gives -1007.
  const std::vector<Case> cases = {
      {"no paper source", 1004, Source(0), -1004},
      {"head tilt, no paper source", 1005, Source(0), -1004},
      {"quality, no paper source", 1011, Source(0), -1004},
      {"cutter, no paper source", 1040, Source(0), -1004},
      {"side position, no paper source", 1043, Source(0), -1004},
      {"paper feed tilt, no record", 1004, CZELVariant(), -1004},
      {"cutter value, no record", 1041, CZELVariant(), -1004},
      {"side values, no record", 1044, CZELVariant(), -1004},
      {"timing 1, no quality", 1006, Timing(7143, 0, 0), -1004},
      {"timing 1, quality outside the table", 1006, Timing(7143, 3, 0), -1004},
      {"timing 1, pattern outside the table", 1006, Timing(7143, 1, 2), -1004},
      {"timing 2, no quality", 1008, Timing(7444, 0, 0), -1004},
      {"paper feed extra, no row", 1100, PFEX(1, 0x0100), -1007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t jobs = Jobs();
    MaintenanceNotice n;
    // The return value of the order is left alone on purpose of the table: the verdict is read
    // from the notice, which is fresh for each case, so a result cannot carry over from the row
    // before.
    Order(c.id, c.request, &n);
    EXPECT_EQ(n.result, c.result);
    EXPECT_EQ(Jobs(), jobs);
  }
}

TEST_F(AdjustmentOrders, ARearRollOfAnotherWidthHasNoQualityOrCutterPattern) {
  // 2100 dots at 360 dpi: no width of the tables.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.lower_width = 2100; }));
  ASSERT_NO_FATAL_FAILURE(StartUp());
  for (std::int32_t id : {1011, 1040}) {
    SCOPED_TRACE(id);
    const std::size_t jobs = Jobs();
    MaintenanceNotice n;
    Order(id, Source(1), &n);
    EXPECT_EQ(n.result, -1004);
    EXPECT_EQ(Jobs(), jobs);
  }
}

TEST_F(AdjustmentOrders, CutterAndSideValuesReachThePrinterWithinItsRanges) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    std::int16_t current;
    std::int32_t user;
    std::int8_t sent;
  };
  // 10 - (5 - u / 10) x 1440 / 25.4, nearest, within -113 to 113.
  for (const Case c : {Case{10, 50, 10}, Case{10, 0, -113}, Case{0, 100, 113}, Case{-5, 45, -33}}) {
    SCOPED_TRACE(c.user);
    Printer()->Inspect([&](qm_emu::PrinterModel& m) {
      // The current position is a 16-bit value stored low byte first, so -5 goes in as 0xFB, 0xFF.
      // Each case writes it anew because the order computes from what the printer holds.
      m.NvramWrite(0x1908, {static_cast<std::uint8_t>(c.current), static_cast<std::uint8_t>(c.current >> 8)});
    });
    MaintenanceNotice n;
    ASSERT_EQ(Order(1041, Param(7156, c.user), &n), 0);
    EXPECT_EQ(n.result, 0);
    std::int8_t cut = 0;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { cut = static_cast<std::int8_t>(m.State().cut_position); });
    EXPECT_EQ(cut, c.sent);
  }
  // Both values are held within -35 to 35. A user value of 0 is a step of 35.4, so home 30 would
  // become 65 and ends at 35; full 30 with user value 100 reaches the same bound. User values 40
  // and 60 are steps of 7.1 and -7.1, turning 2 and 3 into 9 and 10.
  struct Side {
    std::int8_t home, full;
    std::int32_t user_home, user_full;
    std::int8_t new_home, new_full;
  };
  // Home: (5 - u / 10) x 180 / 25.4 + current; full: current - the same.
  for (const Side s : {Side{0, 0, 0, 0, 35, -35}, Side{10, -10, 50, 50, 10, -10}, Side{30, 30, 0, 100, 35, 35},
                       Side{2, 3, 40, 60, 9, 10}}) {
    SCOPED_TRACE(s.user_home);
    Printer()->Inspect([&](qm_emu::PrinterModel& m) {
      // Home and full lie next to each other as single signed bytes, home at 0x1425 and full right
      // after it, and are read back as a pair below.
      m.NvramWrite(0x1425, {static_cast<std::uint8_t>(s.home), static_cast<std::uint8_t>(s.full)});
    });
    MaintenanceNotice n;
    const std::int32_t user[2] = {s.user_home, s.user_full};
    ASSERT_EQ(Order(1044, Param(7157, user), &n), 0);
    EXPECT_EQ(n.result, 0);
    qm_emu::Bytes written;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { m.NvramRead(0x1425, 2, &written); });
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(static_cast<std::int8_t>(written[0]), s.new_home);
    EXPECT_EQ(static_cast<std::int8_t>(written[1]), s.new_full);
  }
}

TEST_F(AdjustmentOrders, TimingValuesAreCombinedPerHeadAndClamped) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Rows 0 and 5 (head 2) outward 3 and 4 on a current offset of 30 make
  // 33, written as the printer's bound 32; -3 and -4: 27. A change of head 3
  // past its range counts as 32, and the sum is held within +-32 too.
  struct Case {
    std::int32_t current;
    std::int32_t row0, row5;
    std::int32_t head2, head3;
  };
  // The expected values fit the mean of a head's two rows cut toward zero: 3 and 4 count as 3, -3
  // and -4 as -3, hence 33 and 27 from 30. For head 3, 40 and 41 count as 32, so -30 ends at 2 and
  // 30 at the bound of 32.
  for (const Case c : {Case{30, 3, 4, 32, 32}, Case{30, -3, -4, 27, 32}, Case{-30, -3, -4, -32, 2},
                       Case{-30, 3, 4, -27, 2}}) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.row0);
    // Both directions are set back for every case, since the order adds to the stored offsets and
    // would otherwise build on the result of the case before.
    for (std::int32_t direction : {0, 1}) ASSERT_NO_FATAL_FAILURE(SetDelayOffsets(1, direction, c.current));
    // Rows start at byte 56 and are 8 bytes apart. Rows 0 and 5 belong to head 2, rows 1 and 6 to
    // head 3; the rest of the record stays 0, which means no change.
    std::array<std::uint8_t, 148> r{};
    Put(r, 0, std::uint32_t{1});
    Put(r, 56 + 8 * 0, c.row0);
    Put(r, 56 + 8 * 5, c.row5);
    Put(r, 56 + 8 * 1, std::int32_t{40});
    Put(r, 56 + 8 * 6, std::int32_t{41});
    MaintenanceNotice n;
    ASSERT_EQ(Order(1007, Record(7144, r), &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    const SZELMCDelayOffsetData out = DelayOffsets(1, 0);
    // The index is the head number less one. The first head is written as 0 even though it started
    // at the current offset, and the fourth keeps its offset because its rows are 0.
    EXPECT_EQ(out.value[0], 0);
    EXPECT_EQ(out.value[1], c.head2);
    EXPECT_EQ(out.value[2], c.head3);
    EXPECT_EQ(out.value[3], c.current);
    const SZELMCDelayOffsetData home = DelayOffsets(1, 1);
    EXPECT_EQ(home.value[1], c.current) << "the homeward rows are 0";
  }
  // Timing 2: the user's adjustment on the printer's value, within +-80.
  for (const auto& [user, expected] : std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 5}, {100, 80}, {-500, -80}}) {
    SCOPED_TRACE(user);
    // The first case starts from whatever the printer holds, so that value is read before the
    // order and the expected column is not used. The cases build on each other: -500 reaches -80
    // from anywhere in the range, but 100 reaches 80 only from -20 upwards.
    const std::int32_t before = user == 5 ? TimingBid(1) : 0;
    std::array<std::uint8_t, 148> r{};
    Put(r, 0, std::uint32_t{1});
    Put(r, 136, user);
    MaintenanceNotice n;
    ASSERT_EQ(Order(1009, Record(7145, r), &n), 0);
    EXPECT_EQ(n.result, 0);
    if (user == 5) {
      EXPECT_EQ(TimingBid(1), std::clamp(before + 5, -80, 80));
    } else {
      EXPECT_EQ(TimingBid(1), expected);
    }
  }
}

}  // namespace

namespace {

// Gives the path of data type 5 for paper 0 at quality 1, installed or backed up. The two calls
// take their arguments in a different order: the type comes last for the backup path, but before
// the serial number for the installed file.
std::u16string GrayFile(CPrinterUnitCtrl* unit, bool backup) {
  char16_t serial[16] = {};
  EXPECT_EQ(unit->GetPrinterSerialNoString(serial), 0);
  if (backup) return CPrintServerConfig::get().GetFlashBackupFilePath(unit->GetPrintQualityMode(), 0, 1, serial, 5);
  MediaFileProperty property;
  std::memset(&property, 0, sizeof property);
  EXPECT_EQ(unit->GetPrintQualityMode()->GetFileProperty(0, 1, 5, serial, property), 0);
  return zel::U16Field(property.path, kMediaFilePathChars);
}

// The name is UTF-16 from byte 8 to the end of the record, 512 characters of room. The zero fill
// ends it, so a name must be shorter than that.
CZELVariant ColorInfo(std::uint32_t quality, std::int32_t kind, const std::u16string& name) {
  std::array<std::uint8_t, 1032> r{};
  std::memcpy(r.data(), &quality, 4);
  std::memcpy(r.data() + 4, &kind, 4);
  std::memcpy(r.data() + 8, name.data(), name.size() * 2);
  CZELVariant v;
  EXPECT_EQ(v.Set(7301, static_cast<int>(r.size()), 1, r.data()), 0);
  return v;
}

TEST_F(AdjustmentOrders, TheGrayFileIsInstalledBackedUpAndHandedOut) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::filesystem::path gray(zel::ToUtf8(GrayFile(Unit(), false)));
  const std::filesystem::path backup(zel::ToUtf8(GrayFile(Unit(), true)));
  ASSERT_FALSE(gray.empty());
  // Removing the installed file first makes sure that the hand-out order below has nothing to
  // send, whatever an earlier run left behind; a file that is not there is no error for this call.
  std::filesystem::remove(gray);
  MaintenanceNotice n;
  ASSERT_EQ(Order(1055, ColorInfo(1, 0, u""), &n), 0);
  EXPECT_EQ(n.result, -5530);
  // A received gray file: installed, backed up, the work file gone.
  const std::filesystem::path received = printhub_test::DataFolder(3) / "gray-received.dat";
  ASSERT_TRUE(zel::WriteFileAtomic(received, "gray balance table"));
  ASSERT_EQ(Order(1056, ColorInfo(1, 0, u"gray-received.dat"), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, kTagComplete);
  std::string installed, saved;
  EXPECT_TRUE(zel::ReadWholeFile(gray, &installed));
  EXPECT_EQ(installed, "gray balance table");
  EXPECT_TRUE(zel::ReadWholeFile(backup, &saved));
  EXPECT_EQ(saved, installed);
  EXPECT_FALSE(std::filesystem::exists(received));
  // Handed out: the file travels to the client ahead of the path.
  ASSERT_EQ(Order(1055, ColorInfo(1, 0, u""), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, 7116u);
  std::string sent;
  // Runs through all recorded requests without stopping, so the last file sent is the one
  // compared.
  for (const auto& exchange : linkhost_standin::Recorder::Sent())
    if (exchange.kind == linkhost_standin::SentRequest::kFile) sent.assign(exchange.payload.begin(), exchange.payload.end());
  EXPECT_EQ(sent, "gray balance table");
  // A missing received file, and a name outside the work folder.
  ASSERT_EQ(Order(1056, ColorInfo(1, 0, u"none.dat"), &n), 0);
  EXPECT_EQ(n.result, -1012);
  // A name that leaves the work folder is refused as a bad request with -1004, unlike a plain name
  // whose file is missing, which gives -1012.
  ASSERT_EQ(Order(1056, ColorInfo(1, 0, u"../gray.dat"), &n), 0);
  EXPECT_EQ(n.result, -1004);
}

}  // namespace

namespace {

TEST_F(AdjustmentOrders, CalibrationStartsCompleteOnceTheNozzleCheckIsOver) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The nozzle check keeps the printer busy long enough to be seen.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  // These three orders carry no request data. The completion notice is awaited for each before the
  // next is sent, so their nozzle checks do not overlap.
  for (std::int32_t id : {1024, 1026, 1029}) {
    SCOPED_TRACE(id);
    MaintenanceNotice n;
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
  }
}

}  // namespace

namespace {

TEST_F(AdjustmentOrders, CalibrationStartsEndOnTheWarningsOfTheNozzleCheck) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(2500); }));
  struct Case {
    const char* what;
    qm_emu::Bytes warnings;
    std::int32_t result;
  };
  // The codes from 0x20 to 0x25 used here end the order with -8016, and 0x31 with -5514. When both
  // are present -8016 wins although 0x31 stands first in the list, so the result does not follow
  // the order of the warnings. A code such as 0x02 does not stop the order.
  const std::vector<Case> cases = {
      {"fail warning", {0x20}, -8016},
      {"last fail warning", {0x25}, -8016},
      {"nozzle omission", {0x31}, -5514},
      {"both: the fail warning first", {0x31, 0x22}, -8016},
      {"another warning", {0x02}, 0},
  };
  for (const Case& c : cases) {
    for (std::int32_t id : {1024, 1026, 1029}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(id));
      ASSERT_TRUE(Emulator().SetWarnings(c.warnings));
      MaintenanceNotice n;
      ASSERT_EQ(Order(id, nullptr, &n), 0);
      EXPECT_EQ(n.result, c.result);
    }
  }
  ASSERT_TRUE(Emulator().SetWarnings({}));
}

// The head-shading pattern: printed with the printer's adjust mode on,
// which is off again once the order is over, whether it printed or not.
TEST_F(AdjustmentOrders, TheHeadShadingPatternPrintsInAdjustModeAndLeavesItOff) {
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The adjust-mode values the printer took after a mark in its journal.
  int marks = 0;
  // The journal keeps growing during the test, so each phase writes a numbered note into it and
  // later looks only at what follows. The number keeps the notes distinct.
  const auto mark = [&] {
    const std::string text = "test mark " + std::to_string(++marks);
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { m.Note(text); });
    return text;
  };
  const auto modes_since = [&](const std::string& since) {
    std::vector<std::string> modes;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) {
      for (const std::string& entry : m.Journal()) {
        // Reaching the mark drops what was collected before it, so one pass over the whole journal
        // leaves the later entries only. The prefix is 9 characters long, and the rest is the
        // value: FA 7D 30=01 yields 01.
        if (entry == since) modes.clear();
        if (entry.rfind("FA 7D 30=", 0) == 0) modes.push_back(entry.substr(9));
      }
    });
    return modes;
  };
  const std::size_t jobs = Jobs();
  std::string since = mark();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1048, Param(7159, std::uint32_t{1}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, kTagComplete);
  ASSERT_EQ(Jobs(), jobs + 1);
  EXPECT_NE(LastStream().find(std::string("HSRear8_12.prn") + '\0'), std::string::npos);
  // The mode goes off after the notice, as a request that does not wait.
  const auto mode_off = [&] {
    // The mark is captured by reference, so assigning a new one to it makes this same check serve
    // the later phase too.
    const auto modes = modes_since(since);
    return !modes.empty() && modes.back() == "00";
  };
  EXPECT_TRUE(printhub_test::WaitUntil(mode_off, std::chrono::seconds(20)));
  // Compared only after the wait, as the closing 00 may arrive late. The whole list must match, so
  // switching on twice or off twice would fail as well.
  EXPECT_EQ(modes_since(since), (std::vector<std::string>{"01", "00"}));
  // No paper source: refused before the printer hears of it.
  since = mark();
  Order(1048, Param(7159, std::uint32_t{0}), &n);
  EXPECT_EQ(n.result, -1004);
  EXPECT_EQ(Jobs(), jobs + 1);
  EXPECT_TRUE(modes_since(since).empty());
  // A pattern that cannot be printed: the mode goes off again.
  char16_t path[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Controller, 93, 1, path), 0);
  const std::filesystem::path pattern(zel::ToUtf8(path));
  const std::filesystem::path aside = pattern.string() + ".aside";
  // The pattern module is moved aside so that the print fails after the mode has been switched on.
  // It is put back straight after the order, before anything is checked, and the order is not
  // wrapped in an assertion that could leave the test with the file still away.
  std::filesystem::rename(pattern, aside);
  since = mark();
  Order(1048, Param(7159, std::uint32_t{1}), &n);
  std::filesystem::rename(aside, pattern);
  EXPECT_NE(n.result, 0);
  EXPECT_EQ(Jobs(), jobs + 1);
  EXPECT_TRUE(printhub_test::WaitUntil(mode_off, std::chrono::seconds(20)));
  EXPECT_EQ(modes_since(since), (std::vector<std::string>{"01", "00"}));
}

}  // namespace
