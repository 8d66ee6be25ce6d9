#pragma once
// Windows: handles, classes, the window tree, slots, visibility, position,
// focus, capture and activation. Top-level windows are children of the
// desktop window; coordinates of a child are its parent's client
// coordinates, those of a top-level window are screen coordinates.
#include <string>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

ATOM RegisterClassExW(const WNDCLASSEXW* cls);
BOOL UnregisterClassW(const char16_t* name, HINSTANCE instance);
// Class by name or atom (MAKEINTRESOURCEW of the atom).
BOOL GetClassInfoExW(HINSTANCE instance, const char16_t* name, WNDCLASSEXW* out);
int GetClassNameW(HWND hwnd, char16_t* out, int size);
std::uintptr_t GetClassLongPtrW(HWND hwnd, int index);
std::uintptr_t SetClassLongPtrW(HWND hwnd, int index, std::uintptr_t value);

// Creation by class name or atom. For WS_CHILD, menu is the control ID.
HWND CreateWindowExW(DWORD exstyle, const char16_t* cls, const char16_t* text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetDesktopWindow();

// The tree.
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a pop-up
HWND SetParent(HWND hwnd, HWND parent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetAncestorTopLevel(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM l);  // all descendants, depth first
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
// Top-level windows by class and title (either may be null).
HWND FindWindowW(const char16_t* cls, const char16_t* title);
// Children of parent (top-level windows when null) by class and title, the
// first one after `after` (from the first when null). Reads the texts
// without messages, so another thread's busy windows cannot hold it up.
HWND FindWindowExW(HWND parent, HWND after, const char16_t* cls, const char16_t* title);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);

// Text and slots.
BOOL SetWindowTextW(HWND hwnd, const char16_t* text);
int GetWindowTextW(HWND hwnd, char16_t* out, int size);
int GetWindowTextLengthW(HWND hwnd);
std::u16string GetWindowTextString(HWND hwnd);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
DWORD GetThreadOfWindow(HWND hwnd);

// State.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);  // it and every ancestor
BOOL EnableWindow(HWND hwnd, BOOL enable);  // answers whether it was disabled
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* out);  // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exstyle);

// Input state of the calling thread.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
// Top of the z-order among its siblings (no move, no size).
BOOL BringWindowToTop(HWND hwnd);
// The layer keeps one input state for all threads: a no-op that succeeds.
BOOL AttachThreadInput(DWORD thread, DWORD to_thread, BOOL attach);
// The thread (GetCurrentThreadId's number) that made a window of this
// process, 0 for another; process gets this process's ID or 0.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process);
HWND GetForegroundWindow();

}  // namespace zel::ui
