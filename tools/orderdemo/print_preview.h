#pragma once
// The printed page as it would look: the dot planes decoded from the
// recorded job stream turned back into an RGB image, and the comparison of
// that preview with the photo that was ordered.
#include <cstdint>
#include <filesystem>
#include <vector>

#include <string>

#include "emulator/job_decoder.h"
#include "printdata/printmodel/print_model.h"
#include "tools/orderdemo/png_file.h"

namespace orderdemo {

// Where the photo lies on the page: width x height source pixels at
// `source_resolution` dpi from column 0, its first row `top_rows` source rows
// below the top of the page's print area (above it when negative), which is
// decoded line `area_line`. Rows above the print area are not printed: the
// borderless rule drops them.
struct PageGeometry {
  int width = 0;
  int height = 0;
  int source_resolution = 360;
  int top_rows = 0;
  int area_line = 0;
};

// The printed page at the photo's pixels.
struct PrintedPage {
  Image preview;                      // sRGB through the printer model
  std::vector<double> ink;            // large drops per position, per pixel
  std::vector<std::uint8_t> covered;  // 1 where the page printed (inside the box round its dots)
  std::vector<std::uint8_t> expected;  // 1 where the page is to print (empty: everywhere)
};

// Rebuilds the page at the printed geometry: every pixel gathers the
// positions the printer put under it (the page's resolutions from its
// stream), counts each ink's small, medium and large dots, and the model
// gives their colour. -1 when the page has no dots, no resolution or the
// geometry is empty.
int PagePreview(const qm_emu::DecodedPage& page, const PageGeometry& geometry, const zel::printmodel::PrintModel& model,
                PrintedPage* out);

// The demo's quality gate on a printed page against its photo (the same
// size): both blurred by the same Gaussian in linear light, then CIELAB D65;
// the means over the pixels the page is to print.
struct GateFigures {
  double delta_e = 0;          // mean CIEDE2000
  double luminance_ratio = 0;  // mean Y of the page over that of the photo
  double chroma_ratio = 0;     // mean C*ab of the page over that of the photo
  double coverage = 0;         // share of the photo's pixels to print that the page covers
  double peak_ink = 0;         // most ink anywhere after the blur, large drops per position
};
GateFigures Gate(const Image& photo, const PrintedPage& page, double sigma);

// The gate's limits (the README states them).
inline constexpr double kGateDeltaE = 4.0;
inline constexpr double kGateRatioLow = 0.9, kGateRatioHigh = 1.1;
inline constexpr double kGateCoverage = 0.99;
// The failed limits, one text each; empty when the page passes.
std::vector<std::string> GateFailures(const GateFigures& figures, double ink_limit);

// Luminance (Rec. 709) of an RGB image, 0 to 1.
std::vector<double> Luminance(const Image& image);

// Gaussian blur of a width x height plane, edges repeated.
std::vector<double> GaussianBlur(const std::vector<double>& plane, int width, int height, double sigma);

// Pearson correlation of two planes of equal size; 0 when either is flat.
double Pearson(const std::vector<double>& a, const std::vector<double>& b);

// Area-averaged scaling of an RGB image.
Image Scaled(const Image& image, int width, int height);

// The comparison: preview and photo at the preview's size, to luminance,
// blurred with sigma (in preview pixels), correlated.
double PreviewCorrelation(const Image& preview, const Image& photo, double sigma);

}  // namespace orderdemo
