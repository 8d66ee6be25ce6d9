/*
 * Loads one icon from the resource bundle and sends it to the window as both big and small icon;
 * when the load fails, no message is sent.
 */
#include "tools/servicetools/window/window_icons.h"

#include "platform/ui/classlib/wnd.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"

namespace ui = zel::ui;

bool SetToolWindowIcons(ui::HWND window) {
  ui::HICON icon = ui::LoadIconW(ui::GetResourceInstance(), ui::MAKEINTRESOURCEW(128));
  if (icon == nullptr) return false;
  const auto value = reinterpret_cast<ui::LPARAM>(icon);
  ui::SendMessageW(window, ui::WM_SETICON, ui::ICON_BIG, value);
  ui::SendMessageW(window, ui::WM_SETICON, ui::ICON_SMALL, value);
  return true;
}
