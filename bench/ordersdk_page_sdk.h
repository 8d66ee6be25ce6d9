#pragma once
// The OrderSdk side of the page-image benchmark, apart from the records of
// the print road (the SDK's public header declares its own).
#include <chrono>
#include <cstdint>
#include <string>

namespace pagebench {

// ZELAPI_Initialize and the printer opened with a progress callback once it
// is printable; the first loaded paper kind. False with the reason.
bool SdkOpen(std::uint32_t printer, std::chrono::seconds limit, std::string* why);
// One task of `pages` pages of one image file (24-bit rows, 360 dpi) on
// paper of the given width in pixels and the image's length, any roll: 0 or
// the first failing code.
int SdkPrintTask(std::uint32_t printer, const std::string& image, int width, int height, int paper_width, int pages);
// Whether the last task ended printed (notice 3) within the limit.
bool SdkWaitTaskPrinted(std::chrono::seconds limit);
void SdkClose();

}  // namespace pagebench
