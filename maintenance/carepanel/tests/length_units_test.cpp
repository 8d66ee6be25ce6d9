// The display-unit length conversions and their rounding.
#include "maintenance/carepanel/length_units.h"

#include <gtest/gtest.h>

namespace {

using carepanel::InchHundredthsToMillimetres;
using carepanel::MillimetresToInchHundredths;
using carepanel::RoundToTenth;

// Checks the length conversions against tables of worked values, negative ones included.
TEST(LengthUnits, RoundToTenthRoundsHalvesAwayFromZeroOnTheTenths) {
  struct Case {
    std::int64_t value;
    double factor;
    std::int32_t expected;
  };
  // 249 × 0.01 = 2.49, 250 × 0.01 = 2.5, 2449 × 0.001 = 2.449.
  for (const Case c : {Case{249, 0.01, 2}, Case{250, 0.01, 3}, Case{-250, 0.01, -3}, Case{2449, 0.001, 2},
                       Case{0, 0.5, 0}, Case{-249, 0.01, -2}})
    EXPECT_EQ(RoundToTenth(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
}

TEST(LengthUnits, MillimetresAndHundredthsOfAnInch) {
  // One millimetre is 3.937 hundredths of an inch, which rounds to 4; 10 mm give 39.37 and so 39,
  // while 254 mm are exactly 1000.
  for (const auto& [mm, inch] : {std::pair{1, 4}, std::pair{254, 1000}, std::pair{10, 39}, std::pair{-1, -4},
                                 std::pair{1524, 6000}, std::pair{2030, 7992}})
    EXPECT_EQ(MillimetresToInchHundredths(mm), inch) << mm;
  // One hundredth of an inch is 0.254 mm, so 1 gives 0, 2 gives 0.508 and so 1, and 200 gives 50.8
  // and so 51.
  for (const auto& [inch, mm] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{100, 25}, std::pair{1000, 254},
                                 std::pair{200, 51}, std::pair{390, 99}, std::pair{170, 43}, std::pair{220, 56}})
    EXPECT_EQ(InchHundredthsToMillimetres(inch), mm) << inch;
}

}  // namespace
