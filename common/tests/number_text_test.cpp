/*
 * Checks text-to-integer conversion that skips leading blanks, stops at the first non-digit, gives
 * 0 without a number and clamps out-of-range values.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, StreamStyleExtraction) {
  EXPECT_EQ(zel::TextToInt32(u"  42abc"), 42);
  EXPECT_EQ(zel::TextToInt32(u"-7"), -7);
  EXPECT_EQ(zel::TextToInt32(u"+8"), 8);
  EXPECT_EQ(zel::TextToInt32(u"abc"), 0);
  EXPECT_EQ(zel::TextToInt32(u""), 0);
  EXPECT_EQ(zel::TextToInt32(u"99999999999"), 2147483647);
  EXPECT_EQ(zel::TextToInt32(u"-99999999999"), -2147483647 - 1);
  EXPECT_EQ(zel::TextToUInt32(u"4294967295"), 4294967295u);
  // A minus sign wraps modulo 2^32: 0 - 1 gives 4294967295.
  EXPECT_EQ(zel::TextToUInt32(u"-1"), 4294967295u);
  EXPECT_EQ(zel::TextToUInt32(u"99999999999"), 4294967295u);
  EXPECT_EQ(zel::TextToUInt16(u"65535"), 65535u);
  EXPECT_EQ(zel::TextToUInt16(u"70000"), 65535u);
}

}  // namespace
