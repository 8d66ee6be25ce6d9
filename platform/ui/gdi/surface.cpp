#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zel::ui {

void FillWords(std::uint32_t* p, std::size_t n, std::uint32_t v) {
  if (n == 0) return;
  if ((v & 0xFF) * 0x01010101u == v) {
    std::memset(p, static_cast<int>(v & 0xFF), n * 4);
    return;
  }
  p[0] = v;
  for (std::size_t done = 1; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done) * 4);
}

bool Surface::Create(int width, int height, bool monochrome, bool bottom_up) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  try {
    pixels_.resize(static_cast<std::size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  FillWords(pixels_.data(), pixels_.size(), 0);
  width_ = width;
  height_ = height;
  monochrome_ = monochrome;
  bottom_up_ = bottom_up;
  return true;
}

void Surface::Fill(std::uint32_t p) { FillWords(pixels_.data(), pixels_.size(), p); }

}  // namespace zel::ui
