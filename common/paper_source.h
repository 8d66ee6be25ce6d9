#pragma once
// The printer's paper sources.
#include <cstdint>

enum ZELPaperSource : std::int32_t {
  ZELPaperSource_UpperRoll = 0,
  ZELPaperSource_LowerRoll = 1,
  ZELPaperSource_Auto = 127,
};
