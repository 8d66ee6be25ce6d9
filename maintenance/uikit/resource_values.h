#pragma once
// Readers of the small value forms of the resource file: numbers, colours,
// comma lists, and the path normalisation of the resource and image paths.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::uikit {

// A digit, "+" or "-" first, then digits with at most one "."; "" is not a
// number, a lone sign is.
bool IsNumber(std::u16string_view text);
// Leading sign and digits as an int (saturated); a "." and what follows is
// ignored.
int NumberValue(std::u16string_view text);
// Hexadecimal RRGGBB (blanks, sign and "0x" allowed, reading stops at the
// first other character, saturated to 32 bits) as a platform colour.
ui::COLORREF ParseColor(std::u16string_view text);
// The pieces between separators and the piece after the last; the count.
// With `most` above 0 a text of more pieces stops at most + 1 of them, the
// last holding the rest.
int SplitText(std::u16string_view text, char16_t separator, std::vector<std::u16string>& parts, int most = 0);
// Parts 0 .. count-1 from the comma-separated pieces; false when the text
// ran out first.
bool SplitFixed(std::u16string_view text, std::u16string* parts, int count);
// The absolute path with "." and ".." folded (no links resolved); a path of
// 520 or more characters is returned unchanged.
std::u16string NormalizePath(std::u16string_view path);

}  // namespace zel::uikit
