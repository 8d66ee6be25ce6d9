#pragma once
// The class library's control objects that the toolkit's controls derive
// from and that kind-of tests look for.
#include "platform/ui/classlib/wnd.h"

namespace zel::ui {

class CStatic : public CWnd {
  ZEL_DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
  ZEL_DECLARE_DYNAMIC(CButton)
};

class CTabCtrl : public CWnd {
  ZEL_DECLARE_DYNAMIC(CTabCtrl)
};

class CComboBox : public CWnd {
  ZEL_DECLARE_DYNAMIC(CComboBox)
};

class CListCtrl : public CWnd {
  ZEL_DECLARE_DYNAMIC(CListCtrl)
};

class CTreeCtrl : public CWnd {
  ZEL_DECLARE_DYNAMIC(CTreeCtrl)
};

}  // namespace zel::ui
