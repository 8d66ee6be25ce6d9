/*
 * Turns a job's dot rows into value tables on one common scale, with one table per distinct dot
 * table and a map from colour to table, so colours that share a dot table share the work. For the
 * block engine a single call copies, rescales and sums the sizes. The monochrome engine needs two
 * calls in order: the first builds 511-point tables of plain sizes, the second interpolates them
 * for each plane and may then sum them. The ink code check and the level curve inversion stand
 * alone.
 */
#include "printdata/dotscreen/dots/dot_value_tables.h"

namespace zel::dotscreen {
namespace {

// Groups the first n colours' table ids; the number of distinct ids.
std::uint32_t GroupTableIds(const DotSizeRecord& record, std::uint32_t n, std::uint32_t ids[kMaxDotTables],
                            std::uint32_t colour_table[kMaxPlanes]) {
  std::uint32_t distinct = 0;
  for (std::uint32_t c = 0; c < n && c < kMaxPlanes; ++c) {
    const std::uint32_t id = record.planes[c].dot_table;
    std::uint32_t j = 0;
    while (j < distinct && ids[j] != id) ++j;
    if (j == distinct) {
      // An eleventh distinct id has no slot; the 0 makes both callers report kNvhtMissing.
      if (distinct == kMaxDotTables) return 0;
      ids[distinct++] = id;
    }
    // Table ids 3, 3, 5 give ids {3, 5} and colour_table {0, 0, 1}.
    colour_table[c] = j;
  }
  return distinct;
}

// The descriptor of a table id, or null when it has no rows.
const DotTable* Descriptor(const DotSizeRecord& record, std::uint32_t id) {
  // Refusing a zero full_dot here keeps Rescale from dividing by zero.
  if (id >= kMaxDotTables || !record.tables[id].rows || record.tables[id].full_dot == 0) return nullptr;
  return &record.tables[id];
}

// Rounds to nearest, in 64 bits so that the product cannot overflow: 50 with a full dot of 100
// gives (204000 + 50) / 100 = 2040.
void Rescale(DotValue* records, std::uint32_t count, std::uint32_t full) {
  if (full == kFullDotValue) return;
  for (std::uint32_t r = 0; r < count; ++r)
    for (std::uint32_t& v : records[r].v)
      v = static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * kFullDotValue + full / 2) / full);
}

}  // namespace

// Codes are compared plane by plane, so the same inks in another order fail too.
int CheckInkCodes(const DotSizeRecord* record, std::int32_t n, const std::uint32_t* codes) {
  if (!record || !codes || n < 0 || static_cast<std::uint32_t>(n) != record->plane_count || n > kMaxPlanes)
    return kNvhtMissing;
  for (std::int32_t c = 0; c < n; ++c)
    if (record->planes[c].colour_code != codes[c]) return kNvhtMissing;
  return 0;
}

BlockValueTables* CreateBlockValueTables(const DotSizeRecord* record, const OutputDescription* output,
                                         WorkMemory* memory, int* error) {
  if (!error) return nullptr;
  if (!record || !output || !memory) {
    *error = kNvhtMissing;
    return nullptr;
  }
  const std::int32_t kind = output->outputBits;
  if (kind != 1 && kind != 2 && kind != 34 && kind != 66) {
    *error = kNvhtBadCount;
    return nullptr;
  }
  if (record->plane_count >= 11) {
    *error = kNvhtMissing;
    return nullptr;
  }
  auto* set = WorkNew<BlockValueTables>(memory, error);
  if (!set) return nullptr;
  std::uint32_t ids[kMaxDotTables] = {};
  set->distinct = GroupTableIds(*record, record->plane_count, ids, set->colour_table);
  if (set->distinct < 1) {
    *error = kNvhtMissing;
    return nullptr;
  }
  for (std::uint32_t j = 0; j < set->distinct; ++j) {
    const DotTable* source = Descriptor(*record, ids[j]);
    if (!source) {
      *error = kNvhtMissing;
      return nullptr;
    }
    BlockValueTable& table = set->tables[j];
    for (std::uint32_t r = 0; r < 256; ++r)
      for (int s = 0; s < kMaxDotSizes; ++s) table.records[r].v[s] = source->rows[r].size[s];
    // Must come before the sums, which add sizes already rounded one by one.
    Rescale(table.records, 256, source->full_dot);
    const std::uint32_t c = source->size_count;
    for (DotValue& record_value : table.records) {
      std::uint32_t* v = record_value.v;
      // One-bit output gets no running sums: a single size is repeated in the first three columns,
      // two sizes are merged into column 0, and other counts stay as they are.
      if (kind == 1) {
        if (c == 1) {
          v[1] = v[2] = v[0];
        } else if (c == 2) {
          v[0] += v[1];
          v[2] = 0;
        }
      } else {
        // Each step adds the sum just made: {100, 200, 300} becomes {600, 500, 300}. The index is
        // signed so that a single size, starting at -1, skips the loop.
        for (std::int32_t i = static_cast<std::int32_t>(c) - 2; i >= 0; --i) v[i] += v[i + 1];
      }
    }
    table.column_count = c;
  }
  *error = 0;
  return set;
}

int FreeBlockValueTables(BlockValueTables* tables, WorkMemory* memory) {
  if (!tables || !memory) return kNvhtMissing;
  return WorkFree(memory, tables);
}

// The record must hold 511 rows per table, since that many are read. The values stay unsummed,
// because ExpandMonoValueTables has to interpolate the plain sizes first.
MonoValueTables* CreateMonoValueTables(const DotSizeRecord* record, const OutputDescription* output, std::int32_t n,
                                       WorkMemory* memory, int* error) {
  if (!error) return nullptr;
  if (!record || !output || !memory || n < 0 || n > kMaxPlanes) {
    *error = kNvhtMissing;
    return nullptr;
  }
  auto* set = WorkNew<MonoValueTables>(memory, error);
  if (!set) return nullptr;
  std::uint32_t ids[kMaxDotTables] = {};
  set->distinct = GroupTableIds(*record, static_cast<std::uint32_t>(n), ids, set->colour_table);
  if (set->distinct < 1) {
    *error = kNvhtMissing;
    return nullptr;
  }
  for (std::uint32_t j = 0; j < set->distinct; ++j) {
    const DotTable* source = Descriptor(*record, ids[j]);
    if (!source) {
      *error = kNvhtMissing;
      return nullptr;
    }
    MonoValueTable& table = set->tables[j];
    const std::uint32_t c = source->size_count < kMaxDotSizes ? source->size_count : kMaxDotSizes;
    for (std::uint32_t r = 0; r < kMonoPoints; ++r)
      for (std::uint32_t s = 0; s < c; ++s) table.records[r].v[s] = source->rows[r].size[s];
    Rescale(table.records, kMonoPoints, source->full_dot);
    table.column_count = source->size_count;
  }
  return set;
}

// destination needs room for n x 65535 records; colours sharing a table are still expanded
// separately, each into its own plane.
int ExpandMonoValueTables(DotValue* destination, const MonoValueTables* tables, std::int32_t n,
                          std::int32_t output_kind) {
  if (!destination || !tables) return kNvhtMissing;
  for (std::int32_t k = 0; k < n && k < kMaxPlanes; ++k) {
    const std::uint32_t index = tables->colour_table[k];
    if (index >= kMaxDotTables) return kNvhtMissing;
    const MonoValueTable& table = tables->tables[index];
    const std::uint32_t c = table.column_count < kMaxDotSizes ? table.column_count : kMaxDotSizes;
    DotValue* plane = destination + static_cast<std::size_t>(k) * kExpandedRecords;
    for (std::int64_t s = 0; s < 510; ++s) {
      const DotValue& low = table.records[s];
      const DotValue& high = table.records[s + 1];
      for (std::int64_t i = 128 * s; i < 128 * s + 128; ++i) {
        for (std::uint32_t col = 0; col < c; ++col) {
          const std::int64_t t1 = high.v[col], t0 = low.v[col];
          // Signed, so falling values work too. The first record of an interval equals low, and
          // the division rounds towards high: from 0 to 1, the first record gives 0 and the other
          // 127 give 1.
          plane[i].v[col] = static_cast<std::uint32_t>(t1 + ((t1 - t0) * (i - 128 * (s + 1))) / 128);
        }
      }
    }
    // The 510 intervals end at record 65279; one more record repeats it, and the rest are zero in
    // the columns in use.
    plane[65280] = plane[65279];
    for (std::uint32_t i = 65281; i < kExpandedRecords; ++i)
      for (std::uint32_t col = 0; col < c; ++col) plane[i].v[col] = 0;
    if (output_kind == 2) {
      for (std::uint32_t i = 0; i < kExpandedRecords; ++i) {
        std::uint32_t* v = plane[i].v;
        // v[0] goes first, while v[1] is still a plain size: {10, 20, 30} becomes {60, 50, 30}.
        v[0] = v[0] + v[1] + v[2];
        v[1] = v[1] + v[2];
      }
    }
  }
  return 0;
}

// A single pass in which k only moves forward, hence the need for ascending nodes. With nodes 0,
// 100, 255, level 50 gives 256 + (50 - 100) x 256 / 100 = 128, halfway to node 1.
int InvertLevelCurve(std::uint32_t output[256], const std::uint8_t* nodes, std::size_t node_count) {
  if (!output || !nodes || node_count == 0) return 1;
  std::size_t k = 0;
  for (std::int32_t i = 0; i < 256; ++i) {
    // Nodes at or below a level already passed (repeated positions) are skipped.
    while (k + 1 < node_count && nodes[k] < i) ++k;
    if (nodes[k] == i) {
      output[i] = static_cast<std::uint32_t>(256 * k);
      if (k + 1 < node_count) ++k;
    } else if (nodes[k] > i && k > 0) {
      // k has only moved past nodes below level i, so the divisor is positive.
      const std::int32_t below = nodes[k - 1];
      output[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(256 * k) +
                                             ((i - nodes[k]) * 256) / (nodes[k] - below));
    } else {
      // Before the first node or beyond the last one.
      output[i] = static_cast<std::uint32_t>(nodes[k] > i ? 0 : 256 * k);
    }
  }
  return 0;
}

}  // namespace zel::dotscreen
