#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <new>

namespace zel::ui {

bool Surface::Create(int width, int height, bool monochrome, bool bottom_up) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  try {
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = width;
  height_ = height;
  monochrome_ = monochrome;
  bottom_up_ = bottom_up;
  return true;
}

void Surface::Fill(std::uint32_t p) { std::fill(pixels_.begin(), pixels_.end(), p); }

}  // namespace zel::ui
