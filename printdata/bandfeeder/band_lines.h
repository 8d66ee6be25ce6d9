#pragma once
// Printer lines of a band: which source pixels make each line (plain and
// rotating kinds, mirroring, reverse order, the frame of a bordered band)
// and the per-line pre-processing before halftoning (gray reduction and
// expansion, colour preference).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "printdata/bandfeeder/band_records.h"

namespace zel::bandfeeder {

// Where the auxiliary byte of a line's pixels comes from.
enum class AuxSource { None, Bitmap, FirstByte, FourthByte };

// Bytes per pixel of a source pixel layout (src_format); 0 for an unknown one.
int SourceBytesPerPixel(std::int32_t src_format);
// The auxiliary byte of a layout: three-byte layouts carry it in a bitmap of
// its own, layout 3 as its first byte, layout 7 as its fourth; layout 4 has
// none (its fourth byte is an ink value).
AuxSource AuxSourceOf(std::int32_t src_format);

struct BandShape {
  std::int32_t bytes_per_pixel = 3;
  std::int32_t print_width = 0;   // source pixels a printer line may hold
  std::int32_t print_height = 0;  // source lines of the page
  bool rotate = false;
  bool mirror = false;   // ex_option bit 7
  bool reverse = false;  // ex_option bit 8
  bool whole_band = false;  // the clip is ignored (continuous printing)
};

// One printer line of source pixels: `width` pixels from `first`, each
// `step` bytes after the last (negative steps walk backwards). With `tail`
// the line ends with one white pixel beyond those. `aux` walks the
// auxiliary bitmap the same way (one byte a pixel).
struct SourceLine {
  const std::uint8_t* first = nullptr;
  std::ptrdiff_t step = 0;
  const std::uint8_t* aux = nullptr;
  std::ptrdiff_t aux_step = 0;
  std::int32_t width = 0;  // pixels taken from the bitmap
  bool tail = false;       // one white pixel follows
  std::int32_t x = 0;      // page column of the first pixel
  std::int64_t y = 0;      // page line (source lines)
  bool Contiguous(std::int32_t bpp) const { return step == bpp && !tail; }
};

// The printer lines of one band in the order they are halftoned. Lines
// outside the page's print height are left out; a bordered band's frame
// (`border` pixels on every side) is skipped. `aux` may be null.
std::vector<SourceLine> LayOutBand(const BandShape& shape, const BandRect& clip, const BandRect& band,
                                   const BandBitmap& bitmap, const BandBitmap* aux, std::int32_t border);

// Copies a line's pixels (and its white tail) to `out`; the auxiliary bytes
// to `aux_out` when it is not null (0 where the line has none).
void GatherLine(const SourceLine& line, std::int32_t bpp, std::int32_t src_format, std::uint8_t* out,
                std::uint8_t* aux_out);

// Gray value of one pixel as the reduction takes it; pure white and pure
// black stay exact.
std::uint8_t GrayOf(const std::uint8_t* px, std::int32_t src_format);
// Reduces `width` pixels to gray bytes and pads to the next multiple of
// `alignment` (a whole unit when already a multiple) with 255 (0 for
// layout 4). Layout 7's fourth bytes are the line's auxiliary bytes
// (GatherLine). Returns the padded width.
std::int32_t ReduceToGray(const std::uint8_t* in, std::int32_t width, std::int32_t src_format,
                          std::int32_t alignment, std::uint8_t* out);
// Expands gray bytes again into the source layout; `aux` may be null.
// False for a layout gray printing does not know.
bool ExpandGray(const std::uint8_t* gray, const std::uint8_t* aux, std::int32_t width, std::int32_t src_format,
                std::uint8_t* out);

// Colour preference on four-byte pixels, in place: mode 1 or 2 (0 does
// nothing).
void ApplyColourPreference(std::uint8_t* pixels, std::int32_t width, std::int32_t src_format, int mode);
// The two curves of a preference mode (1 or 2): index 0 for the second
// component, 1 for the third.
const std::uint8_t* PreferenceCurve(int mode, int which);

}  // namespace zel::bandfeeder
