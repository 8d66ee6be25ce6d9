#include "platform/number_text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// One row per text: what each reading of it gives. nullopt: refused.
struct Row {
  const char16_t* text;
  std::optional<std::int32_t> whole32;  // ParseInteger<int32_t>
  std::int32_t leading32;               // LeadingInteger<int32_t>
  std::uint32_t leading_u32;            // LeadingInteger<uint32_t>
  std::int64_t leading64;               // LeadingInteger<int64_t>
  std::uint32_t stream_u32;             // TextToUInt32
};

const Row kRows[] = {
    {u"0", 0, 0, 0, 0, 0},
    {u"42", 42, 42, 42, 42, 42},
    {u"+8", 8, 8, 8, 8, 8},
    {u"-7", -7, -7, 0, -7, 4294967289u},
    {u"-0", 0, 0, 0, 0, 0},
    {u"  42abc", std::nullopt, 42, 42, 42, 42},
    {u"\t\r\n 5", std::nullopt, 5, 5, 5, 5},
    {u"12 ", std::nullopt, 12, 12, 12, 12},
    {u"abc", std::nullopt, 0, 0, 0, 0},
    {u"", std::nullopt, 0, 0, 0, 0},
    {u"-", std::nullopt, 0, 0, 0, 0},
    {u"+-5", std::nullopt, 0, 0, 0, 0},
    {u"\uFF11", std::nullopt, 0, 0, 0, 0},  // a full-width digit is no digit
    {u"2147483647", kMax32, kMax32, 2147483647u, 2147483647, 2147483647u},
    {u"2147483648", std::nullopt, kMax32, 2147483648u, 2147483648LL, 2147483648u},
    {u"-2147483648", kMin32, kMin32, 0, -2147483648LL, 2147483648u},
    {u"-2147483649", std::nullopt, kMin32, 0, -2147483649LL, 2147483647u},
    {u"4294967295", std::nullopt, kMax32, 4294967295u, 4294967295LL, 4294967295u},
    {u"4294967296", std::nullopt, kMax32, 4294967295u, 4294967296LL, 4294967295u},
    {u"-4294967296", std::nullopt, kMin32, 0, -4294967296LL, 4294967295u},
    {u"9223372036854775807", std::nullopt, kMax32, 4294967295u, kMax64, 4294967295u},
    {u"9223372036854775808", std::nullopt, kMax32, 4294967295u, kMax64, 4294967295u},
    {u"-9223372036854775808", std::nullopt, kMin32, 0, kMin64, 4294967295u},
    {u"-9223372036854775809", std::nullopt, kMin32, 0, kMin64, 4294967295u},
    {u"18446744073709551616", std::nullopt, kMax32, 4294967295u, kMax64, 4294967295u},
    {u"99999999999999999999999999999999", std::nullopt, kMax32, 4294967295u, kMax64, 4294967295u},
    {u"-99999999999999999999999999999999", std::nullopt, kMin32, 0, kMin64, 4294967295u},
};

TEST(NumberText, OneRuleForEveryReading) {
  for (const Row& r : kRows) {
    const std::u16string text(r.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    std::int32_t whole = 12345;
    EXPECT_EQ(zel::ParseInteger(text, whole), r.whole32.has_value());
    EXPECT_EQ(whole, r.whole32.value_or(12345)) << "a refused text leaves the output";
    EXPECT_EQ(zel::LeadingInteger<std::int32_t>(text), r.leading32);
    EXPECT_EQ(zel::TextToInt32(text), r.leading32);
    EXPECT_EQ(zel::LeadingInteger<std::uint32_t>(text), r.leading_u32);
    EXPECT_EQ(zel::LeadingInteger<std::int64_t>(text), r.leading64);
    EXPECT_EQ(zel::TextToUInt32(text), r.stream_u32);
  }
}

TEST(NumberText, NarrowTextAndBases) {
  int v = 0;
  EXPECT_TRUE(zel::ParseInteger(std::string_view("-12"), v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(zel::ParseInteger(std::string_view("3000000000"), v));
  EXPECT_FALSE(zel::ParseInteger(std::string_view(" 1"), v)) << "no blanks in a whole number";

  struct Based {
    const char16_t* text;
    int base;
    std::int64_t value;
    int read_base;
  };
  for (const Based& b : {Based{u"0x1F", 0, 31, 16}, Based{u"0X1f", 16, 31, 16}, Based{u"1F", 16, 31, 16},
                         Based{u"017", 0, 15, 8}, Based{u"0", 0, 0, 8}, Based{u"0x", 0, 0, 8},
                         Based{u"-0x10", 0, -16, 16}, Based{u"19", 0, 19, 10}}) {
    EXPECT_EQ(zel::LeadingInteger<std::int64_t>(b.text, b.base), b.value) << b.base;
    EXPECT_EQ(zel::ScanInteger(std::u16string_view(b.text), b.base).base, b.read_base);
  }
  EXPECT_EQ(zel::LeadingInteger<std::uint16_t>(std::string_view("B2A1"), 16), 0xB2A1);
  EXPECT_EQ(zel::LeadingInteger<std::uint16_t>(std::string_view("1FFFF"), 16), 0xFFFF) << "saturates";
  EXPECT_EQ(zel::LeadingInteger<long>(std::string_view(" 42 apples")), 42);
  EXPECT_EQ(zel::LeadingInteger<long>(std::string_view("-99999999999999999999")),
            std::numeric_limits<long>::min());
  EXPECT_EQ(zel::TextToUInt16(u"65535"), 65535u);
  EXPECT_EQ(zel::TextToUInt16(u"70000"), 65535u);
  EXPECT_EQ(zel::TextToUInt16(u"-1"), 65535u);
}

}  // namespace
