#pragma once
// Band rules of the diffusion kernels: the carried errors of one stage and
// the cell a rule decides. Shared by the kernel frame and the rule files.
#include <cstdint>

namespace zel::dotscreen::mono {

inline constexpr std::int32_t kDot = 4080;

enum class StageKind { kOneBit, kMedium, kSmall };

// Carried state of one diffusion stage through a line pair.
struct StageState {
  std::int32_t* e;  // error line entry of the cell's first column
  std::int32_t A, B, C, D, F;
  std::uint32_t h;
  int z;
  int run;
  StageKind kind;
  bool two_bit;
};

// The cell one stage decides. Places: 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right; dot bits 1, 2, 4, 8 in that order.
struct StageCell {
  std::int32_t v[4];
  std::int32_t S;
  std::int32_t Th;
  std::uint32_t w;
  std::int32_t N;
  bool bigger[4];     // the place already holds a bigger dot
  bool any_bigger;
  unsigned dots;      // places this stage gives a dot
  bool force_small;   // small stage: OR code 1 whatever the place holds
};

inline constexpr unsigned kPlaceBit[4] = {1, 2, 4, 8};

// Place test: a place holding a bigger dot counts as a dot without a test
// when honour_bigger is set; a dot drops E by one dot.
inline std::int32_t TestPlace(StageCell& c, int place, std::int32_t E, bool raised, bool honour_bigger = true) {
  if (honour_bigger && c.bigger[place]) {
    c.dots |= kPlaceBit[place];
    return E - kDot;
  }
  const std::int32_t threshold = raised ? c.Th + c.N : c.Th;
  if (E > threshold) {
    c.dots |= kPlaceBit[place];
    return E - kDot;
  }
  return E;
}

// Sum on entry of the light and moderate rules; drop says whether a bigger
// dot in the cell drops it before the entry test.
inline std::int32_t EntrySum(const StageState& s, const StageCell& c, bool drop) {
  std::int32_t E = s.e[0] + s.e[1] + s.D + s.F + c.S;
  if (drop && c.any_bigger) E -= kDot;
  return E;
}

void Pass7(StageState& s, std::int32_t E);
void Pass8(StageState& s, std::int32_t E);
void Pass5(StageState& s, std::int32_t E);

using PassFn = void (*)(StageState&, std::int32_t);

// Empty cell: the first run-length cells pass their error on, later ones clear it.
void EmptyRule(StageState& s, PassFn pass);
// Full cell: four dots, then the pass-on of the carried error.
void FullRule(StageState& s, StageCell& c, PassFn pass);

void FourPlaceRule1(StageState& s, StageCell& c);
void FourPlaceRule2(StageState& s, StageCell& c);
// noise_raise: the noise bits may raise a threshold (algorithms 7, 8, 1, 3);
// algorithm 5 raises on the history alone.
void FourPlaceRule3(StageState& s, StageCell& c, bool noise_raise);

// One cell of a stage by the algorithm's band table.
void Band7(StageState& s, StageCell& c);
void Band8(StageState& s, StageCell& c);
void Band5(StageState& s, StageCell& c);

}  // namespace zel::dotscreen::mono
