#pragma once
// A printer unit started against the printer emulator, with its status
// thread running, the notifier on LinkHost's recording stand-in (one
// operator PC registered) and an error control table that marks a few
// events: the fixture of the status monitor and event tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "emulator/emulator_control.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/tests/helper/unit_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace printhub_test {

using linkhost_standin::Recorder;

inline constexpr std::uint32_t kOperatorPc = 0x0A000021;

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  return zel::test::WaitFor(cond, limit);
}

inline std::vector<std::int32_t> EventIds(const PSEventRecord* events, std::size_t n = kPSMaxEvents) {
  std::vector<std::int32_t> ids;
  for (std::size_t i = 0; i < n && events[i].nEventID != 0; ++i) ids.push_back(events[i].nEventID);
  return ids;
}

inline bool Has(const std::vector<std::int32_t>& ids, std::int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Every event ID the operator PC received, in order.
inline std::vector<std::int32_t> NotifiedEvents(std::uint32_t pc = kOperatorPc) {
  std::vector<std::int32_t> ids;
  for (const auto& sent : Recorder::Delivered(ZELCOM_CMD_NOTIFY_EVENT_OCCURRED)) {
    if (sent.address != pc) continue;
    ZELComEventRecord rec{};
    std::memcpy(&rec, sent.payload.data(), std::min(sent.payload.size(), sizeof rec));
    PSEventRecord events[kPSMaxEvents];
    std::memcpy(events, rec.byEvents, sizeof events);
    for (std::int32_t id : EventIds(events)) ids.push_back(id);
  }
  return ids;
}

class StatusMonitorUnit : public ::testing::Test {
 protected:
  // The status poll of these tests: an eighth of a second, half the quick
  // poll of the print server tests. A poll takes a few milliseconds.
  static constexpr int kUnitPollMs = kQuickPollMs / 2;

  void SetUp() override {
    printer_ = printhub_test::PrinterRecord(7, u"QM-8200 Queue");
    // The unit's status thread polls quickly (its poll rounds are what the
    // tests wait for, and no printer timing races them).
    printhub_test::QuickStatusPolls(kUnitPollMs);
    queue_ = printhub_test::EmulatedPrinter(printer_);
    LoadErrorTable();
    Recorder::Reset();
    Recorder::RegisterTerminal(kOperatorPc);
    ASSERT_EQ(CNotifyStatus::get().Initialize(), 0);
    pc_.nIP = 0x0A00000B;
    ASSERT_EQ(unit_.Initialize(&pc_, &printer_), 0);
    // Start-up put the printer to sleep; the tests want it awake.
    ASSERT_TRUE(Emulator().SetStatus(0));
    monitor_ = unit_.GetStatusMonitor();
    ASSERT_NE(monitor_, nullptr);
    WaitPollRound();
  }
  void TearDown() override {
    Emulator().ClearFaults();
    Recorder::Reset();
    printhub_test::QuickStatusPolls(2000);
  }

  // 8000 to 8039 are warnings, for tests that need many events.
  void LoadErrorTable() {
    const std::filesystem::path file = root_.path() / "ErrorControlTable.txt";
    std::ofstream out(file);
    out << "[ErrorControl]\n"
           "2132.InvalidAutoRetry=1\n2132.HelpFile=e2132.htm\n"
           "2001.AutoRecovery=1\n2001.HelpFile=e2001.htm\n"
           "2111.AutoRecovery=1\n2111.HelpFile=e2111.htm\n"
           "1313.KeepOn=1\n1313.HelpFile=w1313.htm\n"
           "1345.KeepOn=1\n1345.HelpFile=w1345.htm\n"
           "2350.ReplyNotice=1\n2350.HelpFile=e2350.htm\n"
           "5001.HelpFile=e5001.htm\n"
           "5002.ForRequester=1\n5002.HelpFile=e5002.htm\n";
    for (int id = 8000; id < 8040; ++id) out << id << ".KeepOn=1\n" << id << ".HelpFile=w.htm\n";
    out.close();
    CZELErrorCtrlTbl::GetInstance()->Clear();
    ASSERT_EQ(CZELErrorCtrlTbl::GetInstance()->Load(zel::ToUtf16(file.string()).c_str()), 0);
  }

  // Ends the status thread, so that only the test changes the events.
  void StopStatusThread() {
    monitor_->StopMonitoring();
    monitor_->PollPrinterStatus(0);  // returns once a poll under way has ended
    Recorder::ClearSent();
  }

  qm_emu::EmulatorControl Emulator() { return qm_emu::EmulatorControl::ForPrinter(u"QM-8200 Queue"); }

  // Returns once a whole poll has run after the call: the thread signals
  // the unit's event at the start of each round.
  void WaitPollRound() {
    zel::NamedEvent* synch = unit_.GetSynchEvent();
    ASSERT_NE(synch, nullptr);
    for (int round = 0; round < 2; ++round) {
      synch->Reset();
      ASSERT_EQ(synch->Wait(6000), zel::WaitResult::Signaled) << "no poll round";
    }
  }

  PSPrinterStatus Status() {
    PSPrinterStatus rec{};
    EXPECT_EQ(unit_.GetPrinterStatus(&rec), 0);
    return rec;
  }
  std::vector<std::int32_t> HeldEvents() {
    PSPrinterStatus rec = Status();
    EXPECT_LE(rec.nEventCount, static_cast<std::int32_t>(kPSMaxEvents));
    return EventIds(rec.events, static_cast<std::size_t>(std::max(0, rec.nEventCount)));
  }

  zel::test::StagedRoot root_;
  zel::test::StandInPrinter queue_;
  PSPrinterBlock printer_{};
  PSControlPcRecord pc_{};
  CPrinterUnitCtrl unit_;
  CStatusMonitor* monitor_ = nullptr;
};

}  // namespace printhub_test
