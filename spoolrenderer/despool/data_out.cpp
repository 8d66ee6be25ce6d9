#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "spoolrenderer/despool/despool_log.h"
#include "spoolrenderer/despool/despool_output.h"

namespace zel::despool {

namespace {

inline constexpr std::int64_t kUnit = 64;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int Unit(DsplDevice& d, std::uint16_t unit, std::uint8_t* pixels, const RasterArea* area) {
  DespoolFiles* f = FilesOf(&d);
  if (f == nullptr || pixels == nullptr || d.width <= 0) return 0;
  const std::int64_t w = d.width;
  const std::size_t stride = static_cast<std::size_t>((w * 4 + 7) / 8 * 8);
  RasterArea a = area ? *area : RasterArea{0, 0, static_cast<std::int32_t>(w - 1), static_cast<std::int32_t>(kUnit - 1)};
  std::int64_t first = static_cast<std::int64_t>(unit) * kUnit, end = first + kUnit;
  std::size_t skip_rows = 0;
  if (d.trim) {
    const std::int64_t r = d.orientation == 1 ? d.y_resolution : d.x_resolution;
    const std::int64_t t = r * 42 / 360;
    end -= t;
    if (end < 0) return 1;
    if (first < t) {
      skip_rows = static_cast<std::size_t>(t - first);
      a.bottom -= static_cast<std::int32_t>(skip_rows);
      a.top = 0;
      first = 0;
    } else {
      first -= t;
    }
  }
  if (end <= first) return 1;
  if (f->page_file < 0) return 0;
  ImageExtent& e = f->extent;
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 3;
  if (e.bottom == 0) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# DataOut first call.");
    e.top = static_cast<std::int32_t>(first);
    e.left = a.left;
    e.area_top = a.top;
    e.right = a.right + 1;
  } else if (first < e.bottom) {
    // Rows already written cannot be replaced: the file would no longer
    // match its page information.
    return 0;
  } else if (first > e.bottom) {
    if (f->white_row.size() != row_bytes) f->white_row.assign(row_bytes, 0xFF);
    for (std::int64_t i = e.bottom; i < first; ++i) {
      if (!WriteAll(f->page_file, f->white_row.data(), row_bytes)) {
        DespoolLog(__FILE__, __LINE__, "#ClientPD# WriteFile(Space) error @ DataOut");
        return 0;
      }
    }
  }
  const std::size_t rows = static_cast<std::size_t>(end - first);
  f->rows.resize(rows * row_bytes);
  std::uint8_t* out = f->rows.data();
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* in = pixels + (y + skip_rows) * stride;
    for (std::int64_t x = 0; x < w; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
  if (!WriteAll(f->page_file, f->rows.data(), f->rows.size())) {
    DespoolLog(__FILE__, __LINE__, "#ClientPD# WriteFile(Image) error @ DataOut");
    return 0;
  }
  e.bottom = static_cast<std::int32_t>(end);
  e.left = std::min(e.left, a.left);
  e.right = std::max(e.right, a.right + 1);
  e.area_bottom = static_cast<std::int32_t>(first + a.bottom + 1 - e.top);
  return 1;
}

}  // namespace

int DataOut(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void* device,
            const RasterArea* area) {
  int r = 0;
  try {
    r = device ? Unit(*static_cast<DsplDevice*>(device), unit, pixels, area) : 0;
  } catch (...) {
    r = 0;
  }
  if (r == 0) DespoolLog(__FILE__, __LINE__, "#ClientPD# Error @ DataOut");
  return r;
}

}  // namespace zel::despool
