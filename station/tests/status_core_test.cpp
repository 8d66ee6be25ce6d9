// The status core's own entry points: a printer made known by a search
// result and registered through the client functions, and the probe of a
// control PC that no longer answers its status requests.
#include <signal.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_types.h"
#include "station/station_clock.h"
#include "station/station_core.h"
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

constexpr std::uint32_t kLoopback = 0x7F000001u;

std::vector<std::int32_t> Ids(const CZELVariant& v) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < v.GetDataCount(); ++i)
    out.push_back(Get<std::int32_t>(v.GetData(), static_cast<std::size_t>(i) * v.GetDataSize()));
  return out;
}

// The printer list file's count and the IDs of its sections; nullopt when
// there is no file.
std::optional<std::vector<int>> ListFile() {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(6, path) != 0 || !fs::exists(zel::ToUtf8(path))) return std::nullopt;
  CZELFileUtility file(path, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  int count = -1;
  file.GetInt(u"PRN_LIST", u"PrinterNum", -1, count);
  std::vector<int> ids;
  for (int i = 1; i <= count; ++i) {
    int id = 0;
    file.GetInt(zel::ToUtf16(std::to_string(i)).c_str(), u"PrinterID", 0, id);
    ids.push_back(id);
  }
  return ids;
}

class PrinterFromASearch : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<Child>(std::vector<std::string>{(BinDir() / "station_control_pc").string(), "serve",
                                                             (root_.path() / "received").string() + "/", "21"});
    ASSERT_TRUE(peer_->WaitFor("ready", std::chrono::seconds(60)));
    ASSERT_EQ(ZEL_ClientInit(1), 0);
  }
  void TearDown() override {
    ZEL_ClientRelease();
    peer_->Signal(SIGTERM);
    peer_->Wait();
  }
  static std::vector<std::int32_t> List(int (*get)(std::uint32_t, CZELVariant*)) {
    CZELVariant v;
    EXPECT_EQ(get(0, &v), 0);
    return Ids(v);
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<Child> peer_;
};

TEST_F(PrinterFromASearch, IsKnownUntilRegisteredThenSavedAndAppendedToTheListFile) {
  // A search result: the printer's status record and the address this PC
  // reaches its control PC at.
  Record created = StatusRecord(21, 0x10, kLoopback, true);
  created.resize(2996);
  Put<std::uint32_t>(created.data(), 2992, kLoopback);
  CZELVariant found;
  ASSERT_EQ(found.Add(ZELTag_StatusModule_PrinterCreationInfo, 2996, 1, created.data()), 0);
  ASSERT_EQ(StatusCore_CreatePrinters(&found), 0);

  EXPECT_EQ(List(&ZEL_ClientGetPrinters), std::vector<std::int32_t>{21});
  EXPECT_TRUE(List(&ZEL_ClientGetRegisteredPrinters).empty());
  EXPECT_TRUE(List(&ZEL_ClientGetSavedPrinters).empty());
  CZELVariant unsaved;
  ASSERT_EQ(StatusCore_GetPrinters(3, 0, &unsaved), 0);
  EXPECT_EQ(Ids(unsaved), std::vector<std::int32_t>{21});
  std::uint32_t local = 0;
  ASSERT_EQ(ZEL_ClientGetLocalIP(21, &local), 0);
  EXPECT_EQ(local, kLoopback);
  EXPECT_EQ(ListFile(), std::nullopt);

  // Registered through the client function: whatever the printer's static
  // information answers, the printer is registered, saved and appended.
  const int registered = ZEL_ClientRegisterPrinter(21);
  SCOPED_TRACE("registration answered " + std::to_string(registered));
  EXPECT_EQ(List(&ZEL_ClientGetRegisteredPrinters), std::vector<std::int32_t>{21});
  EXPECT_EQ(List(&ZEL_ClientGetSavedPrinters), std::vector<std::int32_t>{21});
  ASSERT_EQ(StatusCore_GetPrinters(3, 0, &unsaved), 0);
  EXPECT_TRUE(Ids(unsaved).empty());
  EXPECT_EQ(ListFile(), std::vector<int>{21});
  // Again: nothing is appended.
  EXPECT_EQ(ZEL_ClientRegisterPrinter(21), registered);
  EXPECT_EQ(ListFile(), std::vector<int>{21});
  // The search finds it again while this PC is not registered at its
  // control PC: the printer is refreshed, not made twice.
  ASSERT_EQ(StatusCore_CreatePrinters(&found), 0);
  EXPECT_EQ(List(&ZEL_ClientGetPrinters), std::vector<std::int32_t>{21});

  // Unregistered: gone from the file and from the module.
  ASSERT_EQ(ZEL_ClientUnregisterPrinter(21), 0);
  EXPECT_EQ(ListFile(), std::vector<int>{});
  EXPECT_TRUE(List(&ZEL_ClientGetPrinters).empty());
}

// The probe's wait under the test's control: the 2 s wait for a discovery
// reply runs the test's step (with the wait's lock released, as a real wait
// does) and ends as timed out; other waits pass quickly.
class ProbeClock final : public IStationClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / 10); }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds d,
               const std::function<bool()>& ready) override {
    if (d != std::chrono::milliseconds(2000)) return cv.wait_for(lk, d / 10, ready);
    ++probe_waits;
    std::function<void()> step;
    {
      std::lock_guard g(mutex_);
      step = during_wait_;
    }
    if (!step) return cv.wait_for(lk, d, ready);
    lk.unlock();
    step();
    lk.lock();
    return ready();
  }
  void DuringWait(std::function<void()> step) {
    std::lock_guard g(mutex_);
    during_wait_ = std::move(step);
  }
  std::atomic<int> probe_waits{0};

 private:
  std::mutex mutex_;
  std::function<void()> during_wait_;
};

class Probe : public ::testing::Test {
 protected:
  void SetUp() override { SetStationClock(&clock_); }
  void TearDown() override {
    CZELStatusCoreFacade::GetInstance().QuitStatusModuleCore();
    SetStationClock(nullptr);
    if (peer_) {
      peer_->Signal(SIGTERM);
      peer_->Wait();
    }
  }
  static CZELStatusCoreFacade& Core() { return CZELStatusCoreFacade::GetInstance(); }

  zel::test::StagedRoot root_;
  ProbeClock clock_;
  std::unique_ptr<Child> peer_;
};

TEST_F(Probe, CountsOnlyAReplyOfTheProbedControlPcThatArrivesDuringItsWait) {
  constexpr std::uint32_t kProbed = 0x7F000003u;  // no control PC answers here
  constexpr std::uint32_t kOther = 0x7F000004u;
  // Not started: nothing to send with.
  EXPECT_EQ(Core().ProbeServer(kProbed, kLoopback), -1005);
  EXPECT_EQ(clock_.probe_waits, 0);
  ASSERT_EQ(Core().InitStatusModuleCore(), 0);

  struct Case {
    const char* name;
    std::function<void()> before;       // before the probe starts
    std::function<void()> during_wait;  // while it waits
    int result;
  };
  const std::vector<Case> cases{
      {"its reply during the wait", nullptr, [&] { Core().AddDiscoveryReply(kProbed); }, 0},
      {"no reply", nullptr, [] {}, -7011},
      {"another control PC's reply", nullptr, [&] { Core().AddDiscoveryReply(kOther); }, -7011},
      {"its reply with no probe under way", [&] { Core().AddDiscoveryReply(kProbed); }, [] {}, -7011},
      // Kept while another probe waited, and dropped when this one starts.
      {"its reply during another probe's wait",
       [&] {
         clock_.DuringWait([&] { Core().AddDiscoveryReply(kProbed); });
         EXPECT_EQ(Core().ProbeServer(kOther, kLoopback), -7011);
       },
       [] {}, -7011},
      {"the null reply record", [] { EXPECT_EQ(CZELStatusCoreFacade::NotifyDiscoveryServerReply(nullptr, nullptr), 0); },
       [&] { EXPECT_EQ(CZELStatusCoreFacade::NotifyDiscoveryServerReply(nullptr, nullptr), 0); }, -7011},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.DuringWait(nullptr);
    if (c.before) c.before();
    clock_.DuringWait(c.during_wait);
    const int waits = clock_.probe_waits;
    EXPECT_EQ(Core().ProbeServer(kProbed, kLoopback), c.result);
    EXPECT_EQ(clock_.probe_waits, waits + 1);
  }
  // A reply counts for one probe only.
  clock_.DuringWait([&] { Core().AddDiscoveryReply(kProbed); });
  ASSERT_EQ(Core().ProbeServer(kProbed, kLoopback), 0);
  clock_.DuringWait([] {});
  EXPECT_EQ(Core().ProbeServer(kProbed, kLoopback), -7011);
}

TEST_F(Probe, AControlPcThatAnswersTheDiscoveryPassesWithinTheWait) {
  peer_ = std::make_unique<Child>(std::vector<std::string>{(BinDir() / "station_control_pc").string(), "serve",
                                                           (root_.path() / "received").string() + "/", "21"});
  ASSERT_TRUE(peer_->WaitFor("ready", std::chrono::seconds(60)));
  ASSERT_EQ(Core().InitStatusModuleCore(), 0);
  // A real wait: the reply comes through the status core's communication
  // client. A datagram may be lost to another program listening on the
  // same port of this machine: the probe is made again then.
  int result = -1;
  for (int attempt = 0; attempt < 3 && result != 0; ++attempt) result = Core().ProbeServer(kLoopback, kLoopback);
  EXPECT_EQ(result, 0);
  EXPECT_GE(clock_.probe_waits, 1);
}

}  // namespace
