/*
 * Manages the pixel memory of a surface: allocation, clearing, deep copies and moves. The word
 * count travels with the block, so fills and copies cover exactly what is allocated.
 */
#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zel::ui {

void FillWords(std::uint32_t* p, std::size_t n, std::uint32_t v) {
  if (n == 0) return;
  // A value of four equal bytes, such as 0, can go through memset; kWhitePixel cannot, as its top
  // byte is 0.
  if ((v & 0xFF) * 0x01010101u == v) {
    std::memset(p, static_cast<int>(v & 0xFF), n * 4);
    return;
  }
  p[0] = v;
  // The filled part doubles each round, so source and target never overlap. For n = 10 the copies
  // are 1, 2, 4 and 2 words.
  for (std::size_t done = 1; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done) * 4);
}

Surface::Surface(const Surface& other) { *this = other; }

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  std::unique_ptr<std::uint32_t[]> copy;
  if (other.count_ > 0) {
    // Filled before the old block is released, so a failed allocation leaves this surface
    // unchanged.
    copy.reset(new std::uint32_t[other.count_]);
    std::memcpy(copy.get(), other.pixels_.get(), other.count_ * 4);
  }
  pixels_ = std::move(copy);
  count_ = other.count_;
  width_ = other.width_;
  height_ = other.height_;
  monochrome_ = other.monochrome_;
  bottom_up_ = other.bottom_up_;
  return *this;
}

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  pixels_ = std::move(other.pixels_);
  // Zeroed sizes match the source's now null pointer and leave it a valid empty surface.
  count_ = std::exchange(other.count_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  monochrome_ = std::exchange(other.monochrome_, false);
  bottom_up_ = std::exchange(other.bottom_up_, false);
  return *this;
}

bool Surface::Create(int width, int height, bool monochrome, bool bottom_up) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // An equal count reuses the block, as from 20 x 10 to 10 x 20.
  if (count != count_) {
    try {
      pixels_.reset(count > 0 ? new std::uint32_t[count] : nullptr);
    } catch (const std::bad_alloc&) {
      return false;
    }
    count_ = count;
  }
  FillWords(pixels_.get(), count_, 0);
  width_ = width;
  height_ = height;
  monochrome_ = monochrome;
  bottom_up_ = bottom_up;
  return true;
}

void Surface::Fill(std::uint32_t p) { FillWords(pixels_.get(), count_, p); }

}  // namespace zel::ui
