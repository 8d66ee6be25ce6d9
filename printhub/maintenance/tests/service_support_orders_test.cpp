// The service engineer's orders over RPC against the printer emulator, with
// LinkHost's recording stand-in: the reboot, the guided head cleaning steps
// with the door sensor, head maintenance and error control, the heater and
// capping unit, and the orders that complete at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printer_model.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/maintenance_session.h"

using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;  // a 2-second poll takes 100 ms
constexpr std::uint32_t kTagComplete = 7161;
constexpr const char* kDoorSensorCommand = "FA 7D F5";
constexpr std::uint32_t kNvramHeaterPowerFlag = 0x2424;
constexpr std::uint32_t kNvramFirstFillingFlag = 0x1D66;

class ServiceSupportOrders : public printhub_test::MaintenanceSession {
 protected:
  ServiceSupportOrders() : MaintenanceSession(kClockSpeed) {}

  std::uint8_t Nvram(std::uint32_t address) {
    qm_emu::Bytes out;
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramRead(address, 1, &out);
    });
    return out.empty() ? 0xFF : out[0];
  }
  std::string DoorSensor() { return EmulatorSettings()[kDoorSensorCommand]; }
  std::int32_t Abort(std::int32_t id) {
    std::vector<std::uint8_t> record(48, 0);
    const std::uint32_t header[3] = {48, 0x40000, kPrinter};
    std::memcpy(record.data(), header, sizeof header);
    std::memcpy(record.data() + 32, &id, 4);
    CZELVariant order;
    EXPECT_EQ(order.Set(10001, 48, 1, record.data()), 0);
    return ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, 0x20000003,
                                        static_cast<const std::uint8_t*>(order.GetBlock()),
                                        static_cast<std::uint32_t>(order.GetBlockSize()));
  }
  static void ExpectCompletion(const MaintenanceNotice& n, std::int32_t id) {
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, kTagComplete);
    ASSERT_EQ(n.info.size(), 16u);
    std::int32_t echoed = 0;
    std::memcpy(&echoed, n.info.data(), 4);
    EXPECT_EQ(echoed, id);
  }
  // The printer's inner states while the body runs, in the order they show.
  std::vector<int> StatesWhile(const std::function<void()>& body) {
    std::vector<int> states;
    std::atomic<bool> watching{true};
    std::mutex lock;
    std::thread watcher([&] {
      auto printer = qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue");
      while (watching) {
        int state = -1;
        printer->Inspect([&](qm_emu::PrinterModel& m) { state = m.InnerStatus(); });
        {
          std::lock_guard lk(lock);
          if (states.empty() || states.back() != state) states.push_back(state);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    try {
      body();
    } catch (...) {
      watching = false;
      watcher.join();
      throw;
    }
    watching = false;
    watcher.join();
    return states;
  }
};

TEST_F(ServiceSupportOrders, TheRebootCompletesAfterTheSoftResetWithTheHeaterAsAsked) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 2500; }));
  struct Case {
    std::uint32_t heater_mode;
    std::uint8_t flag_before;
    std::uint8_t flag_after;  // 1: heater power off
  };
  const Case cases[] = {{0, 0, 1}, {1, 1, 0}, {5, 1, 1}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heater_mode);
    qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
      m.NvramWrite(kNvramHeaterPowerFlag, {c.flag_before});
    });
    MaintenanceNotice n;
    const auto states = StatesWhile([&] { ASSERT_EQ(Order(1001, Param(7201, c.heater_mode), &n), 0); });
    ExpectCompletion(n, 1001);
    EXPECT_NE(std::find(states.begin(), states.end(), 8), states.end()) << ::testing::PrintToString(states);
    EXPECT_EQ(states.back(), 0);
    EXPECT_EQ(Nvram(kNvramHeaterPowerFlag), c.flag_after);
  }
  // Without its heater mode the order is refused.
  MaintenanceNotice n;
  EXPECT_EQ(Order(1001, nullptr, &n), -1999);
}

TEST_F(ServiceSupportOrders, ARebootWithoutSoftResetCompletesAfterTheFallbackAndAnErrorEndsIt) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The printer keeps showing idle: 20 seconds (1 s here) later it counts.
  ASSERT_TRUE(Emulator().SetStatus(0));
  const auto start = std::chrono::steady_clock::now();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1001, Param(7201, std::uint32_t{5}), &n), 0);
  ExpectCompletion(n, 1001);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // An error status during the reboot ends it with -8009.
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 30000; }));
  ASSERT_EQ(Send(1001, Param(7201, std::uint32_t{5})), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 8; }, std::chrono::seconds(20)));
  ASSERT_TRUE(Emulator().SetStatus(2));
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 1001);
  EXPECT_EQ(n.result, -8009);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

TEST_F(ServiceSupportOrders, AGuidedHeadCleaningRunsWithTheDoorSensorOff) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 2500; }));
  // The door sensor by the engineer's order: off, then on.
  MaintenanceNotice n;
  ASSERT_EQ(Order(1054, Param(7163, std::uint8_t{0}), &n), 0);
  EXPECT_EQ(n.result, 0);
  const std::string off = DoorSensor();
  ASSERT_EQ(Order(1054, Param(7163, std::uint8_t{1}), &n), 0);
  const std::string on = DoorSensor();
  EXPECT_NE(off, on);
  std::vector<std::uint8_t> restore(1028, 1);
  CZELVariant restore_record;
  ASSERT_EQ(restore_record.Set(7162, 1028, 1, restore.data()), 0);
  EXPECT_EQ(Order(1054, restore_record, &n), -1004);

  ASSERT_EQ(Order(1013, nullptr, &n), 0);
  ExpectCompletion(n, 1013);
  EXPECT_EQ(DoorSensor(), off);
  qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue")->Inspect([&](qm_emu::PrinterModel& m) {
    m.NvramWrite(kNvramFirstFillingFlag, {0});
  });
  for (std::int32_t id : {1014, 1015, 1016, 1017, 1018}) {
    SCOPED_TRACE(id);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    ExpectCompletion(n, id);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));  // busy, then idle
    EXPECT_EQ(DoorSensor(), off);
  }
  EXPECT_EQ(Nvram(kNvramFirstFillingFlag), 1);

  // A step that ends with an error switches the sensor on again: the
  // client aborts it while the printer works.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 4000; }));
  ASSERT_EQ(Send(1015, nullptr), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 11; }, std::chrono::seconds(20)));
  ASSERT_EQ(Abort(1015), 0);
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 1015);
  EXPECT_EQ(n.result, -8009);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one notice
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(DoorSensor(), on);

  // A cartridge that does not match ends a step with -5500 and leaves the
  // sensor off.
  ASSERT_EQ(Order(1019, nullptr, &n), 0);
  ExpectCompletion(n, 1019);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.ink_levels = qm_emu::Bytes{80, 80, 102, 80, 80, 80}; }));
  ASSERT_EQ(Order(1020, nullptr, &n), 0);
  EXPECT_EQ(n.result, -5500);
  EXPECT_EQ(DoorSensor(), off);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.ink_levels.reset(); }));
}

TEST_F(ServiceSupportOrders, HeadMaintenanceAndErrorControlCompleteAfterBusyThenIdle) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Three idle polls outlast a status poll (every second), as they do at
  // the real pace.
  CMaintenanceClock::SetSpeed(4);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 2500; }));
  std::uint8_t head[44] = {0};
  CZELVariant head_record;
  ASSERT_EQ(head_record.Set(7322, 44, 1, head), 0);
  std::uint8_t error_control[44] = {1};
  CZELVariant error_record;
  ASSERT_EQ(error_record.Set(7321, 44, 1, error_control), 0);
  MaintenanceNotice n;
  // Head maintenance (busy, then idle).
  auto states = StatesWhile([&] { ASSERT_EQ(Order(1166, head_record, &n), 0); });
  ExpectCompletion(n, 1166);
  EXPECT_NE(std::find(states.begin(), states.end(), 11), states.end()) << ::testing::PrintToString(states);
  EXPECT_EQ(states.back(), 0);
  // Orders the printer takes at once: complete at the fourth idle poll.
  for (std::int32_t id : {1161, 1167}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Order(id, id == 1167 ? &error_record : nullptr, &n), 0);
    ExpectCompletion(n, id);
  }
  EXPECT_EQ(Order(1166, error_record, &n), -1004);
  // The abort: error control, heater and head maintenance mode 2 at the
  // second idle poll, the notice at the next.
  states = StatesWhile([&] { ASSERT_EQ(Order(1165, nullptr, &n), 0); });
  ExpectCompletion(n, 1165);
  EXPECT_NE(std::find(states.begin(), states.end(), 11), states.end()) << ::testing::PrintToString(states);
}

TEST_F(ServiceSupportOrders, HeaterAndCappingUnitStepsAndOrdersThatCompleteAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  std::uint32_t operate[4] = {1, 0, 0, 0};
  CZELVariant heater;
  ASSERT_EQ(heater.Set(7304, 16, 1, operate), 0);
  std::uint8_t controll[44] = {1};
  CZELVariant heater_on, heater_off;
  ASSERT_EQ(heater_on.Set(7323, 44, 1, controll), 0);
  controll[0] = 0;
  ASSERT_EQ(heater_off.Set(7323, 44, 1, controll), 0);
  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant param;
    std::int32_t code;
    std::uint32_t reply_tag;
    bool watched;  // the error comes with the notice, the order was taken
  };
  operate[0] = 0;
  CZELVariant heater_mode0;
  ASSERT_EQ(heater_mode0.Set(7304, 16, 1, operate), 0);
  const Case cases[] = {
      {"operate heater", 1151, heater, 0, kTagComplete, true},
      {"operate heater, mode 0", 1151, heater_mode0, -1004, 0, true},
      {"operate heater, another tag", 1151, heater_on, -1007, 0, true},
      {"heater control on", 1168, heater_on, 0, kTagComplete, true},
      {"heater control off", 1168, heater_off, -1006, 0, true},
      {"capping unit to maintenance", 1022, CZELVariant(), 0, kTagComplete, true},
      {"capping unit home", 1023, CZELVariant(), 0, kTagComplete, true},
      {"carriage locate", 1021, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"heater temperature", 1051, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"no order", 1162, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"unlisted", 1070, Param(7201, std::int32_t{3}), 0, 7201, false},
      {"AID permission from the settings", 1002, Param(7141, std::uint8_t{1}), 0, 7141, false},
      {"AID permission, another tag", 1002, Param(7163, std::uint8_t{1}), -1004, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaintenanceNotice n;
    EXPECT_EQ(Order(c.id, &c.param, &n), c.watched ? 0 : c.code);
    EXPECT_EQ(n.result, c.code);
    if (c.code == 0) {
      EXPECT_EQ(n.info_tag, c.reply_tag);
    }
  }
  // Orders this engine does not run yet are refused before anything moves.
  for (std::int32_t id : {1003, 1004, 1012, 1031, 1052, 1100, 1160}) EXPECT_EQ(Send(id, nullptr), -1007) << id;
}

TEST_F(ServiceSupportOrders, TheInputCheckStartsOnceAndEnds) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  MaintenanceNotice n;
  for (std::int32_t id : {1200, 1202, 1203, 1201}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
  }
}

}  // namespace
