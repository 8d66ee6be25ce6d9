#pragma once
// A band callback's unit into a surface: 64 rows of 32-bit pixels (blue,
// green, red, unused; rows padded to 8 bytes), the rows below the surface
// left out.
#include <cstddef>
#include <cstdint>

#include "platform/ui/gdi/surface.h"

namespace zel::dspl::test {

inline void PutUnit(ui::Surface& s, std::uint16_t unit, const std::uint8_t* pixels) {
  const std::size_t stride = (static_cast<std::size_t>(s.width()) * 4 + 7) / 8 * 8;
  for (int r = 0; r < 64; ++r) {
    const int y = unit * 64 + r;
    if (y >= s.height()) break;
    for (int x = 0; x < s.width(); ++x) {
      const std::uint8_t* p = pixels + stride * r + 4 * x;
      s.Set(x, y, (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
    }
  }
}

}  // namespace zel::dspl::test
