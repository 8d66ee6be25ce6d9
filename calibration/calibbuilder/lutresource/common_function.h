// Little-endian readers of resource bytes, byte by byte (no alignment).
#pragma once

#include <cstdint>

std::uint32_t ReadUInt32(const std::uint8_t* bytes);
std::uint16_t ReadUInt16(const std::uint8_t* bytes);
