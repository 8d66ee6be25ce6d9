#pragma once
// Numbers in text read the way a formatted stream extraction reads them:
// leading white space, an optional sign, the digits up to the first other
// character. Text without digits gives 0; values beyond the type's range
// saturate; a negative number read as unsigned wraps like its negation.
#include <cstdint>
#include <string_view>

namespace zel {

std::int32_t TextToInt32(std::u16string_view text);
std::uint32_t TextToUInt32(std::u16string_view text);
std::uint16_t TextToUInt16(std::u16string_view text);

}  // namespace zel
