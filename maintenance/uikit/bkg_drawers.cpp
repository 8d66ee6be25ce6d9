#include "maintenance/uikit/bkg_drawers.h"

#include <algorithm>
#include <new>

#include "maintenance/uikit/dib.h"
#include "maintenance/uikit/errors.h"
#include "platform/ui/gdi/raster.h"

namespace zel::uikit {
namespace {

template <class T, class... Args>
BkgDrawer* Make(Args&&... args) {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

void Blt(ui::HDC dest, int x, int y, int w, int h, ui::HDC src, int xs, int ys) {
  if (w > 0 && h > 0) ui::BitBlt(dest, x, y, w, h, src, xs, ys, ui::SRCCOPY);
}

}  // namespace

BkgDrawer* SplitShift::Clone() const { return Make<SplitShift>(); }

void SplitShift::Draw(ui::CDC* dest_dc, const ui::RECT& d, CMemDC* source, const ui::RECT& s) {
  if (dest_dc == nullptr || source == nullptr) return;
  ui::HDC dest = dest_dc->m_hDC, src = source->m_hDC;
  const int w = s.right - s.left, h = s.bottom - s.top, hw = w / 2, hh = h / 2;
  const int x0 = d.left, y0 = d.top, x1 = d.right, y1 = d.bottom;
  Blt(dest, x0, y0, hw, hh, src, 0, 0);
  Blt(dest, x0, y1 - (h - hh), hw, h - hh, src, 0, hh);
  Blt(dest, x1 - (w - hw), y0, w - hw, hh, src, hw, 0);
  Blt(dest, x1 - (w - hw), y1 - (h - hh), w - hw, h - hh, src, hw, hh);
  for (int y = y0 + hh; y <= y1 - (h - hh) - 1; ++y) Blt(dest, x0, y, x1 - x0, 1, dest, x0, y0 + hh - 1);
  for (int x = x0 + hw; x <= x1 - (w - hw) - 1; ++x) Blt(dest, x, y0, 1, y1 - y0, dest, x0 + hw - 1, y0);
}

BkgDrawer* SplitBltDrawer::Clone() const {
  return Make<SplitBltDrawer>(middle_width_, right_width_, middle_height_, bottom_height_);
}

void SplitBltDrawer::Draw(ui::CDC* dest_dc, const ui::RECT& d, CMemDC* source, const ui::RECT& s) {
  if (dest_dc == nullptr || source == nullptr) return;
  ui::HDC dest = dest_dc->m_hDC, src = source->m_hDC;
  const int w = s.right - s.left, h = s.bottom - s.top;
  int mw = middle_width_, rw = right_width_, mh = middle_height_, bh = bottom_height_;
  CutSlices(w, &mw, &rw);
  CutSlices(h, &mh, &bh);
  const int L = w - mw - rw, T = h - mh - bh;
  const int x0 = d.left, y0 = d.top, x1 = d.right, y1 = d.bottom;
  const int R0 = x1 - rw, B0 = y1 - bh;
  // One row of pieces: left, repeated middle, right.
  auto row = [&](int y, int sy, int height) {
    if (height <= 0) return;
    Blt(dest, x0, y, L, height, src, 0, sy);
    if (mw != 0) {
      int x = x0 + L;
      for (; R0 - x >= mw; x += mw) Blt(dest, x, y, mw, height, src, L, sy);
      Blt(dest, x, y, R0 - x, height, src, L, sy);
    }
    if (rw != 0) Blt(dest, R0, y, rw, height, src, L + mw, sy);
  };
  row(y0, 0, T);
  row(B0, T + mh, bh);
  const int y = y0 + T;
  if (y >= B0) return;
  row(y, T, std::min(mh, B0 - y));
  if (mh == 0) return;
  int yy = y + mh;
  for (; B0 - yy >= mh; yy += mh) Blt(dest, x0, yy, x1 - x0, mh, dest, x0, y);
  Blt(dest, x0, yy, x1 - x0, B0 - yy, dest, x0, y);
}

}  // namespace zel::uikit
