#include "platform/ui/classlib/control_classes.h"

namespace zel::ui {

ZEL_IMPLEMENT_DYNAMIC(CStatic, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CButton, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CComboBox, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
ZEL_IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

}  // namespace zel::ui
