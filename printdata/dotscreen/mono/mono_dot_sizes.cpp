// The monochrome job's dot-size record: 511 rows per dot table, read by the
// dot-size table reader with the monochrome callbacks.
#include "printdata/dotscreen/mono/mono_level_tables.h"
#include "printdata/dotscreen/mono/mono_parts.h"

namespace zel::dotscreen::mono {

// Each early return sets *status itself or relies on the callee that just failed, and *status
// becomes 0 only after the sizes have been read and reduced.
DotSizeRecord* LoadMonoDotSizes(std::uint32_t smb_table, const ColourOrder& order, std::int32_t output_bits,
                                WorkMemory* memory, TableSource* tables, int* status) {
  if (!status) return nullptr;
  if (!memory) {
    *status = kNvhtMissing;
    return nullptr;
  }
  // The plane loop below indexes record->planes and order.codes by this count, so it has to be in
  // range first.
  if (order.count < 1 || order.count > kMaxPlanes) {
    *status = kNvhtDotSizeTable;
    return nullptr;
  }
  auto* record = WorkNew<DotSizeRecord>(memory, status);
  if (!record) return nullptr;
  // One block serves all dot tables: table t starts 511 * t rows in, so table 2 starts at row
  // 1022.
  auto* rows = static_cast<DotRow*>(
      WorkAllocate(memory, sizeof(DotRow) * kMonoDotRows * kMaxDotTables, true, status));
  if (!rows) return nullptr;
  for (int t = 0; t < kMaxDotTables; ++t) record->tables[t].rows = rows + kMonoDotRows * t;

  std::size_t size = 0;
  const std::uint8_t* table = GetTable(tables, smb_table, status, &size);
  if (!table) return nullptr;
  record->plane_count = static_cast<std::uint32_t>(order.count);
  for (std::int32_t p = 0; p < order.count; ++p) {
    DotSizePlane& plane = record->planes[p];
    plane.colour_code = order.codes[p];
    plane.dot_table = 0;
    // Identity curve in steps of 256: level 255 becomes 65280.
    for (std::uint32_t i = 0; i < kCurveLevels; ++i) plane.curve[i] = i * 256;
  }
  const int read = ReadDotSizeTables(record, table, size, order, MonoDotTableCallbacks());
  // Released before the result is tested, so a failed read gives the table back too.
  ReleaseTable(tables);
  if (read != 0 || record->table_count < 1 || ReduceForOneBit(record, output_bits, kMonoDotRows) == 0) {
    *status = kNvhtDotSizeTable;
    return nullptr;
  }
  *status = 0;
  return record;
}

}  // namespace zel::dotscreen::mono
