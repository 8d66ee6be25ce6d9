#include "maintenance/core/bitmap_transform.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr int kHeaders = kFileHeader + kInfoHeader;
constexpr int kPaletteBytes = 256 * 4;

struct Layout {
  int pixel = 0;              // bytes of a pixel; 0 for a depth not handled
  std::uint32_t width = 0;    // pixels of a row
  std::uint32_t rows = 0;
  std::uint32_t padding = 0;  // bytes after each row
  long start = 0;             // offset of the first row
};

std::int32_t Int32(const unsigned char* p) {
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The headers (and the palette of an 8-bit bitmap) copied from the source;
// false when the source is shorter than they are.
bool CopyHeaders(std::FILE* source, std::FILE* destination, Layout& layout) {
  unsigned char headers[kHeaders];
  if (std::fread(headers, 1, kHeaders, source) != kHeaders) return false;
  std::fwrite(headers, 1, kHeaders, destination);
  const int bits = headers[kFileHeader + 14] | (headers[kFileHeader + 15] << 8);
  const std::int32_t width = Int32(headers + kFileHeader + 4);
  const std::int32_t height = Int32(headers + kFileHeader + 8);
  layout.start = kHeaders;
  if (bits == 8) {
    std::vector<unsigned char> palette(kPaletteBytes);
    if (std::fread(palette.data(), 1, kPaletteBytes, source) != kPaletteBytes) return false;
    std::fwrite(palette.data(), 1, kPaletteBytes, destination);
    layout.start += kPaletteBytes;
  }
  layout.pixel = bits == 8 ? 1 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
  if (width <= 0 || height == 0 || height == INT32_MIN) layout.pixel = 0;
  if (layout.pixel == 0) return true;
  layout.width = static_cast<std::uint32_t>(width);
  // A negative height is a top-down bitmap of as many rows.
  layout.rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::uint64_t row = static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.pixel);
  layout.padding = static_cast<std::uint32_t>((4 - row % 4) % 4);
  return true;
}

// Whether the rows the header names lie within the file.
bool RowsFit(std::FILE* file, const Layout& layout) {
  struct stat st {};
  if (::fstat(fileno(file), &st) != 0) return false;
  const std::uint64_t row = static_cast<std::uint64_t>(layout.width) * layout.pixel + layout.padding;
  const std::uint64_t need = row * layout.rows;
  const std::uint64_t have = st.st_size > layout.start ? static_cast<std::uint64_t>(st.st_size - layout.start) : 0;
  return need <= have;
}

bool ReadPixel(std::FILE* file, int size, unsigned char* pixel) {
  return std::fread(pixel, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
}

void Skip(std::FILE* file, std::uint32_t bytes) {
  if (bytes) std::fseek(file, static_cast<long>(bytes), SEEK_CUR);
}

void Pad(std::FILE* file, std::uint32_t bytes) {
  static const unsigned char kZero[4] = {};
  if (bytes) std::fwrite(kZero, 1, bytes, file);
}

// The colour bytes a pixel is judged by: blue, green and red, or the
// palette index of an 8-bit pixel.
int JudgedBytes(int pixel) { return pixel < 3 ? pixel : 3; }

}  // namespace

void RecolourBitmap(std::FILE* source, std::uint32_t colour, int mode, std::FILE* destination) {
  if (!source || !destination) return;
  Layout layout;
  if (!CopyHeaders(source, destination, layout) || layout.pixel == 0) return;
  // A header naming more rows than the file holds: the headers only.
  if (!RowsFit(source, layout)) return;
  unsigned char colour_bytes[4];
  for (int i = 0; i < 4; ++i) colour_bytes[i] = static_cast<unsigned char>(colour >> (8 * i));
  const unsigned char match = mode == 0 ? 0x00 : 0xFF;
  const int judged = JudgedBytes(layout.pixel);
  unsigned char pixel[4];
  for (std::uint32_t y = 0; y < layout.rows; ++y) {
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      if (!ReadPixel(source, layout.pixel, pixel)) return;
      bool hit = true;
      for (int i = 0; i < judged; ++i) hit = hit && pixel[i] == match;
      if (hit)
        std::fwrite(colour_bytes, 1, static_cast<std::size_t>(layout.pixel), destination);
      else
        Pad(destination, static_cast<std::uint32_t>(layout.pixel));
    }
    Skip(source, layout.padding);
    Pad(destination, layout.padding);
  }
}

int CombineBitmaps(std::FILE* first, std::FILE* second, std::FILE* destination, int mode) {
  if (!first || !second || !destination) return 0;
  Layout layout;
  if (!CopyHeaders(first, destination, layout) || layout.pixel == 0) return 1;
  if (std::fseek(second, layout.start, SEEK_SET) != 0) return 1;
  // Rows beyond the end of either source: the headers only.
  if (!RowsFit(first, layout) || !RowsFit(second, layout)) return 1;
  const int judged = JudgedBytes(layout.pixel);
  unsigned char a[4], b[4], out[4];
  for (std::uint32_t y = 0; y < layout.rows; ++y) {
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      if (!ReadPixel(second, layout.pixel, a) || !ReadPixel(first, layout.pixel, b)) return 1;
      bool a_black = true;
      for (int i = 0; i < judged; ++i) a_black = a_black && a[i] == 0;
      for (int i = 0; i < layout.pixel; ++i) {
        if (mode == 1)
          out[i] = a[i] & b[i];
        else if (mode == 2)
          out[i] = a_black ? b[i] : 0;
        else
          out[i] = a[i] | b[i];
      }
      if (layout.pixel == 4) out[3] = 0;
      std::fwrite(out, 1, static_cast<std::size_t>(layout.pixel), destination);
    }
    Skip(first, layout.padding);
    Skip(second, layout.padding);
    Pad(destination, layout.padding);
  }
  return 1;
}
