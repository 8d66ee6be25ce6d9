#include "platform/byte_view.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80, 0x00, 0x00, 0x80};

TEST(ByteView, ReadsLittleEndianValuesAtAnyOffset) {
  const zel::ByteView v(kBytes, sizeof kBytes);
  std::uint32_t u = 0;
  std::int32_t s = 0;
  ASSERT_TRUE(v.U16(0, &u));
  EXPECT_EQ(u, 0x0201u);
  ASSERT_TRUE(v.U32(0, &u));
  EXPECT_EQ(u, 0x04030201u);
  ASSERT_TRUE(v.U32(1, &u));  // unaligned
  EXPECT_EQ(u, 0xFE040302u);
  ASSERT_TRUE(v.S16(4, &s));
  EXPECT_EQ(s, -2);
  ASSERT_TRUE(v.S8(6, &s));
  EXPECT_EQ(s, -128);
  ASSERT_TRUE(v.S32(6, &s));
  EXPECT_EQ(s, static_cast<std::int32_t>(0x80000080u));
  EXPECT_EQ(v.U16At(8), 0x8000u);
  EXPECT_EQ(v.U32At(2), 0xFFFE0403u);
  EXPECT_EQ(v.S32At(4), static_cast<std::int32_t>(0x0080FFFEu));
  EXPECT_EQ(zel::LoadLe16(kBytes + 4), 0xFFFEu);
  EXPECT_EQ(zel::LoadLe32(kBytes + 6), 0x80000080u);
  EXPECT_EQ(zel::LoadLe64(kBytes), 0x0080FFFE04030201ull);
  EXPECT_EQ(zel::LoadLe64(kBytes + 2), 0x80000080FFFE0403ull);
}

TEST(ByteView, ReadsPastTheEndFailAndLeaveTheOutputAlone) {
  const zel::ByteView v(kBytes, sizeof kBytes);
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t offset;
    int width;
  };
  // The last byte, one past it, and offsets whose sum with the width wraps.
  const Case cases[] = {{10, 1}, {9, 2}, {8, 4}, {7, 4}, {11, 1}, {kHuge, 1}, {kHuge - 1, 2}, {kHuge - 2, 4}};
  for (const Case& c : cases) {
    std::uint32_t u = 77;
    std::int32_t s = 77;
    const bool read = c.width == 1 ? v.U8(c.offset, &u) && v.S8(c.offset, &s)
                      : c.width == 2 ? v.U16(c.offset, &u) && v.S16(c.offset, &s)
                                     : v.U32(c.offset, &u) && v.S32(c.offset, &s);
    EXPECT_FALSE(read) << c.offset << " +" << c.width;
    EXPECT_EQ(u, 77u) << c.offset;
    EXPECT_EQ(s, 77) << c.offset;
    if (c.width == 2) {
      EXPECT_EQ(v.U16At(c.offset), 0u) << c.offset;
    }
    if (c.width == 4) {
      EXPECT_EQ(v.U32At(c.offset), 0u) << c.offset;
    }
    EXPECT_EQ(v.At(c.offset, static_cast<std::uint64_t>(c.width)), nullptr) << c.offset;
  }
  std::uint32_t u = 0;
  EXPECT_TRUE(v.U8(9, &u));
  EXPECT_EQ(u, 0x80u);
  EXPECT_TRUE(v.U16(8, &u));
  EXPECT_TRUE(v.U32(6, &u));
  EXPECT_TRUE(v.Has(10, 0));
  EXPECT_FALSE(v.Has(11, 0));
}

TEST(ByteView, WithoutBytesEveryReadFails) {
  const zel::ByteView none(static_cast<const std::uint8_t*>(nullptr), 64);
  const zel::ByteView empty;
  for (const zel::ByteView& v : {none, empty}) {
    std::uint32_t u = 0;
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_FALSE(v.U8(0, &u));
    EXPECT_FALSE(v.U32(0, &u));
    EXPECT_EQ(v.U32At(0), 0u);
    EXPECT_FALSE(v.Equals(0, "A", 1));
    EXPECT_TRUE(v.Has(0, 0));
  }
}

TEST(ByteView, ComparesTagsInsideTheBytesOnly) {
  const char text[] = {'m', 'f', 't', '2', 'x'};
  const zel::ByteView v(text, sizeof text);  // any object's bytes
  EXPECT_TRUE(v.Equals(0, "mft2", 4));
  EXPECT_TRUE(v.Equals(4, "x", 1));
  EXPECT_FALSE(v.Equals(1, "mft2", 4));
  EXPECT_FALSE(v.Equals(2, "t2x?", 4));  // would run one past the end
}

TEST(ByteView, WritesTheLowByteFirstAndTouchesOnlyItsBytes) {
  std::uint8_t b[12];
  std::memset(b, 0xAA, sizeof b);
  zel::StoreLe16(b + 1, 0x0201);
  zel::StoreLe32(b + 3, 0x80FF0403u);
  EXPECT_EQ(b[0], 0xAA);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[2], 0x02);
  EXPECT_EQ(b[3], 0x03);
  EXPECT_EQ(b[6], 0x80);
  EXPECT_EQ(b[7], 0xAA);
  zel::StoreLe64(b + 4, 0x0102030405060708ull);
  EXPECT_EQ(b[3], 0x03);
  EXPECT_EQ(b[4], 0x08);
  EXPECT_EQ(b[11], 0x01);
  EXPECT_EQ(zel::LoadLe64(b + 4), 0x0102030405060708ull);
  EXPECT_EQ(zel::LoadLe16(b + 1), 0x0201u);
}

}  // namespace
