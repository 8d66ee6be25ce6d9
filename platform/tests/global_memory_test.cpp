// Memory blocks handed between modules: cleared, sized, and freed only when
// they are ours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/global_memory.h"

namespace zel {
namespace {

// All 1208 bytes are checked for zero. After the free, the address is no longer known, so its size
// reads as 0.
TEST(GlobalMemory, BlocksStartClearedAndAreFreedOnce) {
  auto* block = static_cast<std::uint8_t*>(GlobalAllocZeroed(1208));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalBlockSize(block), 1208u);
  for (int i = 0; i < 1208; ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_TRUE(GlobalFreeBlock(block));
  EXPECT_FALSE(GlobalFreeBlock(block)) << "a second free is refused";
  EXPECT_EQ(GlobalBlockSize(block), 0u);
}

TEST(GlobalMemory, ForeignPointersAreNeverFreed) {
  std::vector<std::uint8_t> mine(16);
  EXPECT_FALSE(GlobalFreeBlock(mine.data()));
  EXPECT_FALSE(GlobalFreeBlock(nullptr));
  void* heap = std::malloc(8);
  EXPECT_FALSE(GlobalFreeBlock(heap));
  std::free(heap);
  // A request for zero bytes still gives a real block of size 1, which has to be freed like any
  // other.
  void* empty = GlobalAllocZeroed(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalBlockSize(empty), 1u);
  EXPECT_TRUE(GlobalFreeBlock(empty));
}

TEST(GlobalMemory, ThreadsAllocateAndFreeSideBySide) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      // Four threads make 8000 pairs of allocation and free in all. A failed ASSERT here leaves
      // only its own thread's lambda, so the join below still completes.
      for (int i = 0; i < 2000; ++i) {
        void* b = GlobalAllocZeroed(64);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(GlobalFreeBlock(b));
      }
    });
  for (auto& t : threads) t.join();
}

TEST(GlobalMemory, MovableBlocksLockThroughLiveHandlesOnly) {
  GlobalHandle handle = GlobalAllocMovable(24);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GlobalHandleSize(handle), 24u);
  auto* bytes = static_cast<std::uint8_t*>(GlobalLockHandle(handle));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(bytes[i], 0) << i;
  bytes[3] = 7;
  EXPECT_EQ(GlobalLockHandle(handle), bytes) << "a second lock gives the same block";
  // Unlocking answers how many locks remain: two locks were taken, so the answers run 1, 0 and
  // then -1.
  EXPECT_EQ(GlobalUnlockHandle(handle), 1);
  EXPECT_EQ(GlobalUnlockHandle(handle), 0);
  EXPECT_EQ(GlobalUnlockHandle(handle), -1) << "not locked";
  // The byte written earlier survives the time without a lock. This new lock is kept on purpose,
  // so the free below meets a locked block.
  EXPECT_EQ(static_cast<std::uint8_t*>(GlobalLockHandle(handle))[3], 7);
  EXPECT_TRUE(GlobalFreeHandle(handle)) << "a locked block is freed too";
  EXPECT_EQ(GlobalLockHandle(handle), nullptr) << "a freed handle no longer locks";
  EXPECT_EQ(GlobalUnlockHandle(handle), -1);
  EXPECT_FALSE(GlobalFreeHandle(handle));
  EXPECT_EQ(GlobalHandleSize(handle), 0u);
}

TEST(GlobalMemory, HandlesAreNeverReusedAndForeignOnesDoNotLock) {
  GlobalHandle first = GlobalAllocMovable(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalHandleSize(first), 1u);
  ASSERT_TRUE(GlobalFreeHandle(first));
  GlobalHandle second = GlobalAllocMovable(8);
  ASSERT_NE(second, nullptr);
  // The first handle is freed before the second is made, so a reused value would show here. A
  // stale handle must not reach a newer block.
  EXPECT_NE(second, first);
  EXPECT_EQ(GlobalLockHandle(first), nullptr);
  EXPECT_EQ(GlobalLockHandle(nullptr), nullptr);
  std::uint8_t local[8] = {};
  EXPECT_EQ(GlobalLockHandle(local), nullptr) << "an address is no handle";
  void* block = GlobalAllocZeroed(8);
  EXPECT_EQ(GlobalLockHandle(block), nullptr) << "a fixed block is no handle";
  // Fixed blocks and movable handles have separate free functions. The refused call leaves the
  // block alone, which the successful GlobalFreeBlock after it confirms.
  EXPECT_FALSE(GlobalFreeHandle(block));
  EXPECT_TRUE(GlobalFreeBlock(block));
  EXPECT_TRUE(GlobalFreeHandle(second));
}

}  // namespace
}  // namespace zel
