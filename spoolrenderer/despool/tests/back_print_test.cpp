/*
 * Checks the two texts that BuildBackPrintTexts composes from a settings block, a document name, a
 * time and a date order. Settings lays out the block and Texts runs the call with a fixed date, so
 * a case varies just the flags, the order, the clock or the custom texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "spoolrenderer/despool/despool_output.h"

namespace zel::despool {
namespace {

// Flags at 0, then two fields of 42 UTF-16 units at 4 and 88. A text of 42 fills its field and
// leaves no terminator.
struct Settings {
  std::uint8_t b[188] = {};
  Settings(std::uint32_t flags, const std::u16string& c1 = u"", const std::u16string& c2 = u"") {
    std::memcpy(b, &flags, 4);
    std::memcpy(b + 4, c1.data(), 2 * std::min<std::size_t>(c1.size(), 42));
    std::memcpy(b + 88, c2.data(), 2 * std::min<std::size_t>(c2.size(), 42));
  }
};

std::pair<std::u16string, std::u16string> Texts(const Settings& s, const char16_t* doc, int order,
                                                int hour = 12, int min = 30, int sec = 5) {
  std::tm t{};
  // tm counts months from 0, so this is 7 March 2026.
  t.tm_year = 2026 - 1900, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = hour, t.tm_min = min, t.tm_sec = sec;
  char16_t a[128], b[128];
  BuildBackPrintTexts(s.b, doc, t, order, a, 128, b, 128);
  return {a, b};
}

// Bit 1 adds the time, bit 2 the date, bit 3 "%n", bit 4 the document name. Noon prints as P00,
// and order -1 leaves the date's space alone.
TEST(BackPrint, PiecesInOrder) {
  struct Case {
    std::uint32_t flags;
    int order;
    int hour;
    std::u16string text1;
  } cases[] = {
      {0x3, 0, 12, u"P003005 "},
      {0x3, 0, 9, u"A093005 "},
      {0x5, 0, 12, u"030726 "},
      {0x5, 1, 12, u"070326 "},
      {0x5, 2, 12, u"260307 "},
      {0x5, -1, 12, u" "},
      {0x9, 0, 12, u"%n "},
      {0x11, 0, 12, u"Holiday.jpg "},
      {0x1F, 2, 0, u"A003005 260307 %n Holiday.jpg "},
      {0x1E, 2, 0, u""},  // bit 0 clear: nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Texts(Settings(c.flags), u"Holiday.jpg", c.order, c.hour).first, c.text1) << c.flags;
  }
}

TEST(BackPrint, LongNamesAndCustomTexts) {
  const std::u16string forty(40, u'a');
  std::u16string fortyone = u"0123456789012345678" + std::u16string(3, u'x') + u"abcdefghijklmnopqrs";
  ASSERT_EQ(fortyone.size(), 41u);
  EXPECT_EQ(Texts(Settings(0x11), forty.c_str(), 0).first, forty + u" ");
  // One character over 40 keeps 19 at either end around "..", which makes 40 again.
  EXPECT_EQ(Texts(Settings(0x11), fortyone.c_str(), 0).first, u"0123456789012345678..abcdefghijklmnopqrs ");
  const auto [a, b] = Texts(Settings(0x1, u"100% fun", u"x%"), u"", 0);
  EXPECT_EQ(a, u"100%% fun");
  EXPECT_EQ(b, u"x%%");
  // 42 "%" characters, each doubled.
  const auto [c, d] = Texts(Settings(0x1, std::u16string(42, u'%')), u"", 0);
  EXPECT_EQ(c, std::u16string(84, u'%'));
  (void)d;
}

}  // namespace
}  // namespace zel::despool
