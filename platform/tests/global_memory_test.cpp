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
  void* empty = GlobalAllocZeroed(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalBlockSize(empty), 1u);
  EXPECT_TRUE(GlobalFreeBlock(empty));
}

TEST(GlobalMemory, ThreadsAllocateAndFreeSideBySide) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        void* b = GlobalAllocZeroed(64);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(GlobalFreeBlock(b));
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace zel
