#pragma once
// The toolkit's picture control: one image file fitted to the control by a
// drawer, or a solid colour; images with alpha are blended over what the
// parent shows beneath. A parent-drawn picture paints nothing itself: its
// skinned dialog draws it into the dialog's background.
#include <memory>
#include <string>

#include "maintenance/uikit/bkg_drawers.h"
#include "maintenance/uikit/ctrl_color.h"
#include "maintenance/uikit/images.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/ui/classlib/control_classes.h"

namespace zel::uikit {

class CNvfPicture : public ui::CStatic {
  ZEL_DECLARE_DYNCREATE(CNvfPicture)

 public:
  CNvfPicture() : CNvfPicture(FALSE, FALSE) {}
  CNvfPicture(BOOL parent_drawn, BOOL fixed_size);
  ~CNvfPicture() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  // Throws what the image factory throws.
  void SetImage(const std::u16string& path);
  // SystemError when the brush cannot be made.
  void SetBackgroundColor(COLORREF color);
  // The colour without an image, else the drawer's fit of the image.
  virtual void PaintOnto(ui::CDC* dc, const ui::RECT& rect);

  BOOL IsParentDrawn() const { return parent_drawn_; }
  BOOL HasRendering() const { return own_dc_ != nullptr ? TRUE : FALSE; }
  const CMemDC* OwnDC() const { return own_dc_.get(); }
  const BkgDrawer* Drawer() const { return drawer_.get(); }
  const CImage* Image() const { return image_.get(); }
  void SetFixedSize(BOOL fixed) { fixed_size_ = fixed; }

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void OnPaint();
  void OnSize(int cx, int cy);

  AutoBrush brush_;
  ui::RECT image_rect_{};
  std::unique_ptr<CMemDC> image_dc_;
  std::unique_ptr<CMemDC> own_dc_;
  std::unique_ptr<BkgDrawer> drawer_;
  BOOL fixed_size_;
  BOOL parent_drawn_;
  std::unique_ptr<CImage> image_;
};

}  // namespace zel::uikit
