#pragma once
// Messages to windows of other processes of the suite: only WM_COPYDATA
// (the sender blocks until the window's procedure has handled it) and
// SetForegroundWindow travel, over the platform's local RPC to the process
// that was given the handle, whose run time serves only peers of the
// suite's user or group. A stale or foreign handle answers 0.
#include <cstddef>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Most bytes one WM_COPYDATA carries.
constexpr std::size_t kMaxCopyData = 1 << 20;

// Serves this process's windows to the others (its endpoint and the RPC
// run time's listening); true when it serves.
bool ServeWindowMessages();

// Used by SendMessageW and SetForegroundWindow for handles of other
// processes.
LRESULT SendCopyDataToOtherProcess(HWND hwnd, WPARAM sender, const COPYDATASTRUCT* data);
BOOL SetForegroundWindowOfOtherProcess(HWND hwnd);

}  // namespace zel::ui
