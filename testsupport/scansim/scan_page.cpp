/*
 * Hands all BMP work to the scan broker's picture functions and moves the pixels on without a
 * copy; the resolution comes from the caller, and a failed read leaves the page as it was.
 */
#include "testsupport/scansim/scan_page.h"

#include "scancorrect/scanbroker/bed_picture.h"

namespace scansim {

bool LoadPage(const std::string& path, double dpi, GreyPage* page) {
  scanbroker::GreyPicture picture;
  if (!scanbroker::ReadGreyPicture(path, &picture)) return false;
  page->width = picture.width;
  page->height = picture.height;
  page->dpi = dpi;
  page->pixels = std::move(picture.pixels);
  return true;
}

bool SaveGrey(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint8_t>& pixels) {
  return scanbroker::WriteGreyPicture(path, width, height, pixels);
}

}  // namespace scansim
