// The output check classes on a scripted machine control: the verdict of
// every detection class from the sensor states and NVRAM values the
// printer answers, the requests they send, the timed motor runs, and the
// automatic nozzle check's answers and retry.
#include "printhub/maintenance/output_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/wait_clock.h"

namespace {

// One request as the machine saw it: the code and the first three words.
struct Sent {
  std::uint32_t code;
  // Up to four 32-bit words of the payload; words the request did not carry stay 0, so a short
  // payload compares like one padded with zeros.
  std::int32_t w[4];
};

// Stands in for the machine control: Request() logs every call in sent, then fails it, answers it
// from the scripted queues, maps and status block, or accepts it silently. A test fills the
// script, runs one check class against the object and compares the verdict with the log. The
// queues are consumed as they are read, so the tests take a fresh machine for each scenario.
class ScriptedMachine : public IMachineCtrlIF {
 public:
  std::map<std::int32_t, std::deque<std::int32_t>> sensors;  // answers by sensor, in turn (then 0)
  std::map<std::int32_t, std::int32_t> items;                // NVRAM data items
  std::deque<std::vector<std::int32_t>> nozzle_results, not_firing;  // per check, in turn
  std::uint8_t status[116] = {};
  // Counts from 0 over requests of every code, not just one kind. The default is the largest
  // size_t, an index the log does not reach, so nothing fails unless a test sets it.
  std::size_t fail_at = static_cast<std::size_t>(-1);  // index of the request that fails
  int fail_code = -9100;
  std::vector<Sent> sent;

  // The request is logged before the failure is decided, so a failing request is still part of
  // sent: with fail_at = 1 the log holds two entries when the error comes back.
  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override {
    Sent s{code, {}};
    // A request may come without a payload, and then the words stay 0. The copy stops at the 16
    // bytes of s.w, so a longer record cannot write past it.
    if (in && in->GetData())
      std::memcpy(s.w, in->GetData(), std::min<std::size_t>(static_cast<std::size_t>(in->GetDataSize()), sizeof s.w));
    sent.push_back(s);
    if (sent.size() - 1 == fail_at) return fail_code;
    switch (code) {
      case ZEL_MC_REQ_FA_SENSORCHECK: {
        std::int32_t value = 0;
        // Sensors without a script get an empty queue here and read 0. An exhausted queue also
        // reads 0, so a check that reads too often gets no error; tests that care must count the
        // reads.
        auto& queue = sensors[s.w[0]];
        if (!queue.empty()) {
          value = queue.front();
          queue.pop_front();
        }
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &value);
      }
      case ZEL_MC_REQ_FA_GET_NVRAMDATA: {
        // An item nobody set is created by the lookup with the value 0, so it answers as a valid
        // reading of 0 rather than as a failure.
        const std::int32_t value = items[s.w[0]];
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &value);
      }
      case ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT:
      case ZEL_MC_REQ_FA_GET_NOTSPEWNOZZLERESULT: {
        auto& queue = code == ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT ? nozzle_results : not_firing;
        // Without a script the answer is twelve zeros: no failed nozzle for the result request,
        // but a count far too low for the firing request.
        std::vector<std::int32_t> values(12, 0);
        if (!queue.empty()) {
          values = queue.front();
          // The last answer stays in the queue and repeats, unlike the sensor answers. A test with
          // one scripted vector therefore gives the same values to a repeated check, and {few,
          // firing} gives few once and firing from then on.
          if (queue.size() > 1) queue.pop_front();
        }
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, static_cast<int>(values.size()), values.data());
      }
      case ZEL_MC_REQ_ST_STATUS:
        return out->Set(ZELTag_MCRequest_PrtStatus, sizeof status, 1, status);
      // Motor, fan, capping and check mode requests end here: they succeed at once and leave out
      // untouched, so only the log shows that they were sent.
      default:
        return 0;
    }
  }
  int Initialize(const char16_t*, int) override { return 0; }
  int Reinitialize(const char16_t*, int) override { return 0; }
  void Finalize() override {}

  // The requests of one code, in order.
  std::vector<Sent> Of(std::uint32_t code) const {
    std::vector<Sent> picked;
    for (const Sent& s : sent)
      if (s.code == code) picked.push_back(s);
    return picked;
  }
  // The motor steps sent, as "motor/action".
  std::vector<std::string> Motors() const {
    std::vector<std::string> steps;
    // Only the first two words are shown: w[0] = 3 and w[1] = 2 become "3/2".
    for (const Sent& s : Of(ZEL_MC_REQ_FA_MOTORCONTROL))
      steps.push_back(std::to_string(s.w[0]) + "/" + std::to_string(s.w[1]));
    return steps;
  }
};

using Factory = std::function<std::unique_ptr<CZELSensorCheck>(IMachineCtrlIF*)>;

template <typename T>
Factory Make() {
  // The check is built only when the factory is called, so a table of cases can be set up before
  // the machine it will run on exists. T must derive from CZELSensorCheck and take the machine
  // pointer in its constructor.
  return [](IMachineCtrlIF* mc) { return std::make_unique<T>(mc); };
}

// Covers both sides of each rule where the table has them: an encoder limit is exclusive, so 89
// passes and 90 fails for item 15, while two-read detections want a change, mostly in one given
// direction. The LEJ release takes a change either way, {0, 1} or {1, 0}.
TEST(OutputCheck, EveryDetectionJudgesTheSensorStatesItReads) {
  struct Case {
    const char* name;
    Factory make;
    std::int32_t sensor;  // -1: an NVRAM value decides
    std::vector<std::int32_t> answers;
    std::int32_t item;
    std::int32_t value;
    std::uint8_t result;
  };
  const Case cases[] = {
      {"carriage home 0 then set", Make<CZELCarriageHomeDetection>(), 40, {0, 1}, 0, 0, 1},
      {"carriage home stays set", Make<CZELCarriageHomeDetection>(), 40, {1, 1}, 0, 0, 0},
      {"paper feed home set then 0", Make<CZELPaperFeedHomeDetection>(), 4, {1, 0}, 0, 0, 1},
      {"paper feed home 0 then set", Make<CZELPaperFeedHomeDetection>(), 4, {0, 1}, 0, 0, 0},
      {"cutter home 0 then set", Make<CZELCutterHomeDetection>(), 6, {0, 1}, 0, 0, 1},
      {"cutter home stays 0", Make<CZELCutterHomeDetection>(), 6, {0, 0}, 0, 0, 0},
      {"adsorption area set then 0", Make<CZELPaperAdsorptionAreaHomeDetection>(), 7, {1, 0}, 0, 0, 1},
      {"rear carry release set then 0", Make<CZELBackTransportationReleaseHomeDetection>(), 28, {1, 0}, 0, 0, 1},
      {"rear carry release set then set", Make<CZELBackTransportationReleaseHomeDetection>(), 28, {1, 1}, 0, 0, 0},
      {"decurl home 0 then set", Make<CZELBackTransportationDecurHomeDetection>(), 29, {0, 1}, 0, 0, 1},
      {"decurl front paper set", Make<CZELBackTransportationDecurFrontPaperDetection>(), 30, {1}, 0, 0, 1},
      {"decurl front paper 0", Make<CZELBackTransportationDecurFrontPaperDetection>(), 30, {0}, 0, 0, 0},
      {"back print front paper set", Make<CZELBackPaperFrontPaperDetection>(), 31, {1}, 0, 0, 1},
      {"carriage encoder 89", Make<CZELCarriageEncodeSensor>(), -1, {}, 15, 89, 1},
      {"carriage encoder 90", Make<CZELCarriageEncodeSensor>(), -1, {}, 15, 90, 0},
      {"paper feed encoder 49", Make<CZELPaperFeedEncodeSensor>(), -1, {}, 13, 49, 1},
      {"paper feed encoder 50", Make<CZELPaperFeedEncodeSensor>(), -1, {}, 13, 50, 0},
      {"centre axis encoder 49", Make<CZELMiddleAxisEncodeSensor>(), -1, {}, 17, 49, 1},
      {"centre axis encoder 50", Make<CZELMiddleAxisEncodeSensor>(), -1, {}, 17, 50, 0},
      {"capping unit set then 0", Make<CZELCappingUnitPositionDetection>(), 9, {1, 0}, 0, 0, 1},
      {"capping unit 0 then 0", Make<CZELCappingUnitPositionDetection>(), 9, {0, 0}, 0, 0, 0},
      {"LEJ home set then 0", Make<CZELLejHomeDetection>(), 34, {1, 0}, 0, 0, 1},
      {"LEJ release changes", Make<CZELLejReleaseHomeDetection>(), 35, {0, 1}, 0, 0, 1},
      {"LEJ release changes back", Make<CZELLejReleaseHomeDetection>(), 35, {1, 0}, 0, 0, 1},
      {"LEJ release stays", Make<CZELLejReleaseHomeDetection>(), 35, {1, 1}, 0, 0, 0},
      {"LEJ out set", Make<CZELLejDetection>(), 36, {1}, 0, 0, 1},
      {"LEJ out 0", Make<CZELLejDetection>(), 36, {0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine mc;
    if (c.sensor >= 0) mc.sensors[c.sensor] = std::deque<std::int32_t>(c.answers.begin(), c.answers.end());
    // For the sensor cases this stores 0 under item 0, the same as an unset item would read, so no
    // special case is needed.
    mc.items[c.item] = c.value;
    // Neither verdict is 0xEE, so a check that returned 0 without writing its result would be
    // caught.
    std::uint8_t result = 0xEE;
    EXPECT_EQ(c.make(&mc)->Check(&result), 0);
    EXPECT_EQ(result, c.result);
    if (c.sensor >= 0) {
      std::size_t reads = 0;
      for (const Sent& s : mc.Of(ZEL_MC_REQ_FA_SENSORCHECK)) reads += s.w[0] == c.sensor ? 1 : 0;
      // Fewer reads would mean a verdict reached without the whole script, and more would have
      // judged the 0 that follows it. Reads of other sensors are left out of the count.
      EXPECT_EQ(reads, c.answers.size());
    }
  }
}

// Compares the whole list of motor steps, so an added, dropped or reordered move fails the test.
// The sensors are left unscripted and read 0; the verdicts don't matter here, only the return code
// and the moves.
TEST(OutputCheck, DetectionsMoveTheMechanismAsTheSensorNeeds) {
  struct Case {
    const char* name;
    Factory make;
    std::vector<std::string> motors;
  };
  const Case cases[] = {
      {"carriage home", Make<CZELCarriageHomeDetection>(), {"0/1", "1/3", "1/2"}},
      {"cutter home", Make<CZELCutterHomeDetection>(), {"3/0", "3/2", "3/1"}},
      {"decurl home", Make<CZELBackTransportationDecurHomeDetection>(), {"5/0", "5/1", "5/0"}},
      {"LEJ home", Make<CZELLejHomeDetection>(), {"6/5", "6/6", "6/8"}},
      {"capping unit", Make<CZELCappingUnitPositionDetection>(), {"1/0"}},
      {"carriage encoder", Make<CZELCarriageEncodeSensor>(), {"0/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine mc;
    std::uint8_t result = 0;
    ASSERT_EQ(c.make(&mc)->Check(&result), 0);
    EXPECT_EQ(mc.Motors(), c.motors);
  }
  // The carriage encoder: ten scale checks (2, 3 alternately), capped, then
  // the value read, the fan back on last.
  ScriptedMachine mc;
  std::uint8_t result = 0;
  // Item 15 is unset and reads 0, which is below the limit, so the check runs through to its end.
  ASSERT_EQ(CZELCarriageEncodeSensor(&mc).Check(&result), 0);
  const auto checks = mc.Of(ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK);
  ASSERT_EQ(checks.size(), 10u);
  for (std::size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(checks[i].w[0], i % 2 == 0 ? 2 : 3);
  EXPECT_EQ(mc.sent.back().code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_SUCTIONFAN));
  EXPECT_EQ(mc.sent.back().w[0], 1);
  // LEJ out: the release runs only when sensor 35 is set; a failing read
  // of it counts as not set.
  ScriptedMachine lej;
  // Sensor 36 has no script, so the verdict would be 0; the case looks only at the return code and
  // the single release step.
  lej.sensors[35] = {1};
  ASSERT_EQ(CZELLejDetection(&lej).Check(&result), 0);
  EXPECT_EQ(lej.Motors(), std::vector<std::string>{"6/9"});
  ScriptedMachine failing;
  // Index 0 is the read of sensor 35. Check() still returns 0, unlike the other detections, where
  // a failing request ends the check with its code.
  failing.fail_at = 0;
  ASSERT_EQ(CZELLejDetection(&failing).Check(&result), 0);
  EXPECT_TRUE(failing.Motors().empty());
}

TEST(OutputCheck, AFailingRequestEndsTheCheckWithItsCodeAndNoVerdict) {
  // Failures at the first request and at two later ones. The script {0, 1} would give the verdict
  // 1 if the check ran to its end, so the 0 expected below shows that no verdict was formed.
  for (std::size_t at : {0u, 2u, 4u}) {
    SCOPED_TRACE(at);
    ScriptedMachine mc;
    mc.sensors[40] = {0, 1};
    mc.fail_at = at;
    std::uint8_t result = 0xEE;
    EXPECT_EQ(CZELCarriageHomeDetection(&mc).Check(&result), mc.fail_code);
    // The start value 0xEE must have been overwritten, even when the very first request fails: a
    // caller that ignores the return code then reads a failed check, not leftover memory.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mc.sent.size(), at + 1) << "nothing after the failure";
  }
}

TEST(OutputCheck, TimedRunsPassAtLeastOnceAndStayWithinTheirBound) {
  EXPECT_EQ(CZELMotorCheck::ClampSeconds(-5), 0);
  EXPECT_EQ(CZELMotorCheck::ClampSeconds(25), 25);
  EXPECT_EQ(CZELMotorCheck::ClampSeconds(1e9), 60);
  // NaN compares false against both bounds, so it needs a defined answer; 0 means the shortest
  // run.
  EXPECT_EQ(CZELMotorCheck::ClampSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
  ScriptedMachine carriage;
  ASSERT_EQ(CZELMotorCheck(&carriage).RunCarriageMotor(0), 0);
  EXPECT_EQ(carriage.Motors(), (std::vector<std::string>{"0/1", "1/1", "1/0"}));
  const auto capping = carriage.Of(ZEL_MC_REQ_FA_CRCAPPING);
  ASSERT_EQ(capping.size(), 2u);
  EXPECT_EQ(capping[0].w[0], 0);
  EXPECT_EQ(capping[1].w[0], 1);
  ScriptedMachine cutter;
  // A negative time is clamped to 0 and still gives one full pass: the first move 3/1, then 3/2
  // and 3/1.
  ASSERT_EQ(CZELMotorCheck(&cutter).RunCutterMotor(-3), 0);
  EXPECT_EQ(cutter.Motors(), (std::vector<std::string>{"3/1", "3/2", "3/1"}));
  ScriptedMachine sequence;
  ASSERT_EQ(CZELMotorCheck(&sequence).RunMotorSequence(0), 0);
  EXPECT_EQ(sequence.Motors(), (std::vector<std::string>{"0/1", "1/1", "1/0"}));
  // A run of a fraction of a second repeats its pass until the time is up.
  ScriptedMachine timed;
  const auto start = std::chrono::steady_clock::now();
  // Only a lower limit on the elapsed time is checked, since a busy computer may take longer than
  // 200 ms.
  ASSERT_EQ(CZELMotorCheck(&timed).RunCutterMotor(0.2), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_GE(timed.Motors().size(), 3u);
  // One first move plus two per pass is odd for any number of passes. An even count would mean the
  // run stopped in the middle of a pass.
  EXPECT_EQ(timed.Motors().size() % 2, 1u);
  // A failing pass ends the run.
  ScriptedMachine failing;
  // Index 1 is the first move of the first pass. The 60 seconds asked for must not keep the run
  // going after the error, so the log ends at two requests.
  failing.fail_at = 1;
  EXPECT_EQ(CZELMotorCheck(&failing).RunCutterMotor(60), failing.fail_code);
  EXPECT_EQ(failing.sent.size(), 2u);
}

// A machine control whose motor requests each take five seconds on its
// wait clock (a remote command's status rounds), at once in real time.
class SteppedMachine : public ScriptedMachine, public IWaitClock {
 public:
  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override {
    // Time advances before the request is handled, so a motor request that fails also costs its
    // five seconds. Requests of other codes take no time.
    if (code == ZEL_MC_REQ_FA_MOTORCONTROL) passed_ += std::chrono::seconds(5);
    return ScriptedMachine::Request(code, in, out);
  }
  // Handing out itself as the clock makes the timed runs measure the simulated seconds below
  // instead of real ones.
  IWaitClock* GetWaitClock() override { return this; }
  Clock::time_point Now() override { return start_ + passed_; }
  // Returns at once and just moves the clock on, so a loop that sleeps until a deadline still
  // reaches it.
  void Sleep(std::chrono::milliseconds duration) override { passed_ += duration; }

 private:
  const Clock::time_point start_ = Clock::now();
  Clock::duration passed_{};
};

TEST(OutputCheck, TimedRunsCountTheirSecondsOnTheClockOfMachineControlsWaits) {
  // The first move, then passes of two moves, ten seconds each: a run of
  // ten seconds is one pass, one of twelve takes a second.
  const struct {
    double seconds;
    std::size_t moves;
  } cases[] = {{0, 3}, {10, 3}, {12, 5}};
  // The time must start after the first move. For 12 seconds one pass brings 10, which is too
  // little, so a second follows: 1 + 2 * 2 = 5 moves. Counting the first move's 5 seconds would
  // give 15 after one pass and end at 3 moves.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    SteppedMachine cutter;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CZELMotorCheck(&cutter).RunCutterMotor(c.seconds), 0);
    // The longest case moves the simulated clock by 25 seconds; staying under 5 real seconds shows
    // that the run did not wait in real time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(cutter.Motors().size(), c.moves);
  }
}

// Each case changes one input from the passing set: drive value, status flag, nozzle results or
// firing counts. The drive limit is inclusive, 195 passing and 194 failing.
TEST(OutputCheck, TheNozzleCheckAnswersByDriveStatusAndResults) {
  struct Case {
    const char* name;
    std::int32_t drive;
    std::size_t status_flag;  // 0: none
    std::vector<std::int32_t> results, not_firing;
    int answer;
  };
  const std::vector<std::int32_t> none(12, 0);
  const std::vector<std::int32_t> firing(12, 368);  // 4416
  // The results add up to 12 * 368 = 4416 and give the answer for every nozzle, whereas the single
  // 1 in one_failed gives the answer for some.
  std::vector<std::int32_t> all_failed(12, 368);
  std::vector<std::int32_t> few(12, 364);  // 4368
  std::vector<std::int32_t> one_failed(12, 0);
  one_failed[3] = 1;
  const Case cases[] = {
      {"passes", 200, 0, none, firing, eANCOk},
      {"drive 195 passes", 195, 0, none, firing, eANCOk},
      {"drive too low", 194, 0, none, firing, eANCVoutIni},
      {"printer error", 200, 2, none, firing, eANCPrinterError},
      {"printer warning", 200, 54, none, firing, eANCPrinterError},
      {"fatal error", 200, 106, none, firing, eANCPrinterError},
      {"every nozzle failed", 200, 0, all_failed, firing, eANCNozzleCheckAll},
      {"a nozzle failed", 200, 0, one_failed, firing, eANCNozzleCheckNG},
      {"too few firing", 200, 0, none, few, eANCFewSpewing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine mc;
    mc.items[19] = c.drive;
    // The flag is a byte offset into the status block, and a nonzero byte there is enough to give
    // the printer error answer. Offset 0 is taken to mean no flag.
    if (c.status_flag) mc.status[c.status_flag] = 1;
    mc.nozzle_results = {c.results};
    mc.not_firing = {c.not_firing};
    int answer = -1;
    ASSERT_EQ(CZELAutoNozzleCheck(&mc).Check(&answer), 0);
    EXPECT_EQ(answer, c.answer);
    // Started uncapped with the fan off and in check mode 1; the fan and
    // the capping back at the end whatever the answer.
    ASSERT_GE(mc.sent.size(), 4u);
    EXPECT_EQ(mc.sent[0].code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_SUCTIONFAN));
    EXPECT_EQ(mc.sent[0].w[0], 0);
    const auto mode = mc.Of(ZEL_MC_REQ_FA_AIDCHECKMODE);
    ASSERT_EQ(mode.size(), 1u);
    // The mode is the fourth word of the record, which is why the log keeps four words of each
    // request.
    EXPECT_EQ(mode[0].w[3], 1);
    // The fan is restored before the capping, so these are the last two entries in that order. The
    // size check above keeps size() - 2 from wrapping around.
    const Sent& fan = mc.sent[mc.sent.size() - 2];
    const Sent& cap = mc.sent.back();
    EXPECT_EQ(fan.code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_SUCTIONFAN));
    EXPECT_EQ(fan.w[0], 1);
    EXPECT_EQ(cap.code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_CRCAPPING));
    EXPECT_EQ(cap.w[0], 1);
  }
}

TEST(OutputCheck, TheNozzleCheckPutsTheFanAndCappingBackAfterAFailure) {
  // Uncapping fails: only the fan goes back on.
  ScriptedMachine uncap;
  uncap.fail_at = 1;
  int answer = -1;
  EXPECT_EQ(CZELAutoNozzleCheck(&uncap).Check(&answer), uncap.fail_code);
  // Fan off, the failed uncapping, fan on. No capping request follows, because the uncapping never
  // took effect.
  ASSERT_EQ(uncap.sent.size(), 3u);
  EXPECT_EQ(uncap.sent[2].code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_SUCTIONFAN));
  EXPECT_EQ(uncap.sent[2].w[0], 1);
  // The check mode fails: its code, the fan and the capping back all the same.
  ScriptedMachine mode;
  mode.fail_at = 3;
  EXPECT_EQ(CZELAutoNozzleCheck(&mode).Check(&answer), mode.fail_code);
  // Four requests up to the failing check mode at index 3, then the two that restore the fan and
  // the capping. Their success must not replace the failure code that Check() returns.
  ASSERT_EQ(mode.sent.size(), 6u);
  EXPECT_EQ(mode.sent[4].code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_SUCTIONFAN));
  EXPECT_EQ(mode.sent[5].code, static_cast<std::uint32_t>(ZEL_MC_REQ_FA_CRCAPPING));
}

// One repeat at most, and the second answer counts: {few, firing} ends as passed, {few, few} stays
// too few after two runs rather than going on.
TEST(OutputCheck, TooFewFiringNozzlesAreCheckedOnceMore) {
  const std::vector<std::int32_t> firing(12, 368), few(12, 100);
  struct Case {
    std::deque<std::vector<std::int32_t>> not_firing;
    int answer;
    std::size_t runs;
  };
  const Case cases[] = {
      {{firing}, eANCOk, 1},
      {{few, firing}, eANCOk, 2},
      {{few, few}, eANCFewSpewing, 2},
  };
  for (const Case& c : cases) {
    ScriptedMachine mc;
    mc.items[19] = 200;
    mc.not_firing = c.not_firing;
    int answer = -1;
    ASSERT_EQ(CZELAutoNozzleCheck(&mc).CheckWithRetry(&answer), 0);
    EXPECT_EQ(answer, c.answer);
    // A check sends the check mode request once, so the number of these requests is the number of
    // runs.
    EXPECT_EQ(mc.Of(ZEL_MC_REQ_FA_AIDCHECKMODE).size(), c.runs);
  }
  // Another answer is not retried.
  ScriptedMachine low;
  // The firing counts are unscripted and would answer zeros, yet the answer is the one for the
  // drive: the drive value is judged ahead of the counts, and the retry is not reached.
  low.items[19] = 10;
  int answer = -1;
  ASSERT_EQ(CZELAutoNozzleCheck(&low).CheckWithRetry(&answer), 0);
  EXPECT_EQ(answer, eANCVoutIni);
  EXPECT_EQ(low.Of(ZEL_MC_REQ_FA_AIDCHECKMODE).size(), 1u);
}

}  // namespace
