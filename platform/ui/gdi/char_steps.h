#pragma once
// Stepping through UTF-16 text by whole characters: a surrogate pair and the
// combining marks after a base character move as one.
#include <cstddef>
#include <string_view>

namespace zel::ui {

// Index of the character after the one at `pos` (text.size() at the end).
std::size_t CharNextW(std::u16string_view text, std::size_t pos);
// Index of the character before `pos` (0 at the start).
std::size_t CharPrevW(std::u16string_view text, std::size_t pos);

}  // namespace zel::ui
