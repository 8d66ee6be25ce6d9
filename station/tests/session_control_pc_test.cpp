// The printer session against a real control PC on this computer (print
// server, printer emulator, event relay): the lock rules with keys of
// several requesters, a checkup that loses its control PC, a checkup of a
// printer that another requester is starting, the printer search and the
// control PC's clock.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_core_facade.h"
#include "station/client_maintenance_manager.h"
#include "station/printer_sessions.h"
#include "station/status_core.h"
#include "station/tests/control_pc_fixture.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;

namespace {

class SessionControlPc : public stationtest::ControlPcFixture {
 protected:
  SessionControlPc() {
    list_at_setup_ = true;
    page_ms_ = 2000;
    end_monitor_poll_ms_ = status_poll_ms_;
  }
  void ReleaseModule() override { CZELClientCoreFacade::GetInstance().QuitClientModule(); }

  void StartModule() {
    ASSERT_EQ(CZELClientCoreFacade::GetInstance().InitClientModule(1), 0);
    manager_ = CZELClientCoreFacade::GetInstance().GetMaintenanceManager();
    ASSERT_TRUE(manager_);
  }
  void TearDown() override {
    manager_.reset();
    ControlPcFixture::TearDown();
  }
  std::shared_ptr<CZELClientPrinterMaintenance> Session() { return PrinterMaintenances().Get(printer_); }

  // This PC's own checkup, key -1, as ZEL_ClientLock, ZEL_ClientCheckup and
  // ZEL_ClientUnlock run it.
  void CheckupByThisPc() {
    ASSERT_EQ(manager_->LockPrinter(printer_, 0, -1), 0) << Lines("Lock");
    ASSERT_EQ(Session()->Checkup(0, -1), 0) << Lines("Checkup");
    ASSERT_EQ(Session()->Unlock(0, -1), 0);
    ASSERT_TRUE(WaitFor([&] { return State() == 0x10; }, std::chrono::seconds(60))) << State();
  }
  std::uint32_t State() {
    CZELVariant v;
    v.SetTag(1003);
    std::uint32_t state = 0xFFFFFFFFu;
    if (StatusCore_GetStatusDirectly(printer_, &v) == 0 && v.GetData()) std::memcpy(&state, v.GetData(), 4);
    return state;
  }
  // The print server's test client as another requester or as this PC.
  int Client(std::vector<std::string> args) {
    args.insert(args.begin(), Bin("printhub_test_client"));
    Child c(args);
    std::string out;
    while (auto line = c.ReadLine(std::chrono::seconds(180))) out += *line + "\n";
    const auto rc = c.Wait(std::chrono::seconds(60));
    client_output_ = out;
    return rc.value_or(-1);
  }
  std::size_t Calls(const char* procedure) {
    return Count(TraceLog(), std::string("CRpcPssService::") + procedure + " in:");
  }

  std::shared_ptr<CZELClientMaintenanceManager> manager_;
  std::string client_output_;
};

TEST_F(SessionControlPc, LockRulesWithTheKeysOfSeveralRequesters) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  ASSERT_NO_FATAL_FAILURE(CheckupByThisPc());
  auto session = Session();
  const std::string printer = std::to_string(printer_);

  // The holder's key again, another key: refused here, without a request.
  ASSERT_EQ(session->Lock(1, -1), 0);
  struct Case {
    const char* what;
    std::function<int()> call;
    int expected;
  };
  const Case cases[] = {
      {"same key again", [&] { return session->Lock(1, -1); }, -5010},
      {"another key", [&] { return session->Lock(1, 3); }, -8004},
      {"unlock with another key", [&] { return session->Unlock(1, 3); }, -5001},
      {"unlock of a free type", [&] { return session->Unlock(3, -1); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  EXPECT_TRUE(session->IsLockHeld(1));
  ASSERT_EQ(session->Unlock(1, -1), 0);
  ASSERT_TRUE(WaitFor([&] { return Calls("ZEL_PS_CompleteSendPrintData") == 1; }));
  EXPECT_EQ(Calls("ZEL_PS_ReserveSendPrintData"), 1u);
  EXPECT_EQ(Calls("ZEL_PS_TerminateMaintenance"), 0u);

  // The print server holds a reservation of this PC that the session does
  // not know: the lock is refused and names the corruption.
  ASSERT_EQ(Client({"reserve", printer, "127.0.0.1"}), 0) << client_output_;
  EXPECT_EQ(session->Lock(1, -1), -5008);
  EXPECT_FALSE(session->IsLockHeld(1));
  // The trace collector writes the log a moment after the call.
  EXPECT_TRUE(WaitFor([&] { return !Lines("Printer lock state corrupted.").empty(); }));
  // Another requester's reservation is a plain refusal.
  ASSERT_EQ(Client({"complete", printer, "127.0.0.1"}), 0) << client_output_;
  ASSERT_EQ(Client({"reserve", printer, "10.9.8.7"}), 0) << client_output_;
  EXPECT_EQ(session->Lock(1, -1), -8004);
  ASSERT_EQ(Client({"complete", printer, "10.9.8.7"}), 0) << client_output_;

  // Maintenance and print data held at once; the control PC becomes
  // unreachable: an unlock answers 0 and frees the key, and UnlockAll
  // frees every type whatever the print server answers.
  ASSERT_EQ(session->Lock(3, -1), 0);
  ASSERT_EQ(session->Lock(1, -1), 0);
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  ASSERT_TRUE(WaitFor([&] { return StatusCore_IsReachable(printer_) == 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(session->Unlock(1, -1), 0);
  EXPECT_FALSE(session->IsLockHeld(1));
  EXPECT_TRUE(WaitFor([&] { return !Lines("Unlock Error Throu. (NetworkErr) errCode[-7004]").empty(); }))
      << Lines("Unlock");
  EXPECT_TRUE(session->IsLockHeld(3));
  EXPECT_EQ(session->UnlockAll(), 0);
  for (int type = 0; type < 4; ++type) EXPECT_FALSE(session->IsLockHeld(type)) << type;
}

// The control PC is back but the periodic reachability probe has not seen
// it yet: the release of the print data reservation still reaches the print
// server, which leaves receiving data.
TEST_F(SessionControlPc, AReleaseRightAfterTheControlPcIsBackReachesThePrintServer) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  ASSERT_NO_FATAL_FAILURE(CheckupByThisPc());
  auto session = Session();
  ASSERT_EQ(session->Lock(1, -1), 0);
  ASSERT_TRUE(WaitFor([&] { return Calls("ZEL_PS_ReserveSendPrintData") == 1; }));
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  ASSERT_TRUE(WaitFor([&] { return StatusCore_IsReachable(printer_) == 0; }, std::chrono::seconds(60)));
  ASSERT_NO_FATAL_FAILURE(StartRelay());
  EXPECT_EQ(session->Unlock(1, -1), 0);
  EXPECT_FALSE(session->IsLockHeld(1));
  EXPECT_TRUE(WaitFor([&] { return Calls("ZEL_PS_CompleteSendPrintData") == 1; })) << Lines("Unlock");
  EXPECT_TRUE(Lines("Unlock Error Throu.").empty()) << Lines("Unlock");
  EXPECT_TRUE(WaitFor([&] { return State() == 0x10; }, std::chrono::seconds(60))) << State();
}

TEST_F(SessionControlPc, AnotherRequestersCheckupIsAwaitedWithoutARequest) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  const std::string printer = std::to_string(printer_);
  // Another operator PC on this computer's loopback network, so that the
  // print server's notices reach it.
  auto other = std::async(std::launch::async, [&] {
    return Client({"checkup", printer, "127.0.0.2", logs_.string(), "120"});
  });
  ASSERT_TRUE(WaitFor([&] { return Calls("ZEL_PS_ExecuteCheckup") == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(Session()->Checkup(0, -1), 0) << Lines("Checkup");
  EXPECT_TRUE(WaitFor([&] { return !Lines("Waiting starting work...").empty(); }));
  EXPECT_TRUE(WaitFor([&] { return !Lines("Printer was started by other client.").empty(); }));
  ASSERT_EQ(other.get(), 0) << client_output_;
  EXPECT_EQ(Calls("ZEL_PS_ExecuteCheckup"), 1u);
}

class LongCheckup : public SessionControlPc {
 protected:
  LongCheckup() { checkup_ms_ = 120000; }
};

TEST_F(LongCheckup, ACheckupThatLosesItsControlPcEndsWithPrinterLostAndLogsTheNetwork) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  char16_t log_folder[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetAppDataPath(4, log_folder), 0);
  fs::create_directories(zel::ToUtf8(log_folder));
  ASSERT_EQ(manager_->LockPrinter(printer_, 0, -1), 0);
  auto checkup = std::async(std::launch::async, [&] { return Session()->Checkup(0, -1); });
  ASSERT_TRUE(WaitFor([&] { return !Lines("Waiting complete checkup.").empty(); }, std::chrono::seconds(60)))
      << Lines("Checkup");
  ASSERT_NO_FATAL_FAILURE(StopRelay());
  ASSERT_EQ(checkup.wait_for(std::chrono::seconds(120)), std::future_status::ready);
  EXPECT_EQ(checkup.get(), -5003);
  EXPECT_EQ(StatusCore_IsMonitoring(printer_), 0);
  // That day's network log: the time and the connection table.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "ZEL-NET_%04d%02d%02d.nlog", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const fs::path log = fs::path(zel::ToUtf8(log_folder)) / name;
  ASSERT_TRUE(fs::exists(log));
  const std::string text = zel::test::ReadFile(log);
  char year[16];
  std::snprintf(year, sizeof year, "%04d/", local.tm_year + 1900);
  EXPECT_NE(text.find(year), std::string::npos) << text;
  EXPECT_NE(text.find("  TCP"), std::string::npos) << text;
}

// The printer search and the control PC's clock on this single-PC
// installation: the search reads the file of the printer information
// writer; the printer is not saved yet.
class ControlPcSearch : public SessionControlPc {
 protected:
  ControlPcSearch() { list_at_setup_ = false; }
  static std::vector<std::uint32_t> Printers(const CZELVariant& v) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < v.GetDataCount(); ++i) {
      std::uint32_t id = 0;
      std::memcpy(&id, static_cast<const std::uint8_t*>(v.GetData()) + i * v.GetDataSize(), 4);
      out.push_back(id);
    }
    return out;
  }
};

TEST_F(ControlPcSearch, TheSearchFindsTheUnsavedPrinterAndARegisteredOneIsFoundNoMore) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  CZELVariant found;
  ASSERT_EQ(manager_->SearchNewPrinter(0, &found), 0) << Lines("SearchNewPrinter");
  ASSERT_EQ(found.GetTag(), 1009u);
  ASSERT_EQ(found.GetDataSize(), 608);
  EXPECT_EQ(Printers(found), std::vector<std::uint32_t>{printer_});

  ASSERT_EQ(CZELClientCoreFacade::GetInstance().RegisterPrinter(printer_), 0);
  CZELVariant saved;
  ASSERT_EQ(StatusCore_GetPrinters(2, 0, &saved), 0);
  EXPECT_EQ(Printers(saved), std::vector<std::uint32_t>{printer_});
  ASSERT_EQ(manager_->SearchNewPrinter(0, &found), 0);
  EXPECT_EQ(found.GetDataCount(), 0);
}

TEST_F(ControlPcSearch, TheClockIsReadByNoneAndSetOnlyFromARegisteredOperatorPc) {
  ASSERT_NO_FATAL_FAILURE(StartModule());
  std::int64_t time = 0;
  // The print server does not give its time.
  EXPECT_EQ(manager_->CtrlPCTime(control_pc_, 1, &time), -1006);
  time = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_NE(manager_->CtrlPCTime(control_pc_, 0, &time), 0);
  EXPECT_EQ(Count(TraceLog(), "CRpcPssService::ZEL_PS_SetTime in:"), 0u);

  ZELComTargetInfo target{};
  target.nIP = control_pc_;
  const ZELComClientRecord me{control_pc_};
  ASSERT_EQ(manager_->GetComClient()->ZELCom_CIRegistClient(&target, &me), 0);
  ASSERT_TRUE(WaitFor([&] { return RegisteredOnce(); }, std::chrono::seconds(30)));
  // The print server has no right to set this machine's clock.
  EXPECT_EQ(manager_->CtrlPCTime(control_pc_, 0, &time), -1999);
  EXPECT_TRUE(WaitFor([&] { return Count(TraceLog(), "PSC_SetTime") > 0; }, std::chrono::seconds(30)))
      << Lines("SetTime");
  EXPECT_EQ(manager_->GetComClient()->ZELCom_CIUnRegistClient(&target, &me), 0);
}

}  // namespace
