/*
 * Stores one pixel's interleaved samples at 8 or 16 bits; SelectPixelWriter picks the stateless
 * writer that fits the image.
 */
#include "calibration/chartmaker/pixel_writer.h"

#include <cstring>

namespace zel::chart {
namespace {

class Writer8 : public PixelWriter {
 public:
  void Write(uint8_t* row, uint32_t x, int mask, uint16_t samples, uint16_t extra,
             const int32_t* values, uint16_t count) const override {
    if (mask == 1) return;
    // With six samples, two of them extra, pixel 3 starts at byte 18 and samples 4 and 5 are
    // complemented: a value of 10 is stored as 245.
    uint8_t* p = row + uint64_t{x} * samples;
    int colour = samples - extra;
    for (int i = 0; i < samples; ++i) {
      uint8_t v = static_cast<uint8_t>(i < count ? values[i] : 0);
      p[i] = i < colour ? v : static_cast<uint8_t>(255 - v);
    }
  }
};

class Writer16 : public PixelWriter {
 public:
  void Write(uint8_t* row, uint32_t x, int mask, uint16_t samples, uint16_t extra,
             const int32_t* values, uint16_t count) const override {
    if (mask == 1) return;
    uint8_t* p = row + uint64_t{x} * samples * 2;
    int colour = samples - extra;
    for (int i = 0; i < samples; ++i) {
      uint16_t v = static_cast<uint16_t>(i < count ? values[i] : 0);
      uint16_t s = i < colour ? v : static_cast<uint16_t>(65280 - v);
      // Copied as bytes, in host order, since row carries no 16-bit alignment guarantee.
      std::memcpy(p + i * 2, &s, 2);
    }
  }
};

const Writer8 kWriter8;
const Writer16 kWriter16;

}  // namespace

// The result points to a shared static object, so callers must not delete it.
const PixelWriter* SelectPixelWriter(uint16_t bits_per_sample, uint16_t photometric) {
  if (photometric != 2 && photometric != 5) return nullptr;
  if (bits_per_sample == 8) return &kWriter8;
  if (bits_per_sample == 16) return &kWriter16;
  return nullptr;
}

}  // namespace zel::chart
