#pragma once
// Raster operations: block transfers and pattern fills with any ternary
// raster code, computed bitwise from the code's truth table.
#include <cstdint>
#include <functional>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

// Result of the ternary raster code (its bits 16-23) for one pixel word.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);
constexpr std::uint8_t RopIndex(DWORD rop) { return static_cast<std::uint8_t>(rop >> 16); }
constexpr bool RopUsesSource(DWORD rop) { return ((RopIndex(rop) >> 2) ^ RopIndex(rop)) & 0x33; }
constexpr bool RopUsesPattern(DWORD rop) { return ((RopIndex(rop) >> 4) ^ RopIndex(rop)) & 0x0F; }

// Colour to monochrome and back as the transfers convert: a colour pixel
// equal to the source DC's background colour becomes 1 (white), any other
// 0; a monochrome 0 becomes the destination's text colour, 1 its
// background colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xs, int ys, DWORD rop);
// COLORONCOLOR (and the two older modes): destination pixel i of a span of
// n takes source pixel ((2i + 1) x m) / (2n) of the m source pixels.
// HALFTONE: the average of source pixels i x m / n up to (i + 1) x m / n
// (at least one). Negative extents mirror.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xs, int ys, int ws, int hs,
                DWORD rop);
BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop);

// Internals shared by the shape, text and DIB code.
namespace detail {

// Calls fn(y, x0, x1) for the parts of the rectangle the DC may draw into
// (surface bounds and clip region), rows top down.
void ForEachSpan(HDC dc, const RECT& r, const std::function<void(int, int, int)>& fn);
// Writes one pixel word through the clip.
void PlotPixel(HDC dc, int x, int y, std::uint32_t pixel);
// The DC's brush as a pattern: false when it draws nothing (null brush).
struct Pattern {
  enum class Kind { kNone, kSolid, kTiled } kind = Kind::kNone;
  std::uint32_t solid = 0;
  const Surface* tile = nullptr;
  std::uint32_t mono0 = 0, mono1 = 0;  // monochrome tile colours
  bool hatched = false;
  int hatch = 0;
  std::uint32_t hatch_color = 0, hatch_back = 0;
  bool transparent_back = false;  // hatched in TRANSPARENT mode
  // Pattern word at device (x, y); false when the pixel is left alone.
  bool At(int x, int y, std::uint32_t& out) const;
};
Pattern PatternOf(HDC dc, HBRUSH brush);
std::uint32_t ToMonoFromBrush(std::uint32_t p);

// A source of pixels for a transfer.
struct Source {
  const Surface* surface = nullptr;
  bool monochrome = false;
  std::uint32_t bk_pixel = 0;  // source DC's background colour (colour to monochrome)
};
BOOL Transfer(HDC dest, RECT dr, bool mirror_x, bool mirror_y, const Source* src, int xs, int ys, int ws, int hs,
              DWORD rop, int stretch_mode);

}  // namespace detail
}  // namespace zel::ui
