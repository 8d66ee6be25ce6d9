#pragma once
// The toolkit's button for every button style: caption, caption layout,
// font, text colours and background from the resource file, its own
// answer to the control-colour request, Enter on a focused push button as
// a click, and clicks repeated while an auto-repeat button is held.
#include "maintenance/uikit/caption_prop.h"
#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/control_classes.h"

namespace zel::uikit {

class CNvfButton : public ui::CButton, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfButton)

 public:
  static constexpr ui::UINT_PTR kRepeatTimer = 100;

  CNvfButton();
  ~CNvfButton() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL PreTranslateMessage(ui::MSG* msg) override;
  void PreSubclassWindow() override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;

  virtual void SetCaptionProp(const CaptionProp& prop);
  // Whether the client point lies inside the window rectangle.
  virtual BOOL HitTest(ui::POINT client_point);

  // The low byte of the style.
  int Kind() const;
  bool IsCheckOrRadio() const;

  const CaptionProp& Caption() const { return caption_; }
  BOOL auto_repeat = FALSE;
  int repeat_interval = 100;
  BOOL IsPressed() const { return pressed_; }
  BOOL IsRepeating() const { return repeating_; }

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void StartRepeat();
  void StopRepeat();
  void Click();

  CaptionProp caption_;
  BOOL pressed_ = FALSE;
  BOOL repeating_ = FALSE;
};

}  // namespace zel::uikit
