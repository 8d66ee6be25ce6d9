#pragma once
// A copy of a dialog template (classic or extended form) with its title
// string replaced: header, menu and class unchanged, the new title, the
// font fields as they were, then the item templates from the next 4-byte
// boundary of the copy.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zel::uikit {

// False when the template is cut short anywhere the copy would read.
bool CopyTemplateWithTitle(std::span<const std::uint8_t> tmpl, std::u16string_view title,
                           std::vector<std::uint8_t>* out);

}  // namespace zel::uikit
