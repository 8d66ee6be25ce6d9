#pragma once
// Whether a TIFF input is small enough to be worth holding in memory;
// libtiff's messages are dropped. An input libtiff cannot open counts as
// small: the code under test must refuse it.
#include <tiffio.h>

#include <cstdint>
#include <filesystem>

namespace zel::fuzz {

inline void QuietTiff(const char*, const char*, va_list) {}

inline bool TiffSmallEnough(const std::filesystem::path& path, std::uint64_t max_bytes) {
  TIFFSetWarningHandler(QuietTiff);
  TIFFSetErrorHandler(QuietTiff);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return true;
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bits = 8;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFClose(t);
  return std::uint64_t{w} * h * spp * ((bits + 7) / 8 + 1) <= max_bytes;
}

}  // namespace zel::fuzz
