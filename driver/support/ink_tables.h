#pragma once
// The driver's small ink tables: slot numbers, the string ids of the ink
// labels and names in the language-dependent module, and the keys of the
// ink information file (section "InkInfo").
#include <cstdint>

namespace zel::drv {

// Slots 1 to 16 give 2 to 17; anything else 0.
int ConvertInkSlotNumber(int slot);
// Short label and full name of an ink number (2 to 17); 0 for others.
std::uint32_t GetInkLabelStringId(int ink);
std::uint32_t GetInkNameStringId(int ink);
// The ink information file's key of an ink number; "" for others.
const char16_t* GetInkInfoKey(int ink);
// The ink's entry of the file's section "InkInfo" (at most 32 characters
// and the size of the buffer): its length, or 0 with the buffer empty.
int ReadInkInfoEntry(const char16_t* file, int ink, char16_t* text, std::uint32_t size);

}  // namespace zel::drv
