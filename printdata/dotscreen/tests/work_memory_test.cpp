/*
 * Exercises the work memory through its calls and by looking into its slot tables, then checks the
 * halftone handle that lives in such a memory. Sizes are compared as exact sums of table bytes and
 * block bytes, so a change to the table layout shifts the expected numbers. The failure test swaps
 * in a small allocator whose refused releases are steered by a global counter.
 */
#include "printdata/dotscreen/memory/work_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "printdata/dotscreen/memory/halftone_handle.h"

namespace zel::dotscreen {
namespace {

TEST(WorkMemory, SizeCountsTablesAndBlocks) {
  int error = -1;
  WorkMemory* memory = CreateWorkMemory(&error);
  ASSERT_TRUE(memory);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(WorkSize(memory), 376u);
  void* block = WorkAllocate(memory, 100, true, &error);
  ASSERT_TRUE(block);
  EXPECT_EQ(WorkSize(memory), 476u);
  EXPECT_EQ(static_cast<unsigned char*>(block)[99], 0);
  EXPECT_EQ(WorkFree(memory, block), 0);
  EXPECT_EQ(WorkSize(memory), 376u);
  EXPECT_EQ(DestroyWorkMemory(memory), 0);
}

// A table has 30 slots, so block index 30 lands in slot 0 of a second one. The expected size is
// two tables of 376 bytes plus 31 blocks of one byte, 783 in all.
TEST(WorkMemory, ThirtyFirstBlockAppendsATable) {
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  void* blocks[31];
  for (int i = 0; i < 31; ++i) {
    blocks[i] = WorkAllocate(memory, 1, false, &error);
    ASSERT_TRUE(blocks[i]);
  }
  ASSERT_TRUE(memory->next);
  EXPECT_EQ(memory->next->slots[0].block, blocks[30]);
  EXPECT_EQ(WorkSize(memory), 752u + 31u);
  // A freed slot of the first table is used again before the second's.
  ASSERT_EQ(WorkFree(memory, blocks[4]), 0);
  void* again = WorkAllocate(memory, 2, false, &error);
  EXPECT_EQ(memory->slots[4].block, again);
  EXPECT_EQ(DestroyWorkMemory(memory), 0);
}

TEST(WorkMemory, FreeRules) {
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  void* block = WorkAllocate(memory, 8, false, &error);
  int outside = 0;
  EXPECT_EQ(WorkFree(memory, &outside), kMemoryBadArgument);
  EXPECT_EQ(WorkFree(memory, nullptr), 0);
  EXPECT_EQ(WorkFree(memory, block), 0);
  // The first free emptied the slot, so the same pointer is now as unknown as the address of
  // outside.
  EXPECT_EQ(WorkFree(memory, block), kMemoryBadArgument);
  EXPECT_EQ(WorkFree(nullptr, &outside), kMemoryBadArgument);
  EXPECT_EQ(DestroyWorkMemory(nullptr), kMemoryBadArgument);
  EXPECT_EQ(WorkSize(nullptr), 0u);
  EXPECT_EQ(WorkAllocate(memory, 8, false, nullptr), nullptr);
  EXPECT_EQ(WorkAllocate(nullptr, 8, false, &error), nullptr);
  // Written by the call just above; the one before it had no place to report to.
  EXPECT_EQ(error, kMemoryBadArgument);
  EXPECT_EQ(CreateWorkMemory(nullptr), nullptr);
  EXPECT_EQ(DestroyWorkMemory(memory), 0);
}

// A system that refuses blocks above a size and fails chosen releases.
int g_refuse_release = 0;
void* TestAllocate(std::size_t size, bool) { return size > 1000 ? nullptr : std::calloc(1, size); }
bool TestRelease(void* block) {
  // Counts down, so a value of 1 fails only the next release. A refused block is not freed and
  // stays valid.
  if (g_refuse_release > 0) {
    --g_refuse_release;
    return false;
  }
  std::free(block);
  return true;
}
const SystemMemory kTestSystem{&TestAllocate, &TestRelease};

TEST(WorkMemory, SystemFailures) {
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error, kTestSystem);
  ASSERT_TRUE(memory);
  EXPECT_EQ(WorkAllocate(memory, 5000, false, &error), nullptr);
  EXPECT_EQ(error, kMemoryRefused);
  EXPECT_EQ(WorkSize(memory), 376u);  // the slot stayed free
  void* a = WorkAllocate(memory, 10, false, &error);
  void* b = WorkAllocate(memory, 10, false, &error);
  g_refuse_release = 1;
  EXPECT_EQ(WorkFree(memory, a), kMemoryNotFreed);
  EXPECT_EQ(WorkSize(memory), 396u);  // the slot still holds the block
  // Destruction goes on after a failed release and reports it.
  g_refuse_release = 1;
  // The std::free below relies on a being the first block released here, since only the first
  // release is refused.
  EXPECT_EQ(DestroyWorkMemory(memory), kMemoryNotFreed);
  std::free(a);  // the one the test system kept back
  (void)b;
}

TEST(HalftoneHandle, IsTheFirstBlockOfItsWorkMemory) {
  int error = -1;
  HalftoneHandle* handle = CreateHalftoneHandle(EngineKind::kMono, &error);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->work_memory->slots[0].block, handle);
  EXPECT_EQ(handle->engine_kind, EngineKind::kMono);
  // The handle is itself a block of the memory it points to, so its own size is part of the total.
  EXPECT_EQ(HalftoneWorkSize(handle), 376u + sizeof(HalftoneHandle));
  EXPECT_EQ(DestroyHalftoneHandle(handle), 0);
}

}  // namespace
}  // namespace zel::dotscreen
