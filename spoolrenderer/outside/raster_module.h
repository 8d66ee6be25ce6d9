#pragma once
// QmRaster64: the driver's rasterising module. The despooler binds its 65
// functions by ordinal (1000, 1001, 1100-1108, 1200-1218, 1300-1313,
// 1400-1402, 1500-1504, 1600-1602, 1700-1704, 1800-1804); each takes the
// render instance last and answers a 16-bit 0 on success. Ordinals that the
// list below does not name answer 0 and do nothing.
//
// Pages: every page starts white. Page mode 3 keeps the whole page and
// delivers its units when the page ends; page mode 2 keeps only the band
// that ordinal 1103 asked for and delivers it when the next band is asked
// for or the page ends (page mode 3 takes pages of at most 16384 rows,
// both modes pages of at most 16384 columns). Bands run down the device
// page from row 0 in 64-row units; drawing reaches only the rows of the
// current band (in mode 3 the whole page until a band is asked for). A
// unit is 64 rows of 32-bit pixels (bytes red, green, blue, 0) with rows
// (width x 4 + 7) / 8 x 8 bytes apart; rows below the page are white. A
// unit nothing was drawn into is not delivered; units reach the band
// callback in increasing order with the drawn area (inclusive, rows
// counted from the unit's first row).
//
// Drawing follows platform/ui/gdi/path_canvas.h; page coordinates pass through
// the page transform (1400), the scale (1402) and the origin (1401):
// device = M (s p) + (x0, y0) + origin.
#include <cstdint>

extern "C" {

enum RasterResult : std::uint16_t {
  kRasterOk = 0,
  kRasterBadArgument = 1,  // no instance, or a value out of range
  kRasterNoPage = 2,       // no page is open
  kRasterNoMemory = 3,     // a page or band buffer could not be made
  kRasterOutputFailed = 4  // the band callback answered 0
};

struct RasterArea {
  std::int32_t left, top, right, bottom;
};

// (reserved 0, unit index, unit pixels, reserved 0, callback context,
// drawn area) -> 1 handled, 0 failure (the page then fails). The pixels
// are the module's scratch copy: the callback may change them.
using RasterBandCallback = int (*)(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*,
                                   const RasterArea*);

// 80 bytes.
struct RasterCallbackBlock {
  RasterBandCallback callback;
  void* context;
  std::uint32_t bytes_per_pixel;  // 4
  std::uint32_t options;
  std::uint16_t x_resolution;
  std::uint8_t reserved[54];
};
static_assert(sizeof(RasterCallbackBlock) == 80);

struct RasterPageBlock {
  std::int32_t width, height, unit_lines;  // unit_lines: 64
};

// x' = a x + c y + x0, y' = b x + d y + y0 (device pixel indexes).
struct RasterTransform {
  float a, b, c, d, x0, y0;
};
static_assert(sizeof(RasterTransform) == 24);

// A brush cell: 1 bit a pixel (most significant bit leftmost, 1 = colour,
// 0 = background colour or left alone), 8 bits of grey, or 32-bit pixels
// (bytes red, green, blue, 0). Rows top down.
struct RasterPattern {
  const void* bits;
  std::int32_t width, height, row_bytes, bits_per_pixel;
};

// Point types of the poly-draw ordinals.
constexpr std::uint8_t kRasterPointClose = 0x01;
constexpr std::uint8_t kRasterPointLine = 0x02;
constexpr std::uint8_t kRasterPointBezier = 0x04;
constexpr std::uint8_t kRasterPointMove = 0x06;

// Image bits of ordinal 1700: 1, 4 and 8 index the palette of 1702
// (entries bytes blue, green, red, 0); 255 is 8-bit grey; 24 is 32-bit
// pixels (bytes red, green, blue, 0). A positive height has its rows bottom
// up, a negative one top down.
constexpr std::int32_t kRasterGrey = 255;

using RasterInstance = void*;

// Instance and page.
using RasterCreate = RasterInstance (*)(const RasterCallbackBlock*, const RasterPageBlock*);  // 1000
using RasterEndDoc = std::uint16_t (*)(RasterInstance);                                      // 1001: frees it
using RasterStartPage = std::uint16_t (*)(std::int32_t mode, RasterInstance);                // 1100
using RasterEndPage = std::uint16_t (*)(RasterInstance);                                     // 1101
using RasterAbortPage = std::uint16_t (*)(RasterInstance);                                   // 1102
using RasterNextBand = std::uint16_t (*)(std::int32_t units, RasterInstance);                // 1103
using RasterPageOption = std::uint16_t (*)(std::int32_t value, RasterInstance);              // 1104
// Paths.
using RasterDiscardPath = std::uint16_t (*)(RasterInstance);                                          // 1200
using RasterMoveTo = std::uint16_t (*)(std::int32_t x, std::int32_t y, RasterInstance);               // 1201
using RasterMoveTo16 = std::uint16_t (*)(std::int16_t x, std::int16_t y, RasterInstance);             // 1202
using RasterLineTo = std::uint16_t (*)(const std::int32_t* xy, std::int32_t count, RasterInstance);   // 1203
using RasterLineTo16 = std::uint16_t (*)(const std::int16_t* xy, std::int32_t count, RasterInstance); // 1204
using RasterBezierTo = RasterLineTo;                                                                  // 1207
using RasterBezierTo16 = RasterLineTo16;                                                              // 1208
// 1209 arc, 1214 chord, 1215 pie: left, top, right, bottom, start x, y,
// end x, y (counterclockwise); 1213 ellipse: left, top, right, bottom.
using RasterShape = std::uint16_t (*)(const std::int32_t* values, std::int32_t count, RasterInstance);
using RasterCloseFigure = std::uint16_t (*)(RasterInstance);  // 1210
using RasterRectangle = std::uint16_t (*)(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                          RasterInstance);  // 1211
using RasterRoundRect = std::uint16_t (*)(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                          std::int32_t rx, std::int32_t ry, RasterInstance);  // 1212
using RasterPolyDraw = std::uint16_t (*)(const std::int32_t* xy, const std::uint8_t* types, std::int32_t count,
                                         RasterInstance);  // 1216
using RasterPolyDraw16 = std::uint16_t (*)(const std::int16_t* xy, const std::uint8_t* types, std::int32_t count,
                                           RasterInstance);  // 1217
using RasterKeepPath = std::uint16_t (*)(RasterInstance);    // 1218: the next draw or fill keeps the path
// Pen, colour, brush, raster code.
using RasterPenWidth = std::uint16_t (*)(std::int32_t width, RasterInstance);  // 1300: 0 = one pixel
using RasterDashes = std::uint16_t (*)(const std::int32_t* values, std::int32_t count, std::int32_t offset,
                                       RasterInstance);                                   // 1301
using RasterCap = std::uint16_t (*)(std::int32_t cap, RasterInstance);                   // 1302: 0 flat, 1 round, 2 square
using RasterJoin = std::uint16_t (*)(std::int32_t join, RasterInstance);                 // 1303: 0 round, 1 bevel, 2 miter
using RasterMiterLimit = std::uint16_t (*)(std::int32_t limit, RasterInstance);          // 1304
using RasterColor = std::uint16_t (*)(std::uint32_t colorref, std::int32_t which, RasterInstance);  // 1305: 1 background
using RasterBrush = std::uint16_t (*)(const RasterPattern* pattern, std::int32_t solid, RasterInstance);  // 1306
using RasterRop = std::uint16_t (*)(std::int32_t ternary_code, RasterInstance);                          // 1308
// Transform.
using RasterSetTransform = std::uint16_t (*)(const RasterTransform*, RasterInstance);              // 1400
using RasterMoveOrigin = std::uint16_t (*)(std::int32_t dx, std::int32_t dy, RasterInstance);      // 1401
using RasterSetScale = std::uint16_t (*)(float scale, RasterInstance);                             // 1402
// Clip and state.
// 1500: the clip becomes the path within the clip of the state saved last
// (the whole page when nothing is saved), replacing the clip set since.
using RasterClipPath = std::uint16_t (*)(std::int32_t fill_mode, RasterInstance);  // 1500
using RasterSaveState = std::uint16_t (*)(RasterInstance);                         // 1502
using RasterRestoreState = std::uint16_t (*)(RasterInstance);                      // 1503
// Drawing. Fill mode 1 fills by the alternate rule, any other by winding.
using RasterStrokePath = std::uint16_t (*)(RasterInstance);                                      // 1600
using RasterFillPath = std::uint16_t (*)(std::int32_t fill_mode, RasterInstance);                // 1601
using RasterPlot = std::uint16_t (*)(std::int32_t x, std::int32_t y, RasterInstance);            // 1602
using RasterImage = std::uint16_t (*)(const void* bits, std::int32_t width, std::int32_t height, std::int32_t row_bytes,
                                      std::int32_t bits_per_pixel, std::int32_t left, std::int32_t top,
                                      std::int32_t dest_width, std::int32_t dest_height, RasterInstance);  // 1700
// Glyph rows top down, 1 bit a pixel, most significant bit leftmost;
// (x, y) its top left.
using RasterGlyph = std::uint16_t (*)(const std::uint8_t* bits, std::int32_t width, std::int32_t height,
                                      std::int32_t row_bytes, std::int32_t x, std::int32_t y, RasterInstance);  // 1701
using RasterPalette = std::uint16_t (*)(const std::uint32_t* entries, std::int32_t count, RasterInstance);  // 1702

}  // extern "C"
