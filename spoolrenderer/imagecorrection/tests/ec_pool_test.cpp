#include "spoolrenderer/imagecorrection/ec_pool.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Header {
  int kind, used;
  uint32_t size;
};

Header At(const unsigned char* block) {
  const unsigned char* h = block - EC_POOL_HEADER;
  uint32_t size;
  std::memcpy(&size, h + 4, 4);
  return {h[0] & 15, h[0] >> 4, size};
}

// Blocks of the pool from the start: (kind, used, size).
std::vector<std::vector<uint32_t>> Walk(const std::vector<unsigned char>& pool) {
  std::vector<std::vector<uint32_t>> out;
  size_t off = 0;
  while (off + 8 <= pool.size()) {
    const Header h = At(pool.data() + off + 8);
    out.push_back({uint32_t(h.kind), uint32_t(h.used), h.size});
    if (h.kind != EC_POOL_MORE) break;
    off += 8 + h.size;
  }
  return out;
}

using Blocks = std::vector<std::vector<uint32_t>>;

TEST(EcPool, SplitsJoinsAndRefusesWhatDoesNotFit) {
  std::vector<unsigned char> pool(100, 0xAA);
  ECPool_Init(pool.data(), 100);
  EXPECT_EQ(Walk(pool), (Blocks{{1, 0, 92}}));

  auto* a = static_cast<unsigned char*>(ECPool_Alloc(pool.data(), 100, 40));
  ASSERT_EQ(a, pool.data() + 8);
  EXPECT_EQ(Walk(pool), (Blocks{{2, 1, 40}, {1, 0, 44}}));
  EXPECT_EQ(ECPool_Alloc(pool.data(), 100, 45), nullptr);  // the last block is too small

  auto* b = static_cast<unsigned char*>(ECPool_Alloc(pool.data(), 100, 44));
  ASSERT_EQ(b, pool.data() + 56);
  EXPECT_EQ(Walk(pool), (Blocks{{2, 1, 40}, {1, 1, 44}}));
  EXPECT_EQ(ECPool_Alloc(pool.data(), 100, 1), nullptr);

  EXPECT_EQ(ECPool_Free(pool.data(), 100, a), 0);
  EXPECT_EQ(Walk(pool), (Blocks{{2, 0, 40}, {1, 1, 44}}));
  EXPECT_EQ(ECPool_Free(pool.data(), 100, b), 0);
  EXPECT_EQ(Walk(pool), (Blocks{{1, 0, 92}}));
  EXPECT_EQ(ECPool_Free(pool.data(), 100, a), EC_POOL_BAD_BLOCK);  // already free
}

TEST(EcPool, SplitOnlyWhenMoreThanAHeaderIsLeft) {
  struct Case {
    uint32_t n;
    Blocks after;
  } cases[] = {
      {92, {{1, 1, 92}}},
      {84, {{1, 1, 92}}},  // exactly n + 8: kept whole
      {83, {{2, 1, 83}, {1, 0, 1}}},
      {0, {{2, 1, 0}, {1, 0, 84}}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> pool(100, 0);
    ECPool_Init(pool.data(), 100);
    ASSERT_NE(ECPool_Alloc(pool.data(), 100, c.n), nullptr) << c.n;
    EXPECT_EQ(Walk(pool), c.after) << c.n;
  }
}

TEST(EcPool, FirstFitReusesFreedBlocksAndJoinsNeighbours) {
  std::vector<unsigned char> pool(200, 0);
  ECPool_Init(pool.data(), 200);
  void* a = ECPool_Alloc(pool.data(), 200, 16);
  void* b = ECPool_Alloc(pool.data(), 200, 16);
  void* c = ECPool_Alloc(pool.data(), 200, 16);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Walk(pool), (Blocks{{2, 1, 16}, {2, 1, 16}, {2, 1, 16}, {1, 0, 120}}));
  ASSERT_EQ(ECPool_Free(pool.data(), 200, b), 0);
  EXPECT_EQ(ECPool_Alloc(pool.data(), 200, 12), b);  // first fit, not split
  ASSERT_EQ(ECPool_Free(pool.data(), 200, b), 0);
  ASSERT_EQ(ECPool_Free(pool.data(), 200, a), 0);
  EXPECT_EQ(Walk(pool), (Blocks{{2, 0, 40}, {2, 1, 16}, {1, 0, 120}}));
  ASSERT_EQ(ECPool_Free(pool.data(), 200, c), 0);
  EXPECT_EQ(Walk(pool), (Blocks{{1, 0, 192}}));
}

TEST(EcPool, HeapBlocksWithoutAPool) {
  auto* p = static_cast<unsigned char*>(ECPool_Alloc(nullptr, 0, 24));
  ASSERT_NE(p, nullptr);
  const Header h = At(p);
  EXPECT_EQ(h.kind, EC_POOL_HEAP);
  EXPECT_EQ(h.used, 1);
  EXPECT_EQ(h.size, 24u);
  std::memset(p, 1, 24);
  EXPECT_EQ(ECPool_Free(nullptr, 0, p), 0);
  EXPECT_EQ(ECPool_Free(nullptr, 0, nullptr), 0);
}

TEST(EcPool, BadHeadersAreNotFollowed) {
  std::vector<unsigned char> pool(100, 0);
  // First header of a foreign kind or with other high bits.
  for (unsigned char first : {0x00, 0x03, 0x21, 0xF2}) {
    ECPool_Init(pool.data(), 100);
    pool[0] = first;
    EXPECT_EQ(ECPool_Alloc(pool.data(), 100, 8), nullptr) << int(first);
  }
  // A header whose size runs past the pool's end.
  ECPool_Init(pool.data(), 100);
  void* a = ECPool_Alloc(pool.data(), 100, 40);
  ASSERT_NE(a, nullptr);
  const uint32_t huge = 1000;
  std::memcpy(pool.data() + 48 + 4, &huge, 4);
  EXPECT_EQ(ECPool_Alloc(pool.data(), 100, 8), nullptr);
  std::memcpy(pool.data() + 4, &huge, 4);  // the handed-out block's own size
  EXPECT_EQ(ECPool_Free(pool.data(), 100, a), EC_POOL_BAD_BLOCK);

  // Freeing: no pool, a block outside it, a free block, a foreign kind.
  ECPool_Init(pool.data(), 100);
  unsigned char* b = static_cast<unsigned char*>(ECPool_Alloc(pool.data(), 100, 40));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ECPool_FreeBlock(nullptr, 100, b), EC_POOL_BAD_BLOCK);
  std::vector<unsigned char> other(64, 0);
  other[0] = 0x12;
  EXPECT_EQ(ECPool_Free(pool.data(), 100, other.data() + 8), EC_POOL_BAD_BLOCK);
  b[-8] = 0x15;  // handed out, kind 5
  EXPECT_EQ(ECPool_Free(pool.data(), 100, b), EC_POOL_BAD_BLOCK);
  b[-8] = 0x12;
  EXPECT_EQ(ECPool_Free(pool.data(), 100, b), 0);
}

}  // namespace
