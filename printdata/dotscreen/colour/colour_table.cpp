/*
 * Turns a tagged colour resource into a look-up table record and applies the job's adjustments to
 * it. CreateColourTable allocates the record, and in tone mode 2 a tone record as well, fetches
 * the resource and hands its bytes to ParseColourTable. The parser works in two steps: it walks
 * the entry list noting where the blocks lie, then allocates memory and copies them, so the order
 * of the entries doesn't matter. ScaleColourTable runs on a finished record and reads the tone
 * record through the same settings, so both must come from the same source.
 */
#include "printdata/dotscreen/colour/colour_table.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_view.h"
#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/colour/tone_adjust.h"
#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {
namespace {

constexpr std::int32_t kToneModeTwo = 2;

bool IsTag(const ByteView& v, std::uint64_t at, const char* tag) { return v.Equals(at, tag, 4); }

// What the walk over the entries found, with -1 for an absent block. clut is the offset of the
// table data behind its header; the other offsets point at the start of their block.
struct Blocks {
  bool encd = false;
  std::uint32_t value_format = 0;
  std::uint32_t gray_format = 0;
  std::int64_t clut = -1;
  std::int64_t mlut = -1;
  std::int64_t egry = -1;
  std::int64_t cgry = -1;
  std::int64_t gmcn = -1;
};

// Reads the "clut" header into the record; the offset of its data, or -1.
std::int64_t ReadClut(const ByteView& v, std::uint64_t at, ColourTableRecord* r, std::uint64_t* table_size) {
  std::uint32_t dims = 0, k = 0;
  std::uint32_t nodes[4] = {};
  if (!v.U8(at + 4, &dims) || !v.U8(at + 5, &k) || !v.U8(at + 7, &nodes[0]) || !v.U8(at + 8, &nodes[1]) ||
      !v.U8(at + 9, &nodes[2]))
    return -1;
  if ((dims != 3 && dims != 4) || k < 1 || k > kMaxTableOutputs) return -1;
  // A four-dimensional table has one more node count here, which moves all that follows by one
  // byte.
  std::uint64_t p = at + 10;
  if (dims == 4 && !v.U8(p++, &nodes[3])) return -1;
  // Interpolation needs a cell with a lower and an upper node, hence at least two per axis; the
  // upper limit is the room in node_values.
  for (std::uint32_t a = 0; a < dims; ++a)
    if (nodes[a] < 2 || nodes[a] > kMaxTableNodes) return -1;
  r->dimensions = static_cast<std::int32_t>(dims);
  r->output_count = static_cast<std::int32_t>(k);
  for (std::uint32_t i = 0; i < k; ++i) {
    if (!v.U8(p + i, &r->ink_codes[i])) return -1;
  }
  p += k;
  std::uint64_t points = 1;
  for (std::uint32_t a = 0; a < dims; ++a) {
    const std::uint8_t* values = v.At(p, nodes[a]);
    if (!values) return -1;
    // The record has room for three axes. The fourth one's positions are stepped over, but its
    // node count still enters the table size.
    if (a < 3) {
      r->nodes[a] = static_cast<std::int32_t>(nodes[a]);
      std::memcpy(r->node_values[a], values, nodes[a]);
    }
    p += nodes[a];
    // Three axes of 9 nodes and 4 outputs give 729 * 4 = 2916 bytes. Even 64 nodes on four axes
    // with 16 outputs stay far inside 64 bits.
    points *= nodes[a];
  }
  *table_size = points * k;
  return v.Has(p, *table_size) ? static_cast<std::int64_t>(p) : -1;
}

}  // namespace

int ParseColourTable(const std::uint8_t* data, std::size_t size, SourceSettings* settings,
                     std::int32_t colour_flag, WorkMemory* memory, ColourTableRecord* r) {
  if (!settings || !r || !memory) return kNvhtMissing;
  const ByteView v(data, size);
  std::uint32_t version = 0, entries = 0;
  if (!v.U8(15, &version) || version != '5') return kNvhtColourTable;
  // The entry list starts at byte 24 with 8 bytes per entry, a tag and an offset. The product is
  // taken in 64 bits so that a huge count can't wrap past the size check.
  if (!v.U32(20, &entries) || !v.Has(24, static_cast<std::uint64_t>(entries) * 8)) return kNvhtColourTable;
  const bool colour = colour_flag != 0;
  ToneRecord* tone = settings->tone_record;
  Blocks b;
  std::uint64_t clut_size = 0;
  std::uint32_t mono_nodes = 0;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::uint64_t entry = 24 + 8ull * e;
    std::uint32_t at32 = 0;
    // The result needs no check, since the whole list was found to be inside the resource.
    v.U32(entry + 4, &at32);
    // Widened so that adding a field's position to a large offset can't wrap.
    const std::uint64_t at = at32;
    // Unknown tags, and those of the other colour kind, are passed over. When a tag appears twice
    // the later block replaces the earlier one.
    if (IsTag(v, entry, "encd")) {
      if (!v.U8(at + 4, &b.value_format) || !v.U8(at + 6, &b.gray_format)) return kNvhtColourTable;
      b.encd = true;
    } else if (IsTag(v, entry, "clut") && colour) {
      b.clut = ReadClut(v, at, r, &clut_size);
      if (b.clut < 0) return kNvhtColourTable;
    } else if (IsTag(v, entry, "mlut") && !colour) {
      // Node count n at byte 7, then n positions and n gray values from byte 8. The check here
      // covers both lists for the copies further down.
      if (!v.U8(at + 7, &mono_nodes) || mono_nodes < 2 || mono_nodes > kMaxTableNodes ||
          !v.Has(at + 8, 2ull * mono_nodes))
        return kNvhtColourTable;
      b.mlut = static_cast<std::int64_t>(at);
    } else if ((IsTag(v, entry, "cdbg") && colour) || (IsTag(v, entry, "mdbg") && !colour)) {
      if (!v.U16(at + 4, &r->dot_gain[0]) || !v.U16(at + 6, &r->dot_gain[1])) return kNvhtColourTable;
    } else if (IsTag(v, entry, "gama")) {
      if (!v.U16(at + 4, &r->gamma)) return kNvhtColourTable;
    } else if (IsTag(v, entry, "egry") && colour) {
      b.egry = static_cast<std::int64_t>(at);
    } else if (IsTag(v, entry, "cgry") && colour && tone) {
      b.cgry = static_cast<std::int64_t>(at);
    } else if (IsTag(v, entry, "gmcn") && tone) {
      // Checked during the walk, because the curve is copied later without another test.
      if (!v.Has(at + 6, 256)) return kNvhtColourTable;
      b.gmcn = static_cast<std::int64_t>(at);
    } else if ((IsTag(v, entry, "dncn") || IsTag(v, entry, "hucn")) && tone) {
      std::int32_t* out = IsTag(v, entry, "dncn") ? tone->density : tone->hue;
      for (int i = 0; i < 3; ++i)
        if (!v.S8(at + 4 + i, &out[i])) return kNvhtColourTable;
    } else if (IsTag(v, entry, "chcn") && tone) {
      if (!v.S8(at + 4, &tone->chroma)) return kNvhtColourTable;
    }
  }
  if (!b.encd) return kNvhtColourTable;
  int status = 0;
  // A monochrome table is built as a cube with one output, so later steps can treat it like a
  // colour table.
  if (!colour) {
    if (b.mlut < 0) return kNvhtColourTable;
    const std::uint32_t n = mono_nodes;
    r->dimensions = 3;
    r->output_count = 1;
    std::fill(std::begin(r->ink_codes), std::end(r->ink_codes), 0u);
    for (int a = 0; a < 3; ++a) {
      r->nodes[a] = static_cast<std::int32_t>(n);
      std::memcpy(r->node_values[a], v.At(static_cast<std::uint64_t>(b.mlut) + 8, n), n);
    }
    const std::size_t bytes = static_cast<std::size_t>(n) * n * n;
    r->table = static_cast<std::uint8_t*>(WorkAllocate(memory, bytes, true, &status));
    if (!r->table) return status;
    const std::uint8_t* gray = v.At(static_cast<std::uint64_t>(b.mlut) + 8 + n, n);
    // Entry (i, i, i) of an n-cube lies at i * (n * n + n + 1), the index used here. For n = 3 the
    // step is 13 and the gray values go to entries 0, 13 and 26 of 27.
    for (std::uint32_t i = 0; i < n; ++i) r->table[i * ((n + 1) * n + 1)] = gray[i];
  } else {
    // A colour resource without its look-up table has nothing to separate with.
    if (b.clut < 0) return kNvhtColourTable;
    r->table = static_cast<std::uint8_t*>(WorkAllocate(memory, clut_size, false, &status));
    if (!r->table) return status;
    std::memcpy(r->table, v.At(static_cast<std::uint64_t>(b.clut), clut_size), clut_size);
  }
  r->value_format = b.value_format;

  if (b.egry >= 0) {
    const auto at = static_cast<std::uint64_t>(b.egry);
    std::uint32_t values = 0, levels = 0, parameter = 0, kind = 0;
    if (!v.U8(at + 5, &values) || !v.U8(at + 7, &levels) || !v.U16(at + 8, &parameter) || !v.U8(at + 10, &kind))
      return kNvhtColourTable;
    // One byte per value column is stepped over before the level positions, and the 16-bit values
    // follow those. With 2 values and 3 levels the positions start at byte 16 of the block and the
    // values at byte 19, 12 bytes long.
    const std::uint64_t level_at = at + 14 + values;
    const std::uint64_t values_at = level_at + levels;
    const std::uint64_t count = static_cast<std::uint64_t>(levels) * values;
    if (!v.Has(level_at, levels) || !v.Has(values_at, count * 2)) return kNvhtColourTable;
    auto* gray = WorkNew<GrayAxisRecord>(memory, &status);
    if (!gray) return status;
    gray->kind = static_cast<std::int32_t>(kind);
    gray->level_count = static_cast<std::int32_t>(levels);
    gray->values_per_level = static_cast<std::int32_t>(values);
    gray->parameter = static_cast<std::int32_t>(parameter);
    gray->value_format = b.gray_format;
    // The count came from a single byte, so at most 255 positions go into the 256 places.
    std::memcpy(gray->levels, v.At(level_at, levels), levels);
    if (count > 0) {
      gray->values = static_cast<std::uint32_t*>(WorkAllocate(memory, count * 4, false, &status));
      if (!gray->values) return status;
      for (std::uint64_t i = 0; i < count; ++i) v.U16(values_at + 2 * i, &gray->values[i]);
    }
    r->gray_axis = gray;
  }

  if (tone) {
    if (colour) {
      // A colour source with a tone record must bring its own gray rows, and they are accepted
      // only with source mode 0.
      if (b.cgry < 0) return kNvhtColourTable;
      if (settings->source_mode != 0) return kNvhtNoParameterRow;
      const auto at = static_cast<std::uint64_t>(b.cgry);
      std::uint32_t skip_a = 0, skip_b = 0;
      if (!v.U8(at + 5, &skip_a) || !v.U8(at + 7, &skip_b)) return kNvhtColourTable;
      // One row of outputs for each node of the first axis; AdjustColourTable lays these rows
      // along the table's diagonal.
      const std::uint64_t bytes = static_cast<std::uint64_t>(r->output_count) * r->nodes[0];
      const std::uint8_t* rows = v.At(at + 8 + skip_a + skip_b, bytes);
      if (!rows) return kNvhtColourTable;
      tone->gray_table = static_cast<std::uint8_t*>(WorkAllocate(memory, bytes, false, &status));
      if (!tone->gray_table) return status;
      std::memcpy(tone->gray_table, rows, bytes);
    }
    // FF in byte 0 means no curve. A "gmcn" block overwrites all 256 bytes including this mark, so
    // a curve that itself starts with FF also counts as none.
    tone->tone_curve[0] = 0xFF;
    if (b.gmcn >= 0) std::memcpy(tone->tone_curve, v.At(static_cast<std::uint64_t>(b.gmcn) + 6, 256), 256);
    tone->colour_flag = colour ? 1 : 0;
  }
  return 0;
}

ColourTableRecord* CreateColourTable(SourceSettings* settings, std::uint32_t resource, std::int32_t colour_flag,
                                     WorkMemory* memory, TableSource* tables, int* status) {
  if (!status) return nullptr;
  if (!settings || !memory) {
    *status = kNvhtMissing;
    return nullptr;
  }
  auto* record = WorkNew<ColourTableRecord>(memory, status);
  if (!record) return nullptr;
  // Must come before parsing, which collects the tone blocks only when a tone record exists.
  if (settings->document_type == kToneModeTwo) {
    settings->tone_record = WorkNew<ToneRecord>(memory, status);
    if (!settings->tone_record) return nullptr;
  }
  std::size_t size = 0;
  const std::uint8_t* data = GetTable(tables, resource, status, &size);
  if (!data) return nullptr;
  *status = ParseColourTable(data, size, settings, colour_flag, memory, record);
  if (*status != 0) return nullptr;
  // The record holds copies and no pointers into the resource, so the resource can go now.
  ReleaseTable(tables);
  return record;
}

int ScaleColourTable(ColourTableRecord* record, SourceSettings* settings, std::int32_t factor,
                     std::uint32_t second_value, WorkMemory* memory) {
  if (!record || !settings) return kNvhtMissing;
  if (record->dimensions == 3) {
    // The tone steps come first, so the factor acts on the adjusted values.
    if (int rc = AdjustColourTable(settings, record, memory)) return rc;
    // The factor is in 1/1024, so 1024 changes nothing and -1 stands for no scaling.
    if (factor != 1024 && factor != -1) {
      if (record->value_format > 1) return kNvhtColourTable;
      // Adding 512 rounds to nearest: 201 at factor 512 is 100.5 and becomes 101. 200 at factor
      // 2048 would be 400 and stops at the limit 255.
      const auto scaled = [factor](std::uint32_t v, std::int64_t limit) {
        // A negative factor gives 0, not a wrapped value.
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>((static_cast<std::int64_t>(v) * factor + 512) >> 10, 0, limit));
      };
      const std::size_t bytes = static_cast<std::size_t>(record->output_count) * record->nodes[0] *
                                record->nodes[1] * record->nodes[2];
      for (std::size_t i = 0; i < bytes && record->table; ++i)
        record->table[i] = static_cast<std::uint8_t>(scaled(record->table[i], 255));
      GrayAxisRecord* gray = record->gray_axis;
      if (gray && gray->values) {
        if (gray->value_format > 1) return kNvhtColourTable;
        const std::int64_t limit = gray->value_format == 0 ? 4079 : 255;
        const std::size_t count = static_cast<std::size_t>(gray->level_count) * gray->values_per_level;
        for (std::size_t i = 0; i < count; ++i) gray->values[i] = scaled(gray->values[i], limit);
      }
    }
  } else if (record->dimensions == 4) {
    // The entries of a four-dimensional table stay as they are and the factor is only kept; -1 is
    // stored as 0xFFFFFFFF.
    record->scale_a = static_cast<std::uint32_t>(factor);
  } else {
    return kNvhtColourTable;
  }
  record->scale_b = second_value;
  return 0;
}

}  // namespace zel::dotscreen
