#pragma once
// The level curves of the correction tables: a compact row's gain bytes
// expanded into a 256-entry tone table, and the per-level gain of an
// identifier entry.
#include <cstdint>

namespace zel::quell {

// gains: N gain bytes (1 to 255); levels: b0..bN, checked (b0 >= 9, steps of
// at least 9, bN = 255). out receives 16 x level scaled by the interpolated
// gain, limited to 4080.
void ExpandToneTable(const std::uint8_t* gains, int n, const std::uint8_t* levels,
                     std::uint16_t out[256]);

// Gain applied at each level for an identifier entry's N gain bytes: linear
// between the breakpoints, 1 at level 0 and at bN.
void IdentifierLevelGains(const std::uint8_t* gains, int n, const std::uint8_t* levels,
                          double out[256]);

}  // namespace zel::quell
