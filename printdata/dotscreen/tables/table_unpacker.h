#pragma once
// Packed halftone tables: the container, the decoder of its adaptive
// Huffman and LZ stream (the shared decoder in common/packedstream, in
// DotScreen's codes), and the reorder of channel-planar colour tables.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"
#include "common/packedstream/packed_stream.h"

namespace zel::dotscreen {

inline constexpr int kUnpackFailed = -200;   // short or damaged stream
inline constexpr int kReorderFailed = -300;  // colour block does not match

inline constexpr const std::uint8_t (&kPackedSignature)[7] = packed::kSignature;
inline constexpr std::uint8_t kPlainVariant = packed::kPlainVariant;
inline constexpr std::uint8_t kPlanarVariant = packed::kPlanarVariant;
inline constexpr std::size_t kPackedHeaderSize = packed::kHeaderSize;
inline constexpr std::size_t kWindowSize = packed::kWindowSize;
// Largest unpacked size accepted: far above any table, low enough that a
// damaged size field cannot ask for gigabytes.
inline constexpr std::uint32_t kMaxUnpackedSize = 16u << 20;

struct TableDecoder {
  packed::StreamDecoder stream;
  std::uint8_t* output;  // the last unpacked table
  std::size_t capacity;
  std::size_t size;
};

// Decodes `length` bytes (the u32 output count, then the coded stream) into
// output[0, capacity). Returns the bytes written; 0 on failure. Reads never
// pass `available` (bytes past it read as 0).
std::size_t DecodeStream(TableDecoder& decoder, const std::uint8_t* input, std::size_t length,
                         std::size_t available, std::uint8_t* output, std::size_t capacity);

// Finds the colour block of an unpacked table: where its grid data start,
// its size and its channel count. 0 or -300.
int LocatePlanarTable(const std::uint8_t* table, std::size_t size, std::size_t* start, std::size_t* data_size,
                      std::uint32_t* channels);
// Interleaves the channel-planar colour block of an unpacked table in place.
int ReorderPlanarTable(std::uint8_t* table, std::size_t size, WorkMemory* memory);

// Unpacks a resource of `size` bytes. A packed one lands in the decoder's
// output buffer (grown from the work memory when needed); *out and
// *out_size then point there. Anything else is handed back in place.
// Returns 0, -200, -300 or a work memory code.
int UnpackTable(const std::uint8_t* resource, std::size_t size, TableDecoder& decoder,
                WorkMemory* memory, const std::uint8_t** out, std::size_t* out_size);

}  // namespace zel::dotscreen
