#include "platform/text.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(Text, RoundTripsNonAscii) {
  const std::string cases[] = {"", "plain", "Grüße", "写真プリント", "emoji \xF0\x9F\x93\xB7"};
  for (const auto& s : cases) EXPECT_EQ(ToUtf8(ToUtf16(s)), s) << s;
  EXPECT_EQ(ToUtf16("\xF0\x9F\x93\xB7").size(), 2u);  // surrogate pair
}

TEST(Text, BoundedCopiesCutAndTerminate) {
  char16_t f[4] = {1, 1, 1, 1};
  EXPECT_FALSE(U16Copy(f, 4, u"abcdef"));
  EXPECT_EQ(U16Field(f, 4), u"abc");
  EXPECT_TRUE(U16Copy(f, 4, u"a"));
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(f[3], 0);
  char b[3];
  EXPECT_FALSE(StrCopy(b, 3, "xyz"));
  EXPECT_STREQ(b, "xy");
}

TEST(Text, NamesCompareWithoutCase) {
  EXPECT_TRUE(EqualsNoCase("Norvo", "NORVO"));
  EXPECT_FALSE(EqualsNoCase("Norvo", "Norv"));
  EXPECT_TRUE(EqualsNoCase(std::u16string_view(u"FileInfo"), std::u16string_view(u"fileinfo")));
}

}  // namespace
}  // namespace zel
