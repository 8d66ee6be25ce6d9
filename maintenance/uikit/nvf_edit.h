#pragma once
// The toolkit's edit control: caption, font, text colours and background
// from the resource file; a disabled edit keeps the system's colours.
// CCustomEdit is the base of the numeric edits.
#include <string>

#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace zel::uikit {

class CNvfEdit : public ui::CEdit, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfEdit)

 public:
  CNvfEdit();
  ~CNvfEdit() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;
  // Null for a disabled edit (the default colouring applies).
  virtual ui::HBRUSH CtlColor(ui::HDC dc, ui::UINT type);

 protected:
  virtual ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
};

class CCustomEdit : public CNvfEdit {
  ZEL_DECLARE_DYNCREATE(CCustomEdit)
};

}  // namespace zel::uikit
