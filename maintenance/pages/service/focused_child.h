#pragma once
// The control of a window that holds the keyboard focus, for pages that
// give the focus back after they re-enable their controls.
#include "platform/ui/classlib/wnd.h"

namespace carepanel {

// The class library's object of the focused window when its parent is
// window; null when nothing has the focus, the focused window has no
// permanent object, or its parent is another window.
zel::ui::CWnd* GetFocusedChild(zel::ui::CWnd* window);

}  // namespace carepanel
