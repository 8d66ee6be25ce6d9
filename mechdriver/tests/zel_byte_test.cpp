#include "mechdriver/zel_byte.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "mechdriver/tests/cmd_test_util.h"

namespace {

using mctest::Hex;

CZELByte B(std::initializer_list<unsigned char> bytes) {
  CZELByte b;
  if (bytes.size() > 0) b.SetData(bytes.begin(), static_cast<std::uint32_t>(bytes.size()), 0);
  return b;
}

TEST(ZelByte, SetDataAppendConcat) {
  CZELByte b;
  b.SetData(nullptr, 0, 4);
  EXPECT_EQ(b.GetLength(), 0u);
  EXPECT_EQ(b.GetData(), nullptr);
  const unsigned char two[2] = {1, 2};
  b.SetData(two, 2, 4);
  EXPECT_EQ(Hex(b), "01 02 00 00");

  CZELByte empty, target;
  CZELByte::Append(target, empty);
  EXPECT_FALSE(target.HasData());
  CZELByte::Append(target, B({'A', 'B'}));
  EXPECT_EQ(Hex(target), "41 42");
  CZELByte::Append(target, target);
  EXPECT_EQ(Hex(target), "41 42 41 42");
  CZELByte out;
  CZELByte::Concat(B({1}), B({2, 3}), out);
  EXPECT_EQ(Hex(out), "01 02 03");

  CZELByte keep = B({9});
  CZELByte::CopyTo(empty, keep);  // nothing to copy: unchanged
  EXPECT_EQ(Hex(keep), "09");
  CZELByte::Assign(keep, empty);  // assigning nothing empties
  EXPECT_FALSE(keep.HasData());
}

TEST(ZelByte, Comparisons) {
  EXPECT_EQ(CZELByte::Compare(B({1, 2}), B({1, 2})), 0);
  EXPECT_NE(CZELByte::Compare(B({1, 2}), B({1, 2, 0})), 0);
  EXPECT_NE(CZELByte::Compare(B({1}), B({2})), 0);
  const unsigned char p[] = {0x3B, 0x0C, 0x00};
  struct Case {
    CZELByte pattern;
    std::uint32_t available;
    int expect;
  } cases[] = {
      {B({0x3B, 0x0C}), 2, 0}, {B({0x3B, 0x0C}), 1, 1}, {B({}), 3, 0},         {B({0x3B}), 0, 0},
      {B({0x3C}), 3, 1},       {B({0x3A}), 3, -1},      {B({0x3B, 0x0C, 0x00}), 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CZELByte::ComparePrefix(p, c.pattern, c.available), c.expect);
  EXPECT_EQ(CZELByte::ComparePrefix(nullptr, B({1}), 3), 0);
}

TEST(ZelByte, HexText) {
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"1B40", "1B 40"}, {"ABC", "0A BC"}, {"", ""}, {"a1b2", "A1 B2"}, {"1G", "01"}, {"G1", "00"}, {"7", "07"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(CZELByte::FromHexText(c.text)), c.bytes) << c.text;
  EXPECT_THROW(CZELByte::FromHexText(nullptr), int);
  std::uint32_t count = 0;
  EXPECT_EQ(CZELByte::HexTextToBytes(nullptr, "ABCDE", &count), -1004);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(CZELByte::HexTextToBytes(nullptr, nullptr, &count), -1004);
  unsigned char out[2];
  EXPECT_EQ(CZELByte::HexTextToBytes(out, "", &count), 0);
  EXPECT_EQ(count, 0u);
}

// Reply and NVRAM image text is read strictly: any other character fails.
TEST(ZelByte, StrictHexPairs) {
  struct Case {
    char high, low;
    bool ok;
    int value;
  } cases[] = {{'1', 'B', true, 0x1B}, {'f', 'F', true, 0xFF}, {'0', '0', true, 0}, {'G', '1', false, 0},
               {'1', ' ', false, 0},   {'\0', '0', false, 0}};
  for (const auto& c : cases) {
    std::uint8_t value = 0;
    EXPECT_EQ(CZELByte::HexPair(c.high, c.low, value), c.ok) << c.high << c.low;
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
  EXPECT_TRUE(CZELByte::AllHex("0123456789abcdefABCDEF"));
  EXPECT_TRUE(CZELByte::AllHex(""));
  EXPECT_FALSE(CZELByte::AllHex("12 4"));
}

TEST(ZelByte, Numbers) {
  EXPECT_EQ(Hex(CZELByte::FromUInt16(0x1234, true)), "12 34");
  EXPECT_EQ(Hex(CZELByte::FromUInt16(0x1234, false)), "34 12");
  EXPECT_EQ(Hex(CZELByte::FromUInt32(0x12345678, false)), "78 56 34 12");
  EXPECT_EQ(Hex(CZELByte::FromUInt32(0x12345678, true)), "12 34 56 78");
  EXPECT_EQ(CZELByte::ToUInt32(B({1, 2})), 0x0201u);
  EXPECT_EQ(CZELByte::ToUInt32(B({})), 0u);
  EXPECT_EQ(CZELByte::ToUInt32(B({1, 2, 3, 4, 5})), 0x04030201u);
  EXPECT_EQ(CZELByte::ToUInt16(B({7})), 7u);
  EXPECT_EQ(Hex(CZELByte::FromBytesWithNul(B({'O', 'K'}))), "4F 4B 00");
  EXPECT_EQ(CZELByte::WideToAnsi(u"Größe"), "Größe");
  EXPECT_THROW(CZELByte::WideToAnsi(nullptr), int);
}

TEST(ZelByte, GuidTextIsNewEachTime) {
  char16_t a[64], b[64];
  ASSERT_EQ(CZELByte::CreateGuidText(a), 0);
  ASSERT_EQ(CZELByte::CreateGuidText(b), 0);
  EXPECT_EQ(std::u16string(a).size(), 38u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  EXPECT_EQ(CZELByte::CreateGuidText(nullptr), -1004);
}

}  // namespace
