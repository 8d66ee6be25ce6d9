#pragma once
// A pixel surface: 32-bit pixels 0x00RRGGBB (bytes blue, green, red, x as a
// 32-bit DIB holds them), rows bottom-up or top-down in memory. A monochrome
// surface keeps the same layout with every pixel 0 or 0xFFFFFF.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::ui {

// Sets n words from p to v: one store, then copies of what is set.
void FillWords(std::uint32_t* p, std::size_t n, std::uint32_t v);

constexpr std::uint32_t kWhitePixel = 0x00FFFFFF;

constexpr std::uint32_t PixelFromColor(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

class Surface {
 public:
  Surface() = default;
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  // A cleared surface; false when the size is refused (negative, or more
  // than 16384 on a side).
  bool Create(int width, int height, bool monochrome = false, bool bottom_up = false);

  int width() const { return width_; }
  int height() const { return height_; }
  bool monochrome() const { return monochrome_; }
  bool bottom_up() const { return bottom_up_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  // Row y counted from the top of the picture.
  std::uint32_t* Row(int y) { return pixels_.get() + static_cast<std::size_t>(bottom_up_ ? height_ - 1 - y : y) * width_; }
  const std::uint32_t* Row(int y) const {
    return pixels_.get() + static_cast<std::size_t>(bottom_up_ ? height_ - 1 - y : y) * width_;
  }
  std::uint32_t At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, std::uint32_t p) { Row(y)[x] = p; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // The memory as a DIB section exposes it.
  std::uint32_t* data() { return pixels_.get(); }
  const std::uint32_t* data() const { return pixels_.get(); }
  std::size_t bytes() const { return count_ * 4; }

  void Fill(std::uint32_t p);

 private:
  int width_ = 0;
  int height_ = 0;
  bool monochrome_ = false;
  bool bottom_up_ = false;
  // Words left unset when allocated: Create and Fill set them.
  std::unique_ptr<std::uint32_t[]> pixels_;
  std::size_t count_ = 0;
};

// Largest side of any surface or image the layer makes or reads.
constexpr int kMaxSide = 16384;

}  // namespace zel::ui
