#pragma once
// Image scaler: resamples an interleaved raster image to another size line by
// line (nearest, bilinear or bicubic, integer fixed point), with an optional
// quarter-turn rotation and an optional output window. Plain functions with
// integer result codes; a context serves one image on one thread.
#include <cstdint>

enum : int {
  EXCOM_ERR_SUCCESS = 0,
  EXCOM_ERR_NO_MEMORY = -1000,
  EXCOM_ERR_PARAMETER = -1001,
  EXCOM_ERR_FORMAT = -1002,
  EXCOM_ERR_NULL_LINE = -1003,
  EXCOM_ERR_NO_LINE = -1004,
  EXCOM_ERR_SEQUENCE = -1005,
};

// Width and height in pixels; stride in bytes from one source row to the next.
struct ResizeSize {
  std::int32_t width;
  std::int32_t height;
  std::int32_t stride;
};

// Output window in destination pixels.
struct ResizeRect {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

// Format word: bits 24-31 channels per pixel (1 to 8), bits 19-23 bytes per
// sample (1 or 2); the low bits are carried along.
inline constexpr std::uint32_t kResizeFormatRgb8 = 0x03080123u;

constexpr int ResizeFormatChannels(std::uint32_t format) { return static_cast<int>(format >> 24); }
constexpr int ResizeFormatSampleBytes(std::uint32_t format) {
  return static_cast<int>((format >> 19) & 0x1Fu);
}

// Methods: 0 nearest, 1 bilinear, 2 bicubic soft, 3 bicubic, 4 bicubic sharp,
// 5 and 6 soft bicubic after a box pre-reduction of large images.
enum : int {
  kResizeNearest = 0,
  kResizeBilinear = 1,
  kResizeBicubicSoft = 2,
  kResizeBicubic = 3,
  kResizeBicubicSharp = 4,
  kResizeReduceBicubic = 5,
  kResizeReduceBicubic2 = 6,
};

struct ResizeContext;

int ResizeCreate(ResizeContext** context);
int ResizeStart(const ResizeSize* source, const ResizeSize* destination, std::uint32_t format,
                int method, ResizeContext* context);
// Pull mode: the whole source image; angle in degrees, a multiple of 90.
int ResizeSetRotation(const void* image, double angle, ResizeContext* context);
int ResizeSetRegion(const ResizeRect* window, ResizeContext* context);
// Push mode: the next source row; returns the destination lines now available.
int ResizePutLine(const void* row, ResizeContext* context);
int ResizeGetLine(void* line, ResizeContext* context);
int ResizeReset(ResizeContext* context);
int ResizeDestroy(ResizeContext* context);
