#pragma once
// Ink amounts of one row pair between the separation and the screening:
// one 32-bit block word per two columns and plane, and a detail bitmap
// (one bit per block, shared by the planes) that says how a word is read.
// Detail form: byte 3 upper-left, 2 upper-right, 1 lower-left, 0 lower-right;
// flat form: the amount in byte 0.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

struct InkPlaneBuffer {
  std::uint32_t* base;            // plane rows, plane after plane
  std::int32_t stride_words;      // words per plane row
  std::uint32_t* detail_bitmap;   // bit (x / 2) % 32 of word x / 64
  std::int32_t plane_count;       // 1 to 10
};

// Words per plane row for a page width.
inline std::int32_t InkPlaneStrideWords(std::int32_t width) { return ((width + 12) & ~3) / 2; }
inline std::int32_t DetailBitmapWords(std::int32_t stride_words) { return (stride_words + 31) / 32; }

// Null with *status: 19 without work memory, 20 for a plane count outside
// 1 to 10, or the allocation's code.
InkPlaneBuffer* CreateInkPlaneBuffer(std::int32_t page_width, std::int32_t plane_count, WorkMemory* memory,
                                     int* status);
std::uint32_t* PlaneRow(InkPlaneBuffer* buffer, std::int32_t plane);
std::uint32_t* DetailBitmap(InkPlaneBuffer* buffer);
std::int32_t PlaneCount(const InkPlaneBuffer* buffer);
bool IsIncomplete(const InkPlaneBuffer* buffer);
// Clears the two bytes of column x in every plane and marks its block as
// detail. 19 for missing parts, 20 for a bad plane count, else 0.
int ClearColumn(InkPlaneBuffer* buffer, std::int32_t x);
// Takes the two bytes of column x from words[plane], keeps the others, and
// marks the block as detail. Same codes as ClearColumn.
int MergeColumn(InkPlaneBuffer* buffer, const std::uint32_t* words, std::int32_t x);
// Marks the block of column x. The first block of a bitmap word restarts
// the word: columns of a row pair are written from left to right.
void MarkDetail(std::uint32_t* bitmap, std::int32_t x);
// Sets bitmap words 0 to x1 / 64 to all ones (nothing when x1 <= 0).
void MarkDetailUpTo(InkPlaneBuffer* buffer, std::int32_t x1);

}  // namespace zel::dotscreen
