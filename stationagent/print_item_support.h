#pragma once
// Small helpers the print items share: the failed-check trace and the text
// of a fixed wide field.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/trace.h"
#include "platform/text.h"

namespace zel::cpsitem {

// Traces the failed condition with the code and gives the code back.
inline int Failed(const char* cond, int code) {
  ZEL_TRACE_CHECK(cond, code);
  return code;
}

// Narrow text of a wide field of at most max characters.
inline std::string Text(const char16_t* text, std::size_t max) {
  return ToUtf8(std::u16string_view(text, U16Len(text, max)));
}

}  // namespace zel::cpsitem
