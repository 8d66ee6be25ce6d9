#pragma once
// A spin (up-down) control drawn from four images of the resource file:
// normal, upper arrow pressed, lower arrow pressed, disabled. It keeps its
// images' size unless only one of its sides is changed.
#include <memory>

#include "maintenance/uikit/images.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace zel::uikit {

class CImgSpinCtrl : public ui::CSpinButtonCtrl {
 public:
  CImgSpinCtrl();
  ~CImgSpinCtrl() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;

  bool HasImages() const { return normal_ != nullptr; }

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void LoadImages(const std::u16string (&paths)[4]);
  void ResizeToImage();
  void OnPaint();
  bool RangeDiffers(int* low, int* high) const;

  std::unique_ptr<CImage> normal_, upper_pressed_, lower_pressed_, disabled_;
};

}  // namespace zel::uikit
