#include "testsupport/scansim/scan_page.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "scancorrect/common/bmp_file.h"

namespace scansim {

bool LoadPage(const std::string& path, double dpi, GreyPage* page) {
  scancorrect::CBmpFile bmp;
  if (bmp.Open("", path.c_str()) != scancorrect::kBmpOk) return false;
  const std::uint32_t w = bmp.GetWidth();
  const std::int32_t h = bmp.GetHeight();
  const std::uint32_t bpp = bmp.GetBytesPerPixel();
  if (w == 0 || h <= 0 || (bpp != 1 && bpp != 3)) return false;
  page->width = w;
  page->height = std::uint32_t(h);
  page->dpi = dpi;
  page->pixels.assign(std::size_t(w) * std::size_t(h), 255);
  for (std::uint32_t y = 0; y < page->height; ++y) {
    const std::uint8_t* src = bmp.GetPixelAddress(0, y);
    std::uint8_t* dst = &page->pixels[std::size_t(y) * w];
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

bool SaveGrey(const std::string& path, std::uint32_t width, std::uint32_t height,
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

}  // namespace scansim
