/*
 * Converts into a temporary string first, then copies the result into a zeroed block sized for it.
 */
#include "driver/support/text_convert.h"

#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/global_memory.h"

namespace zel::drv {

char16_t* AnsiToWideAlloc(const char* text) {
  if (!text) return nullptr;
  // Growing the string can throw; the caller sees null instead of an exception.
  try {
    std::u16string wide;
    if (!AnsiToWide(text, SystemCodePage(), &wide)) return nullptr;
    auto* block = static_cast<char16_t*>(GlobalAllocZeroed((wide.size() + 1) * sizeof(char16_t)));
    // Only the characters are copied: "A4" takes 3 units, and the last stays zero as the NUL.
    if (block) std::memcpy(block, wide.data(), wide.size() * sizeof(char16_t));
    return block;
  } catch (...) {
    return nullptr;
  }
}

char* WideToAnsiAlloc(const char16_t* text) {
  if (!text) return nullptr;
  try {
    std::string ansi;
    if (!WideToAnsi(text, SystemCodePage(), &ansi)) return nullptr;
    auto* block = static_cast<char*>(GlobalAllocZeroed(ansi.size() + 1));
    if (block) std::memcpy(block, ansi.data(), ansi.size());
    return block;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zel::drv
