#pragma once
// Colour tables from sRGB to the printer's six inks (cyan, magenta, yellow,
// black, light cyan, light magenta; ink codes 1, 2, 3, 0, 4, 5), built from
// the printer model: every grid node holds the ink values that the model
// says print the node's colour on the paper.
//
// An ink value v (0 to 1) is laid as DotScreen lays it: the plane's level
// curve, then the dot-size rows give the share of the positions that hold a
// small, medium or large dot. The model turns those shares into colour.
//
// Separation, per node:
//  1. The sRGB colour in CIELAB, media-relative (the paper is white), with
//     black point compensation to the darkest colour the inks print.
//  2. Three demands C, M, Y and black K (0 to 1). A cyan demand is laid with
//     light cyan alone up to a third, then dark cyan takes over while the
//     light ink eases off (the same for magenta).
//  3. The demands are solved (damped Gauss-Newton) for the nearest printed
//     colour, lightness weighed more than hue and chroma (clipping outside
//     the gamut keeps the tone), within the paper's total ink limit (with
//     room for the screen's spread). Black
//     is pulled towards a grey component replacement share that is 0 above
//     L* 40 and rises into the shadows and towards neutrals: black only
//     where the colour needs it.
// The table has 32 nodes per axis at the node values of DotScreen's
// separation grid, so the grid holds the solved values themselves (no
// second interpolation between colours whose inks differ in kind), red the
// most significant axis and the ink the least, values 0 to 255. Its inks stand in `kTableInks` order:
// DotScreen packs six inks i0..i5 into its separation grid and feeds its
// planes i0, i2, i4, i5, i1, i3, so this order brings the planes out as the
// six-ink colour order (cyan, magenta, yellow, black, light cyan, light
// magenta) that it reports to the raster writer.
#include <cstdint>
#include <vector>

#include "printdata/printmodel/print_model.h"
#include "printdata/screentables/dot_size_tables.h"

namespace zel::screentables {

struct PaperInkModel {
  const printmodel::Paper* paper;
  double gamma;  // the input gamma the table is built for (DotScreen bends others to it)
  // The dot-gain pair (A, B) of the grid the separation interpolates in:
  // B = 100 keeps the full range, A above B bends the low amounts down
  // (more steps where the paper spreads ink most). Sound for
  // 100 <= B <= A <= B + 6450 only.
  std::uint16_t dot_gain[2];
  // How DotScreen lays a value: dark inks (codes 1, 2, 3, 0) and light ones.
  DotRows dark_rows, light_rows;
  LevelCurve dark_curve, light_curve;
};

// 17 nodes an axis, 0 to 255 in steps of 16: the grid calibration's ink
// limit reads the shipped table on (17 x 17 x 17 points).
inline constexpr int kGridNodes = 17;
inline constexpr std::uint8_t kNodeValues[kGridNodes] = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                                         144, 160, 176, 192, 208, 224, 240, 255};
inline constexpr int kInkCount = 6;
inline constexpr std::uint8_t kInkCodes[kInkCount] = {1, 2, 3, 0, 4, 5};
// Indices into `InkAmounts`' result, in the look-up table's ink order:
// cyan, light cyan, magenta, light magenta, yellow, black.
inline constexpr int kTableInks[kInkCount] = {0, 4, 1, 5, 2, 3};

// The dots six ink values (0 to 1, `InkAmounts`' order) lay.
printmodel::DotShares InkDots(const PaperInkModel& paper, const double inks[kInkCount]);
// The six ink values (0 to 1) of one sRGB colour (0 to 255 per channel).
void InkAmounts(const PaperInkModel& paper, int red, int green, int blue, double inks[kInkCount]);
// The whole tagged table resource (interleaved look-up table).
std::vector<std::uint8_t> ColourTable(const PaperInkModel& paper);

}  // namespace zel::screentables
