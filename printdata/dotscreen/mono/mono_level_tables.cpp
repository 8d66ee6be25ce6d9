/*
 * Fills dot tables from sample data and stretches 256-row tables to 511 rows by putting an
 * averaged row between neighbours. The functions are reached mainly through the callback set that
 * MonoDotTableCallbacks hands to the dot-size table reader. They share the DotSizeRecord, whose
 * rows must already be allocated with 511 per table, because the expansion is done in place.
 */
#include "printdata/dotscreen/mono/mono_level_tables.h"

#include <algorithm>

#include "platform/byte_view.h"

namespace zel::dotscreen::mono {
namespace {

// Fills the last callback slot and always reports failure, so that kind of table is refused.
int Version2NotSupported(DotSizeRecord*, const std::uint8_t*, std::size_t, const ColourOrder*,
                         const DotTableCallbacks*) {
  return 1;
}

std::uint32_t RowSum(const DotRow& row, std::uint32_t columns) {
  std::uint32_t sum = 0;
  for (std::uint32_t c = 0; c < columns; ++c) sum += row.size[c];
  return sum;
}

}  // namespace

const DotTableCallbacks& MonoDotTableCallbacks() {
  static const DotTableCallbacks callbacks{&FillMonoRows, &ReadMonoColumn, &FinishMonoRows, &Version2NotSupported};
  return callbacks;
}

int FillMonoRows(DotSizeRecord* record, const DotLoaderDescriptor* loader, std::uint32_t row_count) {
  if (!record || !loader || loader->layout > 1) return 1;
  if (row_count == 512) row_count = kMonoDotRows;
  row_count = std::min(row_count, kMonoDotRows);
  const std::uint32_t tables = std::min<std::uint32_t>(record->table_count, kMaxDotTables);
  for (std::uint32_t t = 0; t < tables; ++t) {
    DotTable& table = record->tables[t];
    const auto& source = loader->tables[t];
    const std::uint32_t width = source.sample_width;
    const std::uint32_t n = std::min<std::uint32_t>(table.size_count, kMaxDotSizes);
    if (!source.samples || !table.rows || (width != 1 && width != 2)) return 1;
    // The size is checked before any sample is read; a descriptor with a null end skips the check.
    const std::size_t needed = static_cast<std::size_t>(row_count) * n * width;
    if (loader->end && (loader->end < source.samples || static_cast<std::size_t>(loader->end - source.samples) < needed))
      return 1;
    for (std::uint32_t i = 0; i < row_count * n; ++i) {
      const std::uint8_t* p = source.samples + static_cast<std::size_t>(i) * width;
      const std::uint32_t value = width == 1 ? p[0] : LoadLe16(p);
      // With layout 0 and 3 sizes per row, value 7 goes to row 2, column 1. With no sizes the loop
      // never runs, so nothing is divided by zero.
      const std::uint32_t r = loader->layout == 0 ? i / n : i % row_count;
      const std::uint32_t c = loader->layout == 0 ? i % n : i / row_count;
      table.rows[r].size[c] = value;
    }
  }
  return 0;
}

const std::uint8_t* ReadMonoColumn(DotRow* rows, const std::uint8_t* samples, std::uint32_t count,
                                   std::uint32_t column, std::uint32_t stride) {
  // A column that does not fit is ignored and the sample pointer comes back unmoved.
  if (column >= kMaxDotSizes) return samples;
  count = std::min(count, kMonoDotRows);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = samples + static_cast<std::size_t>(i) * stride;
    rows[i].size[column] = LoadLe16(p);
  }
  return samples + static_cast<std::size_t>(count) * stride;
}

void ExpandTo511(DotRow* rows, std::uint32_t columns) {
  columns = std::min<std::uint32_t>(columns, kMaxDotSizes);
  rows[510] = rows[255];
  // Going downwards keeps sources intact: step i writes rows 2i and 2i + 1, which no later step
  // reads. The copies matter at i = 0, where rows 0 and 1 are both source and target.
  for (int i = 254; i >= 0; --i) {
    const DotRow old_i = rows[i];
    const DotRow old_next = rows[i + 1];
    DotRow odd{};
    for (std::uint32_t c = 0; c < columns; ++c) odd.size[c] = (old_i.size[c] + old_next.size[c]) >> 1;
    rows[2 * i] = old_i;
    rows[2 * i + 1] = odd;
    // Halving rounds down, which can leave the middle row one short. Between (5, 0) and (4, 1) it
    // is (4, 0), with sum 4 against 5, so row (5, 0) is repeated instead.
    if (RowSum(rows[2 * i], columns) == RowSum(rows[2 * i + 1], columns) + 1) rows[2 * i + 1] = rows[2 * i];
  }
}

// Run once per record: a second pass would take the first 256 expanded rows as input.
int FinishMonoRows(DotSizeRecord* record) {
  if (!record) return 1;
  const std::uint32_t tables = std::min<std::uint32_t>(record->table_count, kMaxDotTables);
  for (std::uint32_t t = 0; t < tables; ++t)
    if (record->tables[t].rows) ExpandTo511(record->tables[t].rows, record->tables[t].size_count);
  return 0;
}

}  // namespace zel::dotscreen::mono
