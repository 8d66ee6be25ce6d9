#pragma once
// Messages to windows of other processes of the suite: WM_COPYDATA (the
// sender blocks until the window's procedure has handled it), private
// messages (WM_USER and above) whose wParam and lParam are plain numbers,
// sent or posted, and SetForegroundWindow travel, over the platform's local
// RPC to the process that was given the handle, whose run time serves only
// peers of the suite's user or group. A stale or foreign handle answers 0.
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
// A private message (WM_USER or above) of plain values; 0 for any other.
// Sent waits for the window procedure's answer; posted, for the message to
// be queued (then 1).
LRESULT SendPlainMessageToOtherProcess(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
BOOL PostPlainMessageToOtherProcess(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// A top-level window of that class (a name, at most 256 characters) in one
// of the other processes of this machine root that serve window messages;
// null when none has one.
HWND FindWindowOfOtherProcesses(const char16_t* cls);
// Posts WM_CLOSE to a top-level window of another process; 1 when queued.
BOOL PostCloseToOtherProcess(HWND hwnd);

}  // namespace zel::ui
