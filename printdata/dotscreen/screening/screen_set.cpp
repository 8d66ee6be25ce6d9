/*
 * Loads the threshold matrices that a job's colours screen with and records which one each colour
 * uses. The table id names either a list of matrix ids or a single matrix for all colours. Each
 * distinct id is parsed once into a slot that its colours share, while start offsets are kept per
 * colour. ApplyStartOffsets can later replace those offsets and needs the finished set, because it
 * scales by the matrix sizes.
 */
#include "printdata/dotscreen/screening/screen_set.h"

#include "platform/byte_view.h"

namespace zel::dotscreen {
namespace {

bool HasTag(const std::uint8_t* table, std::size_t size, const std::uint8_t (&tag)[4]) {
  return ByteView(table, size).Equals(4, tag, 4);
}

// List entry i names colour order[i] from four colours on.
int ColourOfEntry(int entry, int plane_count) {
  // For four colours, list ids 7, 8, 9, 10 give colours 0 to 3 the ids 8, 9, 10, 7.
  static constexpr int kOrder[10] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};
  return plane_count < 4 ? entry : kOrder[entry];
}

int ParseSlot(const std::uint8_t* table, std::size_t size, std::uint32_t layout, int plane_count,
              WorkMemory* memory, ThresholdMatrix* slot, StartOffset* offsets) {
  int rc = 0;
  if (HasTag(table, size, kCellMatrixTag)) {
    rc = ParseCellMatrix(layout, memory, table, size, slot);
    // This branch takes no offsets from the table, so every colour starts at the origin.
    for (int i = 0; i < plane_count; ++i) offsets[i] = StartOffset{0, 0};
  } else if (HasTag(table, size, kBitPackedMatrixTag)) {
    rc = ParseBitPackedMatrix(offsets, layout, memory, plane_count, table, size, slot);
  } else {
    return kBitPackedMatrixBad;
  }
  if (rc != 0) return rc;
  // Only even sizes are required here; CompileScreens also wants width and stagger_x in multiples
  // of four.
  if (slot->width % 2 || slot->height % 2 || slot->stagger_x % 2 || slot->stagger_s % 2) return kBitPackedMatrixBad;
  return 0;
}

}  // namespace

ScreenSet* CreateScreenSet(std::uint32_t table_id, int n, std::uint32_t layout, WorkMemory* memory,
                           TableSource* source, int* error) {
  if (!error) return nullptr;
  if (!memory || !source || n < 1 || n > 10) {
    *error = kScreenSetBad;
    return nullptr;
  }
  ScreenSet* set = WorkNew<ScreenSet>(memory, error);
  if (!set) return nullptr;
  std::size_t size = 0;
  const std::uint8_t* table = GetTable(source, table_id, error, &size);
  if (!table) return nullptr;
  std::uint32_t ids[10];
  if (HasTag(table, size, kMatrixListTag)) {
    const ByteView bytes(table, size);
    const std::uint32_t length = bytes.U32At(0);
    // Both the stated length and the real size must cover 16 bytes plus 2 per colour, 24 for four.
    // Extra entries are ignored.
    if (size < 16 || table[8] != 1 || table[9] < n || length < 16u + 2u * n || size < 16u + 2u * n) {
      *error = kMatrixListBad;
      return nullptr;
    }
    for (int i = 0; i < n; ++i) ids[ColourOfEntry(i, n)] = bytes.U16At(16 + 2 * i);
  } else {
    // A single matrix is parsed now, while its table is held. The equal ids make every colour map
    // to slot 0, which the later loop then skips.
    for (int i = 0; i < n; ++i) ids[i] = table_id;
    *error = ParseSlot(table, size, layout, n, memory, &set->slots[0], set->start_offset);
    if (*error != 0) return nullptr;
  }
  if ((*error = ReleaseTable(source)) != 0) return nullptr;

  std::uint32_t distinct[10];
  std::uint32_t count = 0;
  for (int c = 0; c < n; ++c) {
    // Slots are numbered by first appearance: ids 8, 9, 8, 7 give slots 0, 1, 0, 2.
    std::uint32_t j = 0;
    while (j < count && distinct[j] != ids[c]) ++j;
    if (j == count) distinct[count++] = ids[c];
    set->slot_of_colour[c] = j;
  }
  set->slot_count = count;
  if (count < 1) {
    *error = kScreenSetBad;
    return nullptr;
  }
  for (std::uint32_t j = 0; j < count; ++j) {
    // A set thresholds pointer marks a slot as parsed, so unparsed slots must hold null.
    if (set->slots[j].thresholds) continue;
    table = GetTable(source, distinct[j], error, &size);
    if (!table) return nullptr;
    // The parser writes offsets for all n colours. Going through scratch keeps it from overwriting
    // those of colours that use another matrix.
    StartOffset scratch[10] = {};
    if ((*error = ParseSlot(table, size, layout, n, memory, &set->slots[j], scratch)) != 0) return nullptr;
    if ((*error = ReleaseTable(source)) != 0) return nullptr;
    for (int c = 0; c < n; ++c) {
      if (set->slot_of_colour[c] == j) set->start_offset[c] = scratch[c];
    }
  }
  *error = 0;
  return set;
}

int ApplyStartOffsets(ScreenSet* set, std::uint32_t table_id, int n, TableSource* source) {
  if (!set || !source || n < 1 || n > 10) return kScreenSetBad;
  int error = 0;
  std::size_t size = 0;
  const std::uint8_t* table = GetTable(source, table_id, &error, &size);
  if (!table) return error;
  if (!HasTag(table, size, kStartOffsetTag) || size < 20 ||
      ByteView(table, size).U32At(16) < static_cast<std::uint32_t>(n) || size < 20 + 6u * n) {
    return kStartOffsetTableBad;
  }
  // Clears all ten, so colours from n on lose earlier offsets too.
  for (StartOffset& o : set->start_offset) o = StartOffset{0, 0};
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = table + 20 + 6 * i;
    const int colour = ColourOfEntry(i, n);
    const ThresholdMatrix& m = set->slots[set->slot_of_colour[colour]];
    const auto w = static_cast<std::int32_t>(m.width), h = static_cast<std::int32_t>(m.height);
    // A fraction of the matrix width plus a fixed part: 1/3 of 128 plus 2 is 42 + 2 = 44.
    // Multiplying first matters, as 1 / 3 alone would be 0. A zero divisor leaves just the fixed
    // part.
    set->start_offset[colour].x = e[1] ? e[0] * w / e[1] + e[2] : e[2];
    set->start_offset[colour].y = e[4] ? e[3] * h / e[4] + e[5] : e[5];
  }
  return ReleaseTable(source);
}

// Frees the arrays before the set that holds their pointers. The first error stops it, with the
// set itself still allocated.
int FreeScreenSet(ScreenSet* set, WorkMemory* memory) {
  if (!set || !memory) return kScreenSetBad;
  for (std::uint32_t j = 0; j < set->slot_count && j < 10; ++j) {
    int rc = WorkFree(memory, set->slots[j].thresholds);
    if (rc == 0) rc = WorkFree(memory, set->slots[j].slots);
    if (rc != 0) return rc;
  }
  return WorkFree(memory, set);
}

}  // namespace zel::dotscreen
