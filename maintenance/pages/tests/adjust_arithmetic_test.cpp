// The adjustment pages' own arithmetic and texts: the range text of a
// translated format, the measurements in 0.1 mm as the edits give them,
// and the tilt notches.
#include <gtest/gtest.h>

#include "maintenance/pages/adjust_page.h"
#include "maintenance/pages/dc_correct_dlg.h"
#include "maintenance/pages/scan_correction_page.h"
#include "maintenance/pages/tilt_set_dlg.h"

namespace {

using carepanel::FormatRangeText;

// A translated text is filled in only when its conversions are exactly two %s and it holds no
// other percent sign. Everything else has to come back unchanged, so a bad translation shows its
// raw text and never reads an argument that is not there.
TEST(AdjustArithmetic, TheRangeFormatIsFilledOnlyWithExactlyItsTwoTexts) {
  struct Case {
    std::u16string format, expected;
  };
  for (const Case& c : {Case{u"Input range: %s to %s", u"Input range: 4.4 to 5.6"},
                        Case{u"%s - %s", u"4.4 - 5.6"},
                        Case{u"Range %s", u"Range %s"},                       // one text: as it is
                        Case{u"%s to %s (%d)", u"%s to %s (%d)"},             // a third conversion
                        Case{u"%s bis %s, 100%", u"%s bis %s, 100%"},         // a lone '%'
                        Case{u"%s %s %s", u"%s %s %s"},
                        Case{u"", u""}})
    EXPECT_EQ(FormatRangeText(c.format, u"4.4", u"5.6"), c.expected) << std::string(c.format.begin(), c.format.end());
}

// Inches go through 254 tenths of a millimetre: 0.201 x 254 = 51.05 gives 51. The added tenth of a
// step keeps values clear of the limit below: 0.20 alone would be 50.8, and cutting that would
// give 50. In millimetres 5.01 becomes 50.1 and so 50.
TEST(AdjustArithmetic, MeasurementsInTenthsOfAMillimetre) {
  // The edits give their value with a tenth of a step added (5.0 as 5.01,
  // 0.20 as 0.201).
  struct Case {
    double value;
    int unit;
    std::int32_t tenths;
  };
  for (const Case c : {Case{5.01, 0, 50}, Case{5.11, 0, 51}, Case{4.41, 0, 44}, Case{5.61, 0, 56}, Case{0.01, 0, 0},
                       Case{10.01, 0, 100}, Case{0.201, 1, 51}, Case{0.171, 1, 43}, Case{0.221, 1, 56},
                       Case{0.391, 1, 99}, Case{0.001, 1, 0}})
    EXPECT_EQ(carepanel::MeasurementToTenthMillimetres(c.value, c.unit), c.tenths) << c.value << " unit " << c.unit;
}

TEST(AdjustArithmetic, TiltNotches) {
  using carepanel::PaperFeedTiltNotches;
  // The notches are the sum of the first readings less the sum of the second, divided by 36: 6 x
  // 300 = 1800 gives 50.
  EXPECT_EQ(PaperFeedTiltNotches({300, 300, 300, 300, 300, 300}, {0, 0, 0, 0, 0, 0}), 50);
  EXPECT_EQ(PaperFeedTiltNotches({0, 0, 0, 0, 0, 0}, {300, 300, 300, 300, 300, 300}), -50);
  EXPECT_EQ(PaperFeedTiltNotches({35, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 0);
  // -35 / 36 has to give 0, not -1: the division cuts toward zero on both sides.
  EXPECT_EQ(PaperFeedTiltNotches({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 35}), 0);
  EXPECT_EQ(PaperFeedTiltNotches({36, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 1);
  // The head tilt is one notch for 10 micrometres with the rest dropped, and the flag turns the
  // sign.
  EXPECT_EQ(carepanel::HeadTiltNotches(220, false), 22);
  EXPECT_EQ(carepanel::HeadTiltNotches(220, true), -22);
  EXPECT_EQ(carepanel::HeadTiltNotches(9, false), 0);
  // Rounded to the nearest: 11811 x 0.0254 = 299.9994 has to give 300, and 8661 gives 219.99 and
  // so 220. Cutting would lose a micrometre and, for 220, a whole head notch.
  for (const auto& [inch, metre] : {std::pair{11811, 300}, std::pair{8661, 220}, std::pair{1000, 25}, std::pair{0, 0}})
    EXPECT_EQ(carepanel::MicroInchesToMicrometres(inch), metre) << inch;
  EXPECT_EQ(carepanel::NotchText(22), u"+22");
  EXPECT_EQ(carepanel::NotchText(0), u"0");
  EXPECT_EQ(carepanel::NotchText(-22), u"-22");
}

// The same rule as for the range text, with a single %d as the one form that is filled.
TEST(AdjustArithmetic, TheDryingTextTakesTheMinutesOnlyForExactlyOneNumber) {
  struct Case {
    std::u16string format, expected;
  };
  for (const Case& c : {Case{u"Drying: %d min left", u"Drying: 4 min left"}, Case{u"%d", u"4"},
                        Case{u"Drying", u"Drying"},                         // no number: as it is
                        Case{u"%d of %d", u"%d of %d"},                     // two numbers
                        Case{u"%s min", u"%s min"},                         // another conversion
                        Case{u"%d min, 100%", u"%d min, 100%"},             // a lone '%'
                        Case{u"", u""}})
    EXPECT_EQ(carepanel::FormatDryingText(c.format, 4), c.expected) << std::string(c.format.begin(), c.format.end());
}

// The correction is a fixed step by width, not a ratio: nothing at 2030, 2100 or an unknown width
// of 0, 12 less at 2540, 24 less at 3050. The result must still fit 16 bits: -32756 - 12 is just
// -32768, while -32757 - 24 is refused.
TEST(AdjustArithmetic, TheFeedTablesFirstValueFollowsTheRollsWidth) {
  struct Case {
    std::int16_t first;
    std::int32_t width;
    bool ok;
    std::int32_t expected;
  };
  for (const Case c : {Case{100, 2540, true, 88}, Case{100, 3050, true, 76}, Case{100, 2030, true, 100},
                       Case{100, 2100, true, 100}, Case{100, 0, true, 100}, Case{-32756, 2540, true, -32768},
                       Case{-32768, 2540, false, 0}, Case{-32757, 3050, false, 0}, Case{32767, 2030, true, 32767},
                       Case{-1, 3050, true, -25}}) {
    SCOPED_TRACE(std::to_string(c.first) + " at " + std::to_string(c.width));
    // The value is stored low byte first. The two bytes after it stand for the rest of the table,
    // which must stay as it was whether the call succeeds or not.
    std::string table = {static_cast<char>(c.first & 0xFF), static_cast<char>((c.first >> 8) & 0xFF), 7, 0};
    const std::string rest = table.substr(2);
    std::int32_t value = 12345;
    ASSERT_EQ(carepanel::CorrectFeedTable(&table, c.width, &value), c.ok);
    EXPECT_EQ(table.substr(2), rest) << "the rest of the table as it was";
    if (!c.ok) continue;
    EXPECT_EQ(value, c.expected);
    // Each byte goes through an unsigned type first, since a negative char would spread its sign
    // bits over the high byte.
    EXPECT_EQ(static_cast<std::int16_t>(static_cast<std::uint8_t>(table[0]) | (static_cast<std::uint8_t>(table[1]) << 8)),
              c.expected);
  }
  // Shorter than one value: refused.
  std::string one = "\x64";
  EXPECT_FALSE(carepanel::CorrectFeedTable(&one, 2540, nullptr));
  std::string none;
  EXPECT_FALSE(carepanel::CorrectFeedTable(&none, 2030, nullptr));
}

// Widths are in tenths of a millimetre, so 2540 / 254 is 10.0 inch. The label is plain text and
// not a format: its "100%" and "%s" must come through untouched.
TEST(AdjustArithmetic, TheWidthTextKeepsAPercentInItsLabel) {
  EXPECT_EQ(carepanel::FormatPaperWidth(u"Paper width: ", 2030, 0, u"mm"), u"Paper width: 203 mm");
  EXPECT_EQ(carepanel::FormatPaperWidth(u"Paper width: ", 2540, 1, u"inch"), u"Paper width: 10.0 inch");
  EXPECT_EQ(carepanel::FormatPaperWidth(u"100% width %s: ", 3050, 0, u"mm"), u"100% width %s: 305 mm");
}

TEST(AdjustArithmetic, TheScanPathsMustFitWhole) {
  // The folder setters take 259 characters and a terminator, the request
  // records 511 and a terminator.
  const auto text = [](std::size_t n) { return std::u16string(n, u'a'); };
  struct Case {
    std::size_t work, logs, result;
    bool fit;
  };
  // Both sides of each limit: 259 and 511 characters still fit, 260 and 512 do not. An empty work
  // or log path is refused as well.
  for (const Case c : {Case{40, 40, 60, true}, Case{259, 259, 511, true}, Case{260, 40, 60, false},
                       Case{40, 260, 60, false}, Case{40, 40, 512, false}, Case{0, 40, 60, false},
                       Case{40, 0, 60, false}})
    EXPECT_EQ(carepanel::ScanPathsFit(text(c.work), text(c.logs), text(c.result)), c.fit)
        << c.work << " " << c.logs << " " << c.result;
}

}  // namespace
