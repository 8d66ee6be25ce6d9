#include "scancorrect/scanbroker/bed_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "scancorrect/common/bmp_file.h"
#include "scancorrect/scanbroker/scan_broker.h"

namespace scanbroker {
namespace {

// The largest scaled page (2 GB of grey pixels).
constexpr double kMaxScaledPixels = double(std::int64_t(1) << 31);

}  // namespace

bool ReadGreyPicture(const std::string& path, GreyPicture* picture) {
  scancorrect::CBmpFile bmp;
  if (bmp.Open("", path.c_str()) != scancorrect::kBmpOk) return false;
  const std::uint32_t w = bmp.GetWidth();
  const std::int32_t h = bmp.GetHeight();
  const std::uint32_t bpp = bmp.GetBytesPerPixel();
  if (w == 0 || h <= 0 || (bpp != 1 && bpp != 3)) return false;
  picture->width = w;
  picture->height = std::uint32_t(h);
  picture->pixels.assign(std::size_t(w) * std::size_t(h), 255);
  for (std::uint32_t y = 0; y < picture->height; ++y) {
    const std::uint8_t* src = bmp.GetPixelAddress(0, y);
    std::uint8_t* dst = &picture->pixels[std::size_t(y) * w];
    if (bpp == 1) {
      std::memcpy(dst, src, w);
    } else {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t* p = src + 3 * std::size_t(x);  // blue, green, red
        dst[x] = std::uint8_t((114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000);
      }
    }
  }
  return true;
}

bool WriteGreyPicture(const std::string& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& pixels) {
  if (pixels.size() != std::size_t(width) * height) return false;
  scancorrect::CBmpFile bmp;
  if (bmp.Create(width, height, 0) != scancorrect::kBmpOk) return false;
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(bmp.GetPixelAddress(0, y), &pixels[std::size_t(y) * width], width);
  if (bmp.Save(path.c_str(), 1) != scancorrect::kBmpOk) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
  }
  return true;
}

std::uint32_t ResamplePageArea(const GreyPicture& page, double scale_x, double scale_y, std::int32_t left,
                               std::int32_t top, std::int32_t right, std::int32_t bottom,
                               std::vector<std::uint8_t>* pixels, AreaProgress progress, void* context) {
  pixels->clear();
  if (page.width == 0 || page.height == 0 || page.pixels.size() != std::size_t(page.width) * page.height ||
      right <= left || bottom <= top || !(scale_x > 0) || !(scale_y > 0))
    return kErrBadValue;
  const double sw = std::max(1.0, std::round(page.width * scale_x));
  const double sh = std::max(1.0, std::round(page.height * scale_y));
  if (sw * sh > kMaxScaledPixels || sw > 0xFFFFFFFFu || sh > 0xFFFFFFFFu) return kErrNoMemory;
  const auto scaled_w = std::uint32_t(sw), scaled_h = std::uint32_t(sh);
  // At the page's own resolution the area is a cut-out of the page.
  const std::uint8_t* rows = page.pixels.data();
  std::unique_ptr<scancorrect::CBmpFile> scaled;
  if (scaled_w != page.width || scaled_h != page.height) {
    scancorrect::CBmpFile bmp;
    if (bmp.Create(page.width, page.height, 0) != scancorrect::kBmpOk) return kErrNoMemory;
    for (std::uint32_t y = 0; y < page.height; ++y)
      std::memcpy(bmp.GetPixelAddress(0, y), &page.pixels[std::size_t(y) * page.width], page.width);
    scaled.reset(bmp.CreateScaleImage(scaled_w, scaled_h, scancorrect::kInterpBilinear));
    if (!scaled) return kErrNoMemory;
  }
  const auto row_of = [&](std::uint32_t y) -> const std::uint8_t* {
    return scaled ? scaled->GetPixelAddress(0, y) : rows + std::size_t(y) * page.width;
  };
  const std::int64_t w = std::int64_t(right) - left, h = std::int64_t(bottom) - top;
  pixels->assign(std::size_t(w) * std::size_t(h), 255);
  std::uint32_t reported = 0;
  for (std::int64_t y = 0; y < h; ++y) {
    const std::int64_t sy = y + top;
    if (sy >= 0 && sy < scaled_h) {
      const std::uint8_t* src = row_of(std::uint32_t(sy));
      const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min<std::int64_t>(right, scaled_w);
      if (x1 > x0) std::memcpy(&(*pixels)[std::size_t(y * w + (x0 - left))], src + x0, std::size_t(x1 - x0));
    }
    const auto percent = std::uint32_t((y + 1) * 100 / h);
    if (progress != nullptr && (percent != reported || y + 1 == h)) {
      reported = percent;
      if (!progress(context, percent)) {
        pixels->clear();
        return kErrGeneral;
      }
    }
  }
  return kOk;
}

}  // namespace scanbroker
