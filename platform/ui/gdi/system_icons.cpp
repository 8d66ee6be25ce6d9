// The system information, warning and error icons, 32 x 32, drawn from
// simple shapes: a blue disc with a white "i", a yellow triangle with a
// black "!", a red disc with a white cross.
#include <cmath>
#include <mutex>

#include "platform/ui/gdi/image_files.h"

namespace zel::ui {
namespace {

constexpr int kSize = 32;

bool InDisc(int x, int y) {
  const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
  return dx * dx + dy * dy < 15.0 * 15.0;
}

bool InTriangle(int x, int y) {
  // Apex (16, 2), base from (2, 30) to (30, 30), sampled at pixel centres.
  const double cx = x + 0.5, cy = y + 0.5;
  if (cy < 2 || cy >= 30) return false;
  const double half = (cy - 2) * 14.0 / 28.0;
  return cx >= 16 - half && cx < 16 + half;
}

bool InRect(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

RgbaImage Draw(int id) {
  RgbaImage img;
  img.color.Create(kSize, kSize);
  img.alpha.assign(kSize * kSize, 0);
  img.has_alpha = true;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint32_t c = 0;
      bool in = false;
      if (id == IDI_INFORMATION) {
        in = InDisc(x, y);
        c = InRect(x, y, 14, 7, 18, 11) || InRect(x, y, 14, 13, 18, 25) ? kWhitePixel : 0x0050C8;
      } else if (id == IDI_WARNING) {
        in = InTriangle(x, y);
        c = InRect(x, y, 15, 11, 17, 22) || InRect(x, y, 15, 24, 17, 27) ? 0 : 0xFAC800;
      } else {
        in = InDisc(x, y);
        const int dx = x - 16, dy = y - 16;
        const bool cross = dx >= -7 && dx < 7 && dy >= -7 && dy < 7 &&
                           (std::abs(2 * dx + 1 - (2 * dy + 1)) <= 3 || std::abs(2 * dx + 1 + 2 * dy + 1) <= 3);
        c = cross ? kWhitePixel : 0xC81E1E;
      }
      if (!in) continue;
      img.color.Set(x, y, c);
      img.alpha[y * kSize + x] = 255;
    }
  return img;
}

}  // namespace

HICON LoadSystemIcon(int id) {
  if (id != IDI_INFORMATION && id != IDI_WARNING && id != IDI_ERROR) return nullptr;
  static std::mutex m;
  static HICON icons[3] = {nullptr, nullptr, nullptr};
  const int slot = id == IDI_INFORMATION ? 0 : (id == IDI_WARNING ? 1 : 2);
  std::lock_guard<std::mutex> lock(m);
  if (icons[slot] == nullptr) {
    icons[slot] = CreateIconFromImage(Draw(id));
    if (icons[slot] != nullptr) icons[slot]->stock = true;
  }
  return icons[slot];
}

}  // namespace zel::ui
