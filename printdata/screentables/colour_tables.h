#pragma once
// Colour tables from sRGB to the printer's six inks (cyan, magenta, yellow,
// black, light cyan, light magenta; ink codes 1, 2, 3, 0, 4, 5).
//
// Ink model, per grid node:
//  1. sRGB values are decoded to linear light (IEC 61966-2-1).
//  2. Each channel's ink demand is 1 - L^(1/gamma) of its linear light L:
//     cyan from red, magenta from green, yellow from blue. `gamma` is the
//     paper's tone gamma (how its density builds up with ink;
//     the spread of the drops is left to the dot-size tables' level curves).
//  3. Gray component replacement: black takes the part of the common gray
//     demand g = min(c, m, y) above `gcr_start`, scaled so g = 1 gives full
//     black; cyan, magenta and yellow each give up `ucr` times that black.
//  4. Light inks carry one third of a dark ink's density: a demand d is
//     laid as dark = max(0, (d - 0.2) / 0.8) and light = (d - dark) / light
//     density, so dark + light x 0.33 = d and the light ink alone covers
//     the highlights.
//  5. When the inks add up to more than the paper's `ink_limit`, every ink
//     but black is scaled down to fit.
// The table is 17 x 17 x 17 nodes, red the most significant axis and the
// ink the least, values 0 to 255. Its inks stand in `kTableInks` order:
// DotScreen packs six inks i0..i5 into its separation grid and feeds its
// planes i0, i2, i4, i5, i1, i3, so this order brings the planes out as the
// six-ink colour order (cyan, magenta, yellow, black, light cyan, light
// magenta) that it reports to the raster writer.
#include <cstdint>
#include <vector>

namespace zel::screentables {

struct PaperInkModel {
  double gamma;
  double gcr_start;
  double ucr;
  double ink_limit;  // sum of all six inks, 1 = one full ink
  // The dot-gain pair (A, B) of the grid the separation interpolates in:
  // B = 100 keeps the full range, A above B bends the low amounts down
  // (more steps where the paper spreads ink most). Sound for
  // 100 <= B <= A <= B + 6450 only.
  std::uint16_t dot_gain[2];
};

inline constexpr int kGridNodes = 17;
inline constexpr int kInkCount = 6;
inline constexpr std::uint8_t kInkCodes[kInkCount] = {1, 2, 3, 0, 4, 5};
// Indices into `InkAmounts`' result, in the look-up table's ink order:
// cyan, light cyan, magenta, light magenta, yellow, black.
inline constexpr int kTableInks[kInkCount] = {0, 4, 1, 5, 2, 3};

// The six ink amounts (0 to 1) of one sRGB colour (0 to 255 per channel).
void InkAmounts(const PaperInkModel& paper, int red, int green, int blue, double inks[kInkCount]);
// The whole tagged table resource (interleaved look-up table).
std::vector<std::uint8_t> ColourTable(const PaperInkModel& paper);

}  // namespace zel::screentables
