/*
 * Reads a TIFF row by row through libtiff. Open takes the size, line length and colour type from
 * the tags once and keeps them, so the getters answer from that copy and GetImageData checks the
 * caller's buffer against it. A non-null handle marks a loaded file; Close resets handle, info and
 * type together, and runs at the start of Open and on destruction.
 */
#include "maintenance/calibration/steps/tiff_loader.h"

#include <tiffio.h>

#include <string>

#include "maintenance/calibration/steps/step_plugin.h"
#include "platform/text.h"

namespace zel::calib {
namespace {

// The 1 tells libtiff that the message is dealt with, so its global handler does not print it as
// well.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

CTiffLoader::~CTiffLoader() { Close(); }

int CTiffLoader::Open(std::u16string_view path) {
  Close();
  const std::string narrow = ToUtf8(path);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return kStepNoLibrary;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
  tiff_ = TIFFOpenExt(narrow.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  if (tiff_ == nullptr) return kStepNoLibrary;
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 1, photometric = 0;
  TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
  const tmsize_t line = TIFFScanlineSize(tiff_);
  // A line size of zero or below is kept as 0, which GetImageData refuses before dividing by it.
  info_ = TImageInfo{width, height, static_cast<std::uint32_t>(line > 0 ? line : 0), bits, samples, 1};
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: type_ = kImageTypeGray; break;
    case PHOTOMETRIC_RGB: type_ = kImageTypeRGB; break;
    case PHOTOMETRIC_SEPARATED: type_ = kImageTypeSeparated; break;
    default: type_ = kImageTypeUnknown; break;
  }
  return 0;
}

void CTiffLoader::Close() {
  if (tiff_ != nullptr) TIFFClose(tiff_);
  tiff_ = nullptr;
  info_ = TImageInfo{};
  type_ = kImageTypeUnknown;
}

TImageType CTiffLoader::GetImageType() const { return type_; }

int CTiffLoader::GetImageInfo(TImageInfo* info) const {
  if (info == nullptr) return kStepNoParameter;
  if (tiff_ == nullptr) return kStepNoLibrary;
  *info = info_;
  return 0;
}

int CTiffLoader::GetImageData(std::uint8_t* buffer, std::size_t size) {
  if (tiff_ == nullptr) return kStepNoLibrary;
  const std::size_t line = info_.bytes_per_line;
  // Dividing avoids an overflow of line * height: 10 rows of 300 bytes need 3000, and 2999 / 300 =
  // 9 is refused.
  if (buffer == nullptr || line == 0 || size / line < info_.height) return kStepNoParameter;
  for (std::uint32_t row = 0; row < info_.height; ++row)
    if (TIFFReadScanline(tiff_, buffer + row * line, row, 0) != 1) return kStepFailed;
  return 0;
}

}  // namespace zel::calib
