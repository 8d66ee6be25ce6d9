#pragma once
// Scroll bars: the standard bars of a window with WS_HSCROLL or WS_VSCROLL
// (drawn in its non-client area) and the scroll-bar control. Their values
// are set by the window's owner; a press on an arrow, the track or the
// thumb sends WM_HSCROLL or WM_VSCROLL (to the window, or to a control's
// parent with the control's handle), and the release SB_ENDSCROLL. An arrow
// or the track held down repeats its step on the layer's clock while the
// pointer stays over it.
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// Scroll-bar control styles and messages.
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// WM_NCHITTEST answers over the standard bars.
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

// The page is kept within the range and the position within [min, max -
// page + 1]. A standard bar that has nothing to scroll is hidden (its
// style bit cleared), or disabled with SIF_DISABLENOSCROLL; it shows again
// when there is. Answers the position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// The scroll-bar control's class procedure ("ScrollBar").
WNDPROC ScrollBarWindowProc();

namespace detail {
// Draws a window's standard bars into its window DC.
void DrawWindowScrollBars(HWND hwnd, HDC window_dc);
// The standard bar under a screen point: HTVSCROLL, HTHSCROLL or 0.
LRESULT ScrollBarHit(HWND hwnd, POINT screen);
// A press on a standard bar (DefWindowProcW's WM_NCLBUTTONDOWN) or on a
// scroll-bar control (SB_CTL) starts tracking it; while it is tracked the
// fed pointer moves and the release go to it (true when one is tracked).
void BeginScrollTrack(HWND hwnd, int bar, POINT screen);
bool ScrollTrackMove(POINT screen);
bool ScrollTrackRelease(POINT screen);
}  // namespace detail

}  // namespace zel::ui
