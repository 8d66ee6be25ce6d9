// A client's checkup over RPC against the printer emulator: the printer
// goes through its start-up while the unit fetches and backs up its flash
// data, expands the correction tables and copies the version file; the
// client is told and the printer becomes printable. Also the maintenance
// facade's status, magazine and firmware answers of a started printer,
// and a checkup whose client cannot be told.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "link/standin/recording_com_server.h"
#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "platform/atomic_file.h"
#include "platform/system_control.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_stubs.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_owner.h"
#include "printhub/service/pss_service_module.h"
#include "printhub/service/rpc_pss_service.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using linkhost_standin::Recorder;

namespace {

constexpr std::int32_t kPrinter = 7;

class CheckupRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    printhub_test::WritePrinterInfo(kPrinter);
    // Quick status polls; the slow start-up scales with them.
    printhub_test::QuickStatusPolls();
    queue_ = printhub_test::EmulatedPrinter(printhub_test::PrinterRecord(kPrinter, u"QM-8200 Queue"));
    // The checkup's end monitor polls as often as the status thread.
    CMaintenanceClock::SetSpeed(2000 / printhub_test::kQuickPollMs);
    Recorder::Reset();
    ASSERT_EQ(CNotifyStatus::get().Initialize(), 0);
    CPssServiceModule module;
    ASSERT_EQ(module.PreMessageLoop(0), kPssOk);
    ASSERT_EQ(CRpcPssService::GetInstance()->Listen(1, 1234, true), 1);
    info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
    ASSERT_EQ(client_.Binding(info_, &g_hPrintServerBinding), 1);
  }
  void TearDown() override {
    CMaintenanceClock::SetSpeed(1);
    client_.Finalize(true);
    CRpcPssService::GetInstance()->Finalize(true);
    // The unit lives until the process ends; its status thread must not
    // poll the printer while the libraries' data go at exit.
    if (auto* unit = dynamic_cast<CPrinterUnitCtrl*>(CPrinterUnitOwner::get().GetPrinterUnit(kPrinter))) {
      if (CStatusMonitor* monitor = unit->GetStatusMonitor()) {
        monitor->StopMonitoring();
        monitor->PollPrinterStatus(0);  // returns once a poll under way has ended
      }
    }
    Recorder::Reset();
    printhub_test::QuickStatusPolls(2000);
  }

  std::int32_t State() {
    PSPrinterStatus status{};
    EXPECT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_STATE), 0);
    return static_cast<std::int32_t>(status.nServerState);
  }
  std::string Serial() {
    PSPrinterStatus status{};
    EXPECT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL), 0);
    return zel::ToUtf8(zel::U16Field(status.printer.szSerialNo, 16));
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  PSRequester requester_{0x0A000002};
  CRpcBindingInfo info_;
  CRpcClient client_;
};

TEST_F(CheckupRoad, CheckupTakesThePrinterFromItsStartUpToPrintable) {
  Recorder::RegisterTerminal(requester_.nClientIP);
  printhub_test::SlowPrinterStartUp();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);  // starts the core too
  EXPECT_EQ(State(), PSState_StartingWork);
  const PSRequester other{0x0A000009};
  EXPECT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &other, 0), -8004);  // another client's checkup
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);

  printhub_test::MaintenanceNotice notice;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, 0, &notice));
  EXPECT_EQ(notice.maintenance_id, 1);
  EXPECT_EQ(notice.printer, kPrinter);
  EXPECT_EQ(notice.result, 0);
  ASSERT_EQ(notice.info.size(), 4u);
  std::int32_t saved = 0;
  std::memcpy(&saved, notice.info.data(), 4);
  EXPECT_EQ(saved, 1);  // new flash data were saved
  EXPECT_EQ(State(), PSState_StartingWork);

  // The flash data: fetched, backed up, the correction tables expanded.
  const std::string serial = Serial();
  ASSERT_FALSE(serial.empty());
  const fs::path data = printhub_test::DataFolder(2), backup = printhub_test::DataFolder(15);
  for (const char* number : {"0101", "0102", "0201", "0202", "0301", "0302"}) {
    std::string delivered, expanded;
    ASSERT_TRUE(zel::ReadWholeFile(backup / ("PrinterCorrect_" + std::string(number) + "_" + serial + ".da_"),
                                   &delivered))
        << number;
    ASSERT_TRUE(zel::ReadWholeFile(data / ("PrinterCorrect_" + std::string(number) + "_" + serial + ".dat"),
                                   &expanded))
        << number;
    EXPECT_EQ(delivered.size(), 0x200u);
    EXPECT_EQ(expanded.size(), 100u + 512 * 6 * 23 + 14);  // the expanded form
    EXPECT_TRUE(fs::exists(data / ("ColorInfo_" + std::string(number) + "_" + serial + ".dat")));
  }
  EXPECT_TRUE(fs::exists(backup / ("PrinterSHM_0001_" + serial + ".dat")));
  EXPECT_TRUE(fs::exists(data / ("GrayAdjustment_0001_" + serial + ".dat")));
  // The version file copied under the serial number.
  std::string copy, source;
  ASSERT_TRUE(zel::ReadWholeFile(backup / ("ZEL_Version_" + serial + ".ini"), &copy));
  ASSERT_TRUE(zel::ReadWholeFile(root_.InstallFolder() / "Controller" / "SoftVersion.ini", &source));
  EXPECT_EQ(copy, source);

  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_Printable);
  PSPrinterStatus status{};
  ASSERT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL), 0);
  EXPECT_EQ(status.nSecondValue, 0);  // nobody holds the printer now
  // The printer is up (the record shows it once the status thread has
  // completed the checkup, which it told the client just before).
  EXPECT_TRUE(printhub_test::WaitUntil(
      [&] {
        return ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL) == 0 &&
               status.nInnerState == 0;
      },
      std::chrono::seconds(30)));
  // Printable: a further checkup is refused.
  EXPECT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), -8004);

  // Maintenance around an order the engine cannot run: refused before the
  // printer's state moves.
  ASSERT_EQ(ZEL_PS_StartMaintenance(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_Printable | PSState_Maintaining);
  CZELVariant order;
  ASSERT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, 1000, 0, nullptr, &order), 0);
  EXPECT_EQ(ZEL_PS_ExecuteMaintenance(&requester_, static_cast<const std::uint8_t*>(order.GetBlock()),
                                      static_cast<std::uint32_t>(order.GetBlockSize())),
            -1007);
  EXPECT_EQ(State(), PSState_Printable | PSState_Maintaining);
  ASSERT_EQ(ZEL_PS_TerminateMaintenance(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_Printable);
}

TEST_F(CheckupRoad, AnAbortOrderEndsTheRunningCheckupOrder) {
  Recorder::RegisterTerminal(requester_.nClientIP);
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  // The abort record names the printer and the maintenance to abort.
  std::uint8_t record[40] = {};
  const std::int32_t printer = kPrinter, maintenance = 1;
  std::memcpy(record + 8, &printer, 4);
  std::memcpy(record + 32, &maintenance, 4);
  CZELVariant abort;
  ASSERT_EQ(abort.Set(10001, sizeof record, 1, record), 0);
  ASSERT_EQ(ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, 0x20000003,
                                         static_cast<const std::uint8_t*>(abort.GetBlock()),
                                         static_cast<std::uint32_t>(abort.GetBlockSize())),
            0);
  printhub_test::MaintenanceNotice notice;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, 0, &notice));
  EXPECT_EQ(notice.maintenance_id, 1);
  EXPECT_EQ(notice.result, -8009);  // aborted
  // The abort order's ID marks an order that came by UDP: it gets no notice
  // of its own (its object completed long before the maintenance notice).
  for (const auto& sent : Recorder::Sent()) EXPECT_NE(sent.command, 0x20000003);
  IPrinterUnitFacade* unit = CPrinterUnitOwner::get().GetPrinterUnit(kPrinter);
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->IsCheckupDone());  // the printer-side work never ran
}

TEST_F(CheckupRoad, ACheckupNeedsAClientThatHoldsThePrinter) {
  const PSRequester server{0};
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &server), 0);
  // The notice would have nowhere to go: no order is made.
  EXPECT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &server, 0), -1999);
  EXPECT_EQ(State(), PSState_StartingWork);
  // Ending it before the printer-side work abandons it.
  EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &server), 0);
  EXPECT_EQ(State(), PSState_WaitingStartWork);
}

TEST_F(CheckupRoad, ACheckupWhoseClientCannotBeToldIsAbandoned) {
  // The client does not answer: its notice cannot be delivered.
  Recorder::SetPeerResult(requester_.nClientIP, -7003);
  printhub_test::SlowPrinterStartUp();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  IPrinterUnitFacade* unit = CPrinterUnitOwner::get().GetPrinterUnit(kPrinter);
  ASSERT_NE(unit, nullptr);
  // The printer-side work runs, then the completion cannot be told: the
  // checkup is abandoned and its new flash data removed again, so the next
  // checkup fetches them. (Done and cleared again may pass between two looks:
  // the wait is for what the abandonment leaves.)
  const std::string serial = Serial();
  const fs::path correction = printhub_test::DataFolder(2) / ("PrinterCorrect_0101_" + serial + ".dat");
  ASSERT_TRUE(printhub_test::WaitUntil(
      [&] {
        return (State() & ~PSState_EventOccurs) == PSState_WaitingStartWork && !unit->IsCheckupDone() &&
               !fs::exists(correction);
      },
      std::chrono::seconds(120)));
  // Ending it afterwards is the state machine's to answer (the client still
  // holds the printer there); it changes nothing; a new checkup can start.
  EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_WaitingStartWork);
  EXPECT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
}

TEST_F(CheckupRoad, OnlyTheClientsOwnUnfinishedCheckupIsAbandoned) {
  const PSRequester other{0x0A000009};
  Recorder::RegisterTerminal(requester_.nClientIP);
  printhub_test::SlowPrinterStartUp();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  // Another client's TerminateCheckup during the checkup leaves it running.
  EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &other), -8004);
  printhub_test::MaintenanceNotice notice;
  ASSERT_TRUE(printhub_test::WaitMaintenanceNotice(requester_.nClientIP, 0, &notice));
  EXPECT_EQ(notice.result, 0);
  EXPECT_EQ(State(), PSState_StartingWork);
  // Nor does it after the checkup completed, before its client ends it.
  EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &other), -8004);
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(State(), PSState_Printable);

  // After the checkup has ended, a stray or repeated TerminateCheckup is
  // refused and the printer stays printable.
  for (const PSRequester& who : {other, requester_, PSRequester{0x0A000003}}) {
    EXPECT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &who), -8004) << who.nClientIP;
    EXPECT_EQ(State(), PSState_Printable) << who.nClientIP;
  }
  ASSERT_EQ(ZEL_PS_ReserveSendPrintData(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_ReceivingData);
}

TEST_F(CheckupRoad, TheRecordShowsThePrinterUpOnceTheCheckupIsComplete) {
  // A client that reads the record instead of waiting for the notice.
  printhub_test::SlowPrinterStartUp();
  ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
  ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
  PSPrinterStatus status{};
  auto inner = [&](std::int32_t want) {
    return ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL) == 0 && status.nInnerState == want;
  };
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return inner(5); }, std::chrono::seconds(30)));  // the start-up
  ASSERT_TRUE(printhub_test::WaitUntil([&] { return inner(0); }, std::chrono::seconds(60)));  // up again
  // Ended at once, the checkup is complete: the printer is printable.
  ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
  EXPECT_EQ(State(), PSState_Printable);
}

TEST_F(CheckupRoad, ACancelNoticeToNoRegisteredPcLeavesTheCheckupOpen) {
  // No operator PC is registered: the cancel of an unknown order is told
  // to every PC there is, which is none. Nothing was undelivered.
  ASSERT_EQ(State(), PSState_WaitingStartWork);  // starts the core
  char16_t id[kPSProductIdChars] = {};
  zel::U16Copy(id, kPSProductIdChars, u"NO-SUCH-ORDER");
  char16_t text[kPSCancelTextChars] = {};
  ASSERT_EQ(ZEL_PS_CancelProductPrint(kPrinter, &requester_, static_cast<PSCancelKind>(0), id, text), 0);
  PSPrinterStatus status{};
  ASSERT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL), 0);
  EXPECT_EQ(status.nEventCount, 0);
  EXPECT_EQ(status.nServerState, static_cast<std::uint32_t>(PSState_WaitingStartWork));
  EXPECT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
}

TEST_F(CheckupRoad, StatusMagazinesAndFirmwareOfAStartedPrinter) {
  PSPrinterStatus status{};
  std::memset(&status, 0x5A, sizeof status);
  ASSERT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_EVENTS), 0);  // starts the core
  EXPECT_EQ(status.nEventCount, 0);
  EXPECT_EQ(status.nServerState, 0x5A5A5A5Au);  // only the event section is written
  EXPECT_EQ(status.progress.nPrintedPage, 0x5A5A5A5A);
  EXPECT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, static_cast<PSStatusKind>(3)), -1004);
  EXPECT_EQ(State(), PSState_WaitingStartWork);
  ASSERT_EQ(ZEL_PS_GetPrinterStatus(kPrinter, &requester_, &status, PS_STATUS_ALL), 0);
  EXPECT_EQ(status.nFirstValue, 0x40000);
  EXPECT_EQ(status.printer.nPrinterID, kPrinter);

  PSMagazineList list{};
  ASSERT_EQ(ZEL_PS_GetMagazineList(kPrinter, &requester_, &list), 0);
  EXPECT_EQ(list.entries[0].nMagazineID, 0x200);
  EXPECT_EQ(list.entries[0].nFurther[3], 65000);  // a full Glossy roll
  PSFirmwareVersion version{};
  ASSERT_EQ(ZEL_PS_GetFirmwareVersionInfo(kPrinter, &requester_, &version), 0);
  EXPECT_EQ(std::string(version.szVersion, 16), "A115FC0102030001");
  EXPECT_EQ(ZEL_PS_GetFirmwareVersionInfo(99, &requester_, &version), -8000);
  EXPECT_EQ(ZEL_PS_GetMagazineList(99, &requester_, &list), -1007);

  PSControlPcRecord pc{};
  ASSERT_EQ(ZEL_PS_GetControlPcInfo(&pc), 0);
  EXPECT_EQ(pc.byFlag, 1);
  EXPECT_EQ(pc.nValues[0], kPrinter);
  // Discovery sends the control PC's information to the asking client.
  ASSERT_EQ(ZEL_PS_DiscoveryServer(&requester_), 0);
  if (pc.nIP != 0x7F000001) {
    auto sent = Recorder::Delivered(ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, requester_.nClientIP);
  }

  // A universal order is answered on its own thread.
  std::uint8_t record[40] = {};
  const std::int32_t printer = kPrinter;
  std::memcpy(record + 8, &printer, 4);
  CZELVariant order;
  ASSERT_EQ(order.Set(10100, sizeof record, 1, record), 0);
  ASSERT_EQ(ZEL_PS_ExecuteUniversalOrder(requester_.nClientIP, 0x40000, 0x10000099,
                                         static_cast<const std::uint8_t*>(order.GetBlock()),
                                         static_cast<std::uint32_t>(order.GetBlockSize())),
            0);
  ASSERT_TRUE(printhub_test::WaitUntil([] { return !Recorder::Delivered(0x10000099).empty(); },
                                       std::chrono::seconds(10)));
  EXPECT_EQ(Recorder::Delivered(0x10000099)[0].address, requester_.nClientIP);

  // The control PC's clock, through the platform function.
  std::vector<std::int64_t> clock;
  zel::ReplaceSystemClockSetter([&](std::int64_t t) {
    clock.push_back(t);
    return 0;
  });
  const std::int64_t when = 1767225600;
  EXPECT_EQ(ZEL_PS_SetTime(&when), 0);
  zel::ReplaceSystemClockSetter(nullptr);
  EXPECT_EQ(clock, std::vector<std::int64_t>{when});
}

}  // namespace
