#pragma once
// The toolkit's slider (trackbar): text colours and background from the
// resource file.
#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace zel::uikit {

class CNvfSlider : public ui::CSliderCtrl, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfSlider)

 public:
  CNvfSlider();
  ~CNvfSlider() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;
  virtual ui::HBRUSH CtlColor(ui::HDC dc, ui::UINT type);

 protected:
  virtual ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
};

}  // namespace zel::uikit
