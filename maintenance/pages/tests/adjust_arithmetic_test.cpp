// The adjustment pages' own arithmetic and texts: the range text of a
// translated format, the measurements in 0.1 mm as the edits give them,
// and the tilt notches.
#include <gtest/gtest.h>

#include "maintenance/pages/adjust_page.h"
#include "maintenance/pages/tilt_set_dlg.h"

namespace {

using carepanel::FormatRangeText;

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
  EXPECT_EQ(PaperFeedTiltNotches({300, 300, 300, 300, 300, 300}, {0, 0, 0, 0, 0, 0}), 50);
  EXPECT_EQ(PaperFeedTiltNotches({0, 0, 0, 0, 0, 0}, {300, 300, 300, 300, 300, 300}), -50);
  EXPECT_EQ(PaperFeedTiltNotches({35, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(PaperFeedTiltNotches({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 35}), 0);
  EXPECT_EQ(PaperFeedTiltNotches({36, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(carepanel::HeadTiltNotches(220, false), 22);
  EXPECT_EQ(carepanel::HeadTiltNotches(220, true), -22);
  EXPECT_EQ(carepanel::HeadTiltNotches(9, false), 0);
  for (const auto& [inch, metre] : {std::pair{11811, 300}, std::pair{8661, 220}, std::pair{1000, 25}, std::pair{0, 0}})
    EXPECT_EQ(carepanel::MicroInchesToMicrometres(inch), metre) << inch;
  EXPECT_EQ(carepanel::NotchText(22), u"+22");
  EXPECT_EQ(carepanel::NotchText(0), u"0");
  EXPECT_EQ(carepanel::NotchText(-22), u"-22");
}

}  // namespace
