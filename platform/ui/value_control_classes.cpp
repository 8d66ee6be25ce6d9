/*
 * Supplies the run-time class records that make three control classes kinds of CWnd.
 */
#include "platform/ui/value_control_classes.h"

namespace zel::ui {

ZEL_IMPLEMENT_DYNAMIC(CEdit, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

}  // namespace zel::ui
