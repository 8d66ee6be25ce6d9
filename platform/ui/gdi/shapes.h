#pragma once
// Lines and shapes with the DC's pen and brush. Lines leave out their end
// point; a pen of width 0 or 1 draws one pixel wide, wider pens a square
// nib; PS_DOT draws one pixel on, one off (the gaps in the background
// colour when the background mode is OPAQUE), continuing along a polyline.
#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Filled with the brush by the DC's polygon fill mode (ALTERNATE), then
// outlined with the pen as a closed figure.
BOOL Polygon(HDC dc, const POINT* points, int count);
// The pen frames left..right-1, top..bottom-1 and the brush fills the
// inside; with the null pen the brush fills left..right-2, top..bottom-2.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Fills left..right-1, top..bottom-1 with the brush (not the selected one).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

}  // namespace zel::ui
