#pragma once
// Where a window handle number came from.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// The process that was given the handle's number, or 0 when none is known.
int OwnerProcessOfWindow(HWND hwnd);

}  // namespace zel::ui
