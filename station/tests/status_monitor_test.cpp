// The status core with two printers on one control PC: a test peer in the
// event relay's place answers their status and records this PC's
// registrations. The module's waits run ten times faster.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "station/client_types.h"
#include "station/station_clock.h"
#include "station/station_settings.h"
#include "station/status_core.h"
#include "station/tests/host_support.h"
#include "station/tests/status_test_records.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using namespace statustest;
using stationtest::WaitFor;
using zel::test::BinDir;
using zel::test::Child;

namespace {

// Drives the status core through its public functions against a child process that serves printers
// 21 and 22 on the loopback address. The fixture installs a clock that shortens waits and counts
// them by length, starts the child, initialises the core and sets two notify callbacks that append
// to global lists under one mutex. The tests create, register and connect printers, then read the
// polling rhythm from the wait counts and state changes from the lists. One test needs no core and
// checks only how the settings behind those waits are read.
constexpr std::uint32_t kLoopback = 0x7F000001u;

// Every wait a tenth as long; polling waits are counted by their length.
class FastClock final : public IStationClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / 10); }
  // A wait is counted under the length asked for, before the thread blocks. A 5000 ms poll thus
  // counts as 5000 though it lasts at most 500 ms, and the count is of waits begun, not of waits
  // that timed out.
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds d,
               const std::function<bool()>& ready) override {
    {
      // The scope ends before the wait, so mutex_ is not held while the thread blocks on lk;
      // otherwise Waits() and other waiting threads would be held up for the whole wait.
      std::lock_guard g(mutex_);
      ++waits_[d.count()];
    }
    return cv.wait_for(lk, d / 10, ready);
  }
  // A length that was never waited for reads as 0, because operator[] adds the missing entry. That
  // makes this a write too, so it needs the lock.
  int Waits(long long ms) {
    std::lock_guard g(mutex_);
    return waits_[ms];
  }

 private:
  std::mutex mutex_;
  std::map<long long, int> waits_;
};

// Guards both lists below. They stand at namespace scope because the notify callbacks capture
// nothing and so cannot reach the fixture.
std::mutex g_mutex;
std::vector<std::pair<int, std::uint32_t>> g_changes;  // printer, new state word
std::vector<std::pair<int, std::uint32_t>> g_jobs;     // printer, tag

class TwoPrinters : public ::testing::Test {
 protected:
  // The clock goes in before the core is initialised, so the core's waits are shortened and
  // counted from the start. The peer must have reported ready before a test tries to connect.
  void SetUp() override {
    SetStationClock(&clock_);
    peer_ = std::make_unique<Child>(std::vector<std::string>{(BinDir() / "station_control_pc").string(), "serve",
                                                             (root_.path() / "received").string() + "/", "21", "22"});
    ASSERT_TRUE(peer_->WaitFor("ready", std::chrono::seconds(60)));
    ASSERT_EQ(CZELStatusCoreFacade::GetInstance().InitStatusModuleCore(), 0);
    ASSERT_EQ(StatusCore_SetNotifyCallback(2, [](int printer, CZELVariant* v) {
      std::lock_guard lk(g_mutex);
      g_changes.emplace_back(printer, Get<std::uint32_t>(v->GetData(), 16));
      return 0;
    }), 0);
    ASSERT_EQ(StatusCore_SetNotifyCallback(1, [](int printer, CZELVariant* v) {
      std::lock_guard lk(g_mutex);
      // Only a notification holding exactly one record of 332 bytes is kept; others are answered
      // with 0 and ignored.
      if (v->GetDataSize() == 332 && v->GetDataCount() == 1) g_jobs.emplace_back(printer, v->GetTag());
      return 0;
    }), 0);
  }
  // The core stops first, while its clock and the peer still exist. The clock is then taken out
  // before clock_ is destroyed with the fixture.
  void TearDown() override {
    CZELStatusCoreFacade::GetInstance().QuitStatusModuleCore();
    SetStationClock(nullptr);
    peer_->Signal(SIGTERM);
    peer_->Wait();
  }
  // Searches the whole history for a state word of 0, so it stays true even if the printer reports
  // another state afterwards.
  static bool WentOffline(int printer) {
    std::lock_guard lk(g_mutex);
    for (const auto& [p, flags] : g_changes)
      if (p == printer && flags == 0) return true;
    return false;
  }

  zel::test::StagedRoot root_;
  FastClock clock_;
  std::unique_ptr<Child> peer_;
};

// Registrations are observed as lines the peer prints. The number in them is kLoopback,
// 0x7F000001, in decimal. The second ReadLine expects "unregist", so a second "regist" line in
// between would fail there.
TEST_F(TwoPrinters, ThisPcRegistersOnceAndUnregistersWhenBothPollingThreadsEnd) {
  CZELVariant records;
  for (std::int32_t id : {21, 22}) {
    const Record r = StatusRecord(id, 0, kLoopback, true);
    ASSERT_EQ(records.Add(ZELTag_PrinterStatus_ALL, 2992, 1, r.data()), 0);
  }
  ASSERT_EQ(StatusCore_CreatePrinters(&records), 0);
  for (std::uint32_t id : {21u, 22u}) ASSERT_EQ(StatusGroup_RegisterPrinter(id), 0);
  CZELVariant saved;
  ASSERT_EQ(StatusCore_GetPrinters(2, kLoopback, &saved), 0);
  EXPECT_EQ(saved.GetDataCount(), 2);

  // Each pass connects again and then checks, and the wait ends only when both succeed in the same
  // pass.
  for (std::uint32_t id : {21u, 22u})
    ASSERT_TRUE(WaitFor([&] { return StatusCore_ConnectPrinter(id) == 0 && StatusCore_IsConnected(id) == 1; },
                        std::chrono::seconds(60)))
        << id;
  EXPECT_EQ(peer_->ReadLine(std::chrono::seconds(30)), "regist 2130706433");
  const int rounds = clock_.Waits(5000);
  // The count is shared by both printers' polls and the reachable check, whose default is also
  // 5000 ms, so six more waits are not six polls of one printer.
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(5000) >= rounds + 6; }, std::chrono::seconds(60)));
  std::int32_t state = -1;
  ASSERT_EQ(StatusCore_GetPrinterState(&state, 21), 0);
  EXPECT_EQ(state, 3);

  // Printing shortens the interval; the end restores it.
  ASSERT_EQ(StatusCore_BeginPrint(21), 0);
  EXPECT_EQ(StatusCore_GetPollingInterval(21), 2);
  // The getter alone would not show that the polling thread took up the shorter interval; the
  // waits of 2000 ms do.
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(2000) >= 2; }, std::chrono::seconds(30)));
  ASSERT_EQ(StatusCore_EndPrint(21), 0);
  EXPECT_EQ(StatusCore_GetPollingInterval(21), 5);
  EXPECT_EQ(StatusCore_UpdateStatus(21), 0);
  // Printer 23 was never created, so there is nothing to begin printing on.
  EXPECT_EQ(StatusCore_BeginPrint(23), -4004);

  // Parts the control PC is asked for, and parts it is not.
  CZELVariant v;
  struct Part {
    std::uint32_t tag;
    int size;
    int count;
  };
  // Only the tag goes in; size and count come back from the core. The last part succeeds with no
  // data at all, so a result of 0 does not by itself mean there is something to read.
  for (const Part& p : {Part{2000, 4, 1}, Part{3000, 4, 1}, Part{2001, 48, 128}, Part{3001, 56, 1},
                        Part{1009, 608, 1}, Part{1006, 0, 0}}) {
    v.Clear();
    v.SetTag(p.tag);
    ASSERT_EQ(StatusCore_GetStatusByTag(22, &v), 0) << p.tag;
    EXPECT_EQ(v.GetDataSize(), p.size) << p.tag;
    EXPECT_EQ(v.GetDataCount(), p.count) << p.tag;
  }
  v.SetTag(3001);
  ASSERT_EQ(StatusCore_GetStatusByTag(22, &v), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(v.GetData())), "FW-1.00");

  // The end of a product, sent by the control PC as the print server never
  // does.
  Child end({(BinDir() / "station_control_pc").string(), "job-end", "2130706433", "21", "P-END"});
  EXPECT_EQ(end.ReadLine(std::chrono::seconds(60)), "result 0");
  end.Wait();
  ASSERT_TRUE(WaitFor([] {
    std::lock_guard lk(g_mutex);
    return std::count(g_jobs.begin(), g_jobs.end(), std::make_pair(21, 5002u)) == 1;
  }));

  // One polling thread ends: still registered.
  ASSERT_EQ(StatusCore_SetPolling(21, false), 0);
  ASSERT_TRUE(WaitFor([] { return WentOffline(21); }));
  EXPECT_EQ(StatusCore_IsMonitoring(21), 0);
  const int later = clock_.Waits(5000);
  // Three more waits of 5000 ms begin after printer 21 has stopped, while printer 22 is still
  // polled.
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(5000) >= later + 3; }, std::chrono::seconds(60)));
  // The last one: unregistered.
  ASSERT_EQ(StatusCore_StopPolling(22), 0);
  EXPECT_EQ(peer_->ReadLine(std::chrono::seconds(30)), "unregist 2130706433");
  ASSERT_TRUE(WaitFor([] { return WentOffline(22); }));
}

// The status polls and the probe's reply wait of the client module's
// settings, as a user sets them: a DWORD, a number as text, too small, no
// number.
TEST(StatusPollSettings, EachValueGivesItsPollAndTheDefaultsStand) {
  zel::test::StagedRoot root;
  const struct {
    const char16_t* name;
    // A plain function pointer, so the settings that take an argument are wrapped in lambdas
    // without captures, which convert to it.
    std::chrono::milliseconds (*read)();
    long long unset;
  } settings[] = {{u"StatusPollInterval", [] { return StatusPollInterval(false); }, 5000},
                  {u"PrintingStatusPollInterval", [] { return StatusPollInterval(true); }, 2000},
                  {u"DiscoveryReplyWait", &DiscoveryReplyWait, 2000},
                  {u"ReachableCheckInterval", &ReachableCheckInterval, 5000}};
  for (const auto& setting : settings) EXPECT_EQ(setting.read().count(), setting.unset);
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELStationSettingsKey), zel::RegResult::Ok);
  const struct {
    zel::RegValue value;
    // Text may be hexadecimal with spaces around it: 0x3E8 is 1000. Values below 50, such as 49, 0
    // and -3, are raised to 50. The DWORD 0xFFFFFFFF is taken as unsigned and cut to 0x7FFFFFFF;
    // read as signed it would be -1 and give 50.
    long long ms;
  } cases[] = {{zel::RegValue::DWord(700), 700},         {zel::RegValue::String(u"300"), 300},
               {zel::RegValue::String(u" 0x3E8 "), 1000}, {zel::RegValue::DWord(49), 50},
               {zel::RegValue::DWord(0), 50},            {zel::RegValue::String(u"-3"), 50},
               {zel::RegValue::DWord(0xFFFFFFFFu), 0x7FFFFFFF}};
  for (const auto& setting : settings) {
    const std::string name = zel::ToUtf8(setting.name);
    // The same value is overwritten and read back each time, so a reader that kept its first
    // answer would fail at the second case.
    for (const auto& c : cases) {
      ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, setting.name, c.value),
                zel::RegResult::Ok);
      EXPECT_EQ(setting.read().count(), c.ms) << name << " " << c.ms;
    }
    // No number: as unset.
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, setting.name,
                               zel::RegValue::String(u"soon")),
              zel::RegResult::Ok);
    // Text that is no number gives the default, not the minimum of 50 and not the last good value.
    EXPECT_EQ(setting.read().count(), setting.unset) << name;
  }
}

// Polls of 700 ms and, while printing, 300 ms from the settings: the
// polling thread waits that long, and the interval in seconds rounds up;
// the control PC's reachable probe waits 900 ms from its own.
TEST_F(TwoPrinters, ThePollsFollowTheSettings) {
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELStationSettingsKey), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, u"StatusPollInterval",
                             zel::RegValue::DWord(700)),
            zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, u"PrintingStatusPollInterval",
                             zel::RegValue::String(u"300")),
            zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELStationSettingsKey, u"ReachableCheckInterval",
                             zel::RegValue::DWord(900)),
            zel::RegResult::Ok);
  CZELVariant records;
  const Record r = StatusRecord(21, 0, kLoopback, true);
  ASSERT_EQ(records.Add(ZELTag_PrinterStatus_ALL, 2992, 1, r.data()), 0);
  ASSERT_EQ(StatusCore_CreatePrinters(&records), 0);
  ASSERT_EQ(StatusGroup_RegisterPrinter(21), 0);
  ASSERT_TRUE(WaitFor([&] { return StatusCore_ConnectPrinter(21) == 0 && StatusCore_IsConnected(21) == 1; },
                      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(700) >= 3; }, std::chrono::seconds(60)));
  // 700 ms and 300 ms both round up to 1 second, so the getter cannot tell the two polls apart;
  // the wait counts do.
  EXPECT_EQ(StatusCore_GetPollingInterval(21), 1);
  ASSERT_EQ(StatusCore_BeginPrint(21), 0);
  EXPECT_EQ(StatusCore_GetPollingInterval(21), 1);
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(300) >= 3; }, std::chrono::seconds(60)));
  EXPECT_EQ(clock_.Waits(2000), 0) << "no poll of the default length";
  ASSERT_EQ(StatusCore_EndPrint(21), 0);
  // Taken after printing ends, so the two further waits of 700 ms come from the restored interval
  // and not from the polls before printing.
  const int later = clock_.Waits(700);
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(700) >= later + 2; }, std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return clock_.Waits(900) >= 3; }, std::chrono::seconds(60)));
  EXPECT_EQ(clock_.Waits(5000), 0) << "no probe of the default interval";
  ASSERT_EQ(StatusCore_StopPolling(21), 0);
  ASSERT_TRUE(WaitFor([] { return WentOffline(21); }));
}

}  // namespace
