#pragma once
// A control PC on this computer for the operator PC's tests: the trace
// collector, the printer information service, the print server with the
// printer emulator and the event relay, on a staged root of the test's own.
// Operator PC and control PC share the root: the print server gives
// 127.0.0.1 as its address and every exchange stays on the local
// transport. The operator PC's side (StationCore in the test, or
// StationAgent as a program) is the test's matter. The print server's test
// client runs the checkup, reservations and products as this PC.
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/adapter_info.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "emulator/emulator_control.h"
#include "link/linkhost/terminal_table.h"
#include "platform/process.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "station/tests/host_support.h"
#include "station/tests/printer_list_file.h"
#include "testsupport/child.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"

namespace stationtest {

// Operator PC and control PC on one root: InstallOption 1.
inline void OnePcInstallation() {
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption",
                             zel::RegValue::String(u"1")),
            zel::RegResult::Ok);
}

class ControlPcFixture : public ::testing::Test {
 protected:
  using Child = zel::test::Child;

  void SetUp() override {
    // The checkup sends the time: the print server must never get the
    // right to set this machine's clock.
    if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 1) {
      ASSERT_EQ(prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0), 0);
    }
    ASSERT_NO_FATAL_FAILURE(OnePcInstallation());
    ASSERT_TRUE(StationPolls(station_poll_ms_, station_printing_poll_ms_));
    if (station_reachable_ms_ > 0) {
      ASSERT_TRUE(StationReachableChecks(station_reachable_ms_));
    }
    logs_ = root_.path() / "logs";
    collector_ = Start({Bin("TraceCollector"), "-l", (logs_ / "T").string()});
    // Its channel is there once it reports itself running; a probe then
    // shows that lines reach the log.
    WaitFor([] { return fs::exists(zel::ServicePidFile("TraceCollectorE01")); });
    ASSERT_TRUE(WaitFor([&] {
      Child w({Bin("trace_test_writer"), "lines", "1", "1", "probe"});
      w.Wait(std::chrono::seconds(30));
      return TraceLog().find("probe") != std::string::npos;
    }));
    std::string error;
    ASSERT_EQ(zel::standin::CreatePrinterQueue(u"QM-8200", u"", zel::test::LibDir(), nullptr, &error), 0) << error;
    zel::test::RunPrinterInfoWriter(std::chrono::seconds(60));
    char16_t data[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(2, data), 0);
    const std::u16string info = (fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    int id = 0;
    ASSERT_EQ(file.GetInt(u"Printer", u"PrinterID", 0, id), 0);
    ASSERT_NE(id, 0);
    printer_ = static_cast<std::uint32_t>(id);
    control_pc_ = ZELUtilGetLocalIPAddress();
    ASSERT_EQ(control_pc_, 0x7F000001u);

    char16_t config[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, config), 0);
    {
      // The staged configuration keeps its other keys (the pattern files
      // among them).
      CZELFileUtility file(config, ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"PrinterEmulatorMode", 1), 0);
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"StatusPollInterval", status_poll_ms_), 0);
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"JoinRetryWaitTime", join_retry_ms_), 0);
      // The image monitor's round (2 seconds in the print server) goes with the status poll.
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"ImageMonitorRoundTime", status_poll_ms_), 0);
      // So do its other waits at the shares they have of its own 2 s: the
      // hold of the status notices while an event's answer acts and the
      // looks for a product's sorter request (500 ms), the splice after a
      // paper end (3 s).
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"StatusNotifyHoldTime", status_poll_ms_ / 4), 0);
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"SorterRequestRetryTime", status_poll_ms_ / 4), 0);
      ASSERT_EQ(file.WriteInt(u"PrinterControl", u"SpliceWaitTime", status_poll_ms_ * 3 / 2), 0);
      if (end_monitor_poll_ms_ > 0) {
        ASSERT_EQ(file.WriteInt(u"Maintenance", u"EndMonitorPollInterval", end_monitor_poll_ms_), 0);
        // The settle after a reboot's data step at the share it has (1 s)
        // of the print server's own look (2 s).
        ASSERT_EQ(file.WriteInt(u"Maintenance", u"DataStepSettleTime", end_monitor_poll_ms_ / 2), 0);
      }
      if (system_off_settle_ms_ >= 0) {
        ASSERT_EQ(file.WriteInt(u"Maintenance", u"SystemOffSettleTime", system_off_settle_ms_), 0);
      }
      if (wait_state_delay_ms_ >= 0) {
        ASSERT_EQ(file.WriteInt(u"Maintenance", u"WaitStateDelay", wait_state_delay_ms_), 0);
      }
    }
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([&](qm_emu::ControlSettings& s) {
      s.checkup_ms = checkup_ms_;
      s.page_ms = page_ms_;
    }));
    ASSERT_EQ(zel::RunProcess({Bin("PrintHub"), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    hub_ = Start({Bin("PrintHub")});
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }, std::chrono::seconds(60)));
    ASSERT_EQ(zel::RunProcess({Relay(), "/Service"}, nullptr, std::chrono::seconds(30)), 0);
    ASSERT_NO_FATAL_FAILURE(StartRelay());
    if (list_at_setup_) {
      ASSERT_NO_FATAL_FAILURE(WritePrinterList());
    }
  }

  void TearDown() override {
    ReleaseModule();
    StopOperatorPrograms();
    for (auto* c : {&relay_, &hub_, &collector_}) {
      if (!*c) continue;
      (*c)->Signal(SIGTERM);
      (*c)->Wait(std::chrono::seconds(60));
    }
  }

  // The test's way of ending the client module, if it started one.
  virtual void ReleaseModule() {}
  // Ends the operator PC's programs the test started, after the module.
  virtual void StopOperatorPrograms() {}

  static std::string Bin(const char* name) { return (zel::test::BinDir() / name).string(); }
  std::string Relay() const { return (root_.InstallFolder() / "Controller" / "EventRelay").string(); }
  static std::unique_ptr<Child> Start(const std::vector<std::string>& argv) { return std::make_unique<Child>(argv); }
  void StartRelay() {
    const fs::path pid = zel::ServicePidFile("EventRelayE01");
    relay_ = Start({Relay()});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pid); }, std::chrono::seconds(60)));
  }
  // A key of the print server's configuration file; the print server reads
  // it when it starts.
  static void SetServerKey(const char16_t* section, const char16_t* key, int value) {
    char16_t config[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(1, 50, 1, config), 0);
    CZELFileUtility file(config, ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    ASSERT_EQ(file.WriteInt(section, key, value), 0);
  }
  // Ends the print server and starts it again, serving once its pipe is there.
  void RestartPrintHub() {
    hub_->Signal(SIGTERM);
    ASSERT_EQ(hub_->Wait(std::chrono::seconds(60)), 0);
    hub_ = Start({Bin("PrintHub")});
    ASSERT_TRUE(WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); }, std::chrono::seconds(60)));
  }
  void StopRelay() {
    relay_->Signal(SIGTERM);
    ASSERT_EQ(relay_->Wait(std::chrono::seconds(60)), 0);
    relay_.reset();
  }

  std::string TraceLog() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs_, ec)) all += zel::test::ReadFile(e.path());
    return all;
  }
  // The trace lines that hold the text, for a failure's message.
  std::string Lines(const std::string& what) const {
    std::string out, line;
    std::istringstream in(TraceLog());
    while (std::getline(in, line))
      if (line.find(what) != std::string::npos) out += line + "\n";
    return out;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // The printer list file as the status monitor writes it: the printer on
  // this computer's control PC, by the address its print server gives.
  void WritePrinterList() { stationtest::WritePrinterList(printer_, control_pc_); }

  // The print server's test client as this PC.
  int Client(std::vector<std::string> args) {
    args.insert(args.begin(), Bin("printhub_test_client"));
    zel::test::Child c(args);
    std::string out;
    while (auto line = c.ReadLine(std::chrono::seconds(180))) out += *line + "\n";
    const auto rc = c.Wait(std::chrono::seconds(60));
    last_client_output_ = out;
    return rc.value_or(-1);
  }
  int Checkup() { return Client({"checkup", std::to_string(printer_), "127.0.0.1", logs_.string()}); }

  // This PC in the control PC's terminal table exactly once.
  bool RegisteredOnce() {
    const auto slots = terminals_.List();
    return std::count(slots.begin(), slots.end(), control_pc_) == 1;
  }

  zel::test::StagedRoot root_;
  fs::path logs_;
  std::unique_ptr<Child> collector_, hub_, relay_;
  std::uint32_t printer_ = 0;
  std::uint32_t control_pc_ = 0;
  std::string last_client_output_;
  CZELComTerminalMgr terminals_;
  // The print server's status poll: every quarter second, an eighth of its
  // 2 seconds (the configuration's StatusPollInterval); 2000 for tests that
  // time the printer against the 2-second poll.
  int status_poll_ms_ = 250;
  // The print server's looks for a next product to join: ten an eighth of
  // its 1.2 seconds apart (JoinRetryWaitTime), the window shortened with
  // the poll.
  int join_retry_ms_ = 150;
  // The look of a maintenance order's end monitor at the printer (the
  // configuration's EndMonitorPollInterval): an eighth of its 2 seconds,
  // with the status poll; 0 leaves the print server's.
  int end_monitor_poll_ms_ = 250;
  // The wait of a maintenance order after the printer's system shut-down
  // before it asks for the status again (SystemOffSettleTime); below 0
  // leaves the print server's 12 seconds.
  int system_off_settle_ms_ = -1;
  // How long a maintenance print's end waits for the printer to stay idle
  // (WaitStateDelay): an eighth of its 2 seconds; below 0 leaves the print
  // server's.
  int wait_state_delay_ms_ = 250;
  // StationCore's status polls (its StatusPollInterval and
  // PrintingStatusPollInterval): an eighth of its 5 and 2 seconds.
  int station_poll_ms_ = 625;
  int station_printing_poll_ms_ = 250;
  // StationCore's probe of the control PC for being reachable; 0 leaves its
  // 5 seconds.
  int station_reachable_ms_ = 0;
  // The emulator's start-up: shorter than the print server's status poll
  // and its quick 250-ms looks, whose checkup ends on the printer's idle
  // whether a look saw it or not.
  int checkup_ms_ = 100;
  // A page lasts across the print server's status polls (eight of them).
  int page_ms_ = 2000;
  // Whether SetUp writes the printer list file.
  bool list_at_setup_ = false;
};

}  // namespace stationtest
