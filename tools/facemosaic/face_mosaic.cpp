/*
 * Turns a stored array of grey crops into test pictures: ReadNpyGray checks the array header and
 * yields one-byte images, Mosaic scales up to 15 of them into one three-byte sheet, and WritePng
 * stores it. AreaReduce stands apart from that path and resizes three-byte images for the natural
 * set. Rows carry no padding, so a pixel's place follows from width and channels alone.
 */
#include "tools/facemosaic/face_mosaic.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace facemosaic {

// Reads a little-endian float64 .npy array of shape (n, h, w) as n gray
// images (values 0..1 scaled to 0..255).
bool ReadNpyGray(const std::string& file, std::vector<Image>* out) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  // Twelve bytes cover the longer of the two header prefixes, so bytes 8 to 11 can be read below.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "\x93NUMPY", 6) != 0) return false;
  size_t header_len, at;
  if (bytes[6] == 1) {
    // Version 1 has a two-byte length at 8 and its text at 10; later versions have four bytes and
    // start the text at 12. Bytes 0x76 0x00 give 118, so the values begin at byte 128.
    header_len = bytes[8] | (bytes[9] << 8);
    at = 10;
  } else {
    header_len = bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (static_cast<size_t>(bytes[11]) << 24);
    at = 12;
  }
  if (at + header_len > bytes.size()) return false;
  const std::string header(reinterpret_cast<const char*>(bytes.data() + at), header_len);
  if (header.find("'<f8'") == std::string::npos || header.find("'fortran_order': False") == std::string::npos)
    return false;
  int count = 0, h = 0, w = 0;
  const size_t shape = header.find("'shape': (");
  // 10 is the length of the searched key. %9d stops at nine digits, which fit an int, and a
  // two-dimensional array fills fewer than three numbers and is refused.
  if (shape == std::string::npos || std::sscanf(header.c_str() + shape + 10, "%9d, %9d, %9d", &count, &h, &w) != 3)
    return false;
  // The limits keep h * w within int. Two pixels a side are the least that bilinear scaling can
  // work between.
  if (count < 1 || count > 100000 || h < 2 || h > 4096 || w < 2 || w > 4096) return false;
  at += header_len;
  const size_t values = static_cast<size_t>(count) * h * w;
  if (bytes.size() < at + values * 8) return false;
  out->clear();
  for (int i = 0; i < count; ++i) {
    Image img;
    img.width = w;
    img.height = h;
    img.channels = 1;
    for (int p = 0; p < h * w; ++p) {
      double v;
      std::memcpy(&v, bytes.data() + at + (static_cast<size_t>(i) * h * w + p) * 8, 8);
      const double s = v * 255.0 + 0.5;
      img.data.push_back(static_cast<uint8_t>(!(s > 0) ? 0 : s > 255 ? 255 : s));  // NaN counts as 0
    }
    out->push_back(std::move(img));
  }
  return true;
}

// Face crops scaled to 48 x 48 and centred in 64 x 64 cells of mid grey,
// five cells to a row, three rows (320 x 240).
Image Mosaic(const std::vector<Image>& crops, size_t first, size_t count) {
  Image out;
  out.width = 320;
  out.height = 240;
  out.channels = 3;
  out.data.assign(320 * 240 * 3, 128);
  // count must be at most 15: a sixteenth cell would start at row 200 and run past the 240 rows.
  // Cells without a crop stay grey.
  for (size_t n = 0; n < count && first + n < crops.size(); ++n) {
    const Image& c = crops[first + n];
    if (c.width < 2 || c.height < 2 || c.data.size() < static_cast<size_t>(c.width) * c.height) continue;
    // The margin of 8 centres 48 in 64. Crop 7 lands in column 2, row 1: cx = 136, cy = 72.
    const int cx = static_cast<int>(n % 5) * 64 + 8, cy = static_cast<int>(n / 5) * 64 + 8;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        // Maps pixel centres. For a crop 25 wide, x = 47 gives 24.24, cut to 23.999, so ix + 1 is
        // 24, the last column; x = 0 gives -0.24, which the max calls below turn into 0.
        const double sx = std::min((x + 0.5) * c.width / 48.0 - 0.5, c.width - 1.001);
        const double sy = std::min((y + 0.5) * c.height / 48.0 - 0.5, c.height - 1.001);
        const int ix = std::max(0, static_cast<int>(sx)), iy = std::max(0, static_cast<int>(sy));
        const double fx = std::max(0.0, sx - ix), fy = std::max(0.0, sy - iy);
        auto at = [&](int px, int py) { return static_cast<double>(c.data[py * c.width + px]); };
        const double v = at(ix, iy) * (1 - fx) * (1 - fy) + at(ix + 1, iy) * fx * (1 - fy) +
                         at(ix, iy + 1) * (1 - fx) * fy + at(ix + 1, iy + 1) * fx * fy;
        for (int k = 0; k < 3; ++k) out.data[((cy + y) * 320 + cx + x) * 3 + k] = static_cast<uint8_t>(v + 0.5);
      }
  }
  return out;
}

bool WritePng(const std::string& file, const Image& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.channels == 3 ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
  // A row stride of 0 lets libpng derive it from width and format, which fits rows without
  // padding.
  return png_image_write_to_file(&png, file.c_str(), 0, image.data.data(), 0, nullptr) != 0;
}

Image AreaReduce(const Image& in, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.channels = 3;
  out.data.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // When shrinking, neighbouring spans meet without overlap: 512 to 320 gives 0-1, 1-3, 3-4.
      // When enlarging, max keeps one source pixel in the span, so the divisor below is never
      // zero.
      const int x0 = x * in.width / w, x1 = std::max(x0 + 1, (x + 1) * in.width / w);
      const int y0 = y * in.height / h, y1 = std::max(y0 + 1, (y + 1) * in.height / h);
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += in.data[(static_cast<size_t>(yy) * in.width + xx) * 3 + c];
        out.data[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

}  // namespace facemosaic
