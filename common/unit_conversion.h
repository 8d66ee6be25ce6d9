#pragma once
// Lengths in tenths of a millimetre and in printer dots, rounding and two
// small value checks.
#include <cstdint>

// Resolution used when a caller passes 0.
inline constexpr int kZELDefaultResolution = 360;

// length x resolution / 254, rounded half away from 0 (resolution 0 = 360).
int TenthMmToDots(int tenth_mm, int resolution);
// dots x 254 / resolution, rounded half away from 0 (resolution 0 = 360).
int DotsToTenthMm(int dots, int resolution);
// Nearest int, halves away from 0.
int RoundHalfAway(double value);
// True for the structure version word 0x40000.
bool ZELUtilIsStructVersion4(std::uint32_t version);
// index x 16 for 0 to 4, -2 above.
int ScaleIndexBy16(unsigned index);
