#pragma once
// The global atom table: strings of up to 255 characters shared by every
// thread of the process under 16-bit numbers from 0xC000, compared without
// regard to ASCII case and counted by reference. "#n" with n below 0xC000
// is the integer atom n itself and takes no entry.
#include <cstdint>
#include <string_view>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

using ATOM = std::uint16_t;

constexpr ATOM kMaxIntAtom = 0xC000;

// A new atom, or the existing one with its count raised; 0 for an empty
// text, a text above 255 characters or a full table.
ATOM GlobalAddAtomW(const char16_t* text);
ATOM GlobalFindAtomW(const char16_t* text);
// Lowers the count and frees the entry at 0; answers 0 (success), or the
// atom when it was not in the table.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the text (at most size - 1 characters and a terminator); answers
// the characters copied, 0 for an unknown atom or no room.
UINT GlobalGetAtomNameW(ATOM atom, char16_t* out, int size);

}  // namespace zel::ui
