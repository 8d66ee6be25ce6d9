/*
 * Spreads a few gain bytes over 256 levels by walking the segments between breakpoints, each
 * starting from the level and gain where the last one ended.
 */
#include "printhub/correction/tone_table.h"

#include "printhub/correction/quell_table_layout.h"

namespace zel::quell {

void ExpandToneTable(const std::uint8_t* gains, int n, const std::uint8_t* levels,
                     std::uint16_t out[256]) {
  int p = 0;
  float g = 1.0f;
  for (int k = 0; k <= n; ++k) {
    const int b = levels[k];
    const float gk = k < n ? 1.0f + (static_cast<float>(gains[k]) - 128.0f) / 256.0f : 1.0f;
    const float t = static_cast<float>(p) * g;
    // Slope of the corrected level, not of the gain. From 64 at 1.25 to 128 at 0.75 it is (96 -
    // 80) / 64 = 0.25.
    const float s = (gk * static_cast<float>(b) - t) / static_cast<float>(b - p);
    for (int x = p; x < b; ++x) {
      const double v = 16.0 * (static_cast<double>(t) + static_cast<double>(s) * (x - p));
      out[x] = (v > kToneMax || v < 0.0) ? kToneMax : static_cast<std::uint16_t>(v);
    }
    p = b;
    g = gk;
  }
  out[255] = kToneMax;
}

void IdentifierLevelGains(const std::uint8_t* gains, int n, const std::uint8_t* levels,
                          double out[256]) {
  int p = 0;
  double h = 1.0;
  for (int k = 0; k <= n; ++k) {
    const int b = levels[k];
    // A sixteenth of the tone table's gain step: byte 192 gives 1.015625 here, not 1.25.
    const double hk =
        k < n ? static_cast<double>(1.0f + (static_cast<float>(gains[k]) - 128.0f) / 4096.0f) : 1.0;
    for (int x = p; x < b; ++x) out[x] = h + (hk - h) * (x - p) / (b - p);
    p = b;
    h = hk;
  }
  out[255] = 1.0;
}

}  // namespace zel::quell
