// The motor measurement and the command wrapper on a scripted machine
// control: the readings of each mode come from a table, the coefficients
// written are read back (or not, for the verify failure); every judgement
// of the three motors gives its status.
#include "printhub/maintenance/motor_measurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"

namespace {

class ScriptedMachine : public IMachineCtrlIF {
 public:
  // Readings by mode (0 to 5) of the measured motor.
  std::vector<std::int32_t> readings;
  std::map<std::int32_t, std::int32_t> items;  // NVRAM data items written
  bool corrupt_read_back = false;
  int fail_code = 0;        // the result of the request below
  std::uint32_t fail_on = 0;
  std::vector<std::uint32_t> codes;
  std::vector<std::int32_t> nozzle_results;
  std::int32_t sensor_reply = 0;

  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) override {
    codes.push_back(code);
    if (code == fail_on) return fail_code;
    std::int32_t words[3] = {};
    if (in && in->GetData()) std::memcpy(words, in->GetData(), std::min<std::size_t>(in->GetDataSize(), 12));
    switch (code) {
      case ZEL_MC_REQ_FA_DCMOTORMESUREMENT:
        mode_ = words[1];
        return 0;
      case ZEL_MC_REQ_FA_GET_NVRAMDATA: {
        std::int32_t value = words[0] <= 5 ? readings.at(static_cast<std::size_t>(mode_)) : items[words[0]];
        if (words[0] > 5 && corrupt_read_back) ++value;
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &value);
      }
      case ZEL_MC_REQ_FA_SET_NVRAMDATA:
        items[words[0]] = words[1];
        return 0;
      case ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT:
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, static_cast<int>(nozzle_results.size()), nozzle_results.data());
      case ZEL_MC_REQ_FA_SENSORCHECK:
        return out->Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &sensor_reply);
      default:
        return 0;
    }
  }
  int Initialize(const char16_t*, int) override { return 0; }
  int Reinitialize(const char16_t*, int) override { return 0; }
  void Finalize() override {}

 private:
  std::int32_t mode_ = 0;
};

// Passing readings by mode of each motor.
const std::vector<std::int32_t> kCarriage = {150, 120, 120, 30, 30, 30};
const std::vector<std::int32_t> kPaperFeed = {550, 325, 225, 20, 20, 20};
const std::vector<std::int32_t> kCentreAxis = {425, 350, 275, 20, 20, 20};

TEST(MotorMeasurement, PassingReadingsWriteAndVerifyTheCoefficients) {
  struct Case {
    int motor;
    std::int32_t kc, kd;
    std::int32_t kc_item, kd_item;
  } const cases[] = {{1, 746, 129, 6, 7}, {2, 461, 994, 8, 9}, {3, 313, 612, 10, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motor);
    ScriptedMachine mc;
    mc.readings = c.motor == 1 ? kCarriage : c.motor == 2 ? kPaperFeed : kCentreAxis;
    std::unique_ptr<CZELMotorMeasurment> m;
    if (c.motor == 1) m = std::make_unique<CZELCrMotorMeasurment>(&mc);
    if (c.motor == 2) m = std::make_unique<CZELPfMotorMeasurment>(&mc);
    if (c.motor == 3) m = std::make_unique<CZELAxisMotorMeasurment>(&mc);
    int answer = -1;
    ASSERT_EQ(m->Measure(&answer), 0);
    EXPECT_EQ(answer, eMotorMeasurmentOk);
    EXPECT_EQ(mc.items[c.kc_item], c.kc);
    EXPECT_EQ(mc.items[c.kd_item], c.kd);
    char message[64], detail[64] = "untouched";
    m->GetResultText(message, sizeof message, detail, sizeof detail);
    EXPECT_STREQ(message, "Successful Completion.");
    EXPECT_STREQ(detail, "untouched");
  }
  // The carriage is uncapped first and capped and parked at the end.
  ScriptedMachine mc;
  mc.readings = kCarriage;
  CZELCrMotorMeasurment carriage(&mc);
  int answer = -1;
  ASSERT_EQ(carriage.Measure(&answer), 0);
  EXPECT_EQ(mc.codes.front(), ZEL_MC_REQ_FA_CRCAPPING);
  const auto motor = std::find(mc.codes.begin(), mc.codes.end(), ZEL_MC_REQ_FA_MOTORCONTROL);
  ASSERT_NE(motor, mc.codes.end());
  EXPECT_EQ(*(motor + 1), ZEL_MC_REQ_FA_CRCAPPING);
}

TEST(MotorMeasurement, EachJudgementGivesItsStatusAndWritesNothing) {
  struct Case {
    const char* what;
    std::size_t mode;
    std::int32_t reading;
    int answer, status;
    const char* detail;
  } const cases[] = {
      // Paper feed: modes 3, 5 and 4 are the current settings, 0, 2 and 1
      // the measured values of the high, low and check speed.
      {"CurH over", 3, 60, 1, 2, "Curent_H Over"},
      {"CurH lower", 3, 5, 1, 3, "Curent_H Lower"},
      {"CurL over", 5, 60, 1, 4, "Curent_L Over"},
      {"CurChk lower", 4, 5, 1, 7, "Curent_chk Lower"},
      {"AveTiH over", 0, 928, 1, 14, "Ave_Ti_H Over"},
      {"AveTiH at its bound", 0, 927, -1, -1, ""},
      {"AveTiL lower", 2, 213, 1, 17, "Ave_Ti_L Lower"},
      {"AveTiChk over", 1, 651, 1, 18, "AveTi_CHK Over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMachine mc;
    mc.readings = kPaperFeed;
    mc.readings[c.mode] = c.reading;
    CZELPfMotorMeasurment m(&mc);
    int answer = -1;
    ASSERT_EQ(m.Measure(&answer), 0);
    if (c.answer < 0) {
      EXPECT_NE(answer, eMotorMeasurmentJudge1);  // within the range
      continue;
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(m.GetErrorStatus(), c.status);
    EXPECT_TRUE(mc.items.empty()) << "nothing written";
    EXPECT_EQ(m.FukaKc(), -1);
    char message[64], detail[64] = {};
    m.GetResultText(message, sizeof message, detail, sizeof detail);
    EXPECT_STREQ(message, "Abnormal Value!!");
    EXPECT_STREQ(detail, c.detail);
  }
}

TEST(MotorMeasurement, DegenerateReadingsAndAVerifyFailure) {
  // Carriage readings that leave N below 512: no divisor for the load
  // coefficients.
  ScriptedMachine flat;
  flat.readings = {375, 120, 100, 30, 30, 30};
  CZELCrMotorMeasurment carriage(&flat);
  int answer = -1;
  ASSERT_EQ(carriage.Measure(&answer), 0);
  EXPECT_EQ(answer, eMotorMeasurmentJudge2);
  EXPECT_EQ(carriage.GetErrorStatus(), 8);
  EXPECT_TRUE(flat.items.empty());
  // The printer keeps other values than those written.
  ScriptedMachine forgetful;
  forgetful.readings = kCentreAxis;
  forgetful.corrupt_read_back = true;
  CZELAxisMotorMeasurment axis(&forgetful);
  ASSERT_EQ(axis.Measure(&answer), 0);
  EXPECT_EQ(answer, eMotorMeasurmentVerify);
  EXPECT_EQ(axis.GetErrorStatus(), 1);
  char message[64], detail[64] = {};
  axis.GetResultText(message, sizeof message, detail, sizeof detail);
  EXPECT_STREQ(message, "Verify Error!!");
  // A failing request ends the measurement with its code.
  ScriptedMachine failing;
  failing.readings = kPaperFeed;
  failing.fail_on = ZEL_MC_REQ_FA_GET_NVRAMDATA;
  failing.fail_code = -1007;
  CZELPfMotorMeasurment feed(&failing);
  EXPECT_EQ(feed.Measure(&answer), -1007);
  EXPECT_EQ(answer, 0);
}

TEST(MaintenanceCommandWrapper, RepliesAreUnpackedAsTheCallsSay) {
  ScriptedMachine mc;
  CZELMaintenanceCommandWapper wrapper(&mc);
  mc.nozzle_results = {1, 0, 2, 0};
  std::int32_t total = 5;
  ASSERT_EQ(wrapper.GetNozzleResult(&total, false), 0);
  EXPECT_EQ(total, 8);
  mc.sensor_reply = -1;
  bool differs = false;
  ASSERT_EQ(wrapper.CheckSensor(3, &differs), 0);
  EXPECT_TRUE(differs);
  mc.fail_on = ZEL_MC_REQ_FA_SENSORCHECK;
  mc.fail_code = -1004;
  EXPECT_EQ(wrapper.CheckSensor(3, &differs), -1004);
  EXPECT_FALSE(differs);
  // A failing write is not read back.
  mc.fail_on = ZEL_MC_REQ_FA_SET_NVRAMDATA;
  mc.codes.clear();
  std::int32_t read = 77;
  EXPECT_EQ(wrapper.WriteAndReadNVRAMData(6, 9, &read), -1004);
  EXPECT_EQ(read, 77);
  EXPECT_EQ(mc.codes, (std::vector<std::uint32_t>{ZEL_MC_REQ_FA_SET_NVRAMDATA}));
}

}  // namespace
