#pragma once
// New random UUIDs in their 36-character text form (lower-case hexadecimal
// digits with hyphens).
#include <string>

namespace zel {

std::string NewUuidString();

}  // namespace zel
