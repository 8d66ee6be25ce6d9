#pragma once
// Device-independent bitmaps: headers of 12 (core, 3-byte colour entries),
// 40, 108 and 124 bytes; 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up
// or top-down as the header says, BI_BITFIELDS masks for 16 and 32 bits.
// Every function is handed the byte lengths of the header block and the
// pixel bits and checks the header against them instead of reading past.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

// Result codes of the DIB and image-file readers.
enum DibResult : int {
  kDibOk = 0,
  kDibBadArgument = 1,
  kDibBadHeader = 2,      // size, planes, bit count or compression refused
  kDibBadSize = 3,        // width or height 0, negative or above 16384
  kDibBadColorTable = 4,  // colour count above the bit count's, or cut short
  kDibShortBits = 5,      // pixel data shorter than the header announces
  kDibNoMemory = 6,
  kDibBadFile = 7,        // file header or directory refused
  kDibNoFile = 8,         // file cannot be read
};

struct DibFormat {
  int width = 0;
  int height = 0;  // always positive
  bool top_down = false;
  int bits = 0;
  DWORD compression = BI_RGB;
  bool core = false;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::vector<std::uint32_t> colors;   // colour table as pixel words
  std::size_t used_colors = 0;         // entries the header gives
  std::size_t header_bytes = 0;        // header, masks and colour table
  std::size_t stride = 0;              // bytes per row, 4-byte aligned
  std::size_t image_bytes = 0;         // stride x height
};

// Reads and checks a header block (header, masks, colour table).
int ParseDibHeader(const void* info, std::size_t info_bytes, DibFormat* out);
// Decodes rows of bits in the header's format into a top-down surface.
int DecodeDib(const DibFormat& f, const void* bits, std::size_t bits_bytes, Surface* out);
// Decodes into a surface of the format's width and height.
int DecodeDibInto(const DibFormat& f, const void* bits, std::size_t bits_bytes, Surface* out);
// Encodes one row of pixels (width words) in the format: up to 8 bits to
// the nearest of the used colour-table entries (squared distance, the lower
// index on a tie), 16 and BI_BITFIELDS 32 bits through the masks (each
// channel's top bits), 24 and 32 bits as they are. `row` holds stride bytes.
void EncodeDibRow(const DibFormat& f, const std::uint32_t* pixels, std::uint8_t* row);
// A packed DIB: header block followed by the bits.
int DecodePackedDib(const void* packed, std::size_t bytes, Surface* out);

// The 256-entry palette of 8-bit GetDIBits: entries 0-215 the colour cube
// 36 r + 6 g + b with levels 0, 51, 102, 153, 204, 255; entries 216-255
// greys (k x 255 + 19) / 39 for k = 0..39. Pixels map to the nearest entry
// (squared distance, the lower index on a tie); 1-bit output uses black and
// white the same way.
const std::vector<RGBQUAD>& StandardPalette256();

// Source rectangle in DIB coordinates (for a bottom-up DIB ys counts from
// the bottom row). Answers the lines drawn, 0 on failure.
int StretchDIBits(HDC dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  std::size_t bits_bytes, const BITMAPINFO* info, std::size_t info_bytes, UINT usage, DWORD rop);
// With bits null: fills the header (size of the image, and for 1 and 8
// bits the colour table) and answers the bitmap's height. Otherwise writes
// lines start .. start + lines - 1 (DIB row order) in the header's bit count
// (1, 8, 24 or 32) and answers the lines written; 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, std::size_t bits_bytes, BITMAPINFO* info,
              std::size_t info_bytes, UINT usage);
// A 32-bit bitmap of the header's size, with the bits drawn in when init
// holds CBM_INIT.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, std::size_t bits_bytes,
                       const BITMAPINFO* info, std::size_t info_bytes, UINT usage);
// A DIB section of any bit count the header block describes, bottom-up or
// top-down as the header says; *bits receives its memory (rows of the DIB's
// stride, zeroed). Drawing on it and writing its memory both show in the
// other: 32-bit BI_RGB sections are the drawing surface itself, the others
// are decoded before and encoded after each drawing call.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, std::size_t info_bytes, UINT usage, void** bits);
// A bitmap holding a decoded surface (colour).
HBITMAP BitmapFromSurface(Surface&& surface);

}  // namespace zel::ui
