#pragma once
// Chart texts: laid out and rasterised black on white through the drawing
// layer, reduced to a mask of fully black pixels, and written into the image
// with the item's colour values. Functions return renderer codes.
#include <cstdint>
#include <vector>

#include "calibration/chartmaker/chart_items.h"
#include "calibration/chartmaker/make_tiff_file.h"

namespace zel::chart {

// Renderer codes of the text side.
enum TextCode : int {
  kDrawingFailed = 23,
  kNoFont = 24,
  kEmptyText = 25,
};

// The text box in whole pixels.
struct TextBox {
  int64_t x = 0, y = 0, width = 0, height = 0;
};

// A text mask: one byte a pixel, 0 text and 1 background, rows of
// (width + 3) / 4 * 4 bytes.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
  size_t stride() const { return (static_cast<size_t>(width) + 3) / 4 * 4; }
};

// Font height for a size in points at a vertical resolution.
int TextFontHeight(uint16_t size, float y_resolution);

// Turns an 8-bit mask of width x height by quarter turns (1 to 3) into the
// mask those corners map to; rotation 0 copies it.
TextMask RotateMask(const TextMask& in, int rotation);

// Draws a text item (geometry in pixels) into the image of file; a font
// over 1440 pixels high is refused (27) before anything is drawn.
int DrawTextItem(CInfoText& text, CMakeTiffFile& file);

}  // namespace zel::chart
