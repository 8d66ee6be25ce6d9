#pragma once
// Drawers that fit a picture of one size to a rectangle of another: the
// four quadrants spread to the corners (SplitShift), or a nine-slice
// picture whose slice sizes come from the DrawMethod value
// (SplitBltDrawer).
#include "maintenance/uikit/mem_dc.h"

namespace zel::uikit {

class BkgDrawer {
 public:
  BkgDrawer() = default;
  virtual ~BkgDrawer() = default;
  BkgDrawer(const BkgDrawer&) = default;
  BkgDrawer& operator=(const BkgDrawer&) = default;
  // Owned by the caller; InsufficientMemory when it cannot be made.
  virtual BkgDrawer* Clone() const = 0;
  // Draws the picture in source (read from its origin, the source
  // rectangle's size) over the destination rectangle.
  virtual void Draw(ui::CDC* dest, const ui::RECT& dest_rect, CMemDC* source, const ui::RECT& source_rect) = 0;
  // Whether a resized owner must erase its whole background first.
  virtual BOOL NeedsErase() const { return FALSE; }
};

class SplitShift : public BkgDrawer {
 public:
  BkgDrawer* Clone() const override;
  void Draw(ui::CDC* dest, const ui::RECT& dest_rect, CMemDC* source, const ui::RECT& source_rect) override;
};

class SplitBltDrawer : public BkgDrawer {
 public:
  SplitBltDrawer(int middle_width, int right_width, int middle_height, int bottom_height)
      : middle_width_(middle_width), right_width_(right_width), middle_height_(middle_height),
        bottom_height_(bottom_height) {}
  BkgDrawer* Clone() const override;
  // Slice sizes beyond the picture are cut to it.
  void Draw(ui::CDC* dest, const ui::RECT& dest_rect, CMemDC* source, const ui::RECT& source_rect) override;
  BOOL NeedsErase() const override { return TRUE; }

  int MiddleWidth() const { return middle_width_; }
  int RightWidth() const { return right_width_; }
  int MiddleHeight() const { return middle_height_; }
  int BottomHeight() const { return bottom_height_; }

 private:
  int middle_width_;
  int right_width_;
  int middle_height_;
  int bottom_height_;
};

}  // namespace zel::uikit
