#pragma once
// A device-independent bitmap as the DIB functions take it: a 40-byte
// header with its colour table, and the rows bottom row first. A row index
// always means storage order (row 0 is the bottom of the picture); the copy
// and region operations take top-down coordinates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::uikit {

using ui::BITMAPINFO;
using ui::BOOL;
using ui::FALSE;
using ui::TRUE;
using ui::COLORREF;

// Largest width or height the readers take.
inline constexpr int kMaxDibSide = 16384;

class Dib {
 public:
  Dib() = default;
  Dib(const Dib& other) = default;
  Dib& operator=(const Dib& other) = default;
  Dib(Dib&& other) noexcept = default;
  Dib& operator=(Dib&& other) noexcept = default;

  // A bitmap of the size with every pixel byte 0xFF; 8 bits get a grey
  // colour table. Throws InsufficientMemory, SystemError for a size
  // outside 0..16384.
  void Create(int width, int height, int bit_count);
  // A BMP file; throws FileNotFound, FileBroken, UnknownFormat,
  // InsufficientMemory. The header is checked against the file's length
  // before anything is allocated.
  void LoadBmp(const std::u16string& path);

  bool HasHeader() const { return !info_.empty(); }
  int Width() const;
  int Height() const;
  int BitCount() const;
  int Stride() const { return stride_; }
  const BITMAPINFO* Info() const;
  std::size_t InfoBytes() const { return info_.size(); }
  std::size_t ByteSize() const { return static_cast<std::size_t>(Height()) * stride_; }
  const std::uint8_t* Bits() const { return bits_.data(); }
  std::uint8_t* Bits() { return bits_.data(); }

  // Address of a storage row; LogicalError outside 0..height - 1.
  std::uint8_t* GetRow(int row);
  const std::uint8_t* GetRow(int row) const;
  // 8 bits: the colour-table entry of the index; 24 bits: the pixel;
  // else, or outside the bitmap, 0.
  COLORREF GetPixel(int x, int row) const;
  // Copies a rectangle in top-down coordinates, cut to both bitmaps;
  // FALSE when the bit counts differ. The source may be this bitmap.
  BOOL CopyRect(int x, int y, int width, int height, const Dib& source, int xs, int ys);
  // Nine-slice resize (see the drawers): FALSE, the bitmap unchanged, on
  // any failure. Slice sizes beyond the picture are cut to it.
  BOOL NineSlice(int new_width, int new_height, int middle_width, int right_width, int middle_height,
                 int bottom_height);

 private:
  std::vector<std::uint8_t> info_;  // header and colour table
  int stride_ = 0;
  std::vector<std::uint8_t> bits_;
};

// Cuts slice sizes (middle, far) of a picture side of `size` so that both
// fit: the far part first, then the middle.
void CutSlices(int size, int* middle, int* far);

// The region of the pixels that differ from the transparent colour, one
// run at a time, rows top down. Owned by the caller; SystemError when it
// cannot be made.
ui::HRGN CreateRegionFromDib(const Dib& dib, COLORREF transparent);

}  // namespace zel::uikit
