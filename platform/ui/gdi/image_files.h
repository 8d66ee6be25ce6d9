#pragma once
// Image files: BMP, ICO (BMP and PNG entries, the entry chosen by size)
// and PNG; icons and their drawing; the system icons of the layer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/window/system_metrics.h"

namespace zel::ui {

// Results are the DibResult codes (dib.h).
int ReadBmp(const void* data, std::size_t size, Surface* out);
// cx, cy: the wanted size (0: the first entry's). Chooses the entry of
// exactly that size with the most bits per pixel, else the one nearest in
// size (the larger on a tie).
int ReadIco(const void* data, std::size_t size, int cx, int cy, RgbaImage* out,
            std::size_t max_pixels = static_cast<std::size_t>(kMaxSide) * kMaxSide);

// Files up to 64 MiB.
HBITMAP LoadBitmapFile(const std::string& path, int* result = nullptr);
// An icon from an ICO or PNG file, scaled (nearest pixel) to cx x cy when
// they are given and differ.
HICON LoadIconFile(const std::string& path, int cx, int cy, int* result = nullptr);
HICON CreateIconFromImage(const RgbaImage& image);
BOOL DestroyIcon(HICON icon);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_LOADFROMFILE = 0x10;
constexpr UINT LR_VGACOLOR = 0x80;
// Files only (LR_LOADFROMFILE): a bitmap or an icon of the size asked.
HGDIOBJ LoadImageW(const std::u16string& path, UINT type, int cx, int cy, UINT flags);

constexpr UINT DI_NORMAL = 3;
// Blends the icon over the destination by its coverage, stretched
// (nearest pixel) to cx x cy (0: its own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The information, warning and error icons, 32 x 32, drawn by the layer.
constexpr int IDI_HAND = 32513;
constexpr int IDI_ERROR = IDI_HAND;
constexpr int IDI_EXCLAMATION = 32515;
constexpr int IDI_WARNING = IDI_EXCLAMATION;
constexpr int IDI_ASTERISK = 32516;
constexpr int IDI_INFORMATION = IDI_ASTERISK;
// Shared icons, never deleted; null for other ids.
HICON LoadSystemIcon(int id);


}  // namespace zel::ui
