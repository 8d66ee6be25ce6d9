#pragma once
// The service tools' window icons.
#include "platform/ui/window/window_types.h"

// The big and small icons of a tool's main window: group icon 128 of the
// tool's resource bundle. False when the bundle has none.
bool SetToolWindowIcons(zel::ui::HWND window);
