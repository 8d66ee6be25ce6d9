#pragma once
// The packed resource container and the decoder of its adaptive Huffman and
// LZ stream (16 KiB window). DotScreen's tables and CalibBuilder's resources
// use the same container; each wraps this core in its own codes.
#include <cstddef>
#include <cstdint>

#include "common/packedstream/adaptive_code.h"

namespace zel::packed {

inline constexpr std::uint8_t kSignature[7] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
inline constexpr std::uint8_t kPlainVariant = 0xB9;   // eighth signature byte: plain resource
inline constexpr std::uint8_t kPlanarVariant = 0xBA;  // colour table stored channel-planar
inline constexpr std::size_t kHeaderSize = 12;        // signature and stream length L
inline constexpr std::size_t kWindowSize = 16384;

// Decoding state: the code and the output bounds. Every distance is below
// the window size, so the output written so far serves as the window; a
// distance reaching before the output's start reads the cleared window (0).
struct StreamDecoder {
  AdaptiveCode code;
  std::uint8_t* output_end;
  std::uint8_t* output_cursor;
};

// Decodes a stream of `length` bytes (the u32 output count N, then the coded
// bits; bytes past `length` read as 0) into output[0, capacity). *announced
// (optional) receives N, 0 when the stream is shorter than 4 bytes. Returns
// the bytes written, 0 on failure (stop symbol, output overrun, codes read
// more than 32 bits past `length`: a cut stream). Never writes past the
// output.
std::size_t DecodeStream(StreamDecoder& decoder, const std::uint8_t* stream, std::size_t length,
                         std::uint8_t* output, std::size_t capacity, std::uint32_t* announced = nullptr);

// The most bytes a stream of `length` bytes can decode to: every code takes
// at least one bit, codes reaching 32 bits past the end are refused, and no
// code gives more than 257 bytes.
inline constexpr std::uint64_t MaxDecodedSize(std::size_t length) {
  return 257 * (8 * static_cast<std::uint64_t>(length) + 32);
}

// Where the colour block of an unpacked resource lies.
struct PlanarTable {
  std::size_t start;     // first table byte
  std::size_t size;      // channels x grid points
  std::uint32_t channels;
};

// How the header picks the layout: the halftone tables take byte 14 alone
// (a space or "2" means the fixed layout, whose byte 15 must then fit);
// LUT resources fall back to the tag layout when byte 15 does not fit.
enum class HeaderRule { kByteFourteen, kFixedThenTags };

// Finds the colour block ("NV" header, fixed layout or the "clut" tag).
// False when the header, the tag or the table's extent do not fit in n bytes.
bool LocatePlanarTable(const std::uint8_t* resource, std::size_t n, HeaderRule rule, PlanarTable* table);

// Rewrites table.size bytes at data, channel-planar, as entries of
// table.channels bytes, through `temp` (table.size bytes).
void InterleavePlanes(std::uint8_t* data, const PlanarTable& table, std::uint8_t* temp);

}  // namespace zel::packed
