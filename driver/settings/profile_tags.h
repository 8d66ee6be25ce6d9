#pragma once
// The private tags of the maker's ICC profiles, read from a tag's bytes as
// stored (type signature and reserved word first, numbers big-endian).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::drv::icc {

// "drvn": true when one of its driver names equals driver (any case).
bool DriverTagNames(const std::vector<std::uint8_t>& tag, std::u16string_view driver);
// "mdea": the first ten paper kinds into media10 (places not filled stay
// 0); the number of kinds taken.
std::uint32_t MediaTagKinds(const std::vector<std::uint8_t>& tag, std::int32_t* media10);
// "desc": the text's stated length, 0 when missing, empty or beyond the
// tag; with text, the ANSI text up to its NUL as wide text.
std::uint32_t DescriptionText(const std::vector<std::uint8_t>& tag, std::u16string* text);
// "LUTI": its one 16-bit value.
bool LutTagValue(const std::vector<std::uint8_t>& tag, std::uint16_t* value);

}  // namespace zel::drv::icc
