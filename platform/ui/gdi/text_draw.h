#pragma once
// Text with the DC's font: metrics, extents, ExtTextOut and DrawText. Text
// is UTF-16; positions are the top left of the character cell.
#include <string_view>

#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* out);
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int length, SIZE* out);
// ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED
// clips to it; in OPAQUE background mode the text cells are filled too.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT length,
                 const int* dx);
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int length);
// Flags: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single line only),
// DT_SINGLELINE, DT_WORDBREAK (no break inside a word), DT_CALCRECT,
// DT_NOPREFIX ('&' underlines the next character, "&&" is '&'),
// DT_END_ELLIPSIS and DT_WORD_ELLIPSIS (each line that is too wide loses
// characters at its end until it fits with "..."), DT_NOCLIP. Answers the
// height of the text, or with DT_VCENTER/DT_BOTTOM the offset from the
// rectangle's top to the text's bottom; 0 on failure. A length of -1 means
// NUL-terminated.
int DrawTextW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format);
// Margins of the parameters narrow the text area (DT_CALCRECT adds them).
int DrawTextExW(HDC dc, const char16_t* text, int length, RECT* rect, UINT format, DRAWTEXTPARAMS* params);

inline int DrawTextW(HDC dc, std::u16string_view text, RECT* rect, UINT format) {
  return DrawTextW(dc, text.data(), static_cast<int>(text.size()), rect, format);
}

}  // namespace zel::ui
