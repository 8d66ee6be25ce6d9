/*
 * Supplies the runtime-class data of three control wrappers, each with CWnd as base.
 */
#include "platform/ui/control_classes.h"

namespace zel::ui {

ZEL_IMPLEMENT_DYNAMIC(CStatic, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CButton, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

}  // namespace zel::ui
