// The shading table's block and the histogram.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scancorrect/shademapper/histogram.h"
#include "scancorrect/shademapper/shm_table.h"

using namespace scancorrect::shademapper;

// A table is followed through its life here: made, filled, marked ready, copied out and released.
// Size() is the four leading words plus the 64 AC words, (4 + 64) * 2 = 136 bytes.
TEST(ShmTable, BlockLayoutAndCopyOut) {
  CSHMTable t;
  ASSERT_TRUE(t.Create(8, 64, 2));
  EXPECT_EQ(t.Size(), 136u);
  EXPECT_TRUE(t.Exists());
  EXPECT_FALSE(t.Ready());
  EXPECT_TRUE(t.SetValue(0, -300));
  EXPECT_TRUE(t.SetValue(4 + 63, 7));
  // Words are numbered 0 to 67 in this table, so 68 is the first index past the end.
  EXPECT_FALSE(t.SetValue(68, 1));
  std::vector<std::uint8_t> out(136, 0xEE);
  EXPECT_FALSE(t.CopyOut(out.data(), out.size()));  // not ready
  t.SetReady();
  EXPECT_FALSE(t.CopyOut(out.data(), 135));
  EXPECT_FALSE(t.CopyOut(nullptr, 136));
  ASSERT_TRUE(t.CopyOut(out.data(), 136));
  // Signed 16-bit little-endian: DC, roller steps, divisions, ratio, AC...
  const std::uint8_t head[8] = {0xD4, 0xFE, 8, 0, 64, 0, 2, 0};
  // -300 is 0xFED4 in 16 bits, hence D4 before FE; the next three words are the arguments of
  // Create() in their order.
  EXPECT_EQ(std::memcmp(out.data(), head, 8), 0);
  EXPECT_EQ(out[134], 7);
  EXPECT_EQ(out[135], 0);
  for (std::size_t i = 8; i < 134; ++i) EXPECT_EQ(out[i], 0) << i;
  std::vector<std::uint8_t> big(200, 0xEE);
  ASSERT_TRUE(t.CopyOut(big.data(), big.size()));
  EXPECT_EQ(big[136], 0xEE);  // exactly the byte size
  t.Release();
  EXPECT_FALSE(t.Exists());
  EXPECT_FALSE(t.Ready());
  EXPECT_EQ(t.Size(), 0u);
}

TEST(ShmTable, CreationRefusals) {
  struct Row {
    std::uint32_t a, b, c;
    bool ok;
  };
  // The rows fit a check made on the low 16 bits read as signed: 65537 becomes 1 and passes, 65536
  // becomes 0, and 32768 and 0xFFFF become negative.
  for (Row r : {Row{8, 64, 2, true}, {8, 64, 0, false}, {0, 64, 2, false}, {8, 0, 2, false}, {8, 32768, 2, false},
                {8, 32767, 2, true}, {65537, 4, 1, true}, {65536, 4, 1, false}, {0xFFFF, 4, 1, false}}) {
    CSHMTable t;
    // A valid table has to exist first, or the Exists() check below could not show that a refusal
    // drops the old one.
    ASSERT_TRUE(t.Create(1, 1, 1));
    EXPECT_EQ(t.Create(r.a, r.b, r.c), r.ok) << r.a << " " << r.b << " " << r.c;
    EXPECT_EQ(t.Exists(), r.ok);  // a refusal empties the table
  }
}

TEST(ShmHistogram, RangeCountsAndClear) {
  CHistogram h;
  EXPECT_FALSE(h.SetRange(5, 4));
  EXPECT_FALSE(h.Add(1));
  EXPECT_EQ(h.Count(1), 0u);
  ASSERT_TRUE(h.SetRange(0, 255));
  EXPECT_TRUE(h.Add(0));
  EXPECT_TRUE(h.Add(255));
  EXPECT_TRUE(h.Add(255));
  EXPECT_FALSE(h.Add(256));
  EXPECT_FALSE(h.Add(-1));
  EXPECT_EQ(h.Count(255), 2u);
  EXPECT_EQ(h.Count(0), 1u);
  EXPECT_EQ(h.Count(300), 0u);
  // Clear() takes the range away along with the counts: 3 lay within 0 to 255 but is refused
  // afterwards.
  h.Clear();
  EXPECT_EQ(h.Count(255), 0u);
  EXPECT_FALSE(h.Add(3));
}
