#pragma once
// The class library's objects for the edit, trackbar and up-down controls
// that the toolkit's controls derive from and that kind-of tests look for.
#include "platform/ui/classlib/wnd.h"

namespace zel::ui {

class CEdit : public CWnd {
  ZEL_DECLARE_DYNAMIC(CEdit)
};

// The trackbar messages the pages send, as the class library wraps them.
class CSliderCtrl : public CWnd {
  ZEL_DECLARE_DYNAMIC(CSliderCtrl)

 public:
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetPos(int position);
  int GetPos() const;
  void SetTicFreq(int frequency);
};

class CSpinButtonCtrl : public CWnd {
  ZEL_DECLARE_DYNAMIC(CSpinButtonCtrl)
};

}  // namespace zel::ui
