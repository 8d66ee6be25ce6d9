#pragma once
// Correction tables with the filter buffers of a level, and a window driver
// that runs a line kernel over a whole RGB picture as a stage would.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_noise.h"

namespace filtertest {

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;  // R, G, B
  uint8_t* at(int32_t x, int32_t y) { return px.data() + (static_cast<size_t>(y) * width + x) * 3; }
  const uint8_t* at(int32_t x, int32_t y) const { return px.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

inline Picture Flat(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int32_t i = 0; i < w * h; ++i) p.px[3 * i] = r, p.px[3 * i + 1] = g, p.px[3 * i + 2] = b;
  return p;
}

// Tables built for a picture `width` pixels wide with the given levels and
// sharpness (no colour grid).
struct Tables {
  ECCorrectionTables t{};
  int32_t width;
  Tables(int32_t w, int32_t noise_level, int32_t filter2_level, int32_t sharpness = 0, int32_t threshold = 0)
      : width(w) {
    ECCorrectionImage image{8, 0, w, 100, w, 100};
    ECGridOptions grid{};
    ECManualParams manual{};
    manual.noise_level = noise_level;
    manual.filter2_level = static_cast<uint8_t>(filter2_level);
    manual.sharpness = sharpness;
    manual.sharpness_threshold = threshold;
    EXPECT_EQ(0, EC_BuildCorrectionTables(&image, &grid, &manual, &t));
  }
  Tables(const Tables&) = delete;
  ~Tables() { EC_FreeCorrectionTables(&t); }
};

// Runs prepare (first row) and filter (every row) over the picture with a
// window of `window` rows (rows above and below the picture repeat the edge).
using Prepare = std::function<int(const ECFilterLine*, const uint8_t* const*)>;
using Filter = std::function<int(const ECFilterLine*, const uint8_t* const*, uint8_t*)>;
inline Picture Run(const Picture& in, int32_t window, const Prepare& prepare, const Filter& filter) {
  Picture out{in.width, in.height, std::vector<uint8_t>(in.px.size())};
  const int32_t half = window / 2;
  std::vector<const uint8_t*> lines(window);
  for (int32_t y = 0; y < in.height; ++y) {
    for (int32_t i = 0; i < window; ++i) lines[i] = in.at(0, std::clamp(y - half + i, 0, in.height - 1));
    ECFilterLine v{0, 8, in.width, y, 0};
    if (y == 0) {
      EXPECT_EQ(0, prepare(&v, lines.data()));
    }
    EXPECT_EQ(0, filter(&v, lines.data(), out.at(0, y)));
  }
  return out;
}

inline double StdDev(const Picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int channel) {
  double sum = 0, sq = 0;
  int n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      const double v = p.at(x, y)[channel];
      sum += v, sq += v * v, ++n;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

}  // namespace filtertest
