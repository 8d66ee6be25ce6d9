#pragma once
// Painting: update regions, WM_ERASEBKGND then WM_PAINT, DCs over a
// window's pixels. Every window keeps its client pixels; a top-level window
// is composed from its frame and caption, its client area and those of its
// visible children, clipped to their parents.
#include <string>

#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
// Sends WM_PAINT to the window and its children that wait for it.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// DCs over the client area and over the whole window; ReleaseDC ends them.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// The window a DC of GetDC, GetWindowDC or BeginPaint draws on; null for
// other DCs.
HWND WindowFromDC(HDC dc);

// The window as it shows: frame, client area and visible children.
bool ComposeWindow(HWND hwnd, Surface* out);
// A PNG of ComposeWindow; a result code of the image files.
int DumpWindowPng(HWND hwnd, const std::string& path);

}  // namespace zel::ui
