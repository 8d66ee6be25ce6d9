#pragma once
// Writing one pixel's samples straight into a row: colour samples take the
// value's low bits, extra samples the complement of them.
#include <cstdint>

namespace zel::chart {

class PixelWriter {
 public:
  virtual ~PixelWriter() = default;
  // Writes the pixel at index x of row unless mask is 1. Values beyond
  // count read as 0.
  virtual void Write(uint8_t* row, uint32_t x, int mask, uint16_t samples, uint16_t extra,
                     const int32_t* values, uint16_t count) const = 0;
};

// The writer for that bit depth and photometric interpretation, or null.
const PixelWriter* SelectPixelWriter(uint16_t bits_per_sample, uint16_t photometric);

}  // namespace zel::chart
