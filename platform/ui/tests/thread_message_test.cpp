// Thread messages between threads without windows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/window/messages.h"

using namespace zel::ui;

// A worker publishes its thread id and collects messages until 0x8003 arrives, while the test
// thread waits for the id and posts three messages to it. Order and wParam are then checked, as is
// the refusal of ids without a queue.
TEST(ThreadMessages, PostedToAnotherThreadArriveInOrder) {
  std::atomic<DWORD> id{0};
  std::vector<std::pair<UINT, WPARAM>> got;
  std::thread worker([&] {
    id = GetCurrentThreadId();
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      got.emplace_back(msg.message, msg.wParam);
      if (msg.message == 0x8003) break;
    }
  });
  while (id.load() == 0) std::this_thread::yield();
  EXPECT_NE(id.load(), GetCurrentThreadId());
  EXPECT_TRUE(PostThreadMessageW(id, 0x8001, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(id, 0x8002, 0x5003, 0));
  EXPECT_TRUE(PostThreadMessageW(id, 0x8003, 0, 0));
  // The worker alone writes to the vector, and joining it first makes the reads below free of
  // races without a lock.
  worker.join();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, 0x8001u);
  EXPECT_EQ(got[1].second, 0x5003u);
  EXPECT_EQ(got[2].first, 0x8003u);
  // The thread's queue went with it; unknown identifiers get nothing.
  EXPECT_FALSE(PostThreadMessageW(id, 0x8000, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(0, 0x8000, 0, 0));
}
