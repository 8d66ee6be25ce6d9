#pragma once
// Input: the pointer and keys are fed in (by tests or a presenter) and
// routed as Windows routes them: capture, hit testing (WM_NCHITTEST),
// WM_SETCURSOR, activation on click, keys to the focus window of the
// foreground window's thread, TrackMouseEvent's WM_MOUSELEAVE.
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

using HCURSOR = HICON;

constexpr unsigned IDC_ARROW = 32512;
constexpr unsigned IDC_IBEAM = 32513;
constexpr unsigned IDC_WAIT = 32514;
constexpr unsigned IDC_CROSS = 32515;
constexpr unsigned IDC_SIZEALL = 32646;
constexpr unsigned IDC_NO = 32648;
constexpr unsigned IDC_HAND = 32649;
// The shared system cursors (never deleted); null for other ids.
HCURSOR LoadSystemCursor(unsigned id);

HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);

// Pointer at a screen position; button is one of WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP. The messages are posted to
// the window's thread, the hit test and WM_SETCURSOR sent.
void FeedMouseMove(POINT screen);
void FeedMouseButton(UINT button, POINT screen);
// The same for a press the X server timed (its ms clock, wrapping).
void FeedMouseButton(UINT button, POINT screen, std::uint32_t event_ms);
void FeedMouseWheel(int delta, POINT screen);
void FeedKey(UINT vk, bool down);
// A key as a keyboard layout gives it: a press carries the character it
// types (0: none), which TranslateMessage turns into WM_CHAR.
void FeedKey(UINT vk, bool down, char16_t typed);

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
// A press on a caption (DefWindowProcW's WM_NCLBUTTONDOWN) starts a move:
// each fed pointer move proposes the window's new rectangle by WM_MOVING,
// whose handler may change it, and the window goes there; the release
// ends the move.
void BeginCaptionDrag(HWND hwnd, POINT screen);
// Key state as fed: the high bit while down.
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);

}  // namespace zel::ui
