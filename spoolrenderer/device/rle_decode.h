#pragma once
// Run-length encoded bitmap rows (4 and 8 bits a pixel) as the published
// bitmap rules give them: encoded runs, absolute runs padded to 2 bytes,
// escapes 0 end of line, 1 end of bitmap, 2 delta.
#include <cstddef>
#include <cstdint>

namespace zel::dspl {

// Decodes `size` bytes into `rows` rows of `stride` bytes (cleared first):
// the first decoded line goes to row 0 when bottom_up is set (a positive
// height), to the last row otherwise. Runs, absolute runs and deltas that
// would pass the end of a row or of the bitmap are cut there; decoding
// stops at the end of the data. Nothing outside the rows is written.
void DecodeRle(int bits, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t rows,
               bool bottom_up, std::uint8_t* out, std::size_t stride);
// The same decoding kept to the rows [first, first + count) of the bitmap:
// out holds those rows only (row first at out), the others are not written,
// and decoding stops once it has passed them.
void DecodeRleRows(int bits, const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t rows,
                   bool bottom_up, std::int32_t first, std::int32_t count, std::uint8_t* out, std::size_t stride);

}  // namespace zel::dspl
