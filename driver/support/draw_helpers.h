#pragma once
// Drawing helpers of the driver's pages and dialogs: bitmaps with a
// transparent colour, a dotted item line, item heights from a control's
// font, text widths and the palette and pixels of a packed DIB.
#include <cstdint>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

// Copies the source rectangle onto the destination rectangle's place,
// leaving the destination where the source has the key colour.
void DrawMaskedBitmap(zel::ui::HDC dest, const zel::ui::RECT& to, zel::ui::HDC source, const zel::ui::RECT& from,
                      zel::ui::COLORREF key);
// The bitmap at its own size at (x, y), its transparent colour left out.
void DrawBitmapAt(zel::ui::HDC dc, zel::ui::HBITMAP bitmap, int x, int y, zel::ui::COLORREF transparent);
// The bitmap with its key colour shown as the fill colour, stretched into
// the rectangle (x, y, width, height).
void DrawTintedBitmap(zel::ui::HDC dc, zel::ui::HBITMAP bitmap, int x, int y, int width, int height,
                      zel::ui::COLORREF key, zel::ui::COLORREF fill);
// A dotted black line along the item's bottom row when on.
void DrawDottedBottomLine(const zel::ui::DRAWITEMSTRUCT* item, int on);
// The item height becomes the text height of the control's font (the
// system font when it has none).
void MeasureControlFontHeight(zel::ui::HWND dialog, zel::ui::MEASUREITEMSTRUCT* item);
// Pixel width of the text (at most capacity characters) in the DC's font.
int GetTextWidth(zel::ui::HDC dc, const char16_t* text, int capacity = 260);
// A palette of a packed DIB's colour table (or a colour ramp for a deep
// DIB without one); null when it has neither.
zel::ui::HPALETTE CreateDibPalette(const void* packed_dib);
// The pixels behind a packed DIB's header, colour table and masks.
const std::uint8_t* GetDibBits(const void* packed_dib);
