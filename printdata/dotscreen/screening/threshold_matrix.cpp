/*
 * Checks the header of a threshold table, then unpacks its values into work memory in the layout
 * the caller asks for. Both parsers work in the same order: header fields, a length check against
 * the table's size, allocation, unpacking, and in cell layout two guard entries copied from the
 * start. The length check has to precede the allocation, because the header alone decides how much
 * is asked for. CellIndex defines the cell layout for both, so their results can be read the same
 * way.
 */
#include "printdata/dotscreen/screening/threshold_matrix.h"

#include <cstring>

#include "platform/byte_view.h"

namespace zel::dotscreen {
namespace {

std::uint32_t* Entries(WorkMemory* memory, std::uint64_t count, int* error) {
  return static_cast<std::uint32_t*>(WorkAllocate(memory, count * sizeof(std::uint32_t), true, error));
}

// Cell layout position of pixel (x, y): cell rows of 2W entries, each 2x2
// cell as upper-left, lower-left, upper-right, lower-right.
std::uint64_t CellIndex(std::uint32_t x, std::uint32_t y, std::uint32_t width) {
  // Pixel (5, 3) at width 8 is entry 2 * 8 + 10 + 1 = 27. The product is formed in 64 bits so that
  // large matrices do not wrap.
  return std::uint64_t{y & ~1u} * width + 2ull * x + (y & 1u);
}

bool CellArrangement(std::uint32_t f, std::uint32_t g) { return (f == 2 || f == 4) && (g == 2 || g == 4); }

}  // namespace

int ParseCellMatrix(std::uint32_t layout, WorkMemory* memory, const std::uint8_t* t, std::size_t size,
                    ThresholdMatrix* m) {
  if (!memory || !t || !m) return kMemoryBadArgument;
  // 36 bytes are the whole header of kind 1 and enough to read the kind; kind 2 asks for 72 below.
  if (size < 36) return kCellMatrixBad;
  const ByteView v(t, size);
  const std::uint32_t kind = v.U32At(8);
  std::uint64_t data = 0;
  std::uint32_t f = 0, g = 0, w = 0, h = 0, x = 0, s = 0;
  if (kind == 1) {
    f = v.U32At(16), g = v.U32At(20), w = v.U32At(28), h = v.U32At(32);
    data = 36;
  } else if (kind == 2) {
    if (size < 72) return kCellMatrixBad;
    const std::uint32_t per_cell = v.U32At(16);
    f = v.U32At(20), g = v.U32At(24), w = v.U32At(32), h = v.U32At(36);
    x = v.U32At(52), s = v.U32At(56);
    data = v.U32At(12);
    // The sum is made in 64 bits, so a length near the 32-bit limit cannot wrap round to a
    // matching offset.
    if (data != std::uint64_t{v.U32At(68)} + 72) return kCellMatrixBad;
    // Zero cell sides must be refused before the next check divides by f * g.
    if (f > 4 || g > 4 || f == 0 || g == 0 || w % 2 != 0 || h % 2 != 0) return kCellMatrixBad;
    // The header repeats the number of cells: 8 x 4 pixels in 4 x 2 cells must say 4. A column and
    // a row stagger exclude each other.
    if (v.U32At(28) != std::uint64_t{w} * h / (f * g) || v.U32At(40) != 4080 || (x > 0 && s > 0)) {
      return kCellMatrixBad;
    }
    if (!(per_cell == 8 && ((f == 4 && g == 2) || (f == 2 && g == 4))) && !(per_cell == 16 && f == 4 && g == 4)) {
      return kCellMatrixBad;
    }
  } else {
    return kCellMatrixBad;
  }
  // Groups must tile the matrix, and a slot value must name a threshold of
  // its own group.
  if (w == 0 || h == 0 || f == 0 || g == 0 || f * g > 16 || w % f != 0 || h % g != 0) return kCellMatrixBad;
  if (layout == kMatrixCellLayout && !CellArrangement(f, g)) return kCellMatrixBad;
  const std::uint64_t count = std::uint64_t{w} * h;
  // Halving the bytes left, instead of doubling count, keeps a huge count from overflowing. The
  // offset is compared first so that the subtraction cannot wrap.
  if (data > size || (size - data) / 2 < count) return kCellMatrixBad;

  *m = ThresholdMatrix{};
  m->width = w, m->height = h, m->stagger_x = x, m->stagger_s = s;
  m->cells_across = w / f, m->cells_down = h / g, m->cell_width = f, m->cell_height = g;
  const std::uint32_t group = f * g;
  int error = 0;
  std::uint32_t* thresholds = Entries(memory, count, &error);
  if (!thresholds) return error;
  std::uint32_t* slots = Entries(memory, count, &error);
  if (!slots) return error;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The low 12 bits are the threshold and the top four the slot: 0x3A5F is slot 3 and threshold
    // 2655.
    const std::uint32_t word = v.U16At(data + 2 * i);
    thresholds[i] = word & 4095;
    slots[i] = word >> 12;
    // The arranging loop uses the slot as an index, so one beyond the group would read another
    // group's threshold or past the array. Repeated slots are accepted.
    if (slots[i] >= group) return kCellMatrixBad;
  }
  // Any layout value other than cell and row gets file order, and both arrays then stay with the
  // result.
  if (layout != kMatrixCellLayout && layout != kMatrixRowLayout) {
    m->thresholds = thresholds;
    m->slots = slots;
    return 0;
  }
  const std::uint64_t arranged_count = layout == kMatrixCellLayout ? count + 2 : count;
  std::uint32_t* arranged = Entries(memory, arranged_count, &error);
  if (!arranged) return error;
  std::uint64_t at = 0;
  for (std::uint32_t gy = 0; gy < h / g; ++gy) {
    for (std::uint32_t gx = 0; gx < w / f; ++gx, at += group) {
      for (std::uint32_t i = 0; i < group; ++i) {
        const std::uint32_t px = gx * f + i % f, py = gy * g + i / f;
        // Thresholds are stored by rank, so the pixel's slot picks its value within the group that
        // starts at at.
        const std::uint32_t value = thresholds[at + slots[at + i]];
        arranged[layout == kMatrixCellLayout ? CellIndex(px, py, w) : std::uint64_t{py} * w + px] = value;
      }
    }
  }
  if (layout == kMatrixCellLayout) {
    arranged[count] = arranged[0];
    arranged[count + 1] = arranged[1];
  }
  // The arranged copy holds all that is needed, so both source arrays go back and m->slots stays
  // null.
  WorkFree(memory, thresholds);
  WorkFree(memory, slots);
  m->thresholds = arranged;
  return 0;
}

int ParseBitPackedMatrix(StartOffset* offsets, std::uint32_t layout, WorkMemory* memory, int ink_count,
                         const std::uint8_t* t, std::size_t size, ThresholdMatrix* m) {
  if (!memory || !t || !m) return kMemoryBadArgument;
  if (size < 28) return kBitPackedMatrixBad;
  const ByteView v(t, size);
  const std::uint32_t version = t[9];
  if (version != 2 && version != 3) return kBitPackedMatrixBad;
  const std::uint32_t data = v.U16At(10);
  const std::uint32_t w = v.U16At(12), h = v.U16At(14);
  // The width is split over two bytes: 12 bits can be written as 1 and 4.
  const std::uint32_t bits = t[22] * 8u + t[23];
  std::uint32_t stagger = 0, to_x = 0, marker = 0;
  if (version == 2) {
    stagger = t[24], marker = t[26], to_x = t[27];
    if (t[25] != 0 || (marker != 0 && marker != 25)) return kBitPackedMatrixBad;
  } else {
    // Version 3 has a 16-bit stagger and no marker, so start offsets are left untouched and the
    // ink count is not checked.
    stagger = v.U16At(24), to_x = t[26];
    if (t[27] != 1) return kBitPackedMatrixBad;
  }
  // Values of no bits would let the header alone ask for a matrix of any
  // size; with at least one bit the table's size bounds it.
  if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0 || bits == 0 || bits > 32) return kBitPackedMatrixBad;
  if (marker == 25) {
    std::size_t table = 0;
    int from_table = ink_count;
    switch (ink_count) {
      case 1: table = 0; from_table = 0; break;
      case 4: table = 32; break;
      case 5: case 6: table = 48; break;
      case 7: table = 72; break;
      case 8: table = 100; break;
      // The table holds eight pairs; inks 9 and 10 get fixed offsets below.
      case 10: table = 100; from_table = 8; break;
      default: return kBitPackedMatrixBad;
    }
    // Checked even when offsets is null, so a table is refused or accepted alike either way.
    if (table + 4ull * from_table > size) return kBitPackedMatrixBad;
    if (offsets) {
      if (ink_count == 1) offsets[0] = StartOffset{0, 0};
      for (int i = 0; i < from_table; ++i) {
        offsets[i] = StartOffset{static_cast<std::int32_t>(v.U16At(table + 4 * i)),
                                 static_cast<std::int32_t>(v.U16At(table + 4 * i + 2))};
      }
      if (ink_count == 10) offsets[8] = StartOffset{100, 70}, offsets[9] = StartOffset{250, 110};
    }
  }
  const std::uint64_t count = std::uint64_t{w} * h;
  // Compared in bits, as values need not end on a byte border: eight values of 12 bits need 96
  // bits, 12 bytes.
  if (data > size || (std::uint64_t{size} - data) * 8 < count * bits) return kBitPackedMatrixBad;

  *m = ThresholdMatrix{};
  m->width = w, m->height = h;
  (to_x != 0 ? m->stagger_x : m->stagger_s) = stagger;
  int error = 0;
  std::uint32_t* entries = Entries(memory, count + 2, &error);
  if (!entries) return error;
  const std::uint8_t* stream = t + data;
  // Runs on through the whole matrix; rows are not padded to full bytes.
  std::uint64_t bit = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x, bit += bits) {
      std::uint64_t value = 0;
      for (std::uint32_t taken = 0; taken < bits;) {
        const std::uint64_t at = bit + taken;
        const std::uint32_t shift = at % 8;
        // Takes what the value still needs or what the byte has left, whichever is less, low bits
        // first. The second 12-bit value starts at bit 12: four bits from the top of byte 1, then
        // eight from byte 2. At least one bit is taken each time, so the loop ends.
        const std::uint32_t n = bits - taken < 8 - shift ? bits - taken : 8 - shift;
        value |= std::uint64_t{(stream[at / 8] >> shift) & ((1u << n) - 1)} << taken;
        taken += n;
      }
      // File order has no meaning here, so it is stored row by row.
      const std::uint64_t index = layout == kMatrixCellLayout ? CellIndex(x, y, w) : std::uint64_t{y} * w + x;
      entries[index] = static_cast<std::uint32_t>(value);
    }
  }
  if (layout == kMatrixCellLayout) {
    entries[count] = entries[0];
    entries[count + 1] = entries[1];
  }
  m->thresholds = entries;
  return 0;
}

}  // namespace zel::dotscreen
