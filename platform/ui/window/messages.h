#pragma once
// Messages: one queue per thread. A window belongs to the thread that made
// it; SendMessage calls its procedure on that thread, blocking across
// threads (a thread that waits in a send still handles sends to its own
// windows). Timers run on the layer's clock.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Posts to the calling thread's queue without a window.
BOOL PostThreadMessageToSelf(UINT msg, WPARAM w, LPARAM l);
// The calling thread's identifier (never 0); the thread gets its queue here.
DWORD GetCurrentThreadId();
// Posts a message without a window to the thread of that identifier; 0
// when the thread has no live queue.
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int code);
// 0 for WM_QUIT, -1 for an invalid window filter, else nonzero.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
LRESULT DispatchMessageW(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Blocks until a message arrives for the calling thread (or ms of the
// layer's clock pass; 0xFFFFFFFF waits without end). TRUE when one did.
BOOL WaitMessageFor(DWORD ms);
BOOL WaitMessage();
// The time and position of the message GetMessage returned last.
DWORD GetMessageTime();

// Timers: WM_TIMER to the window (or the procedure) when due; setting an
// existing id again restarts it. Without a window the id is made here.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Hooks of the calling thread: WH_CBT (HCBT_CREATEWND before WM_NCCREATE,
// HCBT_ACTIVATE), WH_GETMESSAGE and WH_MSGFILTER.
HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE instance, DWORD thread_id);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l);
// The calling thread's WH_MSGFILTER hooks for a message read by one of the
// layer's own loops (code MSGF_*); TRUE when a hook took it.
BOOL CallMsgFilterW(MSG* msg, int code);

// For tests: dispatches what the calling thread has (sends, posts, paints,
// due timers) until nothing is left; answers the messages dispatched.
int PumpUntilIdle();

}  // namespace zel::ui
