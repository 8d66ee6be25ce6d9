// The session worker: its identifier is known to other threads from the
// first step of its body, so the scanner's events, which may come before
// Start has returned to a caller that is slow to run again, reach it.
#include "scancorrect/common/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/window/messages.h"
#include "platform/ui/window/window_types.h"
#include "testsupport/wait_for.h"

using namespace scancorrect;

namespace {

constexpr zel::ui::UINT kEventMessage = 0x8000;

// Waits for the posted message on the calling thread's queue.
bool Receive(std::chrono::seconds limit) {
  zel::ui::MSG msg{};
  return zel::test::WaitFor([&] {
    return zel::ui::PeekMessageW(&msg, nullptr, 0, 0, zel::ui::PM_REMOVE) && msg.message == kEventMessage;
  }, limit, std::chrono::milliseconds(1));
}

}  // namespace

TEST(ChartScannerWorkerThread, AThreadTheBodyStartsAtOnceReachesItThroughItsIdentifier) {
  CWorkerThread worker;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    std::atomic<std::uint32_t> seen{0}, own{0};
    std::atomic<bool> received{false};
    ASSERT_TRUE(worker.Start([&] {
      own = zel::ui::GetCurrentThreadId();
      // As the scanner's event thread does: posts to the identifier it
      // reads, while the starter may not have run since the start.
      std::thread events([&] {
        seen = worker.Id();
        zel::ui::PostThreadMessageW(seen.load(), kEventMessage, 0, 0);
      });
      received = Receive(std::chrono::seconds(10));
      events.join();
    }));
    worker.Join();
    EXPECT_NE(own.load(), 0u);
    EXPECT_EQ(seen.load(), own.load());
    EXPECT_TRUE(received.load());
  }
}

TEST(ChartScannerWorkerThread, TheIdentifierIsZeroBeforeAStartAndAfterTheJoin) {
  CWorkerThread worker;
  EXPECT_EQ(worker.Id(), 0u);
  std::atomic<bool> go{false};
  ASSERT_TRUE(worker.Start([&] {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  EXPECT_NE(worker.Id(), 0u);
  EXPECT_FALSE(worker.WaitEnd(0));
  go = true;
  EXPECT_TRUE(worker.WaitEnd(10000));
  worker.Join();
  EXPECT_EQ(worker.Id(), 0u);
  // A message to a joined worker goes nowhere.
  EXPECT_EQ(zel::ui::PostThreadMessageW(worker.Id(), kEventMessage, 0, 0), 0);
}
