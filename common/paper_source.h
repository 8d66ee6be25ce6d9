#pragma once
// The printer's paper sources.
#include <cstdint>
#include <utility>

enum ZELPaperSource : std::int32_t {
  ZELPaperSource_UpperRoll = 0,
  ZELPaperSource_LowerRoll = 1,
  ZELPaperSource_Auto = 127,
};

// The print server's roll width (0.1 mm: 1020, 1270, 1520, 2030, 2100,
// 2540, 3050) of a width in 1/360 inch, as the printer reports its rolls;
// 0 for none (not above 0, or above 7200).
inline std::int32_t ZELRollWidthClass(std::int32_t width) {
  static constexpr std::pair<std::int32_t, std::int32_t> kClasses[] = {
      {1616, 1020}, {1974, 1270}, {2512, 1520}, {2922, 2030}, {3284, 2100}, {3958, 2540}, {7200, 3050}};
  if (width <= 0) return 0;
  for (const auto& [limit, roll] : kClasses)
    if (width <= limit) return roll;
  return 0;
}
