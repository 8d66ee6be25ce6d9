#pragma once
// A printer's serial number becomes part of file names (maintenance
// information, media files): at most 15 characters, no folder separator.
#include <cstddef>
#include <string_view>

namespace zel {

inline constexpr std::size_t kPrinterSerialMax = 15;

bool IsValidPrinterSerial(std::u16string_view serial);

}  // namespace zel
