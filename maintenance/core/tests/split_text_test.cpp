// Cutting a delimited list into its entries.
#include "maintenance/core/split_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(SplitByDelimiters, EntriesOfEveryShape) {
  struct Case {
    std::u16string text, delimiters;
    std::vector<std::u16string> parts;
  };
  const Case cases[] = {
      {u"a/b/c", u"/", {u"a", u"b", u"c"}},
      {u"a//b", u"/", {u"a", u"", u"b"}},
      {u"/a", u"/", {u"", u"a"}},
      {u"a/", u"/", {u"a"}},
      {u"a/b//", u"/", {u"a", u"b"}},
      {u"///", u"/", {}},
      {u"", u"/", {u""}},
      {u"abc", u"/", {u"abc"}},
      {u"a/b;c", u"/;", {u"a", u"b", u"c"}},
      {u"English/Deutsch", u"/", {u"English", u"Deutsch"}},
      {u"a;/b", u"/;", {u"a", u"", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.text));
    EXPECT_EQ(SplitByDelimiters(c.text, c.delimiters), c.parts);
  }
}

}  // namespace
