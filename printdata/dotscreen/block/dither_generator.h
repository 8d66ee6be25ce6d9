#pragma once
// The engines' random source: four 32-bit words stepped by shifts and XOR,
// put back into its seed state at every page end so that a page gives the
// same dots whatever was printed before.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

struct DitherGenerator {
  std::uint32_t s[4];
};

inline constexpr DitherGenerator kDitherSeedState = {{0x207A4465u, 0x218701AEu, 0x4225CAB8u, 0x17B9061Bu}};

// New generator in seed state; null with *status 19 without work memory.
DitherGenerator* CreateGenerator(WorkMemory* memory, int* status);
// Next value; 0 for a missing generator.
std::uint32_t NextRandom(DitherGenerator* generator);
// A seed in 0x01000000 to 0xFF000000; 0 for a missing generator.
std::uint32_t DrawSeed(DitherGenerator* generator);
// 1 when either is missing, else 0.
int CopyGenerator(DitherGenerator* destination, const DitherGenerator* source);
void ReseedGenerator(DitherGenerator* generator);

// One step of a kernel's seed chain, and the dither offset (0 to 255) of a seed.
inline std::uint32_t StepSeed(std::uint32_t seed) { return seed * 17u - 1u; }
inline std::uint32_t DitherOffset(std::uint32_t seed) { return seed >> 24; }

}  // namespace zel::dotscreen
