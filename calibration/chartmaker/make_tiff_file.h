#pragma once
// The chart image in memory: the base chart as read, the description of the
// output, and the reading and writing of both files through the bound TIFF
// library. Functions return renderer codes (0 success).
#include <cstdint>
#include <string>

#include "calibration/chartmaker/tiff_binding.h"

namespace zel::chart {

// Renderer codes of the image side.
enum RenderCode : int {
  kRenderOk = 0,
  kRenderEmptyPath = 2,
  kNoRowsPerStrip = 3,
  kBadBitsPerSample = 4,
  kNoSamplesPerPixel = 5,
  kBadPlanar = 8,
  kBadPhotometric = 9,
  kNoImageWidth = 11,
  kNoImageLength = 12,
  kBadCompression = 13,
  kOpenFailed = 16,
  kRowFailed = 17,
  kNoStripOffsets = 18,
  kNoResolution = 19,
  kNoResolutionUnit = 20,
  kDiskFull = 21,
  kNoMemory = 22,
  kBadArgument = 27,
};

struct TiffImageInfo {
  TIFF* tif = nullptr;
  uint16_t planar = 0;
  uint32_t width = 0;
  uint32_t length = 0;
  uint16_t bits_per_sample = 0;
  uint16_t bytes_per_sample = 0;
  uint16_t samples_per_pixel = 0;
  uint16_t extra_count = 0;
  uint16_t* extra_types = nullptr;  // owned by the working description
  uint16_t photometric = 0;
  uint16_t compression = 0;
  uint32_t rows_per_strip = 0;
  float x_resolution = 0;
  float y_resolution = 0;
  uint16_t resolution_unit = 0;
  uint32_t first_strip_offset = 0;
  uint32_t row_size = 0;
};

class PixelWriter;

class CMakeTiffFile {
 public:
  CMakeTiffFile() = default;
  virtual ~CMakeTiffFile();
  CMakeTiffFile(const CMakeTiffFile&) = delete;
  CMakeTiffFile& operator=(const CMakeTiffFile&) = delete;

  // Reads the base chart at path into the image buffer.
  int Read(const char16_t* path);
  // Writes the image with the working description to path.
  int Write(const char16_t* path);
  // Frees the image buffer, the path copy and the extra-sample types.
  void Release();

  uint8_t* image() { return image_; }
  uint64_t image_size() const { return image_size_; }
  const TiffImageInfo& read_info() const { return read_; }
  TiffImageInfo& info() { return work_; }
  const TiffImageInfo& info() const { return work_; }
  uint32_t row_size() const { return row_size_; }

 private:
  int ReadTags(TIFF* tif);

  uint64_t image_size_ = 0;
  uint8_t* image_ = nullptr;
  TiffImageInfo read_;
  TiffImageInfo work_;
  uint32_t row_size_ = 0;
  std::u16string path_;
};

}  // namespace zel::chart
