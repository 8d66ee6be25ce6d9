/*
 * Prepares the ink pictures as bitmap files on disk, so that a window can load them by path. The
 * two step functions open the files and leave the pixel work to CombineBitmaps and RecolourBitmap;
 * BuildInkLevelImage changes the bytes in memory and writes a whole new file. A file that cannot
 * be opened gives false.
 */
#include "maintenance/carepanel/info/ink_images.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "maintenance/core/bitmap_transform.h"
#include "platform/text.h"

namespace carepanel {

namespace {

struct File {
  explicit File(const std::u16string& path, const char* mode) : f(std::fopen(zel::ToUtf8(path).c_str(), mode)) {}
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  std::FILE* f;
};

std::int32_t Int32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first, as shifting it into an int's sign bit could
  // overflow.
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

bool CombineBitmapFiles(BitmapStep step, const std::u16string& first, const std::u16string& second,
                        const std::u16string& output) {
  File a(first, "rb"), b(second, "rb");
  if (!a.f || !b.f) return false;
  // Opened after both inputs because "wb" empties the file: a missing input leaves an earlier
  // output as it was. For the same reason the output must not be one of the inputs.
  File out(output, "wb");
  if (!out.f) return false;
  const int mode = step == BitmapStep::And ? 1 : step == BitmapStep::Select ? 2 : 0;
  return CombineBitmaps(a.f, b.f, out.f, mode) != 0;
}

bool FillBitmapFile(const std::u16string& source, std::uint32_t colour, const std::u16string& output) {
  File in(source, "rb");
  if (!in.f) return false;
  File out(output, "wb");
  if (!out.f) return false;
  // The file stores blue, green, red; a COLORREF holds red in its low byte.
  const std::uint32_t stored = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  RecolourBitmap(in.f, stored, 0, out.f);
  return true;
}

bool BuildInkLevelImage(const std::u16string& cartridge, const std::u16string& output, const std::uint8_t bgr[3],
                        int level) {
  std::vector<std::uint8_t> bytes;
  {
    File in(cartridge, "rb");
    if (!in.f) return false;
    std::uint8_t chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // The 14-byte file header and the 40-byte info header make 54 bytes and hold the fields read
  // below.
  if (bytes.size() < 54) return false;
  const std::int32_t offset = Int32(&bytes[10]);
  const std::int32_t width = Int32(&bytes[18]);
  const std::int32_t height = Int32(&bytes[22]);
  const int depth = bytes[28] | (bytes[29] << 8);
  const int pixel = depth == 8 ? 1 : depth == 24 ? 3 : depth == 32 ? 4 : 0;
  if (pixel == 0 || pixel == 1 || offset < 54 || width <= kInkBarLastColumn) return false;
  const int rows = height < 0 ? -height : height;
  // Stored rows are padded to 4 bytes: 30 pixels of 3 bytes take 90, stored as 92.
  const std::size_t stride = (static_cast<std::size_t>(width) * pixel + 3) / 4 * 4;
  // Level 50 gives 50 * 78 / 100 = 39, so rows 3 to 42 are painted; level 100 ends at row 81.
  int bar = level <= 0 ? 0 : level * 78 / 100;
  if (bar > 78) bar = 78;
  if (level > 0) {
    const int last = kInkBarFirstRow + bar;
    if (last >= rows || offset + stride * static_cast<std::size_t>(rows) > bytes.size()) return false;
    for (int r = kInkBarFirstRow; r <= last; ++r) {
      std::uint8_t* row = &bytes[static_cast<std::size_t>(offset) + stride * r];
      for (int c = kInkBarFirstColumn; c <= kInkBarLastColumn; ++c) {
        std::memcpy(row + c * pixel, bgr, 3);
        if (pixel == 4) row[c * pixel + 3] = 0;
      }
    }
  }
  File out(output, "wb");
  if (!out.f) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), out.f) == bytes.size();
}

}  // namespace carepanel
