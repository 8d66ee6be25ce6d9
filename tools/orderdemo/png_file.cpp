/*
 * Moves pixels between an Image and a PNG file through libpng's simplified API. Both functions
 * return -1 on failure and give the reason only when error is not null.
 */
#include "tools/orderdemo/png_file.h"

#include <png.h>

namespace orderdemo {

int WritePng(const std::filesystem::path& file, const Image& image, std::string* error) {
  // A 4 x 2 RGB image must hold exactly 4 * 2 * 3 = 24 bytes: libpng gets a bare pointer and
  // cannot check its length.
  if (image.width <= 0 || image.height <= 0 || (image.channels != 1 && image.channels != 3) ||
      image.data.size() != static_cast<std::size_t>(image.width) * image.height * image.channels) {
    if (error) *error = "not an 8-bit RGB or gray image";
    return -1;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // Photos and previews of whole pages: written fast, a larger file of
  // the same pixels.
  png.flags = PNG_IMAGE_FLAG_FAST;
  if (!png_image_write_to_file(&png, file.c_str(), 0, image.data.data(), 0, nullptr)) {
    if (error) *error = png.message;
    png_image_free(&png);
    return -1;
  }
  return 0;
}

int ReadPngRgb(const std::filesystem::path& file, Image* image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) {
    if (error) *error = png.message;
    png_image_free(&png);
    return -1;
  }
  // Bounded: a demo page, not an arbitrary file.
  constexpr png_uint_32 kMaxSide = 20000;
  if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
    if (error) *error = "image size out of range";
    // The begin call has succeeded and holds the open file, so leaving before the finish call
    // needs this free.
    png_image_free(&png);
    return -1;
  }
  png.format = PNG_FORMAT_RGB;
  Image out(static_cast<int>(png.width), static_cast<int>(png.height), 3);
  // Stride 0 means rows without padding, as Image keeps them. With no background given, pixels
  // with alpha are blended onto the zeros already in out, that is, onto black.
  if (!png_image_finish_read(&png, nullptr, out.data.data(), 0, nullptr)) {
    if (error) *error = png.message;
    png_image_free(&png);
    return -1;
  }
  *image = std::move(out);
  return 0;
}

}  // namespace orderdemo
