/*
 * Computes an integer square root, a cube and a cube root with integer steps, the last two on
 * fixed-point copies of their double argument.
 */
#include "spoolrenderer/imagecorrection/ec_math.h"

#include <cmath>

extern "C" {

// Finds the root bit by bit and rounds down: 10 gives 3.
int32_t EC_ISqrt(int32_t value) {
  uint32_t rest = static_cast<uint32_t>(value);
  uint32_t root = 0;
  for (uint32_t bit = 0x40000000u; bit != 0; bit >>= 2) {
    const uint32_t trial = root | bit;
    if (trial <= rest) {
      rest -= trial;
      root = (root >> 1) | bit;
    } else {
      root >>= 1;
    }
  }
  return static_cast<int32_t>(root);
}

double EC_Cube(double x) {
  // At 2.0 the base is 1024 and its cube 2^30, which still fits 32 bits.
  if (x > 2.0) return std::pow(x, 3.0);
  // Fixed point with 9 fraction bits; the cube is taken in 32-bit integers.
  const double scaled = x * 512.0;
  int32_t n = 0;
  if (scaled > -2147483648.0 && scaled < 2147483648.0) n = static_cast<int32_t>(scaled);
  uint32_t base = static_cast<uint32_t>(n);
  uint32_t result = 1;
  for (unsigned e = 3; e != 0; e >>= 1) {
    if (e & 1u) result *= base;
    base *= base;
  }
  return static_cast<double>(static_cast<int32_t>(result)) * std::ldexp(1.0, -27);
}

double EC_CubeRoot(double x) {
  if (x > 1.0) return 1.0;
  const double scaled = x * 4294967295.0;
  uint32_t a = 0;
  if (scaled > 0.0) a = static_cast<uint32_t>(scaled);
  uint64_t y = 0;
  for (int s = 30; s >= 0; s -= 3) {
    y *= 2;
    const uint64_t b = (3 * y * (y + 1) + 1) << s;
    if (a >= b) {
      a = static_cast<uint32_t>(a - b);
      y += 1;
    }
  }
  // 1625 is the integer cube root of 4294967295, so an input of 1.0 gives exactly 1.0.
  return static_cast<double>(y) / 1625.0;
}

}  // extern "C"
