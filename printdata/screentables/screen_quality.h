#pragma once
// Quality check of the authored screens: every level of every dot-size
// table is thresholded with every matrix directly (a pixel carries a dot
// size when its threshold lies in that size's band: the largest size on the
// lowest thresholds), one whole matrix tile per flat patch, and each dot
// size's pattern is measured:
//  - its share of the pixels against the share the level's row asks for
//    (row value / full-dot value);
//  - for shares g from 5 % to 95 %, the share of its AC power (radially
//    averaged power spectrum) below half the principal frequency
//    fg = sqrt(min(g, 1 - g)) cycles per pixel, against the share a white-
//    noise pattern of the same dot share has there (its spectrum is flat,
//    so that share is the fraction of AC frequency bins below the limit).
#include <complex>
#include <cstdint>
#include <map>
#include <vector>

#include "printdata/screentables/blue_noise.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::screentables {

struct PatternFigure {
  std::uint32_t screen;
  std::uint32_t dot_size_table;
  int dot_table;  // within the dot-size table
  int level;
  int size;  // 0 small, 1 medium, 2 large
  double wanted_share;
  double share;
  double low_power;        // share of AC power below fg / 2, -1 when g is outside 5 % to 95 %
  double white_low_power;  // the same for white noise
};

// Power share below `limit` cycles per pixel of a binary pattern (row by
// row, width and height powers of two). Also gives the white-noise share.
double LowFrequencyPowerShare(const std::vector<std::uint8_t>& pattern, int width, int height, double limit,
                              double* white_share);

// The authored screens as the generator makes them, or as given (by table
// id, as HalftoneTables() gives them).
std::vector<PatternFigure> EvaluateScreens();
std::vector<PatternFigure> EvaluateScreens(const std::map<std::uint32_t, HalftoneTable>& tables);

// The smallest rectangle of the page the matrix tiles periodically (with a
// row stagger, as many matrices side by side as bring it back to a whole
// number of heights; with a column stagger, as many one below the other as
// bring it back to a whole number of widths): its power spectrum and
// autocorrelation are the printed plane's.
ThresholdMatrix PeriodicTile(const ThresholdMatrix& matrix);

// Largest normalised autocorrelation (mean removed, divided by the
// variance) of a periodic pattern at any shift of length min_shift to
// max_shift; -1 for a pattern without variance. Width and height powers of
// two.
double MaxTileAutocorrelation(const std::vector<std::uint8_t>& pattern, int width, int height, int min_shift,
                              int max_shift);

// In-place 2-D FFT of a width x height array, row by row (both powers of
// two); the inverse is not scaled.
void Fft2d(std::vector<std::complex<double>>& data, int width, int height, bool inverse = false);

}  // namespace zel::screentables
