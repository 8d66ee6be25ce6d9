/*
 * Turns a packed table resource into plain bytes in a buffer the decoder keeps between calls.
 * UnpackTable reads the header, grows the buffer if it is too small, runs DecodeStream and, for
 * the planar variant, has ReorderPlanarTable interleave the colour block. A resource without the
 * signature or with another variant is passed back as it is.
 */
#include "printdata/dotscreen/tables/table_unpacker.h"

#include <cstring>

#include "platform/byte_view.h"

namespace zel::dotscreen {

std::size_t DecodeStream(TableDecoder& d, const std::uint8_t* input, std::size_t length,
                         std::size_t available, std::uint8_t* output, std::size_t capacity) {
  if (length < 4 || available < 4) return 0;
  // An empty table counts as unpacked: the whole payload was read.
  if (ByteView(input, available).U32At(0) == 0) return length;
  // The stated length is cut to the bytes present, so a header claiming 500 bytes over a 300-byte
  // payload decodes 300.
  return packed::DecodeStream(d.stream, input, length < available ? length : available, output, capacity);
}

int LocatePlanarTable(const std::uint8_t* table, std::size_t n, std::size_t* start, std::size_t* size,
                      std::uint32_t* channels) {
  packed::PlanarTable found{};
  if (!packed::LocatePlanarTable(table, n, packed::HeaderRule::kByteFourteen, &found)) return kReorderFailed;
  *start = found.start;
  *size = found.size;
  *channels = found.channels;
  return 0;
}

int ReorderPlanarTable(std::uint8_t* table, std::size_t n, WorkMemory* memory) {
  std::size_t start = 0;
  std::size_t size = 0;
  std::uint32_t channels = 0;
  const int located = LocatePlanarTable(table, n, &start, &size, &channels);
  if (located != 0) return located;
  // A colour block without data needs no reorder, so no scratch memory is taken.
  if (size == 0) return 0;
  int error = 0;
  auto* temp = static_cast<std::uint8_t*>(WorkAllocate(memory, size, false, &error));
  if (!temp) return error;
  packed::InterleavePlanes(table + start, packed::PlanarTable{start, size, channels}, temp);
  return WorkFree(memory, temp);
}

int UnpackTable(const std::uint8_t* resource, std::size_t size, TableDecoder& decoder,
                WorkMemory* memory, const std::uint8_t** out, std::size_t* out_size) {
  *out = resource;
  *out_size = size;
  if (size < 8 || std::memcmp(resource, kPackedSignature, sizeof kPackedSignature) != 0) return 0;
  const std::uint8_t variant = resource[7];
  if (variant != kPlainVariant && variant != kPlanarVariant) return 0;
  *out = nullptr;
  *out_size = 0;
  if (size < 16) return kUnpackFailed;
  const ByteView bytes(resource, size);
  const std::uint32_t length = bytes.U32At(8);
  const std::uint32_t unpacked = bytes.U32At(12);
  if (unpacked > kMaxUnpackedSize) return kUnpackFailed;
  // The buffer only grows: after a 5000-byte table, a 3000-byte one reuses it and capacity stays
  // 5000.
  if (unpacked > decoder.capacity || !decoder.output) {
    if (decoder.output) {
      const int freed = WorkFree(memory, decoder.output);
      if (freed != 0) return freed;
      // Pointer and capacity are cleared before allocating, so a failed allocation cannot leave
      // the freed block looking usable.
      decoder.output = nullptr;
      decoder.capacity = 0;
    }
    int error = 0;
    // A table of size 0 still gets one byte, because a null output is read as failure below.
    decoder.output = static_cast<std::uint8_t*>(WorkAllocate(memory, unpacked ? unpacked : 1, true, &error));
    if (!decoder.output) return error;
    decoder.capacity = unpacked;
  }
  decoder.size = unpacked;
  const std::size_t written =
      DecodeStream(decoder, resource + kPackedHeaderSize, length, size - kPackedHeaderSize, decoder.output,
                   unpacked);
  // An empty table does not end here, since DecodeStream reports its payload length instead of 0.
  if (written == 0) return kUnpackFailed;
  if (variant == kPlanarVariant) {
    const int reordered = ReorderPlanarTable(decoder.output, unpacked, memory);
    if (reordered != 0) return reordered;
  }
  *out = decoder.output;
  *out_size = unpacked;
  return 0;
}

}  // namespace zel::dotscreen
