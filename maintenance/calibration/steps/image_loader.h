#pragma once
// An image file read row by row: the chart image the chart step turns into
// the printer's raw image.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zel::calib {

// The kind of image, from its photometric interpretation.
enum TImageType : int {
  kImageTypeUnknown = 0,
  kImageTypeGray = 1,
  kImageTypeRGB = 2,
  kImageTypeSeparated = 3,  // ink separations (the chart's six inks)
};

struct TImageInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_line = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t samples_per_pixel = 0;
  std::uint8_t valid = 0;  // 1 once read from an open image
};

class MImageLoader {
 public:
  virtual ~MImageLoader() = default;
  // 0, or -1002 when the file cannot be opened as an image.
  virtual int Open(std::u16string_view path) = 0;
  virtual void Close() = 0;
  virtual TImageType GetImageType() const = 0;
  // 0, or -1002 without an open image.
  virtual int GetImageInfo(TImageInfo* info) const = 0;
  // Reads one row after the other into the buffer (bytes_per_line each):
  // 0, -1004 for a null or short buffer, -1002 without an open image,
  // -1999 when a row cannot be read.
  virtual int GetImageData(std::uint8_t* buffer, std::size_t size) = 0;
};

}  // namespace zel::calib
