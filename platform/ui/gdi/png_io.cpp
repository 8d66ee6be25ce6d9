/*
 * Converts between PNG data and the 0x00RRGGBB pixels of a Surface through libpng's simplified
 * png_image interface. Reading checks the signature and the header's dimensions before any pixel
 * buffer is allocated, decodes to packed BGRA, then splits colour and alpha into separate planes.
 * Writing packs the planes again, encodes in memory and hands the finished bytes to
 * WriteFileAtomic.
 */
#include "platform/ui/gdi/png_io.h"

#include <png.h>

#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"

#include "platform/ui/gdi/dib_format.h"

namespace zel::ui {

bool IsPng(const void* data, std::size_t size) {
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data != nullptr && size >= 8 && std::memcmp(data, sig, 8) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_bytes) {
  std::error_code ec;
  const auto len = std::filesystem::file_size(path, ec);
  if (ec || len > max_bytes) return false;
  std::string bytes;
  // The length is tested again because the file can grow between the size query and the read. The
  // zel:: prefix selects the outer function; without it the name would mean the one being defined.
  if (!zel::ReadWholeFile(path, &bytes) || bytes.size() > max_bytes) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

int ReadPng(const void* data, std::size_t size, RgbaImage* out, std::size_t max_pixels) {
  if (data == nullptr || out == nullptr) return kDibBadArgument;
  if (!IsPng(data, size)) return kDibBadFile;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return kDibBadFile;
  }
  // The header alone gives these dimensions. One factor is widened to size_t first, as libpng's
  // 32-bit values could wrap when multiplied.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      static_cast<std::size_t>(image.width) * image.height > max_pixels) {
    png_image_free(&image);
    return kDibBadSize;
  }
  // Decoding fills a local image, so a failure leaves *out untouched.
  RgbaImage img;
  // Must be read before the next line replaces the file's format with the requested one;
  // PNG_IMAGE_SIZE below depends on the new format.
  img.file_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> buf;
  try {
    buf.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return kDibNoMemory;
  }
  // A row stride of 0 means tightly packed rows, which the index arithmetic below relies on. No
  // background is needed because the output keeps its alpha.
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&image);
    return kDibBadFile;
  }
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  if (!img.color.Create(w, h)) return kDibNoMemory;
  img.alpha.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = img.color.Row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = buf.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      // Bytes 10 20 30 FF (hex; blue, green, red, alpha) become pixel 0x302010 and alpha 255.
      row[x] = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      img.alpha[static_cast<std::size_t>(y) * w + x] = p[3];
      if (p[3] != 255) img.has_alpha = true;
    }
  }
  *out = std::move(img);
  return kDibOk;
}

// Files above 256 MiB are refused with kDibNoFile, the same code as for an unreadable file.
int ReadPngFile(const std::string& path, RgbaImage* out) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, 256u << 20)) return kDibNoFile;
  return ReadPng(bytes.data(), bytes.size(), out);
}

int WritePngFile(const std::string& path, const Surface& s, const std::vector<std::uint8_t>* alpha) {
  if (s.empty()) return kDibBadSize;
  const std::size_t n = static_cast<std::size_t>(s.width()) * s.height();
  if (alpha != nullptr && alpha->size() != n) return kDibBadArgument;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(s.width());
  image.height = static_cast<png_uint_32>(s.height());
  image.format = alpha != nullptr ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  const int channels = alpha != nullptr ? 4 : 3;
  std::vector<std::uint8_t> buf(n * channels);
  for (int y = 0; y < s.height(); ++y) {
    const std::uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width(); ++x) {
      std::uint8_t* p = buf.data() + (static_cast<std::size_t>(y) * s.width() + x) * channels;
      p[0] = row[x] & 0xFF;
      p[1] = (row[x] >> 8) & 0xFF;
      p[2] = (row[x] >> 16) & 0xFF;
      if (alpha != nullptr) p[3] = (*alpha)[static_cast<std::size_t>(y) * s.width() + x];
    }
  }
  // The first call has no output buffer and only reports the size needed; the second encodes into
  // a buffer of that size. A failure of either is reported as kDibNoMemory.
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, buf.data(), 0, nullptr)) {
    png_image_free(&image);
    return kDibNoMemory;
  }
  std::string encoded(bytes, '\0');
  if (!png_image_write_to_memory(&image, encoded.data(), &bytes, 0, buf.data(), 0, nullptr)) {
    png_image_free(&image);
    return kDibNoMemory;
  }
  encoded.resize(bytes);
  return WriteFileAtomic(path, encoded, false) ? kDibOk : kDibNoFile;
}

}  // namespace zel::ui
