#pragma once
// The colour-adjustment preview engine: brightness, contrast, gamma, colour
// balance and saturation applied to one 24- or 32-bit bitmap in memory, and
// the conversions between the colour circle and a colour balance.
#include <cstdint>

struct ColAdjImage {
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitsPerPixel;
  // Pixel layout: 1 RGB, 2 BGR (24 bits); 4 xRGB, 8 BGRx, 16 RGBx (32 bits).
  // Bit 19 is the caller's flag and is masked off.
  std::int32_t format;
  std::int32_t stride;
};

struct ColAdjParam {
  std::int32_t mode;  // 1 balance and saturation, 2 tone only
  std::int32_t circleH;
  std::int32_t circleV;
  std::int32_t gamma;  // 150, 180 or 220
  std::int32_t brightness;
  std::int32_t contrast;
  std::int32_t redShift;
  std::int32_t greenShift;
  std::int32_t blueShift;
  std::int32_t saturation;
};

// One per source bitmap, made by ColAdjPrepare in a global block of
// platform/global_memory.h; the caller frees it with GlobalFreeBlock(self).
struct ColAdjWork {
  ColAdjWork* self;
  ColAdjParam lastParam;
  ColAdjImage image;
  const std::uint8_t* source;
};

// 0, 13 a pointer missing, 4 an invalid description, 7 no memory.
int ColAdjPrepare(const ColAdjImage* image, const void* source, ColAdjWork** work);
// 0, 13 a pointer missing, 6 an invalid description or one unlike the
// prepared one, 81 a parameter out of range, 80 an unknown mode. The
// destination is untouched on failure.
int ColAdjExecute(const ColAdjParam* param, const ColAdjImage* image, void* destination, ColAdjWork* work);
// 0, or -1 when the green or blue output is missing.
int ColAdjCircleToBalance(int h, int v, int* red, int* green, int* blue);
// 0 when the circle point found gives the balance back within 1, else -1.
int ColAdjBalanceToCircle(int red, int green, int blue, int* h, int* v);
// Halves away from zero.
int ColAdjRound(double x);
