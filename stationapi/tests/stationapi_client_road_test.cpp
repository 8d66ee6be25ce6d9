// The client road from the start, as a maintenance program and an outside
// application walk it on a single-PC installation: the printer found by the
// search and registered through StationApi64, its checkup run through the
// library (lock for the checkup, checkup, unlock), the working records
// fetched as a maintenance order, then a photo printed
// through OrderSdk, StationAgent, StationCore and the control PC (the print
// server with the printer emulator and the event relay).
#include <signal.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/printed_pages.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "station/tests/control_pc_fixture.h"
#include "stationapi/tests/agent_support.h"
#include "stationapi/tests/api_client.h"

namespace fs = std::filesystem;
using apitest::ApiClient;
using apitest::Words;
using stationtest::WaitFor;
using namespace std::chrono_literals;

namespace {

// The record count of a list answer ("<result> <tag> <size> <count> ...").
std::string CountOf(const std::string& answer) {
  const auto w = Words(answer);
  return w.size() >= 4 && w[0] == "0" ? w[3] : "(" + answer + ")";
}

class StationApiClientRoad : public stationtest::ControlPcFixture {
 protected:
  void SetUp() override {
    page_ms_ = 300;
    // The one photo's product looks for another to join briefly.
    join_retry_ms_ = 50;
    ControlPcFixture::SetUp();
  }
  void TearDown() override {
    api_.reset();
    apitest::StopAgent(agent_);
    ControlPcFixture::TearDown();
  }

  std::unique_ptr<zel::test::Child> agent_;
  std::unique_ptr<ApiClient> api_;
};

TEST_F(StationApiClientRoad, AProgramFindsRegistersAndChecksThePrinterThroughTheLibraryAndAPhotoPrints) {
  // StationAgent's workers take a round every 100 ms, idle or busy.
  ASSERT_TRUE(stationtest::AgentIdleWait(100));
  ASSERT_TRUE(stationtest::AgentBusyWait(100));
  agent_ = Start({Bin("StationAgent")});
  ASSERT_TRUE(WaitFor([&] {
    return fs::exists(zel::PipeFolder() / "ZELCPS_02") && fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
           fs::exists(zel::ServicePidFile("AlertCenter"));
  }, std::chrono::seconds(60)));
  api_ = std::make_unique<ApiClient>();
  ASSERT_TRUE(api_->Ready());
  ASSERT_EQ(api_->AskCode("init 1"), 0) << Lines("CZELClientRpc");
  const std::string id = std::to_string(printer_);

  // Nothing saved yet: the search finds the printer as one 608-byte record.
  EXPECT_EQ(CountOf(api_->Ask("printers 2")), "0");
  EXPECT_EQ(api_->Ask("search 2", 120s), "0 1009 608 1 " + id) << Lines("SearchNewPrinter");
  ASSERT_EQ(api_->AskCode("register " + id), 0) << Lines("RegisterPrinter");
  const auto saved = Words(api_->Ask("printers 2"));
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[0], "0");
  EXPECT_EQ(saved[4], id);
  EXPECT_EQ(CountOf(api_->Ask("search 2", 120s)), "0") << "a saved printer is not new";

  // The checkup as a maintenance program runs it.
  ASSERT_EQ(api_->AskCode("lock " + id + " 0"), 0) << Lines("Lock");
  ASSERT_EQ(api_->AskCode("checkup " + id + " 0", 300s), 0) << Lines("Checkup");
  ASSERT_EQ(api_->AskCode("unlock " + id + " 0"), 0) << Lines("Unlock");
  ASSERT_TRUE(WaitFor([&] {
    api_->Ask("connect " + id);
    return api_->Ask("status " + id + " 1003") == "0 1003 4 1 16";
  }, std::chrono::seconds(120))) << Lines("Polling");
  // A maintenance order under the maintenance lock: the print server's
  // working records arrive in their folder, NVRAM first.
  ASSERT_EQ(api_->AskCode("lock " + id + " 3"), 0) << Lines("Lock");
  const std::string records = api_->Ask("order " + id + " 31 0 0", 300s);
  const std::string head = "0 7116 1024 3 paths=";
  ASSERT_EQ(records.rfind(head, 0), 0u) << records << Lines("WorkingRecord");
  std::vector<fs::path> paths;
  std::istringstream list(records.substr(head.size()));
  for (std::string p; std::getline(list, p, '|');) paths.emplace_back(p);
  const std::vector<std::string> names{"ZEL_NVRAM_" + id + ".dat", "WorkingRecord_" + id + ".ini",
                                       "SoftCountRecord_" + id + ".ini"};
  ASSERT_EQ(paths.size(), names.size()) << records;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(paths[i].filename(), names[i]);
    EXPECT_EQ(paths[i].parent_path().filename(), "WorkingRecord");
    EXPECT_TRUE(fs::exists(paths[i])) << paths[i];
  }
  EXPECT_EQ(api_->AskCode("unlock " + id + " 3"), 0);
  EXPECT_EQ(api_->AskCode("release"), 0);

  // An outside application prints a photo on the printer registered so.
  const fs::path photo = zel::test::BinDir().parent_path() / "data" / "photos" / "photo-1.png";
  Child app({Bin("SdkPrint"), "--printer", id, "--limit", "240", photo.string()});
  std::string log;
  while (auto line = app.ReadLine(std::chrono::seconds(300))) log += *line + "\n";
  ASSERT_EQ(app.Wait(std::chrono::seconds(60)).value_or(-1), 0) << log << Lines("PSC$");
  const qm_emu::PrintedPageRecord printed(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder());
  EXPECT_TRUE(WaitFor([&] { return printed.List().size() == 1; }, std::chrono::seconds(60))) << printed.List().size();
}

}  // namespace
