// The bridge released on its windows' thread while maintenance data notices
// arrive: the scripted client library calls the observer on its own thread
// and its release joins that thread, as StationApi32's does. A notice blocked
// in its send to a window of the releasing thread must not hold the release.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"
#include "testsupport/watchdog.h"

using namespace bridgetest;
using namespace std::chrono_literals;

namespace {

using StartFn = void (*)(std::uint32_t, int, std::uint32_t, std::int32_t, const void*);
using NoticesFn = void (*)(int*, int*);

class Release : public ::testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }
  std::unique_ptr<CDataInterface> Make() {
    char16_t path[kZELPathChars] = {};
    EXPECT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    EXPECT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 13, 1, path), 0);
    const std::u16string resource = zel::U16Field(path, kZELPathChars);
    const std::u16string library = zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string());
    return std::make_unique<CDataInterface>(settings.c_str(), resource.c_str(), library.c_str());
  }
  int Delivered() {
    int n = 0;
    for (const auto& r : Got())
      if (r.message == UM_MAINTENANCE_DATA && r.w == 7442 && r.reply.size() == 4) ++n;
    return n;
  }
  zel::test::StagedRoot root_;
};

// Intervals below, at and above the print server's quick status poll
// (250 ms); each bridge is released once while a notice waits in its send
// to the printer's window, once while the notices merely run.
TEST_F(Release, EveryReleaseEndsWhileNoticesArrive) {
  const int intervals[] = {100, 250, 500, 2000};
  const std::uint8_t sensor[4] = {1, 0, 1, 1};
  for (const int interval : intervals) {
    for (const bool blocked : {true, false}) {
      const std::string what = std::to_string(interval) + (blocked ? " ms, a notice in its send" : " ms, notices running");
      SCOPED_TRACE(what);
      Forget();
      auto bridge = Make();
      ASSERT_NE(bridge->m_hClientModule, nullptr);
      ASSERT_EQ(bridge->m_iClientInitState, 0);
      auto start = zel::GetModuleFunction<StartFn>(bridge->m_hClientModule, "Script_StartNotices");
      auto notices = zel::GetModuleFunction<NoticesFn>(bridge->m_hClientModule, "Script_Notices");
      ASSERT_TRUE(start && notices);
      HWND window = ProbeWindow();
      ASSERT_EQ(bridge->AddPrinterWindow(7, window), 0);
      TheProbe().watched = &bridge->m_MaintenanceObserverContext;
      start(7, interval, 7442, 4, sensor);
      ASSERT_TRUE(PumpUntil([&] { return Delivered() >= 1; }, 10s)) << "a first notice";
      int started = 0, ended = 0;
      if (blocked) {
        // This thread stops handling messages: the next notice waits in its
        // send to the window.
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
          notices(&started, &ended);
          if (started > ended || std::chrono::steady_clock::now() > end) break;
          std::this_thread::yield();
        }
        ASSERT_GT(started, ended) << "a notice under way";
      }
      {
        zel::test::Watchdog watchdog(30s, "the bridge's release, " + what, 1);
        bridge.reset();
      }
      notices = nullptr;
      // Every notice begun before the release reached the window.
      if (blocked) EXPECT_GE(Delivered(), started);
      TheProbe().watched = nullptr;
      PumpUntilIdle();
      DestroyWindow(window);
    }
  }
}

}  // namespace
