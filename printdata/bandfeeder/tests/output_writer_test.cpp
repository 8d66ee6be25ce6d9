/*
 * Drives an OutputWriter with a callback that keeps each block it is handed, then compares those
 * blocks with the exact bytes expected. In packet mode a block starts with a two-byte length, low
 * byte first, whose bit 15 marks the end of a unit; in plain mode a block is bare data. Data waits
 * in the writer until its buffer fills, Flush is called or a marker comes, so the tests look at
 * the blocks at these points.
 */
#include "printdata/bandfeeder/output_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::bandfeeder {
namespace {

struct Blocks {
  std::vector<std::string> blocks;
  int refuse_at = -1;  // refuse the block with this index
};

std::uint8_t Take(void* param, const void* data, std::uint32_t length) {
  auto* b = static_cast<Blocks*>(param);
  // The index of the incoming block is the number already stored. A refused block is not stored,
  // so the count stays at refuse_at and later calls are refused too; -1 matches no count.
  if (static_cast<int>(b->blocks.size()) == b->refuse_at) return 0;
  b->blocks.emplace_back(static_cast<const char*>(data), length);
  return 1;
}

std::uint16_t Header(const std::string& block) {
  // The casts keep a byte such as 0x80 from sign-extending where char is signed: 0A 80 gives
  // 0x800A.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(block[0]) | static_cast<std::uint8_t>(block[1]) << 8);
}

TEST(OutputWriter, PacketFlushPutsTheLengthWithBit15BeforeTheData) {
  Blocks b;
  OutputWriter w(Take, &b, true);
  ASSERT_TRUE(w.Write("0123456789", 10));
  ASSERT_TRUE(w.Flush());
  ASSERT_EQ(b.blocks.size(), 1u);
  EXPECT_EQ(b.blocks[0], std::string("\x0a\x80", 2) + "0123456789");
  ASSERT_TRUE(w.Flush());  // empty: nothing
  EXPECT_EQ(b.blocks.size(), 1u);
}

TEST(OutputWriter, LargeWriteGoesOutInCapacitySizedPiecesAndKeepsTheRest) {
  struct Case {
    bool packet;
    std::size_t capacity;
  };
  // Two packet pieces carry 65530 of the 70000 bytes and leave 4470, so the last header is 0x8000
  // + 4470; two plain pieces carry 65534 and leave 4466.
  for (const Case c : {Case{true, 32765}, Case{false, 32767}}) {
    Blocks b;
    OutputWriter w(Take, &b, c.packet);
    std::string data(70000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(w.Write(data.data(), data.size()));
    ASSERT_EQ(b.blocks.size(), 2u);
    std::string joined;
    for (const std::string& block : b.blocks) {
      EXPECT_LE(block.size(), kOutputBufferSize);
      if (c.packet) {
        EXPECT_EQ(Header(block), c.capacity);  // bit 15 clear: the unit goes on
        joined += block.substr(2);
      } else {
        joined += block;
      }
    }
    ASSERT_TRUE(w.Flush());
    ASSERT_EQ(b.blocks.size(), 3u);
    if (c.packet) {
      EXPECT_EQ(Header(b.blocks[2]), 0x8000 + (70000 - 2 * c.capacity));
    }
    joined += c.packet ? b.blocks[2].substr(2) : b.blocks[2];
    EXPECT_EQ(joined, data);
  }
}

TEST(OutputWriter, MarkersOnlyInPacketMode) {
  for (bool packet : {true, false}) {
    Blocks b;
    OutputWriter w(Take, &b, packet);
    ASSERT_TRUE(w.Write("ab", 2));
    ASSERT_TRUE(w.Marker(9));
    if (packet) {
      ASSERT_EQ(b.blocks.size(), 2u);
      // The literal is split because "\x80ab" would be read as one long hex escape.
      EXPECT_EQ(b.blocks[0], std::string("\x02\x80" "ab", 4));
      EXPECT_EQ(b.blocks[1], std::string("\x00\x00\x09\x00", 4));
    } else {
      // The marker adds no bytes of its own here, yet it still sends the waiting data out.
      ASSERT_EQ(b.blocks.size(), 1u);
      EXPECT_EQ(b.blocks[0], "ab");
    }
  }
}

TEST(OutputWriter, PaddingFollowsTheFirstUnitEndOnlyOncePerJob) {
  Blocks b;
  OutputWriter w(Take, &b, false);
  const char trigger[6] = {0x1B, '(', 'd', 0x01, 0x00, 0x00};
  ASSERT_TRUE(w.RasterWrite(trigger, 6, 1));
  ASSERT_TRUE(w.RasterWrite(trigger, 6, 1));
  ASSERT_TRUE(w.RasterWrite(trigger, 6, 0));
  ASSERT_TRUE(w.Flush());
  std::string joined;
  for (const std::string& block : b.blocks) joined += block;
  // FF 7F is 32767, low byte first: the count of zeros that follow. Two pads come to 65544 bytes,
  // more than one block holds, so the blocks are joined before the comparison.
  std::string pad = std::string("\x1b(d\xff\x7f", 5) + std::string(32767, '\0');
  EXPECT_EQ(joined, std::string(trigger, 6) + pad + pad + std::string(trigger, 6) + std::string(trigger, 6));
}

TEST(OutputWriter, RefusedBlockFailsThisAndEveryLaterWrite) {
  Blocks b;
  b.refuse_at = 0;
  OutputWriter w(Take, &b, true);
  ASSERT_TRUE(w.Write("x", 1));
  EXPECT_FALSE(w.Flush());
  EXPECT_TRUE(w.Failed());
  // One byte would fit in the buffer without reaching the callback; it is refused because the
  // failure sticks.
  EXPECT_FALSE(w.Write("y", 1));
  EXPECT_FALSE(w.RasterWrite("z", 1, 1));
}

}  // namespace
}  // namespace zel::bandfeeder
