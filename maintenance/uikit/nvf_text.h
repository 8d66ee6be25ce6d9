#pragma once
// The toolkit's static text: keeps its text itself and draws it with its
// own colours, alignment and ellipsis; caption, layout, font, text colours
// and background come from the resource file; a text that does not fit
// gives itself a tooltip with the whole text.
#include <string>

#include "maintenance/uikit/caption_prop.h"
#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/control_classes.h"

namespace zel::uikit {

class CNvfText : public ui::CStatic, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfText)

 public:
  CNvfText();
  ~CNvfText() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  void PreSubclassWindow() override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;
  // Colours and mode set on the DC; the brush answered.
  virtual ui::HBRUSH CtlColor(ui::HDC dc, ui::UINT type);

  const std::u16string& Text() const { return text_; }
  const CaptionProp& Caption() const { return caption_; }
  void SetCaption(const CaptionProp& prop) { caption_ = prop; }
  BOOL ellipsis = FALSE;
  BOOL path_ellipsis = FALSE;

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void OnPaint();
  void Repaint(bool with_parent);
  void UpdateAutoTooltip();
  bool NoPrefix() const;

  CaptionProp caption_;
  std::u16string text_;
  bool binding_ = false;
};

}  // namespace zel::uikit
