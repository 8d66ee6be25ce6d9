/*
 * Checks the zone allocator, the global allocator, the trace lines both kinds of misuse leave, and
 * the integer root and cube helpers. A zone links its blocks in a list and charges 40 bytes beyond
 * the length of each against its optional limit. A block starts either owned, with one reference,
 * or floating, with none; Retain and Unref move the count, and a sweep frees the blocks that stand
 * at 0. Destroying the zone frees its blocks whatever their count, so payload pointers must not be
 * used after that.
 */
#include "spoolrenderer/imagecorrection/ec_memory.h"

#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the heap in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "common/trace.h"
#include "platform/named_objects.h"
#include "spoolrenderer/imagecorrection/ec_log.h"
#include "spoolrenderer/imagecorrection/ec_math.h"
#include "spoolrenderer/imagecorrection/tests/ec_trace_capture.h"
#include "testsupport/temp_root.h"

namespace {

// Ends the zone even when a failed ASSERT leaves the test early.
struct ZoneDeleter {
  void operator()(ECZone* z) const { ECMem_ZoneDestroy(z); }
};
using ZonePtr = std::unique_ptr<ECZone, ZoneDeleter>;

ZonePtr NewZone() { return ZonePtr(ECMem_ZoneCreate()); }

// Bytes the allocator has handed out and not had back.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  // With the sanitizer its own allocator serves the requests, so the C library's figures would not
  // show them.
  return __sanitizer_get_current_allocated_bytes();
#else
  // Blocks that glibc maps separately are not part of this figure; the 4096-byte blocks measured
  // below are under its default threshold for that.
  return mallinfo2().uordblks;
#endif
}

TEST(EcZone, NewZoneIsEmptyWithScratchAndNoLimit) {
  ZonePtr zone = NewZone();
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->first, nullptr);
  EXPECT_EQ(zone->last, nullptr);
  EXPECT_EQ(zone->count, 0);
  EXPECT_EQ(zone->limit, 0u);
  ASSERT_NE(zone->scratch, nullptr);
  const unsigned char zero[EC_ZONE_SCRATCH] = {};
  EXPECT_EQ(std::memcmp(zone->scratch, zero, sizeof zero), 0);
}

TEST(EcZone, LimitIsReachedExactlyButNotPassed) {
  struct Case {
    uint32_t first, second;
    bool second_taken;
  } cases[] = {
      {100, 360, true},   // 140 + 360 + 40 = 540 = limit
      {100, 361, false},  // one byte more
      {0, 500, true},     // 40 + 500 = 540
      {0, 501, false},
  };
  for (const Case& c : cases) {
    ZonePtr zone = NewZone();
    zone->limit = 540;
    // A first length of 0 stands for no earlier block, so the second request meets an empty zone.
    if (c.first) {
      ASSERT_NE(ECMem_ZoneAlloc(zone.get(), c.first, 0), nullptr);
    }
    void* second = ECMem_ZoneAlloc(zone.get(), c.second, 0);
    EXPECT_EQ(second != nullptr, c.second_taken) << c.first << " then " << c.second;
    // A refused request must leave no block behind, so the count is still that of the first one.
    EXPECT_EQ(zone->count, (c.first ? 1 : 0) + (c.second_taken ? 1 : 0));
    if (c.second_taken) { EXPECT_EQ(zone->used, 540u); }
  }
}

// A header sum that passes 32 bits would otherwise hand out a short block
// that records a huge length, or overrun the budget counters.
TEST(EcZone, LengthsWhoseHeaderSumPasses32BitsAreRefused) {
  struct Case {
    uint32_t before, length;
    uint32_t limit;
  } cases[] = {
      {0, 0xFFFFFFFFu, 0},
      {0, 0xFFFFFFD8u, 0},   // + 40 wraps to 0
      {0, 0xFFFFFFD1u, 0},   // + 40 fits, + 8 more wraps to 1
      {0, 0xFFFFFFD1u, 1000},
      {100, 0xFFFFFFC0u, 0},     // the used bytes push it over
      {100, 0xFFFFFFC0u, 1000},  // and would slip under a limit when wrapped
  };
  for (const Case& c : cases) {
    ZonePtr zone = NewZone();
    zone->limit = c.limit;
    // The 100 bytes make used 140. 0xFFFFFFC0 + 40 still fits in 32 bits, but with the 140 the sum
    // is 2^32 + 116, which wraps to 116 and would pass for less than the limit of 1000.
    if (c.before) { ASSERT_NE(ECMem_ZoneAlloc(zone.get(), c.before, 0), nullptr); }
    const uint32_t used = zone->used;
    EXPECT_EQ(ECMem_ZoneAlloc(zone.get(), c.length, 0), nullptr) << std::hex << c.length;
    EXPECT_EQ(ECMem_ZoneAllocNoClear(zone.get(), c.length), nullptr) << std::hex << c.length;
    EXPECT_EQ(zone->used, used);
  }
  // A global block has 8 bytes in front of its payload: 0xFFFFFFF8 + 8 wraps to 0 and 0xFFFFFFF9 +
  // 8 to 1.
  for (uint32_t length : {0xFFFFFFF8u, 0xFFFFFFF9u, 0xFFFFFFFFu})
    EXPECT_EQ(ECMem_GlobalAlloc(length, 1), nullptr) << std::hex << length;
}

TEST(EcZone, HeaderAndCountersFollowAllocations) {
  ZonePtr zone = NewZone();
  auto* a = static_cast<unsigned char*>(ECMem_ZoneAlloc(zone.get(), 10, 0));
  auto* b = static_cast<unsigned char*>(ECMem_ZoneAlloc(zone.get(), 20, 1));
  void* c = ECMem_ZoneAllocNoClear(zone.get(), 30);
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], 0);
  ECZoneBlock* ha = ECMem_Header(a);
  ECZoneBlock* hb = ECMem_Header(b);
  ECZoneBlock* hc = ECMem_Header(c);
  EXPECT_EQ(ha->length, 10u);
  EXPECT_EQ(ha->refs, 1);
  // The last argument of 1 makes the block floating, so it starts without a reference, while the
  // other two start with one.
  EXPECT_EQ(hb->refs, 0);
  EXPECT_EQ(hc->refs, 1);
  EXPECT_EQ(ha->zone, zone.get());
  EXPECT_EQ(zone->first, ha);
  EXPECT_EQ(zone->last, hc);
  EXPECT_EQ(ha->next, hb);
  EXPECT_EQ(hc->prev, hb);
  EXPECT_EQ(zone->count, 3);
  // Counts payload bytes only, 10 + 20 + 30; used adds 40 for each of the three blocks and comes
  // to 180.
  EXPECT_EQ(zone->requested, 60);
  EXPECT_EQ(zone->used, 60u + 3 * 40);
  // Frees the middle block at once, without a sweep, so its two neighbours must be linked to each
  // other.
  ECMem_Free(b);
  EXPECT_EQ(ha->next, hc);
  EXPECT_EQ(hc->prev, ha);
  EXPECT_EQ(zone->used, 40u + 2 * 40);
  EXPECT_EQ(zone->peak, 60u + 3 * 40);  // never lowered
}

TEST(EcZone, SweepFreesFloatingBlocksAndKeepsOwnedOnes) {
  struct Case {
    int floating;
    int retains;  // references taken after allocation
    bool kept;
  } cases[] = {{1, 0, false}, {0, 0, true}, {1, 1, true}};
  for (const Case& c : cases) {
    ZonePtr zone = NewZone();
    void* block = ECMem_ZoneAlloc(zone.get(), 16, c.floating);
    for (int i = 0; i < c.retains; ++i) ECMem_Retain(block);
    // Several sweeps in a row show that a sweep does not use up references: an owned block
    // outlasts all three.
    for (int sweep = 0; sweep < 3; ++sweep) ECMem_Sweep(zone.get());
    EXPECT_EQ(zone->count, c.kept ? 1 : 0) << c.floating << "/" << c.retains;
    if (c.kept) {
      // Both kept cases hold exactly one reference here. Reaching 0 does not free the block, which
      // is why its header can still be read below; the next sweep does that.
      ECMem_Unref(block);
      ECMem_Unref(block);  // floor at 0
      EXPECT_EQ(ECMem_Header(block)->refs, 0);
      ECMem_Sweep(zone.get());
      EXPECT_EQ(zone->count, 0);
    }
  }
}

TEST(EcZone, FreeingTheOnlyBlockEmptiesTheList) {
  ZonePtr zone = NewZone();
  void* other = ECMem_ZoneAlloc(zone.get(), 8, 0);
  ECMem_Free(other);
  // Baseline after one block has come and gone, so the 140 checked next belongs to the 100-byte
  // block and its header alone.
  const uint32_t used = zone->used;
  void* only = ECMem_ZoneAlloc(zone.get(), 100, 0);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(zone->used, used + 140);
  ECMem_Free(only);
  EXPECT_EQ(zone->first, nullptr);
  EXPECT_EQ(zone->last, nullptr);
  EXPECT_EQ(zone->count, 0);
  EXPECT_EQ(zone->used, used);
  EXPECT_EQ(zone->requested, 0);
}

TEST(EcZone, SweepOfAllGarbageEmptiesTheZone) {
  ZonePtr zone = NewZone();
  // Neighbouring blocks are all garbage, so the sweep has to find the next block before it frees
  // the current one.
  for (int i = 0; i < 5; ++i) ECMem_ZoneAlloc(zone.get(), 8 * (i + 1), 1);
  EXPECT_EQ(zone->count, 5);
  ECMem_Sweep(zone.get());
  EXPECT_EQ(zone->count, 0);
  EXPECT_EQ(zone->first, nullptr);
  EXPECT_EQ(zone->used, 0u);
}

TEST(EcZone, DestroyFreesReferencedBlocksToo) {
  // The heap in use, as the allocator counts it, is back where it was once
  // the zone is gone, blocks with references and floating ones alike.
  const std::size_t before = HeapInUse();
  ECZone* zone = ECMem_ZoneCreate();
  ASSERT_NE(zone, nullptr);
  void* blocks[4] = {};
  for (int i = 0; i < 4; ++i) blocks[i] = ECMem_ZoneAlloc(zone, 4096, i % 2);
  for (void* b : blocks) ASSERT_NE(b, nullptr);
  // Together with the alternating floating flag this gives the counts 2, 1, 1 and 0, so
  // destruction meets owned, shared and floating blocks.
  ECMem_Retain(blocks[0]);
  ECMem_Retain(blocks[1]);
  EXPECT_EQ(ECMem_Header(blocks[0])->refs, 2);
  const std::size_t held = HeapInUse();
  ECMem_ZoneDestroy(zone);
  // Read straight after the zone is gone and before the checks, so that memory used by a failing
  // check cannot enter the figure.
  const std::size_t after = HeapInUse();
  EXPECT_GE(held, before + 4 * 4096);
  EXPECT_EQ(after, before);
  ECMem_ZoneDestroy(nullptr);
}

TEST(EcGlobal, BlockCarriesItsOwnStart) {
  auto* payload = static_cast<unsigned char*>(ECMem_GlobalAlloc(24, 1));
  ASSERT_NE(payload, nullptr);
  void* start = nullptr;
  // The 8 bytes before the payload hold the address where the allocation begins. Release takes
  // that address, not the payload.
  std::memcpy(&start, payload - 8, sizeof start);
  EXPECT_EQ(static_cast<unsigned char*>(start) + 8, payload);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(payload[i], 0);
  EXPECT_EQ(ECMem_GlobalRelease(start), 0);
}

// The engine's diagnostics go to the trace channel.
TEST_F(EcTraceLines, NullZoneAndNullPayloadAreTraced) {
  struct Case {
    void (*write)();
    const char* line;
  } cases[] = {
      {[] { EXPECT_EQ(ECMem_ZoneAlloc(nullptr, 8, 0), nullptr); }, "error !! :zone is NULL\n"},
      {[] { EXPECT_EQ(ECMem_ZoneAllocNoClear(nullptr, 8), nullptr); }, "error !! :zone is NULL\n"},
      {[] { ECMem_Sweep(nullptr); }, "error !! :zone is NULL\n"},
      {[] { ECMem_Free(nullptr); }, "ECMem_Free error !! NULL pointer\n"},
      {[] { EXPECT_EQ(ECLog_Print("%s %d\n", "code", 1099), 10); }, "code 1099\n"},
  };
  // NextLine runs the writer and returns the line it caused. The 10 expected from ECLog_Print is
  // the length of "code 1099" with its newline.
  for (const Case& c : cases) EXPECT_EQ(NextLine(c.write), c.line);
}

TEST(EcMath, IntegerSquareRoot) {
  struct Case {
    int32_t value, root;
  } cases[] = {{0, 0}, {15, 3}, {16, 4}, {1, 1}, {2147483647, 46340}, {-1, 65535}};
  // The input is treated as unsigned, so -1 counts as 4294967295 and gives 65535.
  for (const Case& c : cases) EXPECT_EQ(EC_ISqrt(c.value), c.root) << c.value;
}

TEST(EcMath, CubeRoot) {
  struct Case {
    double x, y;
  } cases[] = {{1.0, 1.0}, {1.5, 1.0}, {0.0, 0.0}, {0.125, 812.0 / 1625.0}, {-3.0, 0.0}};
  // Input is held to the range 0 to 1, so 1.5 gives 1 and -3 gives 0. The root is an
  // approximation: 0.125 gives 812/1625, about 0.4997, and the comparison is exact.
  for (const Case& c : cases) EXPECT_EQ(EC_CubeRoot(c.x), c.y) << c.x;
}

TEST(EcMath, Cube) {
  struct Case {
    double x, y;
  } cases[] = {{2.0, 8.0}, {3.0, 27.0}, {0.001, 0.0}, {0.5, 0.125}, {1.0, 1.0}};
  // There is no upper limit here, unlike the root, but a value as small as 0.001 gives exactly 0.
  for (const Case& c : cases) EXPECT_EQ(EC_Cube(c.x), c.y) << c.x;
}

}  // namespace
