#pragma once
// The scaler written the straightforward way: every destination sample
// computed on its own from the rotated source with clamped rows and columns.
// The library must match it bit for bit.
#include <cstdint>
#include <vector>

#include "printhub/imaging/image_resize.h"

namespace zel::test {

struct ResizeJob {
  ResizeSize source{};
  ResizeSize destination{};
  std::uint32_t format = kResizeFormatRgb8;
  int method = 0;
  int angle = 0;  // hundredths of a degree: 0, 9000, 18000, 27000
  bool has_window = false;
  ResizeRect window{};
};

// The window lines, packed.
std::vector<std::uint8_t> ReferenceResize(const std::uint8_t* image, const ResizeJob& job);

// The same job through the library; pull mode when `pull` (always with a
// rotation other than 0), else rows pushed one by one. Fails the running
// test on any error.
std::vector<std::uint8_t> LibraryResize(const std::uint8_t* image, const ResizeJob& job, bool pull);

}  // namespace zel::test
