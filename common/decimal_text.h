#pragma once
// Whole decimal numbers in text: an optional sign and digits, nothing else
// (no blanks), within 32 bits.
#include <string_view>

namespace zel {

bool ParseWholeDecimal(std::string_view text, int& out);
bool ParseWholeDecimal(std::u16string_view text, int& out);

}  // namespace zel
