// The regular maintenance orders of an operator PC over RPC against the
// printer emulator, with LinkHost's recording stand-in: settings and
// readings, pattern prints, cleanings and nozzle checks, the shut-downs,
// the periodic notice before an ink-using order, abort and terminate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/maintenance_parser.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/printed_pages.h"
#include "emulator/printer_model.h"
#include "link/standin/recording_com_server.h"
#include "platform/registry.h"
#include "platform/rpc_server_runtime.h"
#include "platform/system_control.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/maintenance_session.h"
#include "printhub/tests/helper/rpc_print_server.h"
#include "printhub/tests/helper/started_unit.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using linkhost_standin::Recorder;
using printhub_test::MaintenanceNotice;

namespace {

constexpr int kClockSpeed = 20;  // a 2-second poll takes 100 ms
// The maintenance clock of the tests that wait out a five-minute bound: it
// passes in one second.
constexpr int kBoundSpeed = 300;
// The bound at that speed less 6 %: an order that ends before it has not
// waited the bound out.
std::chrono::milliseconds NearlyFiveMinutes() { return std::chrono::milliseconds(300000 / kBoundSpeed * 94 / 100); }

class MaintenanceOrders : public printhub_test::MaintenanceSession {
 protected:
  MaintenanceOrders() : MaintenanceSession(kClockSpeed) {}
  void TearDown() override {
    zel::ReplaceSystemPowerOff({});
    MaintenanceSession::TearDown();
  }

  std::vector<qm_emu::PrintedPage> Printed() { return qm_emu::PrintedPageRecord(Emulator().Folder()).List(); }
  std::int32_t Abort(std::int32_t id) {
    std::vector<std::uint8_t> record(48, 0);
    const std::uint32_t header[3] = {48, 0x40000, kPrinter};
    std::memcpy(record.data(), header, sizeof header);
    std::memcpy(record.data() + 32, &id, 4);
    CZELVariant order;
    EXPECT_EQ(order.Set(ZELTag_Universal_MaintenanceAbortInfo, 48, 1, record.data()), 0);
    return ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, ZELUniversalRequestID_AbortMaintenance,
                                        static_cast<const std::uint8_t*>(order.GetBlock()),
                                        static_cast<std::uint32_t>(order.GetBlockSize()));
  }
};

TEST_F(MaintenanceOrders, SettingsAndReadings) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  CPrinterUnitCtrl* unit = Unit();
  CPrinterSettingsFile* settings = unit->GetPrinterSettingsFile();

  // Setting mode 0x12, then the long-print message mode and speed.
  PSQualityBlock block{};
  ASSERT_EQ(unit->GetSettingCodes(&block), 0);
  block.nValues[1] = 0x12;
  ASSERT_EQ(unit->SetSettingCodes(&block), 0);

  std::u16string name(63, u'n');
  std::vector<char16_t> name_record(64, 0);
  std::copy(name.begin(), name.end(), name_record.begin());
  CZELVariant name_param;
  ASSERT_EQ(name_param.Set(7100, 128, 1, name_record.data()), 0);

  struct Case {
    const char* what;
    std::int32_t id;
    CZELVariant param;
    std::int32_t code;
    std::uint32_t reply_tag;  // 0: cleared; 1: echoed
    std::int32_t reply_value;
    std::function<bool()> check;
  };
  std::vector<Case> cases;
  cases.push_back({"print quality", 15, Param(7108, std::int32_t{2}), 0, 0, 0,
                   [&] { return settings->GetPrintQuality() == 2; }});
  cases.push_back({"buzzer", 13, Param(7106, std::int32_t{1}), 0, 0, 0,
                   [&] { return settings->GetBuzzerMode() == 1; }});
  cases.push_back({"AID mode", 24, Param(7115, std::int32_t{2}), 0, 0, 0,
                   [&] { return settings->GetAIDMode() == 2; }});
  cases.push_back({"moisture unit", 29, Param(7118, std::uint8_t{1}), 0, 0, 0,
                   [&] { return settings->GetHasMoistureControlUnit(); }});
  cases.push_back({"sorter", 30, Param(7119, std::uint8_t{1}), 0, 0, 0, [&] { return settings->GetUseSorter(); }});
  cases.push_back({"sorter without data", 30, CZELVariant(), -1008, 1, 0, nullptr});
  cases.push_back({"setting byte", 14, Param(7201, std::int32_t{3}), 0, 1, 3,
                   [&] { return settings->GetDoorOpenMode() == 3; }});
  cases.push_back({"eco setting", 12, Param(7105, std::int32_t{0x10005}), 0, 0, 0, [&] {
                     PSQualityBlock b{};
                     unit->GetSettingCodes(&b);
                     return b.nValues[0] == 5;
                   }});
  cases.push_back({"date format", 44, Param(7200, std::int32_t{2}), 0, 1, 2, [&] { return unit->GetDateFormat() == 2; }});
  cases.push_back({"overstack buzzer", 45, Param(7124, std::int32_t{1}), 0, 0, 0, nullptr});
  cases.push_back({"message mode 0x35", 70, Param(7201, std::int32_t{0x35}), 0, 1, 0x35,
                   [&] { return settings->GetPrinterSettingMode() == 0x15; }});
  cases.push_back({"message mode read", 71, Param(7201, std::int32_t{0}), 0, 7201, 0x05, nullptr});
  cases.push_back({"speed 0x35", 150, Param(7201, std::int32_t{0x35}), 0, 1, 0x35,
                   [&] { return settings->GetPrinterSettingMode() == 0x35; }});
  cases.push_back({"speed read", 151, Param(7201, std::int32_t{0}), 0, 7201, 0x30, nullptr});
  cases.push_back({"message mode, wrong tag", 70, Param(7200, std::int32_t{1}), -1007, 1, 1, nullptr});
  cases.push_back({"message mode, no request", 70, CZELVariant(), -1004, 1, 0, nullptr});
  cases.push_back({"clear reply", 16, Param(7201, std::int32_t{9}), 0, 0, 0, nullptr});
  cases.push_back({"invalid request", 18, Param(7201, std::int32_t{9}), -1006, 1, 9, nullptr});
  cases.push_back({"fatal error code", 42, Param(7201, std::int32_t{9}), -1006, 1, 9, nullptr});
  cases.push_back({"unlisted", 31, Param(7201, std::int32_t{9}), 0, 1, 9, nullptr});
  cases.push_back({"clear cut count", 4, Param(7201, std::int32_t{9}), 0, 1, 9, [&] {
                     PSPrinterStatus s = Status();
                     return s.counters.byValues[0] == 0;
                   }});
  cases.push_back({"printer name", 5, name_param, 0, 0, 0, [&] {
                     PSPrinterBlock b{};
                     unit->GetPrinterInfo(&b);
                     return zel::U16Field(b.szTexts[0], 64) == name;
                   }});
  cases.push_back({"install date", 6, Param(7101, std::int64_t{0x123456789}), 0, 0, 0, [&] {
                     PSPrinterBlock b{};
                     unit->GetPrinterInfo(&b);
                     return b.llValue == 0x123456789;
                   }});
  cases.push_back({"back-print test, source 2", 9, Param(7103, std::int32_t{2}), -1004, 1, 2, nullptr});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaintenanceNotice n;
    EXPECT_EQ(Order(c.id, &c.param, &n), c.code);
    EXPECT_EQ(n.result, c.code);
    if (c.code != 0) {  // an error notice carries the result only
      EXPECT_TRUE(n.info.empty());
    } else if (c.reply_tag == 0) {  // cleared
      EXPECT_EQ(n.info_tag, 0u);
      EXPECT_TRUE(n.info.empty());
    } else if (c.reply_tag == 1) {
      EXPECT_EQ(n.info_tag, c.param.GetTag());
      if (c.param.GetData()) {
        EXPECT_EQ(Int(n), c.reply_value);
      }
    } else {
      EXPECT_EQ(n.info_tag, c.reply_tag);
      EXPECT_EQ(Int(n), c.reply_value);
    }
    if (c.check) {
      EXPECT_TRUE(c.check());
    }
  }
  // The printer got the settings it is told.
  const auto printer_settings = EmulatorSettings();
  EXPECT_FALSE(printer_settings.empty());
}

TEST_F(MaintenanceOrders, BackPrintThicknessAndPaperRemain) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // 7 answers the printer's media-table values for the record's paper kind
  // and passes the rest of the record through.
  std::vector<std::uint8_t> record(60, 0);
  record[0] = 9;
  record[15] = 16;
  for (int i = 20; i < 56; ++i) record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  record[56] = 1;
  CZELVariant thickness;
  ASSERT_EQ(thickness.Set(7102, 60, 1, record.data()), 0);
  MaintenanceNotice n;
  ASSERT_EQ(Order(7, thickness, &n), 0);
  EXPECT_EQ(n.result, 0);
  ASSERT_EQ(n.info_tag, 7102u);
  ASSERT_EQ(n.info.size(), 60u);
  EXPECT_TRUE(std::equal(record.begin() + 4, record.begin() + 56, n.info.begin() + 4));
  EXPECT_EQ(n.info[2], 0);
  EXPECT_EQ(n.info[56], 0);
  // 8 sends the values to the printer; the reply is cleared.
  ASSERT_EQ(Order(8, thickness, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_TRUE(n.info.empty());
  // Another tag: -1004.
  ASSERT_EQ(Order(7, Param(7103, std::int32_t{0}), &n), -1004);
  ASSERT_EQ(Order(8, Param(7103, std::int32_t{0}), &n), -1004);

  // 17 completes once the status record shows the new count.
  const std::int32_t remain[2] = {0, 50};
  CZELVariant param;
  ASSERT_EQ(param.Set(7110, sizeof remain, 1, remain), 0);
  ASSERT_EQ(Order(17, param, &n), 0);
  EXPECT_EQ(n.result, 0);
  std::int32_t shown = 0;
  const PSPrinterStatus s = Status();
  std::memcpy(&shown, &s.paperSources[0].magazine.nFurther[0], 4);
  EXPECT_EQ(shown, 50);
}

TEST_F(MaintenanceOrders, FilesOfTheControlPcGoToTheClient) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // 38: the software version file; 25: a record file of the requested type.
  MaintenanceNotice n;
  ASSERT_EQ(Order(38, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, 7116u);
  ASSERT_EQ(Order(25, Param(7120, std::int32_t{1}), &n), 0);
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(n.info_tag, 7116u);
  std::vector<std::u16string> sent;
  for (const auto& s : Recorder::Sent())
    if (s.kind == linkhost_standin::SentRequest::kFile) sent.push_back(s.source);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(fs::path(zel::ToUtf8(sent[0])).filename(), "SoftVersion.ini");
  EXPECT_EQ(fs::path(zel::ToUtf8(sent[1])), fs::path(zel::ToUtf8(Unit()->GetWorkingRecordFile(1))));
  // Another tag: the end monitor refuses it.
  ASSERT_EQ(Order(25, Param(7121, std::int32_t{1}), &n), 0);
  EXPECT_EQ(n.result, -1007);
}

TEST_F(MaintenanceOrders, NozzlePatternsPrintAndCountTheirLength) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    std::int32_t source;
    int width;  // 1/360 inch
    const char* pattern;
    std::int32_t length;
  };
  const Case cases[] = {
      {0, 1800, "Nozzle check front 4-5", 2032},
      {0, 2154, "Nozzle check front 6-12", 1397},
      {1, 1800, "Nozzle check rear 4-5", 2032},
      {1, 2877, "Nozzle check rear 6-12", 1397},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) {
      s.page_ms = 300;
      if (c.source == 0) s.upper_width = c.width;
      else s.lower_width = c.width;
    }));
    PSPaperSourceEntry entry{};
    ASSERT_TRUE(printhub_test::WaitUntil(
        [&] {
          Unit()->GetStatusMonitor()->PollPrinterStatus(CStatusMonitor::kAskStatus | CStatusMonitor::kAskPaper);
          Status();  // the unit takes the monitor's record
          Unit()->GetPaperSourceInfo(c.source, &entry);
          return (entry.magazine.nPaperWidth > 1270) == (c.length == 1397);
        },
        std::chrono::seconds(20)))
        << entry.magazine.nPaperWidth << " " << static_cast<int>(entry.byAvailability) << " "
        << entry.magazine.nMagazineID;
    const std::size_t pages = Printed().size();
    const PSPrinterStatus before = Status();
    MaintenanceNotice n;
    ASSERT_EQ(Order(21, Param(7113, c.source), &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(n.info_tag, 0u);
    // Completed only once the page came out.
    const auto printed = Printed();
    ASSERT_EQ(printed.size(), pages + 1);
    ASSERT_FALSE(printed.back().texts.empty());
    EXPECT_EQ(printed.back().texts[0], c.pattern);
    const PSPrinterStatus after = Status();
    const int counter = c.source == 0 ? 2 : 3;
    EXPECT_EQ(after.counters.nValues[counter] - before.counters.nValues[counter], c.length / 10);
  }
}

TEST_F(MaintenanceOrders, APatternCompletesWhateverItsPageTimeAgainstTheStatusPoll) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The status thread polls every round: pages below, at and above it
  // (given against one-second rounds).
  for (std::uint32_t page_ms : {300u, 1000u, 1500u, 2000u, 5000u}) {
    SCOPED_TRACE(page_ms);
    ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) { s.page_ms = Rounds(page_ms); }));
    const std::size_t pages = Printed().size();
    MaintenanceNotice n;
    ASSERT_EQ(Order(21, Param(7113, std::int32_t{0}), &n), 0);
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(Printed().size(), pages + 1);
    // The next order runs at once.
    ASSERT_EQ(Order(16, Param(7201, std::int32_t{9}), &n), 0);
    EXPECT_EQ(n.result, 0);
  }
}

TEST_F(MaintenanceOrders, APatternThePrinterNeverPrintsEndsWithThePrintErrorAfterTheBound) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The page takes ten minutes of real time: at the bound clock speed the
  // five-minute bound passes after a second.
  CMaintenanceClock::SetSpeed(kBoundSpeed);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = 600000; }));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Send(21, Param(7113, std::int32_t{0})), 0);
  MaintenanceNotice n;
  ASSERT_TRUE(Next(&n, std::chrono::seconds(120)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, NearlyFiveMinutes());
  EXPECT_EQ(n.maintenance_id, 21);
  EXPECT_EQ(n.result, -8013);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(2)));  // one notice
}

TEST_F(MaintenanceOrders, APatternCancelledAtThePrinterCancelsTheJobAndCompletes) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = Rounds(12000); }));
  const std::size_t pages = Printed().size();
  ASSERT_EQ(Send(21, Param(7113, std::int32_t{0})), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 1; }, std::chrono::seconds(20)));
  // Cancel pressed at the printer: the wait sends the job cancel.
  ASSERT_TRUE(Emulator().SetStatus(10));
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 10; }, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
  MaintenanceNotice n;
  ASSERT_TRUE(Next(&n, std::chrono::seconds(60)));
  EXPECT_EQ(n.maintenance_id, 21);
  EXPECT_EQ(n.result, 0);
  // The page never came out, well after its time.
  std::this_thread::sleep_for(RoundsMs(13000));
  EXPECT_EQ(Printed().size(), pages);
}

TEST_F(MaintenanceOrders, APrintOrderIsRefusedWhileThePrinterIsBusyOrInError) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  struct Case {
    int status;
    std::int32_t code;
  };
  for (const Case& c : {Case{11, -8014}, Case{9, -8014}, Case{2, -8012}}) {
    SCOPED_TRACE(c.status);
    ASSERT_TRUE(Emulator().SetStatus(c.status));
    ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == c.status; }, std::chrono::seconds(20)));
    const std::size_t pages = Printed().size();
    EXPECT_EQ(Send(21, Param(7113, std::int32_t{0})), c.code);
    MaintenanceNotice n;
    EXPECT_FALSE(Next(&n, std::chrono::seconds(2)));  // no order was started
    EXPECT_EQ(Printed().size(), pages);
  }
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

TEST_F(MaintenanceOrders, APrinterThatDoesNotWakeEndsTheOrderAfterTheBound) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Asleep for good: the five-minute wake-up bound passes after a second
  // at the bound clock speed.
  CMaintenanceClock::SetSpeed(kBoundSpeed);
  ASSERT_TRUE(Emulator().SetStatus(224));
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 224; }, std::chrono::seconds(20)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(20, nullptr), -9009);
  EXPECT_GE(std::chrono::steady_clock::now() - start, NearlyFiveMinutes());
  MaintenanceNotice n;
  ASSERT_TRUE(Next(&n, std::chrono::seconds(10)));
  EXPECT_EQ(n.maintenance_id, 20);
  EXPECT_EQ(n.result, -9009);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

// The status thread polls every half second: checkups below, at and above
// it (the parameter: the length against a 2-second poll).
class CheckupLength : public MaintenanceOrders, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  CheckupLength() { status_poll_ms_ = 500; }
};

TEST_P(CheckupLength, TheCheckupEndsWhateverItsLengthAgainstTheStatusPoll) {
  linkhost_standin::Recorder::RegisterTerminal(requester_.nClientIP);
  ASSERT_TRUE(Emulator().Update([&](qm_emu::ControlSettings& s) { s.checkup_ms = GetParam() * 500 / 2000; }));
  const std::size_t seen = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
  // The printer's state in the record while the completion notice reaches
  // the PC: a PC that asks at once sees the printer idle.
  std::atomic<std::int32_t> at_notice{-1};
  Recorder::SetOnDelivered([&](const linkhost_standin::SentRequest& sent) {
    if (sent.command != ZELCOM_CMD_NOTIFY_MAINTENANCE || sent.address != requester_.nClientIP) return;
    PSPrinterStatus record{};
    CPrinterUnitCtrl* unit = Unit();
    if (unit && unit->GetPrinterStatus(&record) == 0) at_notice = record.nInnerState;
  });
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  MaintenanceNotice n;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen, &n, std::chrono::seconds(60)));
  EXPECT_EQ(n.result, 0);
  EXPECT_EQ(at_notice.load(), 0);
  EXPECT_EQ(Status().nInnerState, 0);
  Recorder::SetOnDelivered({});
  EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
}

INSTANTIATE_TEST_SUITE_P(MaintenanceOrders, CheckupLength, ::testing::Values(300u, 1000u, 2000u, 5000u));

TEST_F(MaintenanceOrders, BackPrintTestPrintsItsLinesAtTheConfiguredOffsets) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.page_ms = 300; }));
  const std::size_t pages = Printed().size();
  MaintenanceNotice n;
  ASSERT_EQ(Order(9, Param(7103, std::int32_t{0}), &n), 0);
  EXPECT_EQ(n.result, 0);
  const auto printed = Printed();
  ASSERT_EQ(printed.size(), pages + 1);
  ASSERT_EQ(printed.back().texts.size(), 3u);
  // The two lines replaced the blanks from the start of their fields.
  for (int i = 1; i <= 2; ++i) {
    const std::string& line = printed.back().texts[static_cast<std::size_t>(i)];
    EXPECT_EQ(line.size(), 64u);
    EXPECT_NE(line.front(), ' ') << line;
  }
  // No copy is left in the temporary folder.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(printhub_test::DataFolder(3), ec))
    EXPECT_NE(e.path().extension(), "") << e.path();
}

TEST_F(MaintenanceOrders, PaperEndDuringAPatternPrintEndsItWithAPrintError) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // The page lasts six status rounds: the test sees it printing and puts
  // the paper end in before it is out.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
    s.page_ms = Rounds(6000);
    s.paper_end = qm_emu::PaperEnd::kUpper;
  }));
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 14; }, std::chrono::seconds(20)));
  // A print while the paper is out is refused before it starts.
  MaintenanceNotice n;
  EXPECT_EQ(Send(21, Param(7113, std::int32_t{0})), -8013);
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 0; }, std::chrono::seconds(20)));
  seen_ = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
  ASSERT_EQ(Send(21, Param(7113, std::int32_t{0})), 0);
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 1; }, std::chrono::seconds(20)));
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == 14; }, std::chrono::seconds(20)));
  ASSERT_TRUE(Emulator().SetPaperEnd(qm_emu::PaperEnd::kNone));
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 21);
  EXPECT_EQ(n.result, -8013);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(2)));  // one notice
}

TEST_F(MaintenanceOrders, CleaningsCompleteAfterBusyThenIdle) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(3000); }));
  for (std::int32_t id : {22, 23, 46}) {
    SCOPED_TRACE(id);
    const std::uint8_t record[6] = {1, 0, 0, 0, 0, 0};
    CZELVariant param;
    ASSERT_EQ(param.Set(7114, 6, 1, record), 0);
    const std::int32_t before = Status().counters.nValues[0];
    const auto start = std::chrono::steady_clock::now();
    MaintenanceNotice n;
    ASSERT_EQ(Order(id, &param, &n), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, RoundsMs(2500));
    EXPECT_EQ(n.result, 0);
    EXPECT_EQ(Status().nInnerState, 0);
    EXPECT_EQ(Status().counters.nValues[0], before);  // no cleaning state: not counted
  }
}

TEST_F(MaintenanceOrders, AnAidWarningEndsTheNozzleChecks) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(3000); }));
  // Without a warning: after busy then idle, with the printer's result.
  MaintenanceNotice n;
  ASSERT_EQ(Order(20, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  ASSERT_TRUE(Emulator().SetWarnings({0x21}));
  for (std::int32_t id : {19, 20}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Order(id, nullptr, &n), 0);
    EXPECT_EQ(n.result, -8016);
  }
  ASSERT_TRUE(Emulator().SetWarnings({}));
}

// A shut-down order completes once the printer shows its shut-down state;
// the terminate after it powers the control PC off only after ID 3 (the
// printer information names a control PC, the configuration allows it).
class ShutDownOrders : public MaintenanceOrders, public ::testing::WithParamInterface<std::pair<std::int32_t, int>> {};

TEST_P(ShutDownOrders, CompleteInTheShutDownState) {
  const auto [id, power_offs] = GetParam();
  std::atomic<int> powered_off{0};
  zel::ReplaceSystemPowerOff([&] {
    ++powered_off;
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(StartUp());
  ASSERT_NE(Status().controlPc.byFlag, 0);
  MaintenanceNotice n;
  // The system shut-downs follow the mechanism's, which closes the work.
  if (id != 2) {
    ASSERT_EQ(Order(2, nullptr, &n), 0);
    EXPECT_EQ(n.result, 0);
  }
  ASSERT_EQ(Order(id, nullptr, &n), 0);
  EXPECT_EQ(n.result, 0);
  // The mechanism's shut-down ends at 242, the system's at 240.
  const int expected = id == 2 ? 242 : 240;
  EXPECT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState == expected; }, std::chrono::seconds(20)))
      << Status().nInnerState;
  EXPECT_EQ(powered_off.load(), 0);
  ASSERT_EQ(ZEL_PS_TerminateMaintenance(kPrinter, &requester_), 0);
  EXPECT_EQ(powered_off.load(), power_offs);
}

INSTANTIATE_TEST_SUITE_P(MaintenanceOrders, ShutDownOrders,
                         ::testing::Values(std::pair{2, 0}, std::pair{39, 0}, std::pair{3, 1}));

TEST_F(MaintenanceOrders, ADueNoticeGoesFirstThenTheOrderRuns) {
  const std::u16string key = u"Control Panel\\International\\Geo";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"Nation", zel::RegValue::String(u"104")),
            zel::RegResult::Ok);
  ASSERT_NO_FATAL_FAILURE(StartUp());
  CNotificationFrequencyControl* frequency = Unit()->GetNotificationFrequencyControl();
  ASSERT_NE(frequency, nullptr);
  ASSERT_EQ(frequency->SetNotificationTimeNow(), 0);
  ASSERT_TRUE(frequency->IsNotificationDue());
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = Rounds(3000); }));
  const std::uint8_t record[6] = {1, 0, 0, 0, 0, 0};
  CZELVariant param;
  ASSERT_EQ(param.Set(7114, 6, 1, record), 0);
  ASSERT_EQ(Send(22, &param), 0);
  ASSERT_TRUE(printhub_test::WaitUntil(
      [&] { return printhub_test::Has(printhub_test::NotifiedEvents(requester_.nClientIP), 2350); },
      std::chrono::seconds(20)));
  // Held until the operator answers the notice.
  MaintenanceNotice n;
  EXPECT_FALSE(Next(&n, std::chrono::seconds(2)));
  const PSReplyRecord reply{2350, 1, 0};
  ASSERT_EQ(ZEL_PS_ReceiveReply(kPrinter, &requester_, &reply), 0);
  ASSERT_TRUE(Next(&n));
  EXPECT_EQ(n.maintenance_id, 22);
  EXPECT_EQ(n.result, 0);
}

TEST_F(MaintenanceOrders, AbortAndTerminateEndAWaitingOrder) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // A cleaning that lasts a minute.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.operation_ms = 60000; }));
  const std::uint8_t record[6] = {1, 0, 0, 0, 0, 0};
  CZELVariant param;
  ASSERT_EQ(param.Set(7114, 6, 1, record), 0);
  MaintenanceNotice n;
  ASSERT_EQ(Send(22, param), 0);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));
  ASSERT_EQ(Abort(23), 0);  // another ID: no effect
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));
  ASSERT_EQ(Abort(22), 0);
  ASSERT_TRUE(Next(&n, std::chrono::seconds(10)));
  EXPECT_EQ(n.maintenance_id, 22);
  EXPECT_EQ(n.result, -8009);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));  // one error notice

  // The printer keeps showing idle: the mechanism shut-down never ends,
  // until the client ends its session.
  ASSERT_TRUE(Emulator().SetStatus(0));
  ASSERT_EQ(Send(2, nullptr), 0);
  EXPECT_FALSE(Next(&n, std::chrono::seconds(1)));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ZEL_PS_TerminateMaintenance(kPrinter, &requester_), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(Next(&n, std::chrono::seconds(10)));
  EXPECT_EQ(n.maintenance_id, 2);
  EXPECT_EQ(n.result, -8009);
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

// The process's threads but the RPC run time's call threads, whose pool
// grows for concurrent calls and shrinks only after a long idle time.
std::size_t Threads() {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    ++n;
  const std::size_t calls = zel::rpc::ServerGetLoad().call_threads;
  return n > calls ? n - calls : 0;
}

TEST_F(MaintenanceOrders, StoppingTheServerLeavesNoThreadOfARunningOrder) {
  const std::size_t baseline = Threads();
  const std::u16string key = u"Control Panel\\International\\Geo";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"Nation", zel::RegValue::String(u"104")),
            zel::RegResult::Ok);
  ASSERT_NO_FATAL_FAILURE(StartUp());
  const std::size_t started = Threads();
  // An order whose end monitor waits: the printer keeps showing idle.
  ASSERT_TRUE(Emulator().SetStatus(0));
  ASSERT_EQ(Send(2, nullptr), 0);
  // An ink-using order held by its reply waiter: the notice is due and the
  // operator has not answered yet.
  ASSERT_EQ(Unit()->GetNotificationFrequencyControl()->SetNotificationTimeNow(), 0);
  const std::uint8_t record[6] = {1, 0, 0, 0, 0, 0};
  CZELVariant param;
  ASSERT_EQ(param.Set(7114, 6, 1, record), 0);
  ASSERT_EQ(Send(22, &param), 0);
  Unit()->GetTarnErrorCtrl()->SetErrorDetail(2350, 0, requester_.nClientIP);
  // A universal order.
  std::vector<std::uint8_t> universal(192, 0);
  const std::uint32_t header[3] = {192, 0x40000, kPrinter};
  std::memcpy(universal.data(), header, sizeof header);
  CZELVariant order;
  ASSERT_EQ(order.Set(10021, 192, 1, universal.data()), 0);
  ASSERT_EQ(ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, 0x10000014,
                                         static_cast<const std::uint8_t*>(order.GetBlock()),
                                         static_cast<std::uint32_t>(order.GetBlockSize())),
            0);
  const std::size_t running = Threads();
  ASSERT_GE(running, started + 2);
  const auto start = std::chrono::steady_clock::now();
  CPrinterUnitOwner::get().StopAtExit();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The orders' threads are gone, and with the units their status and
  // image threads.
  EXPECT_TRUE(printhub_test::WaitUntil([&] { return Threads() + 2 <= started; }, std::chrono::seconds(20)))
      << Threads() << " threads, " << baseline << " before, " << started << " started, " << running << " running";
  ASSERT_TRUE(Emulator().SetStatus(std::nullopt));
}

TEST_F(MaintenanceOrders, OrdersWithoutAnOperationAreNotRunHere) {
  ASSERT_NO_FATAL_FAILURE(StartUp());
  // Neither a regular nor a service-support ID.
  for (std::int32_t id : {0, 1000}) EXPECT_EQ(Send(id, nullptr), -1007) << id;
}

// The maintenance clock fast enough for the checkup's half-hour bound to
// pass in a second and a half.
class CheckupBound : public printhub_test::MaintenanceSession {
 protected:
  static constexpr int kSpeed = 1200;
  static constexpr auto kBoundMs = std::chrono::milliseconds(30 * 60 * 1000 / kSpeed);
  CheckupBound() : MaintenanceSession(kSpeed) {}
};

TEST_F(CheckupBound, ACheckupThatNeverEndsIsReportedFailedAfterTheBound) {
  linkhost_standin::Recorder::RegisterTerminal(requester_.nClientIP);
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 600000; }));
  const std::size_t seen = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  MaintenanceNotice n;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen, &n, std::chrono::seconds(60)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, kBoundMs - std::chrono::milliseconds(50));
  EXPECT_EQ(n.result, -8017);
  EXPECT_EQ(Status().nInnerState, 5);  // the printer is still at it
  EXPECT_FALSE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen + 1, &n, std::chrono::seconds(5)));
}

// A checkup reported failed stays failed: the printer that finishes its
// start-up after the bound sends no second completion, and the terminate
// abandons the checkup instead of making the printer printable; the next
// checkup completes once.
TEST_F(CheckupBound, APrinterThatEndsItsCheckupAfterTheFailureSendsNoSecondCompletion) {
  linkhost_standin::Recorder::RegisterTerminal(requester_.nClientIP);
  // A start-up that outlasts the bound by two thirds of it.
  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) {
    s.checkup_ms = static_cast<std::uint32_t>(kBoundMs.count() * 5 / 3);
  }));
  const std::size_t seen = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  MaintenanceNotice n;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen, &n, std::chrono::seconds(60)));
  EXPECT_EQ(n.result, -8017);
  // The printer is idle again well after its start-up.
  EXPECT_TRUE(printhub_test::WaitUntil([&] { return Status().nInnerState != 5; }, std::chrono::seconds(30)))
      << Status().nInnerState;
  EXPECT_FALSE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, seen + 1, &n, std::chrono::seconds(3)))
      << "a second completion, result " << n.result;
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  EXPECT_EQ(Status().nServerState, static_cast<std::uint32_t>(PSState_WaitingStartWork));

  ASSERT_TRUE(Emulator().Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 300; }));
  const std::size_t again = printhub_test::MaintenanceNotices(requester_.nClientIP).size();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, again, &n, std::chrono::seconds(60)));
  EXPECT_EQ(n.result, 0);
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  EXPECT_EQ(Status().nServerState, static_cast<std::uint32_t>(PSState_Printable));
  EXPECT_FALSE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, again + 1, &n, std::chrono::seconds(3)));
}

TEST(MaintenanceWorkFile, OnlyABareNameInsideTheTemporaryFolder) {
  zel::test::StagedRoot root;
  std::u16string path;
  ASSERT_EQ(CMaintenanceObj::BuildWorkFilePath(u"update.zip", &path), 0);
  EXPECT_EQ(fs::path(zel::ToUtf8(path)).parent_path(), fs::weakly_canonical(printhub_test::DataFolder(3)));
  for (const char16_t* bad : {u"..\\x", u"../x", u"a/b", u"", u"..", u".", u"C:x", u"\\etc\\passwd"})
    EXPECT_EQ(CMaintenanceObj::BuildWorkFilePath(bad, &path), -1004) << zel::ToUtf8(bad);
}

}  // namespace
