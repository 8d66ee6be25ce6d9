#include "printdata/dotscreen/screening/screen_compiler.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zel::dotscreen {
namespace {

constexpr int kCellPixels = 8;
// Thresholds below this bound (12-bit matrices) have their dot kinds per
// level looked up in a table made once per set.
constexpr std::uint32_t kTableThresholds = 4096;

struct TypeInfo {
  std::uint32_t kinds;
  std::uint32_t patterns_per_cell;
  std::uint32_t max_new;  // new patterns one cell may have
};

bool Type(std::uint32_t type, TypeInfo* info) {
  switch (type) {
    case 1: *info = {1, 32, 127}; return true;
    case 3: *info = {3, 32, 127}; return true;
    case 5: *info = {5, 48, 191}; return true;
    case 6: *info = {6, 56, 223}; return true;
    default: return false;
  }
}

// Weight of one dot of a kind in the state value: the low nibble counts all
// dots, nibble k the dots of kind k.
std::uint32_t Weight(std::uint32_t type, std::uint32_t kind) {
  return type == 1 ? 1 : 1u + (1u << (4 * kind));
}

// The dots of a cell at one level: each pixel takes the largest kind whose
// value exceeds its threshold; the pixels count up to the first without a dot.
std::uint32_t State(const std::uint32_t* row, const TypeInfo& info, std::uint32_t type, const std::uint32_t* t) {
  std::uint32_t kinds[kCellPixels];
  for (int r = 0; r < kCellPixels; ++r) {
    std::uint32_t kind = 0;
    for (std::uint32_t k = 1; k <= info.kinds; ++k) kind = t[r] < row[k - 1] ? k : kind;
    kinds[r] = kind;
  }
  std::uint32_t state = 0;
  for (int r = 0; r < kCellPixels && kinds[r] != 0; ++r) state += Weight(type, kinds[r]);
  return state;
}

// The dot kind of every threshold below the bound at every level to
// `last_level` (256 levels a threshold): the largest kind whose value
// exceeds the threshold; and per threshold the levels whose kind differs
// from the level below (four words of level bits).
struct KindTable {
  std::unique_ptr<std::uint8_t[]> kinds;
  std::unique_ptr<std::uint64_t[]> changes;
};

KindTable MakeKindTable(const std::uint32_t* rows, const TypeInfo& info, std::uint32_t last_level) {
  const std::uint32_t levels = std::min<std::uint32_t>(last_level, 255) + 1;
  KindTable out;
  out.kinds.reset(new (std::nothrow) std::uint8_t[std::size_t{kTableThresholds} * 256]());
  out.changes.reset(new (std::nothrow) std::uint64_t[std::size_t{kTableThresholds} * 4]());
  if (!out.kinds || !out.changes) return KindTable{};
  // Per level, kind k covers the thresholds below its value; a larger kind
  // laid over a smaller one leaves the largest.
  std::uint8_t kinds[kTableThresholds];
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint32_t* row = rows + 6 * level;
    std::memset(kinds, 0, sizeof kinds);
    for (std::uint32_t k = 1; k <= info.kinds; ++k)
      std::memset(kinds, static_cast<int>(k), std::min(row[k - 1], kTableThresholds));
    for (std::uint32_t t = 0; t < kTableThresholds; ++t) {
      std::uint8_t* by_level = out.kinds.get() + std::size_t{t} * 256;
      by_level[level] = kinds[t];
      if (level > 0 && kinds[t] != by_level[level - 1])
        out.changes[std::size_t{t} * 4 + level / 64] |= std::uint64_t{1} << (level % 64);
    }
  }
  return out;
}

// State() with the kinds of the cell's pixels read from their table rows.
std::uint32_t TableState(const std::uint8_t* const* kinds, std::uint32_t level, std::uint32_t type) {
  std::uint32_t state = 0;
  for (int r = 0; r < kCellPixels; ++r) {
    const std::uint32_t kind = kinds[r][level];
    if (kind == 0) break;
    state += Weight(type, kind);
  }
  return state;
}

// Main and extra values of a dot kind in the split layouts.
void SplitValue(std::uint32_t kind, std::uint32_t* main, std::uint32_t* extra) {
  *main = kind > 3 ? kind - 3 : 0;
  *extra = kind == 0 ? 0 : (kind > 3 ? 3 : kind);
}

std::uint32_t Pattern(std::uint32_t state, std::uint32_t type, const TypeInfo& info, const std::uint32_t* ranks) {
  std::uint32_t kind_of_rank[kCellPixels] = {};
  if (type == 1) {
    for (std::uint32_t r = 0; r < (state & 15) && r < kCellPixels; ++r) kind_of_rank[r] = 1;
  } else {
    std::uint32_t r = 0;
    for (std::uint32_t k = info.kinds; k >= 1; --k) {
      for (std::uint32_t n = (state >> (4 * k)) & 15; n > 0 && r < kCellPixels; --n) kind_of_rank[r++] = k;
    }
  }
  std::uint32_t word = 0;
  for (int p = 0; p < kCellPixels; ++p) {
    const std::uint32_t kind = kind_of_rank[ranks[p] % kCellPixels];
    if (type == 1) {
      word |= kind << (7 - p);
    } else if (type == 3) {
      word |= kind << (14 - 2 * p);
    } else {
      std::uint32_t main, extra;
      SplitValue(kind, &main, &extra);
      word |= main << (30 - 2 * p) | extra << (14 - 2 * p);
    }
  }
  return word;
}

bool CompileCell(const std::uint32_t* thresholds, const std::uint32_t* ranks, const std::uint32_t* rows,
                 std::uint32_t type, const TypeInfo& info, std::uint32_t last_level, const KindTable& table,
                 std::uint8_t* bytes, std::uint32_t* patterns) {
  std::uint32_t count = 1;  // pattern 0: no dots
  std::uint32_t recorded = 0;
  patterns[0] = 0;
  bytes[0] = 0;
  std::uint32_t current = 0;
  // With the table, a level at which no pixel of the cell changes kind
  // keeps the state of the level below.
  const bool tabled = table.kinds != nullptr;
  const std::uint8_t* kinds[kCellPixels] = {};
  std::uint64_t changed[4] = {};
  if (tabled) {
    for (int r = 0; r < kCellPixels; ++r) {
      kinds[r] = table.kinds.get() + std::size_t{thresholds[r]} * 256;
      const std::uint64_t* c = table.changes.get() + std::size_t{thresholds[r]} * 4;
      for (int w = 0; w < 4; ++w) changed[w] |= c[w];
    }
  }
  for (std::uint32_t level = 1; level <= 255; ++level) {
    if (level <= last_level && !(tabled && level > 1 && !((changed[level / 64] >> (level % 64)) & 1))) {
      const std::uint32_t state = tabled ? TableState(kinds, level, type) : State(rows + 6 * level, info, type, thresholds);
      if (state > recorded) {
        if (count >= info.max_new || count + 1 >= info.patterns_per_cell) return false;
        recorded = state;
        current = count;
        patterns[count++] = Pattern(state, type, info, ranks);
      }
    }
    bytes[level] = static_cast<std::uint8_t>(current);
  }
  for (std::uint32_t j = count; j < info.patterns_per_cell; ++j) patterns[j] = 0;
  return true;
}

}  // namespace

int CompileScreens(const ScreenSet* screens, CompiledScreens* out, const PlaneDotValues* planes,
                   std::uint32_t last_level, int plane_count, WorkMemory* memory) {
  if (!screens || !out || !planes || !memory || plane_count < 1 || plane_count > 10) return kCompileBad;
  for (std::uint32_t j = 0; j < screens->slot_count && j < 10; ++j) {
    const ThresholdMatrix& m = screens->slots[j];
    if (!m.thresholds || !m.slots || m.cell_width != 4 || m.cell_height != 2 || m.width % 4 != 0 ||
        m.height % 2 != 0 || m.stagger_x % 4 != 0 || m.stagger_s % 2 != 0 || m.width == 0 || m.height == 0 ||
        m.cells_across * 4 != m.width || m.cells_down * 2 != m.height) {
      return kCellMatrixBad;
    }
  }
  // Planes of the same matrix and dot value table share one set.
  std::uint32_t first_plane_of_set[10];
  std::uint32_t sets = 0;
  for (int p = 0; p < plane_count; ++p) {
    const std::uint32_t matrix = screens->slot_of_colour[p];
    if (matrix >= screens->slot_count || matrix >= 10) return kCompileBad;
    std::uint32_t s = 0;
    while (s < sets && !(screens->slot_of_colour[first_plane_of_set[s]] == matrix &&
                         planes[first_plane_of_set[s]].table_index == planes[p].table_index)) {
      ++s;
    }
    if (s == sets) first_plane_of_set[sets++] = static_cast<std::uint32_t>(p);
    out->plane_set[p] = s;
  }
  if (sets == 0) return kCompileBad;
  out->set_count = sets;
  for (std::uint32_t s = 0; s < sets; ++s) {
    const PlaneDotValues& values = planes[first_plane_of_set[s]];
    const ThresholdMatrix& m = screens->slots[screens->slot_of_colour[first_plane_of_set[s]]];
    TypeInfo info;
    if (!values.rows || !Type(values.type, &info)) return kCompileBad;
    CompiledScreen& c = out->sets[s];
    const std::uint64_t cells = std::uint64_t{m.cells_across} * m.cells_down;
    int error = 0;
    c.byte_table = static_cast<std::uint8_t*>(WorkAllocate(memory, cells * 256, false, &error));
    if (!c.byte_table) return error;
    c.patterns_per_cell = info.patterns_per_cell;
    c.pattern_table = static_cast<std::uint32_t*>(
        WorkAllocate(memory, cells * info.patterns_per_cell * sizeof(std::uint32_t), false, &error));
    if (!c.pattern_table) return error;
    // The table serves a matrix whose thresholds all lie below its bound.
    const std::uint32_t* const first = m.thresholds;
    const bool small = std::all_of(first, first + cells * kCellPixels, [](std::uint32_t t) { return t < kTableThresholds; });
    const KindTable table = small ? MakeKindTable(values.rows, info, last_level) : KindTable{};
    for (std::uint64_t cell = 0; cell < cells; ++cell) {
      if (!CompileCell(m.thresholds + cell * kCellPixels, m.slots + cell * kCellPixels, values.rows, values.type,
                       info, last_level, table, c.byte_table + cell * 256,
                       c.pattern_table + cell * info.patterns_per_cell)) {
        return kCompileBad;
      }
    }
    c.cells_across = m.cells_across, c.cell_rows = m.cells_down;
    c.cell_width = m.cell_width, c.cell_height = m.cell_height;
    c.column_shift = m.stagger_x, c.row_shift = m.stagger_s;
  }
  for (int p = 0; p < plane_count; ++p) out->start_offset[p] = screens->start_offset[p];
  return 0;
}

}  // namespace zel::dotscreen
