#pragma once
// Correction tables: one 256-entry 16-bit lookup table per pixel component.
#include <array>
#include <cstdint>

namespace phototune {

inline constexpr int kComponents = 3;
inline constexpr int kLevels = 256;

using LevelTable = std::array<std::uint16_t, kLevels>;

struct CInterrupt {
  CInterrupt() { Reset(); }

  // Every table back to the identity (entry i = i x 257).
  void Reset() {
    for (auto& t : table)
      for (int i = 0; i < kLevels; ++i) t[i] = static_cast<std::uint16_t>(i * 257);
  }

  std::array<LevelTable, kComponents> table;
};

}  // namespace phototune
