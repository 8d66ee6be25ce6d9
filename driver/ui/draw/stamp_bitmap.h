#pragma once
// The stamp picture's bytes from outside: bitmap files and resources of
// the stamp marks, and the ".SWB" cache files of their thumbnails.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_types.h"

namespace stamp {

// Results of LoadStampPicture.
enum : short {
  kLoaded = 0,
  kTooLarge = 1,     // bitmap file above kMaxFileBytes
  kNoMemory = 2,
  kCannotOpen = 3,   // missing, or its file header cut short
  kNotABitmap = 4,   // not "BM", or a header, size or layout refused
  kNoResource = 5,   // the common module has no such bitmap
  kReadError = 6,
};

inline constexpr std::uint64_t kMaxFileBytes = 0xF00000;  // 15 MiB
inline constexpr int kThumbnailSide = 128;
inline constexpr int kTooLargeText = 16406, kErrorCaption = 8025;
// Bitmap resources of the common module: type 16000, name 16001 + index.
inline constexpr int kResourceType = 16000, kResourceFirst = 16001;
// Names of the built-in stamps' bitmap files in the language module.
inline constexpr int kBuiltInFileNames = 16120;
// A thumbnail block: header, colour table and width x height bytes of bits
// with this many to spare (the header's 40 among them); its cache file
// adds the 14-byte file header.
inline constexpr std::size_t kThumbnailSpare = 552;
inline constexpr std::size_t kMaxCacheBytes = 14 + 256 * 4 + 128 * 128 + kThumbnailSpare;

// The packed DIB of a bitmap file image (file header included): headers
// of 12, 40 or 108 bytes, 1 to 32 bits per pixel uncompressed (or with
// bit-field masks), at most 256 colours, the bits after the colour table
// and inside the image. A core header becomes a 40-byte one with 4-byte
// colour entries. kLoaded or kNotABitmap.
short PackBitmap(const std::uint8_t* file, std::size_t bytes, std::vector<std::uint8_t>* out);
// A packed DIB of a 40- or 108-byte header whose colour table and bits lie
// inside the block.
bool ValidPackedDib(const std::uint8_t* dib, std::size_t bytes, zel::ui::DibFormat* format);
// A cache file image as WriteCache makes it: "BM", the file's size, offset
// 14, and a thumbnail of 1 or 8 bits per pixel of the thumbnail block's
// size.
bool CheckCacheImage(const std::uint8_t* file, std::size_t bytes);

}  // namespace stamp

// Bytes between a DIB header and its colour table's end: masks or entries.
std::uint32_t ColorTableBytes(const zel::ui::BITMAPINFOHEADER* header);
