/*
 * Allocates and edits the buffer that carries one row pair's ink amounts from separation to
 * screening. Writes go by column: a column owns two bytes of a block word in every plane, and each
 * write also marks the block in the detail bitmap. Columns have to be written from left to right,
 * because marking the first block of a bitmap word discards the rest of that word.
 */
#include "printdata/dotscreen/block/ink_plane_buffer.h"

#include <algorithm>

#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {
namespace {

int CheckBuffer(const InkPlaneBuffer* buffer) {
  if (!buffer || !buffer->base || !buffer->detail_bitmap) return kNvhtMissing;
  if (buffer->plane_count < 1 || buffer->plane_count > kMaxPlanes) return kNvhtBadCount;
  return 0;
}

// Bytes of column x in a block word: 3 and 1 for even x, 2 and 0 for odd x.
std::uint32_t ColumnMask(std::int32_t x) { return (x & 1) ? 0x00FF00FFu : 0xFF00FF00u; }

}  // namespace

InkPlaneBuffer* CreateInkPlaneBuffer(std::int32_t page_width, std::int32_t plane_count, WorkMemory* memory,
                                     int* status) {
  if (!status) return nullptr;
  if (!memory) {
    *status = kMemoryBadArgument;
    return nullptr;
  }
  if (plane_count < 1 || plane_count > kMaxPlanes) {
    *status = kNvhtBadCount;
    return nullptr;
  }
  if (page_width < 0) {  // a negative width would size no buffer at all
    *status = kNvhtMissing;
    return nullptr;
  }
  auto* buffer = WorkNew<InkPlaneBuffer>(memory, status);
  if (!buffer) return nullptr;
  // Width 100 gives (112 & ~3) / 2 = 56 words per plane where the columns alone need 50, and a
  // bitmap of 2 words.
  const std::int32_t stride = InkPlaneStrideWords(page_width);
  const std::size_t plane_bytes = static_cast<std::size_t>(stride) * 4u;
  buffer->base = static_cast<std::uint32_t*>(WorkAllocate(memory, plane_bytes * plane_count, true, status));
  if (!buffer->base) return nullptr;
  buffer->detail_bitmap = static_cast<std::uint32_t*>(
      WorkAllocate(memory, static_cast<std::size_t>(DetailBitmapWords(stride)) * 4u, true, status));
  if (!buffer->detail_bitmap) return nullptr;
  buffer->stride_words = stride;
  buffer->plane_count = plane_count;
  *status = 0;
  return buffer;
}

// Checks the buffer but not the plane, which the caller must keep within the plane count. The
// offset is computed in pointer width so that a large page cannot overflow 32 bits.
std::uint32_t* PlaneRow(InkPlaneBuffer* buffer, std::int32_t plane) {
  return buffer && buffer->base ? buffer->base + static_cast<std::ptrdiff_t>(plane) * buffer->stride_words : nullptr;
}

std::uint32_t* DetailBitmap(InkPlaneBuffer* buffer) { return buffer ? buffer->detail_bitmap : nullptr; }

std::int32_t PlaneCount(const InkPlaneBuffer* buffer) { return buffer ? buffer->plane_count : 0; }

bool IsIncomplete(const InkPlaneBuffer* buffer) { return !buffer || !buffer->base || !buffer->detail_bitmap; }

int ClearColumn(InkPlaneBuffer* buffer, std::int32_t x) {
  if (int rc = CheckBuffer(buffer)) return rc;
  // The other column of the block survives: x = 5 clears bytes 2 and 0 of word 2 and leaves column
  // 4 in bytes 3 and 1.
  const std::uint32_t keep = ~ColumnMask(x);
  for (std::int32_t p = 0; p < buffer->plane_count; ++p) PlaneRow(buffer, p)[x / 2] &= keep;
  MarkDetail(buffer->detail_bitmap, x);
  return 0;
}

// words holds one block word per plane. For x = 4, a stored 0x11223344 merged with 0xAABBCCDD
// becomes 0xAA22CC44, so the two columns of a block can be set one after the other.
int MergeColumn(InkPlaneBuffer* buffer, const std::uint32_t* words, std::int32_t x) {
  if (int rc = CheckBuffer(buffer)) return rc;
  if (!words) return kNvhtMissing;
  const std::uint32_t take = ColumnMask(x);
  for (std::int32_t p = 0; p < buffer->plane_count; ++p) {
    std::uint32_t& word = PlaneRow(buffer, p)[x / 2];
    word = (word & ~take) | (words[p] & take);
  }
  MarkDetail(buffer->detail_bitmap, x);
  return 0;
}

void MarkDetail(std::uint32_t* bitmap, std::int32_t x) {
  if (!bitmap) return;
  // 64 columns share a bitmap word: x = 70 is bit 3 of word 1. At x = 64 or 65 the word is
  // assigned instead of ORed, which drops marks left from the previous row pair; going back there
  // later would also lose the marks of columns 66 to 127.
  const std::int32_t bit = (x / 2) % 32;
  std::uint32_t& word = bitmap[x / 64];
  if (bit == 0)
    word = 1;
  else
    word |= 1u << bit;
}

void MarkDetailUpTo(InkPlaneBuffer* buffer, std::int32_t x1) {
  if (!buffer || !buffer->detail_bitmap || x1 <= 0) return;
  // Whole words are set, so x1 = 70 marks columns 0 to 127. The minimum keeps a large x1 inside
  // the bitmap.
  const std::int32_t last = std::min(x1 / 64, DetailBitmapWords(buffer->stride_words) - 1);
  for (std::int32_t w = 0; w <= last; ++w) buffer->detail_bitmap[w] = 0xFFFFFFFFu;
}

}  // namespace zel::dotscreen
