#pragma once
// The default handling of messages that windows hand on.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Close and system close (destroys), text, painting and erasing with the
// class brush, the plain frame, activation (focus to the window), hit
// testing, the class cursor, a right click as WM_CONTEXTMENU and F1 as
// WM_HELP, both passed up from child windows to their parents.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

}  // namespace zel::ui
