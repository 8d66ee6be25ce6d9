#pragma once
// A memory DC over a new bitmap for the drawing tests, and a picture of a
// surface as text.
#include <initializer_list>
#include <string>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui::test {

struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, std::uint32_t fill = 0, bool mono = false) {
    dc = CreateCompatibleDC(GetScreenDC());
    bm = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
    old = SelectObject(dc, bm);
    bm->surface.Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteDC(dc);
    DeleteObject(bm);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Surface& s() { return bm->surface; }
  // Pixels row by row from the top left.
  void Set(std::initializer_list<std::uint32_t> px) {
    int i = 0;
    for (std::uint32_t p : px) {
      s().Set(i % s().width(), i / s().width(), p);
      ++i;
    }
  }
};

// Rows of '#' (black), '.' (white) and 'o' (any other colour).
inline std::string Picture(const Surface& s) {
  std::string out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) out += s.At(x, y) == 0 ? '#' : (s.At(x, y) == kWhitePixel ? '.' : 'o');
    out += '\n';
  }
  return out;
}

}  // namespace zel::ui::test
