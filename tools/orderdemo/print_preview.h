#pragma once
// The printed page as it would look: the dot planes decoded from the
// recorded job stream turned back into an RGB image, and the comparison of
// that preview with the photo that was ordered.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "emulator/job_decoder.h"
#include "tools/orderdemo/png_file.h"

namespace orderdemo {

// Rebuilds the page at width x height: the printed area (the box round
// every dot) is shared out over the pixels, each ink's dots weighed by
// their size (1 to 3), the light inks at a third of the dark ones, and the
// inks taken away from white paper. -1 when the page has no dots.
int PagePreview(const qm_emu::DecodedPage& page, int width, int height, Image* preview);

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
