#pragma once
// Grey pictures of a scan bed as BMP files, and a page served as a scan
// area at another resolution.
#include <cstdint>
#include <string>
#include <vector>

namespace scanbroker {

struct GreyPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top
};

// Reads an 8-bit or 24-bit BMP as grey (24-bit pixels by their luminance).
// False when the file is no such BMP.
bool ReadGreyPicture(const std::string& path, GreyPicture* picture);

// Writes an 8-bit grey bottom-up BMP of width x height (rows from the top
// in pixels). False on failure (nothing is left at path).
bool WriteGreyPicture(const std::string& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& pixels);

// The area [left, right) x [top, bottom) of the page scaled by scale_x and
// scale_y (bilinear, the scanner libraries' own resizing), white outside
// the scaled page. Rows are reported to progress (percent) when given; a
// false answer stops. 0, kErrNoMemory (scaled page too large), or kErrGeneral
// when stopped.
using AreaProgress = bool (*)(void* context, std::uint32_t percent);
std::uint32_t ResamplePageArea(const GreyPicture& page, double scale_x, double scale_y, std::int32_t left,
                               std::int32_t top, std::int32_t right, std::int32_t bottom,
                               std::vector<std::uint8_t>* pixels, AreaProgress progress = nullptr,
                               void* context = nullptr);

}  // namespace scanbroker
