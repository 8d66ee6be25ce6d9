// PrintHub as a process: started on a private root with the trace collector
// beside it, called by client processes in EventRelay's place, stopped by
// SIGTERM.
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/linkhost/tests/peer_host_test.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "printhub/service/pss_registration.h"

#include "platform/root.h"
#include "platform/service_host.h"
#include "printhub/tests/helper/test_printer.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }

// How long a client waits for a procedure's answer (a core start included).
constexpr std::chrono::seconds kCallTime{120};

bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(60)); }

std::string ReadIfAny(const fs::path& p) { return fs::exists(p) ? zel::test::ReadFile(p) : std::string(); }

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class PrintHubProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    printhub_test::WritePrinterInfo(1);
    printhub_test::WriteEmulatorModeConfig();
    queue_ = zel::test::CreatePrinterQueue(u"QM-8200 Queue");
    // The clients' operator PC (this computer), which the print server notifies.
    ASSERT_EQ(operator_pc_.Listen(zel::ToUtf16((root_.path() / "operator").string())), 0);
    // Installed as a service, as the installer leaves it.
    ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    logs_ = root_.path() / "logs";
    collector_ = std::make_unique<Child>(std::vector<std::string>{Bin("TraceCollector"), "-l", (logs_ / "T").string()});
    // The channel is up once a probe line arrives.
    ASSERT_TRUE(WaitFor([&] {
      Child w({Bin("trace_test_writer"), "lines", "1", "1", "probe"});
      w.Wait();
      return Count(TraceLog(), "probe") > 0;
    }));
    // Without the right to set the clock or power the machine off, whatever
    // a procedure asks for.
    hub_ = std::make_unique<Child>(
        std::vector<std::string>{"setpriv", "--bounding-set=-sys_time,-sys_boot", Bin("PrintHub")});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }));
  }
  void TearDown() override {
    if (collector_) {
      collector_->Signal(SIGTERM);
      collector_->Wait();
    }
  }

  std::string TraceLog() const {
    std::string all;
    if (fs::is_directory(logs_))
      for (const auto& e : fs::directory_iterator(logs_)) all += ReadIfAny(e.path());
    return all;
  }
  std::map<std::string, std::string> CallAll(const char* printer = "1") {
    Child c({Bin("printhub_test_client"), "all", printer, "P-0001"});
    std::map<std::string, std::string> out;
    // The first call starts the core, which may take long on a loaded machine.
    while (auto line = c.ReadLine(kCallTime)) {
      auto sp = line->find(' ');
      out[line->substr(0, sp)] = line->substr(sp + 1);
    }
    EXPECT_EQ(c.Wait(), 0);
    return out;
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  fs::path logs_;
  std::unique_ptr<Child> collector_;
  std::unique_ptr<Child> hub_;
  linktest::RecordingPeer operator_pc_;
};

TEST_F(PrintHubProcess, StartsLogsAnswersEveryProcedureAndStopsOnSigterm) {
  ASSERT_TRUE(WaitFor([] {
    auto s = zel::ReadServiceStatus("PrintHubE01");
    return s && s->state == zel::ServiceState::Running;
  }));
  EXPECT_NE(ReadIfAny(zel::EventLogFolder() / "PrintHub.log").find("\t1\t- Start PrintHub -\n"), std::string::npos);
  EXPECT_NE(ReadIfAny(zel::EventLogFolder() / "PrintHubE01.log").find("Service started"), std::string::npos);

  // The core start empties the work folders; then the product's files arrive.
  Child starter({Bin("printhub_test_client"), "time"});
  EXPECT_EQ(starter.Wait(), 0);
  printhub_test::WriteProductFile(printhub_test::DataFolder(3) / "P-0001", u"P-0001");
  auto answers = CallAll();
  ASSERT_EQ(answers.size(), 22u);
  // Every procedure is served as far as the printer's state allows. The
  // checkup is ended before the printer-side work, so it is abandoned and
  // the printer waits for a new one: print data are refused.
  const std::map<std::string, std::string> expected = {
      {"ZEL_PS_DiscoveryServer", "0"},
      {"ZEL_PS_StartCheckup", "0"},
      {"ZEL_PS_ExecuteCheckup", "0"},
      {"ZEL_PS_TerminateCheckup", "0"},
      {"ZEL_PS_GetPrinterStatus", "0"},
      {"ZEL_PS_ReserveSendPrintData", "-8004"},
      {"ZEL_PS_RequestProductPrint", "-8004"},
      {"ZEL_PS_CancelProductPrint", "0"},
      {"ZEL_PS_StartMaintenance", "-8004"},
      {"ZEL_PS_ExecuteMaintenance", "-1004"},  // four bytes are no maintenance request
      {"ZEL_PS_TerminateMaintenance", "-8004"},
      {"ZEL_PS_SetTime", "-1999"},  // the process lacks the right
      {"ZEL_PS_GetTime", "-1006"},
      {"ZEL_PS_FeedSorter", "0"},
      {"ZEL_PS_ReceiveReply", "-1008"},  // a reply to an event the printer does not hold is refused
      {"ZEL_PS_GetControlPcInfo", "0"},
      {"ZEL_PS_RebootPrinter", "-1006"},
      {"ZEL_PS_GetMagazineList", "0"},
      {"ZEL_PS_GetFirmwareVersionInfo", "0"},
      {"ZEL_PS_ExecuteUniversalOrder", "-5011"},  // not a client version that may send orders
      {"ZEL_PS_CommunicationErrorOccurred", "0"},
  };
  for (const auto& [name, result] : expected) EXPECT_EQ(answers[name], result) << name;
  // This one depends on what the printer's state machine holds at that moment.
  EXPECT_TRUE(answers["ZEL_PS_CompleteSendPrintData"] == "0" || answers["ZEL_PS_CompleteSendPrintData"] == "-8004")
      << answers["ZEL_PS_CompleteSendPrintData"];

  hub_->Signal(SIGTERM);
  EXPECT_EQ(hub_->Wait(), 0);
  EXPECT_FALSE(fs::exists(zel::PipeFolder() / "PrintHubE01"));
  EXPECT_EQ(zel::ReadServiceStatus("PrintHubE01")->state, zel::ServiceState::Stopped);
  EXPECT_NE(ReadIfAny(zel::EventLogFolder() / "PrintHub.log").find("\t1\t- Terminate PrintHub -\n"),
            std::string::npos);

  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "nRet=0") == 1; }));
  std::string trace = TraceLog();
  EXPECT_EQ(Count(trace, "StartCoreSystem\n"), 1u);
  EXPECT_EQ(Count(trace, "CRpcPssService::ZEL_PS_StartCheckup in: \n"), 1u);
  EXPECT_EQ(Count(trace, "CRpcPssService::ZEL_PS_RequestProductPrint in: \n"), 1u);
  EXPECT_EQ(Count(trace, "CRpcPssService::ZEL_PS_GetPrinterStatus in: \n"), 0u);
  EXPECT_EQ(Count(trace, "CRpcPssService::ZEL_PS_GetPrinterStatus in:  Error="), 0u);  // answered
  // GetTime by the starter and the calls, RebootPrinter.
  EXPECT_EQ(Count(trace, "ZELERROR_NO_ERROR == nErrCode, -1006"), 3u);
}

TEST_F(PrintHubProcess, ConcurrentClientsStartTheCoreOnce) {
  std::vector<std::unique_ptr<Child>> clients;
  for (int i = 0; i < 8; ++i)
    clients.push_back(std::make_unique<Child>(std::vector<std::string>{Bin("printhub_test_client"), "time"}));
  for (auto& c : clients) {
    EXPECT_EQ(c->ReadLine(kCallTime).value_or(""), "ZEL_PS_GetTime -1006");
    EXPECT_EQ(c->Wait(), 0);
  }
  hub_->Signal(SIGTERM);
  EXPECT_EQ(hub_->Wait(), 0);
  ASSERT_TRUE(WaitFor([&] { return Count(TraceLog(), "nRet=0") == 1; }));
  EXPECT_EQ(Count(TraceLog(), "StartCoreSystem\n"), 1u);
  EXPECT_EQ(Count(TraceLog(), "CRpcPssService::ZEL_PS_GetTime in: \n"), 8u);
}

TEST_F(PrintHubProcess, SecondInstanceCannotTakeTheEndpoint) {
  Child second({Bin("PrintHub")});
  auto rc = second.Wait();
  ASSERT_TRUE(rc.has_value());
  EXPECT_EQ(*rc, 5);  // E_FAIL's low byte
  EXPECT_TRUE(fs::exists(zel::PipeFolder() / "PrintHubE01"));
  // Printer 9 has no unit: the product road answers at once.
  auto answers = CallAll("9");
  EXPECT_EQ(answers.size(), 22u);
  EXPECT_EQ(answers["ZEL_PS_ReserveSendPrintData"], "-1007");
}

}  // namespace

TEST(PrintHubRegistration, SwitchesWriteAndRemoveTheServiceMark) {
  zel::test::TempRoot root;
  auto run = [](const char* sw) {
    return zel::RunProcess({Bin("PrintHub"), sw}, nullptr, std::chrono::seconds(30));
  };
  zel::RegValue v;
  ASSERT_EQ(run("-service"), 0);
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, printserver::kAppIdKey, u"LocalService", &v),
            zel::RegResult::Ok);
  EXPECT_EQ(v.AsString().value_or(u""), u"PrintHubE01");
  ASSERT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, printserver::kExeAppIdKey, u"AppID", &v),
            zel::RegResult::Ok);
  ASSERT_EQ(run("/RegServer"), 0);
  EXPECT_EQ(zel::RegGetValue(zel::RegHive::LocalMachine, printserver::kAppIdKey, u"LocalService", &v),
            zel::RegResult::NoValue);
  ASSERT_EQ(run("/UNREGSERVER"), 0);
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, printserver::kAppIdKey));
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, printserver::kExeAppIdKey));
}

TEST(PrintHubRegistration, WithoutServiceMarkRunsAsPlainProcess) {
  zel::test::TempRoot root;
  Child hub({Bin("PrintHub")});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }));
  Child c({Bin("printhub_test_client"), "all", "1", "P-0001"});
  EXPECT_EQ(c.Wait(), 0);
  hub.Signal(SIGTERM);
  EXPECT_EQ(hub.Wait(), 0);
  EXPECT_FALSE(zel::ReadServiceStatus("PrintHubE01").has_value());
  EXPECT_EQ(ReadIfAny(zel::EventLogFolder() / "PrintHubE01.log").find("Service started"), std::string::npos);
}
