#pragma once
// An off-screen DC with a bitmap of its own: a 32-bit bottom-up DIB
// section (colour) or a 1-bit bitmap (monochrome). The DC's previous
// bitmap is selected back before the DC and the bitmap are deleted.
#include "maintenance/uikit/dib.h"
#include "platform/ui/classlib/gdi_wrappers.h"

namespace zel::uikit {

class CMemDC : public ui::CDC {
 public:
  // An empty DC.
  CMemDC() = default;
  // Throws SystemError when the DC or the monochrome bitmap cannot be
  // made. A colour DC of width or height 0 keeps its default bitmap; a DIB
  // section that cannot be made is not reported (drawing has no effect).
  CMemDC(ui::CDC* reference, int width, int height, BOOL monochrome = FALSE);
  ~CMemDC() override;

  ui::HBITMAP ColorBitmap() const { return color_bitmap_; }
  ui::CDC* Reference() const { return reference_; }

 private:
  ui::CBitmap mono_bitmap_;
  ui::HGDIOBJ previous_ = nullptr;
  ui::CDC* reference_ = nullptr;
  ui::HBITMAP color_bitmap_ = nullptr;
};

}  // namespace zel::uikit
