// The colour kinds that the model's modes support, over all modes.
#include <cstdint>

#include "driver/settings/data.h"

std::uint32_t CData::GetMediaSupportFlags() {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  std::uint32_t flags = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t word = 0;
    if (GetMode320Word48(static_cast<std::uint16_t>(i), &word)) flags |= word;
  }
  flags &= 0x1 | 0x2 | 0x8;
  if (TestModelFeature(2, 0x800)) flags &= ~0x1u;
  return flags;
}
