/*
 * Checks bitmap bytes that come from outside and brings them into one packed layout: header,
 * colour table, then bits. PackBitmap rebuilds a whole file image into that layout, while
 * ValidPackedDib and CheckCacheImage only judge bytes that should have it already. ParseDibHeader
 * decides which formats are accepted, and ColorTableBytes tells where the bits begin, so all of
 * them agree about the layout. No state is kept between calls.
 */
#include "driver/ui/draw/stamp_bitmap.h"

#include <cstring>

#include "driver/settings/record_bytes.h"

namespace ui = zel::ui;
using zel::drv::ReadField;
using zel::drv::WriteField;

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::uint16_t kBm = 0x4D42;
constexpr std::size_t kInfoHeader = 40;

}  // namespace

namespace stamp {

// A packed DIB that the platform accepts and whose bits fit the block.
bool ValidPackedDib(const std::uint8_t* p, std::size_t bytes, ui::DibFormat* f) {
  // The fields read below lie within the first 40 bytes, so this test has to come first.
  if (bytes < kInfoHeader) return false;
  const std::uint32_t size = ReadField<std::uint32_t>(p);
  if (size != 40 && size != 108) return false;
  // At most 256 colours also keeps the multiplication by 4 in ColorTableBytes from wrapping.
  if (ReadField<std::uint32_t>(p, 32) > 256) return false;
  if (ui::ParseDibHeader(p, bytes, f) != ui::kDibOk) return false;
  const std::uint32_t table = ColorTableBytes(reinterpret_cast<const ui::BITMAPINFOHEADER*>(p));
  return f->header_bytes <= size + table && std::uint64_t{size} + table + f->image_bytes <= bytes;
}

// Builds the packed DIB of a bitmap file image (file header included): a
// core header becomes a 40-byte one with 4-byte colour entries; the bits
// follow the colour table.
short PackBitmap(const std::uint8_t* file, std::size_t bytes, std::vector<std::uint8_t>* out) {
  // The extra 12 bytes cover the smallest header; longer ones are measured again in their own
  // branch.
  if (bytes < kFileHeader + 12 || ReadField<std::uint16_t>(file) != kBm) return stamp::kNotABitmap;
  const std::uint8_t* h = file + kFileHeader;
  const std::size_t rest = bytes - kFileHeader;
  const std::uint32_t size = ReadField<std::uint32_t>(h);
  std::uint8_t header[108] = {};
  std::size_t in_file = 0;  // header and table bytes in the file
  std::size_t table = 0;    // table bytes in the packed DIB
  std::vector<std::uint8_t> entries;
  if (size == 12) {
    const std::uint16_t bits = ReadField<std::uint16_t>(h, 10);
    WriteField<std::uint32_t>(header, 0, 40);
    WriteField<std::int32_t>(header, 4, ReadField<std::uint16_t>(h, 4));
    WriteField<std::int32_t>(header, 8, ReadField<std::uint16_t>(h, 6));
    WriteField<std::uint16_t>(header, 12, ReadField<std::uint16_t>(h, 8));
    WriteField<std::uint16_t>(header, 14, bits);
    // A core header has no count of used colours, so the table is full: 4 bits give 16 entries, 48
    // bytes in the file and 64 once packed.
    const std::size_t colours = bits <= 8 ? std::size_t{1} << bits : 0;
    if (rest < 12 + colours * 3) return stamp::kNotABitmap;
    for (std::size_t i = 0; i < colours; ++i) {
      const std::uint8_t* e = h + 12 + 3 * i;
      entries.insert(entries.end(), {e[0], e[1], e[2], 0});
    }
    table = colours * 4;
    in_file = 12 + colours * 3;
  } else if (size == 40 || size == 108) {
    if (rest < size) return stamp::kNotABitmap;
    std::memcpy(header, h, size);
    table = ColorTableBytes(reinterpret_cast<const ui::BITMAPINFOHEADER*>(header));
    // The table size above may have wrapped (0x40000001 colours give 4), so the colour count is
    // refused here before that size is used.
    if (ReadField<std::uint32_t>(header, 32) > 256 || rest < size + table) return stamp::kNotABitmap;
    entries.assign(h + size, h + size + table);
    in_file = size + table;
  } else {
    return stamp::kNotABitmap;
  }
  const std::size_t header_size = ReadField<std::uint32_t>(header);
  std::vector<std::uint8_t> head(header, header + header_size);
  head.insert(head.end(), entries.begin(), entries.end());
  ui::DibFormat f;
  // The header alone first: a refused layout is not a bitmap.
  if (ui::ParseDibHeader(head.data(), head.size(), &f) != ui::kDibOk) return stamp::kNotABitmap;
  // The image size as the header gives it for uncompressed bits.
  WriteField<std::uint32_t>(head.data(), 20, static_cast<std::uint32_t>(f.image_bytes));
  // The bits are taken from right after the table, and bytes behind the image are dropped.
  if (rest < in_file + f.image_bytes) return stamp::kNotABitmap;
  // The output is touched only on success; a refused file leaves the caller's vector as it was.
  out->assign(head.begin(), head.end());
  out->insert(out->end(), h + in_file, h + in_file + f.image_bytes);
  return stamp::kLoaded;
}

// The size must match exactly. A 128 x 96 thumbnail of 8 bits has 1024 + 12288 + 552 = 13864
// bytes, and its file 13878.
bool CheckCacheImage(const std::uint8_t* b, std::size_t bytes) {
  if (bytes <= kFileHeader || bytes > kMaxCacheBytes) return false;
  if (ReadField<std::uint16_t>(b) != kBm || ReadField<std::uint32_t>(b, 10) != kFileHeader ||
      ReadField<std::uint32_t>(b, 2) != bytes)
    return false;
  const std::uint8_t* dib = b + kFileHeader;
  const std::size_t dib_bytes = bytes - kFileHeader;
  ui::DibFormat f;
  return ValidPackedDib(dib, dib_bytes, &f) && ReadField<std::uint32_t>(dib) == kInfoHeader &&
         (f.bits == 1 || f.bits == 8) && f.width <= kThumbnailSide && f.height <= kThumbnailSide &&
         dib_bytes == (std::size_t{4} << f.bits) + std::size_t(f.width) * f.height + kThumbnailSpare;
}

}  // namespace stamp

// A core header is answered with 4-byte entries, as in a packed DIB, not the 3-byte ones of a
// file, which PackBitmap counts itself.
std::uint32_t ColorTableBytes(const ui::BITMAPINFOHEADER* header) {
  if (!header) return 0;
  if (header->biSize == 12) {
    const std::uint16_t bits = ReadField<std::uint16_t>(header, 10);
    return bits == 1 ? 8 : bits == 4 ? 64 : bits == 8 ? 1024 : 0;
  }
  if (header->biSize == 40 && (header->biBitCount == 16 || header->biBitCount == 32) &&
      header->biCompression == ui::BI_BITFIELDS)
    return 12;
  // A given count goes before the full table: 16 colours used at 8 bits take 64 bytes, not 1024.
  if (header->biClrUsed) return header->biClrUsed * 4;
  switch (header->biBitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
  }
}

