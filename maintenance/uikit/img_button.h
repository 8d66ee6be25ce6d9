#pragma once
// A button drawn wholly from pictures: one per state (normal, disabled,
// pushed, hover, focus), each unchecked and checked, an optional shape
// picture whose black pixels show the parent's background, and the caption
// over the picture. Works as push button, check box or radio button.
#include <memory>
#include <string>

#include "maintenance/uikit/images.h"
#include "maintenance/uikit/mem_dc.h"
#include "maintenance/uikit/nvf_button.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/controls.h"

namespace zel::uikit {

inline constexpr ui::UINT WM_IMGBUTTON_UNCHECK = ui::WM_USER + 257;
inline constexpr int kImageButtonPictures = 11;

class CImgButton : public CNvfButton {
  ZEL_DECLARE_DYNCREATE(CImgButton)

 public:
  static constexpr int kKindPush = 0;
  static constexpr int kKindCheck = 2;
  static constexpr int kKindRadio = 4;

  // The unchecked and checked picture of one state, loaded on first use.
  struct ImageSet {
    std::u16string checked_path;
    std::u16string unchecked_path;
    std::unique_ptr<CImage> checked;
    std::unique_ptr<CImage> unchecked;
  };

  CImgButton();
  ~CImgButton() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL PreTranslateMessage(ui::MSG* msg) override;
  void PreSubclassWindow() override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;
  void SetCaptionProp(const CaptionProp& prop) override;
  BOOL HitTest(ui::POINT client_point) override;

  // Entries 0 normal, 1 normal checked, 2 disabled, 3 disabled checked,
  // 4 pushed, 5 pushed checked, 6 hover, 7 hover checked, 8 focus, 9 focus
  // checked, 10 shape. Throws SystemError when the style, the size or the
  // region cannot be set; an unreadable entry 0 changes nothing.
  void SetImages(const std::u16string (&paths)[kImageButtonPictures]);
  // Whether the button paints its whole rectangle.
  BOOL CanClipOut() const;

  virtual void DrawItem(ui::DRAWITEMSTRUCT* item);
  virtual void UseShapeIfLoaded();
  virtual CImage* GetStateImage(const ui::DRAWITEMSTRUCT& item);
  virtual void DrawImage(ui::CDC* dc, CImage* image);
  virtual void DrawCaption(ui::CDC* dc, const ui::RECT& rect);
  virtual ui::RECT GetCaptionRect(BOOL pushed) const;
  virtual ui::RECT GetCaptionRectFor(const ui::DRAWITEMSTRUCT& item);

  int ButtonKind() const { return kind_; }
  BOOL IsChecked() const { return checked_; }
  BOOL IsHover() const { return hover_; }
  BOOL IsSizeLocked() const { return size_locked_; }
  BOOL UsesShape() const { return use_shape_; }
  ui::UINT CaptionFormat() const { return caption_format_; }
  COLORREF UncheckedTextColor() const { return unchecked_text_color_; }
  const ImageSet& Normal() const { return normal_; }
  const ImageSet& Disabled() const { return disabled_; }
  const ImageSet& Pushed() const { return pushed_; }
  const ImageSet& Hover() const { return hover_set_; }
  const ImageSet& Focus() const { return focus_; }
  const ui::CRgn& HitRegion() const { return hit_region_; }

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  ui::LRESULT OnSetCheck(ui::WPARAM w);
  bool Pressing(const ui::DRAWITEMSTRUCT& item) const;
  CImage* Picture(ImageSet& set, bool checked);
  void ResetRegion(int width, int height);
  void PostClick(ui::HWND button) const;

  ui::CRgn hit_region_;
  BOOL checked_ = FALSE;
  int kind_ = kKindPush;
  COLORREF unchecked_text_color_ = 0;
  ImageSet normal_, disabled_, pushed_, hover_set_, focus_;
  std::unique_ptr<CImage> shape_;
  Dib shape_mask_;  // the shape with every pixel that is not black white
  BOOL use_shape_ = FALSE;
  ui::RECT caption_rect_{};
  ui::RECT pushed_caption_rect_{};
  ui::UINT caption_format_;
  std::unique_ptr<CMemDC> background_;
  ui::RECT cached_parent_{};
  ui::RECT cached_position_{};
  BOOL hover_ = FALSE;
  BOOL key_down_ = FALSE;
  BOOL size_locked_ = FALSE;
  BOOL fit_caption_ = FALSE;
  BOOL can_clip_ = FALSE;
};

}  // namespace zel::uikit
