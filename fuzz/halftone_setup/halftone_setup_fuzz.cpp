// What a colour job's set-up reads from outside: the curve set a
// calibration file brings (tag 560), the dot-size tables, the colour table
// resources and the layer and ink weight tables of the compensation.
//   byte 0 % 4: 0 curve set, 1 dot-size table, 2 colour table, 3 layer and
//   ink weight tables
//   dot-size table: byte 1 the ink set, byte 2 the output bit code
//   colour table: byte 1 bit 0 monochrome, bit 1 tone mode 2, bit 2 source
//   mode 1; byte 2 the scale factor / 8
//   compensation: byte 1 the layer table's length, byte 2 % 4 + 1 the number
//   of switch values, bytes 3-5 the values, then the layer table and the ink
//   weight table
// A malformed input is refused with the part's code and changes nothing it
// promises to keep; the work memory gives everything back. The tables may
// come packed, as the table library stores them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/colour/colour_table.h"
#include "printdata/dotscreen/dots/dot_size_record.h"
#include "printdata/dotscreen/dots/level_curves.h"
#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/tables/table_unpacker.h"

namespace {

using namespace zel::dotscreen;

constexpr std::size_t kMaxInput = 1 << 20;
// Re-sampling a large table only takes time; such tables are parsed only.
constexpr std::size_t kMaxScaledEntries = 20000;
// Likewise a packed table that unpacks to megabytes (a few header bytes may
// ask for that) only takes time; sizes above the unpacker's limit still go
// in, to be refused.
constexpr std::uint32_t kMaxFuzzUnpacked = 1u << 20;

bool UnpacksOnlySlowly(const std::uint8_t* table, std::size_t size) {
  if (size < 16 || std::memcmp(table, kPackedSignature, sizeof kPackedSignature) != 0) return false;
  const std::uint32_t unpacked = table[12] | table[13] << 8 | table[14] << 16 | static_cast<std::uint32_t>(table[15]) << 24;
  return unpacked > kMaxFuzzUnpacked && unpacked <= kMaxUnpackedSize;
}

// A record of the ink set with identity curves and one dot table of rows
// rising by 16 per level.
DotSizeRecord* IdentityRecord(WorkMemory* memory, const ColourOrder& order) {
  int error = 0;
  auto* record = WorkNew<DotSizeRecord>(memory, &error);
  FUZZ_CHECK(record != nullptr);
  auto* rows = static_cast<DotRow*>(WorkAllocate(memory, sizeof(DotRow) * 256 * kMaxDotTables, true, &error));
  FUZZ_CHECK(rows != nullptr);
  record->table_count = 1;
  record->plane_count = static_cast<std::uint32_t>(order.count);
  for (std::int32_t p = 0; p < order.count; ++p) {
    record->planes[p].colour_code = order.codes[p];
    for (std::uint32_t i = 0; i < 256; ++i) record->planes[p].curve[i] = i * 256;
  }
  for (int t = 0; t < kMaxDotTables; ++t) record->tables[t].rows = rows + 256 * t;
  record->tables[0].full_dot = 4080;
  record->tables[0].size_count = 1;
  record->tables[0].size_values[0] = 1;
  for (std::uint32_t r = 0; r < 256; ++r) rows[r].size[0] = r * 16;
  return record;
}

void CurveSetInput(WorkMemory* memory, const std::uint8_t* data, std::size_t size) {
  ColourOrder order{};
  FUZZ_CHECK(MakeColourOrder(16, 0, &order) == 0);  // ten planes
  DotSizeRecord* record = IdentityRecord(memory, order);
  if (!ApplyCurveSet(record, data, size, true)) {
    for (std::int32_t p = 0; p < order.count; ++p)
      for (std::uint32_t i = 0; i < 256; ++i) FUZZ_CHECK(record->planes[p].curve[i] == i * 256);
    return;
  }
  FUZZ_CHECK(CurveSetSize(data) <= size);
  for (std::int32_t p = 0; p < order.count; ++p)
    for (std::uint32_t v : record->planes[p].curve) FUZZ_CHECK(v <= 255 * 256);
}

void DotSizeInput(WorkMemory* memory, std::uint8_t ink_set, std::uint8_t bits, const std::uint8_t* data,
                  std::size_t size) {
  ColourOrder order{};
  if (MakeColourOrder(ink_set % 29, ink_set / 29, &order) != 0) return;
  DotSizeRecord* record = IdentityRecord(memory, order);
  record->table_count = 0;
  if (ReadDotSizeTables(record, data, size, order, BlockDotTableCallbacks()) != 0) return;
  if (ReduceForOneBit(record, bits, 256) == 0) return;
  FUZZ_CHECK(record->table_count >= 1 && record->table_count <= static_cast<std::uint32_t>(kMaxDotTables));
  FUZZ_CHECK(record->class_count <= 5);
  for (std::int32_t p = 0; p < order.count; ++p) FUZZ_CHECK(record->planes[p].dot_table < record->table_count);
  for (std::uint32_t t = 0; t < record->table_count; ++t)
    FUZZ_CHECK(record->tables[t].size_count <= static_cast<std::uint32_t>(kMaxDotSizes));
}

void ColourTableInput(WorkMemory* memory, std::uint8_t flags, std::uint8_t factor, const std::uint8_t* data,
                      std::size_t size) {
  SourceSettings settings{};
  settings.gamma = -1;
  settings.document_type = (flags & 2) ? 2 : 6;
  settings.source_mode = (flags & 4) ? 1 : 0;
  int error = 0;
  if (flags & 2) {
    settings.tone_record = WorkNew<ToneRecord>(memory, &error);
    FUZZ_CHECK(settings.tone_record != nullptr);
  }
  auto* record = WorkNew<ColourTableRecord>(memory, &error);
  FUZZ_CHECK(record != nullptr);
  const std::int32_t colour = (flags & 1) ? 0 : 3;
  const int rc = ParseColourTable(data, size, &settings, colour, memory, record);
  if (rc != 0) {
    FUZZ_CHECK(rc == kNvhtColourTable || rc == kNvhtNoParameterRow);
    return;
  }
  FUZZ_CHECK(record->table != nullptr);
  FUZZ_CHECK(record->output_count >= 1 && record->output_count <= kMaxTableOutputs);
  std::size_t entries = static_cast<std::size_t>(record->output_count);
  for (int a = 0; a < 3; ++a) {
    FUZZ_CHECK(record->nodes[a] >= 2 && record->nodes[a] <= kMaxTableNodes);
    entries *= static_cast<std::size_t>(record->nodes[a]);
  }
  if (entries > kMaxScaledEntries) return;
  const int scaled = ScaleColourTable(record, &settings, factor * 8, 0, memory);
  FUZZ_CHECK(scaled == 0 || scaled == kNvhtColourTable || scaled == kNvhtMissing);
  // A four-dimensional table keeps its values and is scaled where it is used.
  if (scaled == 0 && record->dimensions == 4) FUZZ_CHECK(record->scale_a == static_cast<std::uint32_t>(factor * 8));
  if (scaled == 0 && record->dimensions == 3 && record->gray_axis && record->gray_axis->values &&
      record->gray_axis->value_format == 0 && factor * 8 != 1024) {
    const std::size_t count =
        static_cast<std::size_t>(record->gray_axis->level_count) * record->gray_axis->values_per_level;
    for (std::size_t i = 0; i < count; ++i) FUZZ_CHECK(record->gray_axis->values[i] <= 4079);
  }
}

void CompensationInput(WorkMemory* memory, const std::uint8_t* data, std::size_t size) {
  if (size < 5) return;
  const std::size_t layer_size = std::min<std::size_t>(data[0], size - 5);
  if (UnpacksOnlySlowly(data + 5, layer_size) || UnpacksOnlySlowly(data + 5 + layer_size, size - 5 - layer_size))
    return;
  // The switch values as the tag holds them: the count plus one at [1], the
  // switches from [3] on (up to four; the fourth from the count's byte).
  const std::uint8_t switches[7] = {0, static_cast<std::uint8_t>(2 + data[1] % 4), 0, data[2], data[3], data[4],
                                    static_cast<std::uint8_t>(data[1] >> 2)};
  zel::ResourceBundleWriter writer;
  writer.Add(kTableResourceType, TableResourceId(kLayerTableId),
             std::vector<std::uint8_t>(data + 5, data + 5 + layer_size));
  writer.Add(kTableResourceType, TableResourceId(300),
             std::vector<std::uint8_t>(data + 5 + layer_size, data + size));
  auto bundle = zel::ResourceBundle::FromBytes(writer.Bytes());
  FUZZ_CHECK(bundle != nullptr);
  int error = 0;
  TableSource* tables = OpenTableSource(memory, bundle.get(), &error);
  FUZZ_CHECK(tables != nullptr);
  ColourOrder order{};
  FUZZ_CHECK(MakeColourOrder(3, 0, &order) == 0);
  DotSizeRecord* record = IdentityRecord(memory, order);
  const CurveAdjustInput input{300, switches, nullptr, "0", "M1", &order, 3, 2};
  const int rc = AdjustLevelCurves(record, input, memory, tables);
  // A table stored packed may fail to unpack (or, planar, to reorder); the
  // fetch's code is passed on.
  FUZZ_CHECK(rc == 0 || rc == kNvhtLayerTable || rc == kNvhtInkWeightTable || rc == kNvhtUnpackFailed ||
             rc == kNvhtReorderFailed || rc == kMemoryRefused);
  FUZZ_CHECK(CloseTableSource(tables) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  FUZZ_CHECK(memory != nullptr);
  switch (data[0] % 4) {
    case 0:
      CurveSetInput(memory, data + 1, size - 1);
      break;
    case 1:
      DotSizeInput(memory, data[1], data[2], data + 3, size - 3);
      break;
    case 2:
      ColourTableInput(memory, data[1], data[2], data + 3, size - 3);
      break;
    default:
      CompensationInput(memory, data + 1, size - 1);
      break;
  }
  FUZZ_CHECK(DestroyWorkMemory(memory) == 0);
  return 0;
}
