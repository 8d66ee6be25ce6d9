#pragma once
// Colour orders of the ink sets: which colour codes a job's planes carry.
// The engines take the base row of their ink set; the two query functions
// take the output row where one exists.
#include <cstdint>

#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {

inline constexpr std::int32_t kMaxInkSet = 28;

struct ColourOrderRow {
  std::int32_t count;
  std::uint8_t codes[kMaxPlanes];
};

// Base row of the ink set, or null for a code outside 0 to 28.
const ColourOrderRow* BaseColourOrderRow(std::int32_t ink_set);
// Output row of the ink set (the base row where no output row exists), or null.
const ColourOrderRow* OutputColourOrderRow(std::int32_t ink_set);

// The job's ColourOrder from the base row, the black slot taking the black
// code. 6 for an ink set outside 0 to 28, else 0.
int MakeColourOrder(std::int32_t ink_set, std::uint32_t black_code, ColourOrder* order);

}  // namespace zel::dotscreen
