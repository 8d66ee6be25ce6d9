#pragma once
// Image lists: images of one size, 32-bit colour with a mask, added from
// bitmaps or icons and drawn normal or selected.
#include <memory>
#include <vector>

#include "platform/ui/gdi/image_files.h"

namespace zel::ui {

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
// The display's depth: the list keeps 32-bit images whatever the flag.
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_IMAGE = 0x0020;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class ImageList {
 public:
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<std::unique_ptr<RgbaImage>> images;
};
using HIMAGELIST = ImageList*;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// The bitmap holds one or more images side by side; mask pixels that are 1
// (white) are transparent. Answers the first new index, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Adds a copy of the icon, scaled to the list's size.
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// Transparent where the mask (or coverage) says so. ILD_SELECTED (and
// ILD_FOCUS) blend the image 50 % (25 %) with the foreground colour
// (CLR_DEFAULT: COLOR_HIGHLIGHT). A background other than CLR_NONE and
// CLR_DEFAULT fills the transparent pixels.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

}  // namespace zel::ui
