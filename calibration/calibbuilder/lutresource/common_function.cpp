/*
 * Builds integers from bytes with shifts, independent of the host's byte order: 34 12 (hex) reads
 * as 0x1234.
 */
#include "calibration/calibbuilder/lutresource/common_function.h"

std::uint32_t ReadUInt32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t ReadUInt16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
