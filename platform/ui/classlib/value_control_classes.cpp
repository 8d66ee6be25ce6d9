#include "platform/ui/classlib/value_control_classes.h"

#include "platform/ui/controls/common_controls.h"

namespace zel::ui {

ZEL_IMPLEMENT_DYNAMIC(CEdit, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
  SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
  SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}

void CSliderCtrl::SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }

int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS, 0, 0)); }

void CSliderCtrl::SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0); }

}  // namespace zel::ui
