/*
 * Makes, steps, copies and reseeds the generator behind the dither. Its state changes only through
 * NextRandom, CopyGenerator and ReseedGenerator, so equal states followed by equal draws give
 * equal dots.
 */
#include "printdata/dotscreen/block/dither_generator.h"

namespace zel::dotscreen {

DitherGenerator* CreateGenerator(WorkMemory* memory, int* status) {
  if (!status) return nullptr;
  if (!memory) {
    *status = kMemoryBadArgument;
    return nullptr;
  }
  auto* generator = WorkNew<DitherGenerator>(memory, status);
  if (generator) *generator = kDitherSeedState;
  return generator;
}

std::uint32_t NextRandom(DitherGenerator* g) {
  if (!g) return 0;
  // Each bracket joins two neighbouring words into one shifted word; from the seed state,
  // 0x2F720C36 ^ 0x0C380D71 gives 0x234A0147.
  const std::uint32_t n = ((g->s[3] * 2u) + (g->s[2] >> 31)) ^ ((g->s[1] * 8u) + (g->s[0] >> 29));
  g->s[3] = g->s[2];
  g->s[2] = g->s[1];
  g->s[1] = g->s[0];
  g->s[0] = n;
  return n;
}

// Advances the generator by one step, however often the value is rejected; the retries step only
// the local number. A draw of 0 takes seven steps to reach 0xFE78ABA9.
std::uint32_t DrawSeed(DitherGenerator* generator) {
  if (!generator) return 0;
  std::uint32_t n = NextRandom(generator);
  while (n < 0x01000000u || n > 0xFF000000u) n = StepSeed(n);
  return n;
}

int CopyGenerator(DitherGenerator* destination, const DitherGenerator* source) {
  if (!destination || !source) return 1;
  *destination = *source;
  return 0;
}

void ReseedGenerator(DitherGenerator* generator) {
  if (generator) *generator = kDitherSeedState;
}

}  // namespace zel::dotscreen
