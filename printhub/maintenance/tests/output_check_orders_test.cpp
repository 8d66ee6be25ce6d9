// The output checks over RPC against the printer emulator, with LinkHost's
// recording stand-in: the sensor and motor entries answered with the
// record, the long-paper bin entries without the sorter, the automatic
// nozzle check from the results the printer leaves, and requests without
// their record.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printer_model.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/notification/notify_status.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "testsupport/trace_lines.h"

using printhub_test::MaintenanceNotice;

namespace {

// The machine control's waits on the printer (a remote command's five
// looks a second apart) pass at forty times real time.
constexpr int kClockSpeed = 40;
constexpr std::uint32_t kTagOutputCheck = 7152;
constexpr const char* kAidCheckCommand = "FA 7C 64";
constexpr std::size_t kAidEntry = 25;

using Record = std::array<std::uint8_t, 512>;

class OutputCheckOrders : public printhub_test::MaintenanceSession {
 protected:
  OutputCheckOrders() : MaintenanceSession(kClockSpeed) {}

  static std::shared_ptr<qm_emu::EmulatedPrinter> Printer() {
    return qm_emu::EmulatedPrinter::Shared(u"QM-8200 Queue");
  }
  // How often the printer took the command so far.
  static std::size_t Taken(const std::string& command) {
    std::size_t n = 0;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) {
      for (const std::string& entry : m.Journal()) n += entry.rfind(command + "=", 0) == 0 ? 1 : 0;
    });
    return n;
  }
  static std::vector<std::string> Journal() {
    std::vector<std::string> journal;
    Printer()->Inspect([&](qm_emu::PrinterModel& m) { journal = m.Journal(); });
    return journal;
  }
  static Record Entries(std::initializer_list<std::pair<std::size_t, std::int32_t>> flagged) {
    Record r{};
    for (auto [entry, parameter] : flagged) {
      r[16 * entry] = 1;
      std::memcpy(r.data() + 16 * entry + 4, &parameter, 4);
    }
    return r;
  }
  static CZELVariant Request(const Record& r) {
    CZELVariant v;
    EXPECT_EQ(v.Set(kTagOutputCheck, static_cast<int>(r.size()), 1, r.data()), 0);
    return v;
  }
  static Record Reply(const MaintenanceNotice& n) {
    Record r{};
    EXPECT_EQ(n.info_tag, kTagOutputCheck);
    EXPECT_EQ(n.info.size(), r.size());
    if (n.info.size() == r.size()) std::memcpy(r.data(), n.info.data(), r.size());
    return r;
  }
  // Option unit flags with which the printer reports a sorter type.
  void WithSorter() {
    Printer()->Inspect([](qm_emu::PrinterModel& m) { m.State().options[0] = 0x01; });
  }
};

TEST_F(OutputCheckOrders, SensorEntriesComeBackWithTheirResults) {
  WithSorter();
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NE(Status().option.byLongPrintMode, 0) << "the printer reports a sorter";
  Record request = Entries({{0, 0}, {1, 0}, {2, 0}, {8, 0}, {9, 0}, {22, 0}, {26, 0}, {28, 0}});
  request[16 * 13] = 1;  // a motor entry: not run by the sensor order
  request[16 * 3 + 8] = 7;  // an entry not asked for keeps what it held
  MaintenanceNotice n;
  ASSERT_EQ(Order(1032, Request(request), &n), 0);
  EXPECT_EQ(n.result, 0);
  const Record reply = Reply(n);
  for (std::size_t e = 0; e < 32; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(reply[16 * e], request[16 * e]);
    if (request[16 * e] && e != 13)
      EXPECT_LE(reply[16 * e + 8], 1);
    else
      EXPECT_EQ(reply[16 * e + 8], request[16 * e + 8]);
  }
  // The encoder checks read the values the printer leaves: below their
  // limits they pass.
  EXPECT_EQ(reply[16 * 8 + 8], 1);
  EXPECT_EQ(reply[16 * 9 + 8], 1);
}

TEST_F(OutputCheckOrders, MotorEntriesRunAndTheRecordComesBackUnchanged) {
  WithSorter();
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NE(Status().option.byLongPrintMode, 0) << "the printer reports a sorter";
  const Record request =
      Entries({{11, 10}, {13, 0}, {17, 1}, {20, 0}, {31, 0}});
  MaintenanceNotice n;
  ASSERT_EQ(Order(1033, Request(request), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(Reply(n), request);
}

TEST_F(OutputCheckOrders, TheOrderAndItsMotorEntriesAreTracedByTheirNames) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  MaintenanceNotice n;
  ASSERT_EQ(Order(1033, Request(Entries({{21, 0}, {23, 0}})), &n), 0);
  EXPECT_EQ(n.result, 0);
  std::string all;
  for (const std::string& line : trace.Take()) all += line + "\n";
  EXPECT_NE(all.find("SSS$ - DoMaintenance ZELMaintenanceID_SS_OutputCheck_Motor\n"), std::string::npos) << all;
  EXPECT_NE(all.find("stRearCarryDecurlMotor nErrCode[0]"), std::string::npos) << all;
  EXPECT_NE(all.find("stCappingUnitMotor nErrCode[0]"), std::string::npos) << all;
}

TEST_F(OutputCheckOrders, BinEntriesWithoutTheSorterEndTheOrderAfterTheEntriesBeforeThem) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_EQ(Status().option.byLongPrintMode, 0) << "the printer reports no sorter";
  // Sensors: entry 22 runs first (the capping unit: its sensor is read),
  // then entry 27 fails the order.
  MaintenanceNotice n;
  auto before = Journal();
  ASSERT_EQ(Order(1032, Request(Entries({{22, 0}, {27, 0}, {28, 0}})), &n), 0);
  EXPECT_EQ(n.result, -5516);
  EXPECT_NE(Journal(), before) << "the entry before ran";
  before = Journal();
  // Motors: the same for the conveyor after the capping unit motor.
  ASSERT_EQ(Order(1033, Request(Entries({{23, 0}, {31, 0}})), &n), 0);
  EXPECT_EQ(n.result, -5516);
  EXPECT_NE(Journal(), before) << "the entry before ran";
  // Entries that need no sorter still run.
  ASSERT_EQ(Order(1033, Request(Entries({{23, 0}})), &n), 0);
  EXPECT_EQ(n.result, 0);
}

TEST_F(OutputCheckOrders, TheNozzleCheckJudgesWhatThePrinterLeaves) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    const char* what;
    std::function<void(qm_emu::ControlSettings&)> control;
    std::uint8_t result;
    std::size_t runs;
  };
  const Case cases[] = {
      {"passing results", [](qm_emu::ControlSettings&) {}, 1, 1},
      {"drive too low", [](qm_emu::ControlSettings& s) { s.aid_drive = 150; }, 0, 1},
      {"a nozzle failed", [](qm_emu::ControlSettings& s) { s.aid_results = std::vector<std::uint32_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }, 0, 1},
      {"too few firing: checked once more", [](qm_emu::ControlSettings& s) { s.aid_not_firing = std::vector<std::uint32_t>(12, 10); }, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) {
      s.aid_drive.reset();
      s.aid_results.reset();
      s.aid_not_firing.reset();
      c.control(s);
    }));
    const std::size_t before = Taken(kAidCheckCommand);
    MaintenanceNotice n;
    // The request record is not read.
    ASSERT_EQ(Order(1034, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
    const Record reply = Reply(n);
    Record expected{};
    expected[16 * kAidEntry] = 1;
    expected[16 * kAidEntry + 8] = c.result;
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(Taken(kAidCheckCommand) - before, c.runs);
  }
}

TEST_F(OutputCheckOrders, RequestsWithoutTheirRecordAreRefusedBeforeAnythingRuns) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Another tag over RPC.
  CZELVariant other;
  const Record whole = Entries({{22, 0}});
  ASSERT_EQ(other.Set(7153, 512, 1, whole.data()), 0);
  auto before = Journal();
  MaintenanceNotice n;
  ASSERT_EQ(Order(1032, other, &n), 0);
  EXPECT_EQ(n.result, -1007);
  EXPECT_EQ(Journal(), before);
  // The record cut short: the wait, poll by poll, refuses it at once
  // instead of never completing.
  CMaintenanceFacade facade;
  CZELVariant cut;
  ASSERT_EQ(cut.Set(kTagOutputCheck, 16, 1, whole.data()), 0);
  for (std::int32_t id : {1032, 1033}) {
    for (const CZELVariant* request : {&cut}) {
      SCOPED_TRACE(id);
      CServiceSupportBody body;
      ASSERT_EQ(body.Init(Unit(), id, request, &CNotifyStatus::get(), &facade), 0);
      CMaintenanceEndMonitor monitor;
      bool done = false;
      before = Journal();
      EXPECT_EQ(monitor.WaitingCompleteServiceSupport(id, Unit(), &body, Status(), &done), -1004);
      EXPECT_FALSE(done);
      EXPECT_EQ(Journal(), before);
      body.Release();
    }
  }
}

}  // namespace
