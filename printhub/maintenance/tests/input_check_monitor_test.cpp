// The service engineer's input check against the printer emulator: the
// unit's monitor sends the readings to the operator PC at its interval and
// stops for good when ended, replaced or the printer is lost.
#include "printhub/maintenance/input_check_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/tests/helper/started_unit.h"

namespace {

using printhub_test::kOperatorPc;
using printhub_test::WaitFor;
using linkhost_standin::Recorder;

// The readings' pace at six times real time: sensors every 83 ms,
// temperatures every half second.
class InputCheck : public printhub_test::StatusMonitorUnit {
 protected:
  void SetUp() override {
    CMaintenanceClock::SetSpeed(6);
    StatusMonitorUnit::SetUp();
  }
  void TearDown() override {
    StatusMonitorUnit::TearDown();
    CMaintenanceClock::SetSpeed(1);
  }
};

TEST_F(InputCheck, SendsReadingsUntilEnded) {
  struct Case {
    std::int32_t id;
    std::int32_t notice;
    std::uint32_t tag;
    std::size_t size;
  } cases[] = {
      {CInputCheckMonitor::kSensorReadings, CInputCheckMonitor::kSensorNotice, CInputCheckMonitor::kSensorNoticeTag, 24},
      {CInputCheckMonitor::kTemperatures, CInputCheckMonitor::kTemperatureNotice,
       CInputCheckMonitor::kTemperatureNoticeTag, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Recorder::ClearSent();
    unit_.StartInputCheck(kOperatorPc, c.id);
    EXPECT_TRUE(unit_.IsInputCheckRunning());
    ASSERT_TRUE(WaitFor([&] { return Recorder::Delivered(c.notice).size() >= 2; }, std::chrono::seconds(30)));
    const auto sent = Recorder::Delivered(c.notice);
    EXPECT_EQ(sent[0].address, kOperatorPc);
    EXPECT_EQ(sent[0].tag, c.tag);
    ASSERT_EQ(sent[0].payload.size(), c.size);
    std::int32_t printer = 0, id = 0;
    std::memcpy(&printer, sent[0].payload.data(), 4);
    std::memcpy(&id, sent[0].payload.data() + 4, 4);
    EXPECT_EQ(printer, unit_.GetPrinterID());
    EXPECT_EQ(id, c.id);
    if (c.id == CInputCheckMonitor::kTemperatures) {
      std::int32_t heater = 0;
      std::memcpy(&heater, sent[0].payload.data() + 8, 4);
      EXPECT_NE(heater, -1) << "the emulator answers the heater temperature";
    }
    unit_.EndInputCheck();
    EXPECT_FALSE(unit_.IsInputCheckRunning());
    // Ended means ended: no reading follows.
    const std::size_t after = Recorder::Delivered(c.notice).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Recorder::Delivered(c.notice).size(), after);
  }
}

TEST_F(InputCheck, ANewCheckReplacesTheRunningOneAndLosingThePrinterEndsIt) {
  unit_.StartInputCheck(kOperatorPc, CInputCheckMonitor::kSensorReadings);
  ASSERT_TRUE(WaitFor([&] { return !Recorder::Delivered(CInputCheckMonitor::kSensorNotice).empty(); },
                      std::chrono::seconds(30)));
  unit_.StartInputCheck(kOperatorPc, CInputCheckMonitor::kTemperatures);
  const std::size_t sensors = Recorder::Delivered(CInputCheckMonitor::kSensorNotice).size();
  ASSERT_TRUE(WaitFor([&] { return !Recorder::Delivered(CInputCheckMonitor::kTemperatureNotice).empty(); },
                      std::chrono::seconds(30)));
  EXPECT_EQ(Recorder::Delivered(CInputCheckMonitor::kSensorNotice).size(), sensors) << "the first monitor ended";
  unit_.DisconnectOnline();
  EXPECT_FALSE(unit_.IsInputCheckRunning());
}

}  // namespace
