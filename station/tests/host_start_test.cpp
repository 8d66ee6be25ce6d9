// StationCore's start and release in a host program: what runs while the
// module is initialised, what a release removes, and a failing start that
// leaves nothing running.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "common/version_file.h"
#include "station/station_core.h"
#include "station/tests/host_support.h"
#include "testsupport/child.h"

namespace fs = std::filesystem;
using stationtest::AllRunning;
using stationtest::NothingRunning;
using stationtest::ThreadCount;
using stationtest::WaitFor;

namespace {

std::atomic<int> g_notices{0};
int CountNotice(std::uint32_t, const void*, void*) {
  ++g_notices;
  return 0;
}

// Sends a universal request 0x20000001 to this PC; true when the type-4
// observer saw it. A datagram may be lost to another program listening on
// the same port of this machine: one that should arrive is sent again.
bool NoticeArrives(bool expected = true) {
  const int before = g_notices.load();
  for (int attempt = 0; attempt < (expected ? 3 : 1); ++attempt) {
    zel::test::Child peer({(zel::test::BinDir() / "station_control_pc").string(), "2130706433", "40000",
                           "20000001", "3", "start"});
    if (peer.ReadLine(std::chrono::seconds(30)) != std::optional<std::string>("result 0")) return false;
    peer.Wait();
    // Waiting for what should not come is kept short.
    if (WaitFor([&] { return g_notices.load() > before; }, std::chrono::seconds(expected ? 10 : 3))) return true;
  }
  return false;
}

class StationCoreStart : public ::testing::Test {
 protected:
  void TearDown() override { ZEL_ClientRelease(); }
  fs::path Operator() const { return root_.InstallFolder() / "Operator"; }
  zel::test::StagedRoot root_;
};

TEST_F(StationCoreStart, InitBuildsEndpointAndListenersReleaseRemovesThemAndInitAgainRebuilds) {
  ASSERT_TRUE(NothingRunning());
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ZEL_ClientInit(1), 0) << "round " << round;
    EXPECT_TRUE(AllRunning()) << "round " << round;
    EXPECT_EQ(ZEL_ClientRelease(), 0);
    EXPECT_TRUE(WaitFor(NothingRunning)) << "round " << round;
  }
}

TEST_F(StationCoreStart, ModeThreeIsStoredAsOneAndASecondInitChangesNothing) {
  ASSERT_EQ(ZEL_ClientInit(3), 0);
  // Mode 2 would register no observer; an unknown mode would be refused.
  EXPECT_EQ(ZEL_ClientInit(2), 0);
  EXPECT_EQ(ZEL_ClientAddObserver(4, reinterpret_cast<void*>(&CountNotice), nullptr), 0);
  EXPECT_TRUE(NoticeArrives());
}

TEST_F(StationCoreStart, ObserverModesDecideWhatRegistrationsDo) {
  struct Case {
    std::int32_t mode;
    int add;
    bool delivered;
  };
  const std::vector<Case> cases{{0, 0, true}, {1, 0, true}, {2, 0, false}, {3, 0, true}, {7, -10003, false}};
  static const ZELClientNotifyFunction boost = [](std::uint32_t, const void*) {
    ++g_notices;
    return 0;
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ZEL_ClientInit(c.mode), 0) << c.mode;
    EXPECT_EQ(ZEL_ClientAddObserver(4, reinterpret_cast<void*>(&CountNotice), nullptr), c.add) << c.mode;
    EXPECT_EQ(ZEL_ClientAddBoostObserver(4, &boost), c.add) << c.mode;
    EXPECT_EQ(NoticeArrives(c.delivered), c.delivered) << c.mode;
    EXPECT_EQ(ZEL_ClientRemoveObserver(4), c.mode == 7 ? -10003 : 0) << c.mode;
    EXPECT_EQ(ZEL_ClientRemoveAllObservers(), c.mode == 7 ? -10003 : 0) << c.mode;
    ZEL_ClientRelease();
  }
  // Before any initialisation with mode 2 the observer calls answer 0.
  ASSERT_EQ(ZEL_ClientInit(2), 0);
  ZEL_ClientRelease();
  EXPECT_EQ(ZEL_ClientAddObserver(4, reinterpret_cast<void*>(&CountNotice), nullptr), 0);
  EXPECT_EQ(ZEL_ClientRemoveAllObservers(), 0);
}

// A failing start answers the failing step's code and leaves nothing
// running; the start succeeds once the file is back. Each case runs in a
// process of its own, before anything loaded LinkPeer.
struct FailCase {
  const char* file;
  int expected;  // 0: the version file's own code
};

class StationCoreFailingStart : public StationCoreStart, public ::testing::WithParamInterface<FailCase> {};

TEST_P(StationCoreFailingStart, LeavesNothingRunningAndSucceedsOnceTheFileIsBack) {
  const FailCase c = GetParam();
  const fs::path file = Operator() / c.file;
  const fs::path aside = root_.path() / c.file;
  fs::rename(file, aside);
  int expected = c.expected;
  if (expected == 0) {
    expected = LogSystemVersions();
    ASSERT_NE(expected, 0);
  }
  // A first thread makes the run time start its own helpers, if any.
  std::thread([] {}).join();
  const std::size_t threads = ThreadCount();
  EXPECT_EQ(ZEL_ClientInit(1), expected);
  EXPECT_TRUE(NothingRunning());
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threads; })) << ::testing::PrintToString(stationtest::Threads())
                                                                 << ", " << threads << " before";
  CZELVariant v;
  v.SetTag(1100);
  EXPECT_EQ(ZEL_ClientGetStatus(1, &v), -1005);
  v.Clear();
  v.SetTag(8001);
  EXPECT_EQ(ZEL_ClientReplyEvent(1, &v), -1005);

  fs::rename(aside, file);
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  EXPECT_TRUE(AllRunning());
  ZEL_ClientRelease();
  EXPECT_TRUE(WaitFor(NothingRunning));
}

INSTANTIATE_TEST_SUITE_P(Files, StationCoreFailingStart,
                         ::testing::Values(FailCase{"libLinkPeer.so", -7005}, FailCase{"SoftVersion.ini", 0}),
                         [](const ::testing::TestParamInfo<FailCase>& info) {
                           return std::string(info.param.file) == "libLinkPeer.so" ? "LinkPeerMissing"
                                                                                  : "VersionFileMissing";
                         });

}  // namespace
