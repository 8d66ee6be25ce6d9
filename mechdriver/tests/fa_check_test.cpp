// Sensor, encoder and motor checks against a printer model, on a clock the
// test drives: the command and parameters of each part, the result read
// from NVRAM, the waits of motor runs and the watch of the long ones.
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/fa_fixture.h"

namespace fatest {
namespace {

// Each test sets values in model_, issues a request through the fixture and compares the logged
// commands with the expected ones. Sensor and encoder requests send two commands, the check itself
// and then a read with this id, whose answer becomes the output. Motor requests go through Motor()
// and are judged by command, return code and the time added up in clock_. Log and slept time carry
// over within a test, so a test clears the log or takes a difference where it needs one request's
// share.
constexpr std::int32_t kRead = 0x40006;
constexpr std::uint8_t kIdle = 3;  // a status other than 0 and 11

class FaCheck : public FaFixture {
 protected:
  void SetUp() override {
    FaFixture::SetUp();
    std::lock_guard lock(model_.mutex);
    // With this status a motor wait ends as soon as the busy polls are over. A status of 0 would
    // keep it going for five rounds and break the times expected below.
    model_.status = kIdle;
  }
  // No output variant is passed, so a motor request reports through its return code alone.
  int Motor(std::int32_t motor, std::int32_t action, std::int32_t value) {
    CZELVariant in = Record(ZELTag_MCRequest_Motor, SZELMCMotor{motor, action, value});
    return Request(ZEL_MC_REQ_FA_MOTORCONTROL, &in, nullptr);
  }
};

TEST_F(FaCheck, EverySensorSendsItsNumberAndReadsItsResult) {
  for (std::int32_t sensor = 0; sensor <= 40; ++sensor) {
    SCOPED_TRACE(sensor);
    // The printer's own numbering skips 15.
    const bool second = sensor >= 28 && sensor <= 39;
    // Sensors 0 to 14 keep their number and 15 to 27 move up by one, so 15 is sent as 16 and 27 as
    // 28. Sensors 28 to 39 start again at 0 under the second command, and 40 returns to the first
    // one as 29.
    const std::int64_t m1 = sensor <= 14 ? sensor : sensor <= 27 ? sensor + 1 : second ? sensor - 28 : 29;
    // The value differs for each sensor, 0x80 to 0xA8, so a read from the wrong slot shows. It
    // also has the top bit set, so a byte taken as signed would come back negative.
    const std::uint8_t value = static_cast<std::uint8_t>(0x80 + sensor);
    {
      std::lock_guard lock(model_.mutex);
      (second ? model_.sensors2[m1] : model_.sensors[m1]) = value;
    }
    model_.ClearLog();
    CZELVariant in = Int(sensor), out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_SENSORCHECK, &in, &out), 0);
    EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_INT);
    EXPECT_EQ(OutRecord<std::int32_t>(out), value);
    const auto sent = Sent();
    // The order matters: the check has to run before the read that fetches its result.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, second ? 0x40009 : 0x40008);
    EXPECT_EQ(sent[0].Param(u"m1"), m1);
    EXPECT_EQ(sent[1].id, kRead);
    // The second command leaves its result at another address, so command and address must be
    // chosen together.
    EXPECT_EQ(sent[1].Param(u"addr"), second ? 0x2400 : 0x1900);
    EXPECT_EQ(sent[1].Param(u"cnt"), 1);
  }
  for (std::int32_t sensor : {41, -1, 1000}) {
    CZELVariant in = Int(sensor), out;
    model_.ClearLog();
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_SENSORCHECK, &in, &out), -1004);
    EXPECT_TRUE(Sent().empty());
  }
}

TEST_F(FaCheck, EncodersReadFourBytesLittleEndian) {
  for (std::int32_t encoder = 0; encoder <= 17; ++encoder) {
    SCOPED_TRACE(encoder);
    const bool second = encoder >= 9;
    // Both encoder groups count from 1: encoders 0 to 8 become 1 to 9 under the first command, and
    // 9 to 17 become 1 to 9 under the second.
    const std::int64_t m1 = second ? encoder - 8 : encoder + 1;
    // The bytes 12, 34 and 56 differ from each other, so a wrong byte order cannot pass unnoticed.
    const std::uint32_t count = 0x12345600u + static_cast<std::uint32_t>(encoder);
    {
      std::lock_guard lock(model_.mutex);
      (second ? model_.encoders2[m1] : model_.encoders[m1]) = count;
    }
    model_.ClearLog();
    CZELVariant in = Int(encoder), out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, &in, &out), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(OutRecord<std::int32_t>(out)), count);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, second ? 0x3000f : 0x30018);
    EXPECT_EQ(sent[0].wrapping, Wrapping::kLanguage);
    EXPECT_EQ(sent[0].Param(u"m1"), m1);
    EXPECT_EQ(sent[1].Param(u"addr"), second ? 0x2404 : 0x1904);
    EXPECT_EQ(sent[1].Param(u"cnt"), 4);
  }
  // No command goes with an unknown encoder.
  CZELVariant in = Int(18), out;
  model_.ClearLog();
  // An unknown encoder has its own code, -1006, where an unknown sensor gives -1004.
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, &in, &out), -1006);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaCheck, MotorCommandsCarryTheirTablesParameters) {
  struct Case {
    // The value scales the distance for some motors. Motor 2 action 2 sends 8640 per unit: 3 gives
    // 25920, and -1 gives 0xFFFFDE40, which is -8640 as 32 bits. Motors 7 and 8 send 566 per unit,
    // so 2 gives 1132 and 3 gives 1698.
    std::int32_t motor, action, value;
    std::int32_t command;
    Wrapping wrapping;
    std::vector<std::int64_t> params;  // m1, m2, ...
  } cases[] = {
      {0, 0, 0, 0x30005, Wrapping::kNone, {0, 1, 980, 1, 0}},
      {0, 1, 0, 0x30005, Wrapping::kNone, {0, 1, 980, 1, 817}},
      {0, 2, 0, 0x30005, Wrapping::kNone, {0, 1, 817, 0, 0}},
      {0, 3, 0, 0x30005, Wrapping::kNone, {0, 1, 980, 1, 0}},
      {1, 1, 0, 0x30003, Wrapping::kNone, {4, 3864}},
      {1, 2, 0, 0x30003, Wrapping::kNone, {2, 0xFFFD}},
      {1, 4, 0, 0x30003, Wrapping::kNone, {0, 3}},
      {2, 0, 0, 0x30004, Wrapping::kNone, {3, 1, 6248, 3, 0}},
      {2, 2, 3, 0x30004, Wrapping::kNone, {1, 1, 25920, 0, 0}},
      {2, 2, -1, 0x30004, Wrapping::kNone, {1, 1, 0xFFFFDE40, 0, 0}},
      {3, 1, 0, 0x30007, Wrapping::kNone, {0, 0, 0xFFB9}},
      {3, 2, 0, 0x30007, Wrapping::kNone, {0, 0, 3093}},
      {4, 0, 0, 0x30012, Wrapping::kLanguage, {1, 1, 349, 1, 0}},
      {4, 1, 0, 0x30012, Wrapping::kLanguage, {1, 0, 271, 0, 0}},
      {5, 0, 0, 0x30013, Wrapping::kLanguage, {0, 0, 3120, 1, 1512}},
      {5, 2, 0, 0x30013, Wrapping::kLanguage, {0, 0, 3120, 1, 0}},
      {6, 1, 0, 0x30015, Wrapping::kLanguage, {0, 1, 3000, 0, 1, 0}},
      {6, 4, 0, 0x30015, Wrapping::kLanguage, {0, 0, 3000, 1, 0, 921}},
      {6, 8, 0, 0x30015, Wrapping::kLanguage, {0, 1, 3400, 0, 2, 880}},
      {6, 9, 0, 0x30015, Wrapping::kLanguage, {0, 0, 3400, 1, 0, 493}},
      {7, 0, 2, 0x30006, Wrapping::kNone, {0, 1, 1132, 0, 0}},
      {8, 0, 3, 0x30009, Wrapping::kNone, {0, 0, 1698, 0, 0}},
      {9, 0, 1, 0x3000b, Wrapping::kNone, {2, 0, 2789}},
      {10, 0, 0, 0x30016, Wrapping::kNone, {0, 0, 0}},
      {11, 0, 0, 0x30014, Wrapping::kNone, {0, 0, 0}},
      {12, 0, 0, 0x30011, Wrapping::kNone, {1, 0, 0}},
      {13, 0, 2, 0x30021, Wrapping::kNone, {1, 0, 6478}},
  };
  static const std::u16string kNames[] = {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "motor " << c.motor << " action " << c.action);
    model_.ClearLog();
    ASSERT_EQ(Motor(c.motor, c.action, c.value), 0);
    const auto sent = Sent();
    // Although these runs may poll the status while they wait, the log is expected to hold just
    // the motor command.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, c.command);
    EXPECT_EQ(sent[0].wrapping, c.wrapping);
    // Rows differ in length, from two parameters to six, and only the ones listed are compared.
    for (std::size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(sent[0].Param(kNames[i]), c.params[i]) << i;
  }
}

TEST_F(FaCheck, MotorRequestsOutsideTheTablesSendNothing) {
  struct Case {
    // The two large values fail on range: 300000 times 8640 is 2592000000 and 1000000 times 4900
    // is 4900000000, both above the signed 32-bit limit of 2147483647.
    std::int32_t motor, action, value;
    int rc;
  } cases[] = {
      {0, 4, 0, -1004},   {1, 5, 0, -1004},  {2, 3, 0, -1004},      {3, -1, 0, -1004},
      {4, 2, 0, -1004},   {6, 10, 0, -1004}, {7, 1, 0, -1004},      {13, 1, 0, -1004},
      {14, 0, 0, -1004},  {-1, 0, 0, -1004}, {2, 2, 300000, -1004},  // the distance does not fit
      {10, 0, 1000000, -1004},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Motor(c.motor, c.action, c.value), c.rc) << c.motor << " " << c.action;
  }
  // An integer variant carries the wrong tag for a motor record and is refused like a bad motor
  // number.
  CZELVariant wrong = Int(0);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_MOTORCONTROL, &wrong, nullptr), -1004);
  // The log is not cleared in this test, so one look at the end covers all the requests above.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaCheck, MotorRunsWaitWhileThePrinterIsBusy) {
  // Busy (11) for two polls, then idle at once.
  ASSERT_EQ(Motor(0, 0, 0), 0);
  // Polls are one second apart, so two busy polls make 2000 ms. The clock keeps adding up, which
  // is why the later sums include the earlier waits.
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(2000));
  // A printer that answers 0 is waited on for five rounds.
  {
    std::lock_guard lock(model_.mutex);
    model_.status = 0;
  }
  ASSERT_EQ(Motor(3, 0, 0), 0);
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(2000 + 5000));
  // One that stays busy ends the request after the run's 300 s.
  {
    std::lock_guard lock(model_.mutex);
    // A thousand busy polls would last 1000 s, well past the limit, so the time limit must end the
    // wait.
    model_.busy_polls = 1000;
  }
  EXPECT_EQ(Motor(1, 0, 0), -9009);
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(2000 + 5000 + 300000));
  // Motors sent with a reply timeout do not wait.
  const auto before = clock_.Slept();
  // The model is still set to stay busy here, so an unchanged clock shows that this motor does not
  // wait for it.
  ASSERT_EQ(Motor(5, 1, 0), 0);
  EXPECT_EQ(clock_.Slept(), before);
}

TEST_F(FaCheck, LongMotorRunsAreWatchedForTheirRunTime) {
  // The run time counts from the send: two busy polls, then three more seconds.
  ASSERT_EQ(Motor(10, 0, 5), 0);
  // The two busy seconds count towards the 5 s run time; they are not added to it, which would
  // give 7000.
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(5000));
  const auto sent = SentOf(0x30016);
  ASSERT_EQ(sent.size(), 1u);
  // The run time is also sent as a distance, 4900 per second: 5 gives 24500.
  EXPECT_EQ(sent[0].Param(u"m3"), 24500);

  // An error the printer reports ends the watch early; the run still succeeds.
  const auto start = clock_.Slept();
  clock_.on_sleep = [&](std::chrono::milliseconds now) {
    // The equality works because sleeps come in whole seconds and so land exactly on 3000 after
    // the start.
    if (now - start == std::chrono::milliseconds(3000)) {
      std::lock_guard lock(model_.mutex);
      model_.errors = {0x10};
    }
  };
  // Without the error this run would be watched for 30 s, so stopping at 3000 ms shows the early
  // end.
  ASSERT_EQ(Motor(11, 0, 30), 0);
  EXPECT_EQ(clock_.Slept() - start, std::chrono::milliseconds(3000));
  // The callback refers to locals of this test and would set the error again, so it is removed
  // before the next run.
  clock_.on_sleep = nullptr;

  // Motors that are not watched return once the printer is done.
  {
    std::lock_guard lock(model_.mutex);
    model_.errors.clear();
  }
  const auto before = clock_.Slept();
  ASSERT_EQ(Motor(13, 0, 30), 0);
  // The value 30 has no effect on the wait for this motor; the 2000 ms are the two busy polls.
  EXPECT_EQ(clock_.Slept() - before, std::chrono::milliseconds(2000));
}

TEST_F(FaCheck, AidCheckModeSendsFourBytesAndWaits) {
  // The last field is larger than a byte on purpose: 0x104 must be sent as its low byte, 4.
  CZELVariant in = Record(ZELTag_MCRequest_AIDCheckMode, SZELMCAIDCheckMode{1, 2, 3, 0x104});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_AIDCHECKMODE, &in, nullptr), 0);
  EXPECT_EQ(clock_.Slept(), std::chrono::milliseconds(2000));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x30019);
  EXPECT_EQ(sent[0].wrapping, Wrapping::kNone);
  EXPECT_EQ((std::vector<std::int64_t>{sent[0].Param(u"m1"), sent[0].Param(u"m2"), sent[0].Param(u"m3"),
                                        sent[0].Param(u"m4")}),
            (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(FaCheck, PrinterInErrorRefusesChecksBeforeTheCommand) {
  {
    std::lock_guard lock(model_.mutex);
    // Encoder 3 and motor 0 with action 0 succeed in the tests above, so -1000 can only come from
    // this status.
    model_.status = 14;
  }
  CZELVariant in = Int(3), out;
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, &in, &out), -1000);
  EXPECT_EQ(Motor(0, 0, 0), -1000);
  // A refused request must leave the output variant empty, so a caller has no stale count to read.
  EXPECT_EQ(out.GetData(), nullptr);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace fatest
