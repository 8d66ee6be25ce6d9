#pragma once
// Device contexts: memory DCs over bitmaps, DCs over a surface of their own
// caller (windows), and the screen DC that only answers questions. Coordinates
// are device pixels; no mapping mode is set by any caller.
#include <optional>

#include "platform/ui/gdi/gdi_objects.h"

namespace zel::ui {

struct WindowHandleTag;

class DeviceContext {
 public:
  enum class Kind { kMemory, kSurface, kScreen };
  explicit DeviceContext(Kind k) : kind(k) {}
  Kind kind;
  HBITMAP bitmap = nullptr;     // memory DCs
  Surface* external = nullptr;  // surface DCs
  WindowHandleTag* window = nullptr;  // the window of a GetDC / GetWindowDC DC
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HPALETTE palette = nullptr;
  COLORREF text_color = 0;
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int stretch_mode = BLACKONWHITE;
  POINT position;
  std::optional<RegionData> clip;  // device coordinates

  // The pixels drawing goes to; null for the screen DC.
  Surface* target();
  bool monochrome() { return target() != nullptr && target()->monochrome(); }
};

using HDC = DeviceContext*;

// A memory DC holding a 1 x 1 monochrome bitmap until another is selected.
HDC CreateCompatibleDC(HDC reference);
// A DC drawing into a surface the caller keeps alive longer than the DC.
HDC CreateSurfaceDC(Surface* surface);
// The process's screen DC: compatible bitmaps made from it are 32-bit;
// drawing on it has no effect. ReleaseDC/DeleteDC leave it alive.
HDC GetScreenDC();
BOOL DeleteDC(HDC dc);
// Monochrome when the DC draws into a monochrome surface (a memory DC that
// still holds its first bitmap), otherwise 32-bit; a width or height of 0
// gives a 1 x 1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int ReleaseDC(HDC dc);
// nullptr for a handle that is not a live DC.
HDC AsDC(HDC dc);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL force_background);
// Palettes change nothing on 32-bit surfaces: answers 0 entries mapped.
UINT RealizePalette(HDC dc);

COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The size HORZRES and VERTRES answer (1920 x 1080 unless set).
void SetScreenSize(int width, int height);

// Clipping (device coordinates).
int SelectClipRgn(HDC dc, HRGN rgn);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* out);

// A colour as the DC draws it: palette-relative colours as their RGB value,
// palette indices through the selected palette.
std::uint32_t ResolvePixel(HDC dc, COLORREF c);

}  // namespace zel::ui
