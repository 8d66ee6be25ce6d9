#pragma once
// Print parameter chains (type 3000): the links and tables BandFeeder walks
// at job start. Resource id -> bytes.
#include <cstdint>
#include <map>
#include <vector>

namespace zel::screentables {

inline constexpr std::uint16_t kPrintParameterType = 3000;

std::map<std::uint16_t, std::vector<std::uint8_t>> PrintParameterResources();

}  // namespace zel::screentables
