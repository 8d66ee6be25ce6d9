/*
 * Maps the focused window's handle to its class library object and compares only the direct
 * parent, so a deeper descendant of the window gives null.
 */
#include "maintenance/pages/service/focused_child.h"

#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

ui::CWnd* GetFocusedChild(ui::CWnd* window) {
  const ui::HWND focus = ui::GetFocus();
  if (!focus) return nullptr;
  ui::CWnd* object = ui::CWnd::FromHandlePermanent(focus);
  if (!object) return nullptr;
  const ui::HWND parent = ui::GetParent(focus);
  if (!window || parent != window->m_hWnd) return nullptr;
  return object;
}

}  // namespace carepanel
