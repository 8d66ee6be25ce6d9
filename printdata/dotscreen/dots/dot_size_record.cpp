/*
 * Turns a binary dot size table, in one of four stored versions, into a record that gives, per
 * table and tone level, the sizes of the available dots. The maker allocates the record and its
 * row storage, fills in plane colours and default curves, then hands the raw bytes to the version
 * switch. The chosen reader checks the header, assigns a dot table to the planes and passes sample
 * positions to the loader callbacks, which copy them into the 256-row tables. Those callbacks rely
 * on the row pointers and size counts being set beforehand. A last step can cut three-size tables
 * down to one size for one-bit output.
 */
#include "printdata/dotscreen/dots/dot_size_record.h"

#include <vector>

#include "platform/byte_view.h"

namespace zel::dotscreen {
namespace {

constexpr std::uint8_t kSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
// Rows kept in memory per dot table, whatever number the stored table has.
constexpr std::uint32_t kRows = 256;
constexpr int kFailed = 1;  // any fault of a table; reported as 15

// Sections of a version-5 table.
struct Section {
  std::uint32_t count = 0;
  std::uint32_t item_size = 0;
  std::uint64_t items = 0;  // offset of the first item
  int occurrences = 0;
};

// Mode 0 scales 255 and mode 1 fills all the lower bits: with shift 8 they give 65280 and 65535. A
// shift below 24 keeps 256 << shift inside 32 bits. On a refused pair the result is 0, so callers
// must test ok and not the value.
std::uint32_t FullDotOf(std::uint32_t shift, std::uint32_t mode, bool* ok) {
  *ok = shift < 24 && mode <= 1;
  if (!*ok) return 0;
  return mode == 0 ? 255u << shift : (256u << shift) - 1u;
}

// Row loader of versions 2 to 4: 256 rows, skipping every second stored
// row when 512 are stored.
int LoadRows256(DotSizeRecord* record, const DotLoaderDescriptor* loader, std::uint32_t row_count) {
  if (!record || !loader) return kFailed;
  // With 512 stored rows, row r comes from stored row 2r; with any other count the first 256 rows
  // are taken.
  const std::uint32_t step = row_count == 512 ? 2 : 1;
  for (std::uint32_t t = 0; t < record->table_count && t < kMaxDotTables; ++t) {
    const auto& source = loader->tables[t];
    DotTable& table = record->tables[t];
    if (!source.samples || !table.rows) return kFailed;
    const std::uint32_t w = source.sample_width;
    const std::uint32_t n = table.size_count;
    // The last sample read must lie inside the table.
    const std::uint64_t span = static_cast<std::uint64_t>(row_count) * n * w;
    // The order matters: a start beyond the end would make the difference negative, and the
    // unsigned cast would turn that into a huge allowance. The span counts the skipped rows too.
    if (source.samples > loader->end || span > static_cast<std::uint64_t>(loader->end - source.samples))
      return kFailed;
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < n; ++c) {
        // Layout 0 stores row after row, layout 1 column after column. With 512 rows, 2 sizes, r =
        // 3 and c = 1 the index is 6 x 2 + 1 = 13 in layout 0 and 1 x 512 + 6 = 518 in layout 1.
        const std::uint64_t index = loader->layout == 0
                                        ? static_cast<std::uint64_t>(r * step) * n + c
                                        : static_cast<std::uint64_t>(c) * row_count + r * step;
        const std::uint8_t* p = source.samples + index * w;
        table.rows[r].size[c] = w == 1 ? p[0] : LoadLe16(p);
      }
    }
  }
  return 0;
}

// Fills one column of the rows from 16-bit samples lying stride bytes apart and returns the
// position after the column. It makes no bounds check, so the caller must have checked the whole
// column first.
const std::uint8_t* ReadColumn256(DotRow* rows, const std::uint8_t* samples, std::uint32_t level_count,
                                  std::uint32_t column, std::uint32_t stride) {
  for (std::uint32_t i = 0; i < level_count; ++i) {
    const std::uint8_t* p = samples + static_cast<std::size_t>(i) * stride;
    // Other level counts are scaled onto 256 rows. With 512 levels, levels 6 and 7 both land on
    // row 3 and the later one stays.
    const std::uint32_t row = level_count == kRows ? i : static_cast<std::uint32_t>((i * 256ull) / level_count);
    rows[row].size[column] = LoadLe16(p);
  }
  return samples + static_cast<std::size_t>(level_count) * stride;
}

// Maps the stored width code to bytes per sample and its largest value. An unknown code returns 0
// and leaves full_dot untouched.
std::uint32_t SampleWidthBytes(std::uint32_t code, std::uint32_t* full_dot) {
  if (code == 1) {
    *full_dot = 255;
    return 1;
  }
  if (code == 2) {
    *full_dot = 65535;
    return 2;
  }
  return 0;
}

// Two tables with their own sample widths follow a 32-byte header, table 1 stored before table 0.
// Planes of colour code 0 use table 0 and the others table 1.
int ReadVersion2(DotSizeRecord* record, const std::uint8_t* data, std::size_t size, const ColourOrder* order,
                 const DotTableCallbacks* callbacks) {
  const ByteView v(data, size);
  std::uint32_t n1 = 0, n0 = 0, rows = 0, w1code = 0, w0code = 0;
  if (!v.U8(16, &n1) || !v.U8(17, &n0) || !v.U16(18, &rows) || !v.U8(20, &w1code) || !v.U8(21, &w0code))
    return kFailed;
  // As n0 may not exceed n1, the one limit on n1 bounds both counts.
  if (n1 < n0 || n1 > kMaxDotSizes || rows < kRows) return kFailed;
  std::uint32_t full1 = 0, full0 = 0;
  const std::uint32_t w1 = SampleWidthBytes(w1code, &full1);
  const std::uint32_t w0 = SampleWidthBytes(w0code, &full0);
  if (w1 == 0 || w0 == 0) return kFailed;
  record->table_count = 2;
  record->tables[0].size_count = n0;
  record->tables[0].full_dot = full0;
  record->tables[1].size_count = n1;
  record->tables[1].full_dot = full1;
  for (std::uint32_t p = 0; p < record->plane_count; ++p)
    record->planes[p].dot_table = order->codes[p] == 0 ? 0 : 1;
  DotLoaderDescriptor loader{};
  loader.layout = 0;
  loader.end = data + size;
  // For 256 rows, 3 sizes and 2-byte samples this is 1536, so table 0 starts at byte 1568.
  const std::uint64_t table1_bytes = static_cast<std::uint64_t>(rows) * n1 * w1;
  loader.tables[1] = {w1, v.At(32, 0)};
  // Null when table 1 runs past the data; LoadRows256 refuses a null sample pointer.
  loader.tables[0] = {w0, v.Has(32, table1_bytes) ? data + 32 + table1_bytes : nullptr};
  return callbacks->load_rows(record, &loader, rows);
}

// One dot table serves all planes here. Its size values are stored behind the samples, so their
// position depends on rows, sizes and sample width.
int ReadVersion3(DotSizeRecord* record, const ByteView& v, const DotTableCallbacks& callbacks) {
  std::uint32_t n = 0, rows = 0, bits = 0, shift = 0, mode = 0;
  if (!v.U16(16, &n) || !v.U16(18, &rows) || !v.U16(20, &bits) || !v.U16(22, &shift) || !v.U16(24, &mode))
    return kFailed;
  const std::uint32_t w = bits / 8;
  if (n < 1 || n > kMaxDotSizes || rows < kRows || (w != 1 && w != 2)) return kFailed;
  bool ok = false;
  const std::uint32_t full = FullDotOf(shift, mode, &ok);
  if (!ok) return kFailed;
  record->table_count = 1;
  DotTable& table = record->tables[0];
  table.size_count = n;
  table.full_dot = full;
  // With 256 rows, 3 sizes and 2-byte samples the samples end at 1568, and the first size value is
  // read at 1572.
  const std::uint64_t end = 32 + static_cast<std::uint64_t>(rows) * n * w;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!v.U16(end + 4 + 2 * i, &table.size_values[i])) return kFailed;
  }
  for (std::uint32_t p = 0; p < record->plane_count; ++p) record->planes[p].dot_table = 0;
  DotLoaderDescriptor loader{};
  loader.layout = 0;
  loader.end = v.Data() + v.Size();
  loader.tables[0] = {w, v.At(32, 0)};
  return callbacks.load_rows(record, &loader, rows);
}

// Colour entries of 8 bytes start at byte 48, with the code first and a 32-bit offset to a table
// header at byte 4. Planes that lead to the same offset share one dot table, and tables are
// numbered by first use.
int ReadVersion4(DotSizeRecord* record, const ByteView& v, const ColourOrder& order,
                 const DotTableCallbacks& callbacks) {
  std::uint32_t rows = 0, bits = 0, shift = 0, mode = 0, tables = 0, entries = 0;
  if (!v.U16(18, &rows) || !v.U16(20, &bits) || !v.U16(22, &shift) || !v.U16(24, &mode) || !v.U16(32, &tables) ||
      !v.U16(34, &entries))
    return kFailed;
  if ((bits != 8 && bits != 16) || tables > kMaxDotTables || entries > kMaxDotTables || rows < kRows)
    return kFailed;
  bool ok = false;
  const std::uint32_t full = FullDotOf(shift, mode, &ok);
  if (!ok) return kFailed;
  std::vector<std::uint32_t> codes(entries), offsets(entries);
  for (std::uint32_t e = 0; e < entries; ++e) {
    std::uint32_t code = 0;
    if (!v.U8(48 + 8 * e, &code) || !v.U32(48 + 8 * e + 4, &offsets[e])) return kFailed;
    codes[e] = NormaliseColourCode(code);
  }
  DotLoaderDescriptor loader{};
  loader.layout = 1;
  loader.end = v.Data() + v.Size();
  std::vector<std::uint32_t> distinct;  // sample offsets of the dot tables
  for (std::uint32_t p = 0; p < record->plane_count; ++p) {
    const int e = MatchColourEntry(codes.data(), codes.size(), record->planes[p].colour_code, order.blackSlot >= 0);
    if (e < 0) return kFailed;
    const std::uint64_t header = offsets[e];
    // The samples follow a 96-byte header, and their offset identifies the table in the search
    // below.
    const std::uint64_t samples = header + 96;
    std::uint32_t t = 0;
    while (t < distinct.size() && distinct[t] != samples) ++t;
    // Not found, so t is the next free number. Planes with offsets A, B, A, C get tables 0, 1, 0
    // and 2, and A is loaded once.
    if (t == distinct.size()) {
      if (t >= kMaxDotTables || !v.Has(samples, 0)) return kFailed;
      std::uint32_t n = 0;
      if (!v.U16(header + 8, &n) || n < 1 || n > kMaxDotSizes) return kFailed;
      DotTable& table = record->tables[t];
      table.size_count = n;
      table.full_dot = full;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (!v.U16(header + 32 + 4 * i, &table.size_values[i])) return kFailed;
        // Stored values are ten times the kept ones; the division drops the remainder, so 215
        // becomes 21.
        table.size_values[i] /= 10;
      }
      loader.tables[t] = {bits / 8, v.At(samples, 0)};
      distinct.push_back(static_cast<std::uint32_t>(samples));
    }
    record->planes[p].dot_table = t;
  }
  if (distinct.empty()) return kFailed;
  record->table_count = static_cast<std::uint32_t>(distinct.size());
  return callbacks.load_rows(record, &loader, rows);
}

// Section directory of a version-5 table; false when it breaks a rule.
bool ReadSections(const ByteView& v, std::uint64_t at, Section sections[6]) {
  std::uint32_t count = 0;
  // Four to six sections are accepted, as kinds 0 to 3 are required and 4 and 5 may be absent.
  if (!v.U8(at, &count) || count >= 7 || count < 4) return false;
  ++at;
  for (std::uint32_t s = 0; s < count; ++s) {
    std::uint32_t kind = 0, items = 0, item_size = 0;
    if (!v.U8(at, &kind) || !v.U8(at + 1, &items) || !v.U8(at + 2, &item_size)) return false;
    at += 3;
    const std::uint64_t bytes = static_cast<std::uint64_t>(items) * item_size;
    if (!v.Has(at, bytes)) return false;
    // A section of a higher kind is stepped over, but its bytes must still lie inside the table.
    if (kind <= 5) {
      // Items of kind 0 carry a colour code byte before their 32-bit offset; the other kinds hold
      // the offset alone.
      if (item_size != (kind == 0 ? 5u : 4u)) return false;
      Section& section = sections[kind];
      section.count = items;
      section.item_size = item_size;
      section.items = at;
      ++section.occurrences;
    }
    at += bytes;
  }
  for (int kind = 0; kind <= 3; ++kind)
    if (sections[kind].occurrences != 1) return false;
  return true;
}

// Fetches the offset an item points to, not the content found there. In a section of 5-byte items
// starting at 100, item 2 has its offset at 100 + 10 + 1 = 111. An absent section has count 0, so
// any index into it is refused.
bool Item(const ByteView& v, const Section& s, std::uint32_t index, std::uint32_t* offset) {
  return index < s.count && v.U32(s.items + static_cast<std::uint64_t>(index) * s.item_size + (s.item_size == 5 ? 1 : 0),
                                  offset);
}

// Resolves the planes first, through colour entry, table index and optional curve, then loads the
// tables. Codes 13 to 23 tell apart broken links between sections; MakeDotSizeRecord reports them
// all as one status.
int ReadVersion5(DotSizeRecord* record, const ByteView& v, const ColourOrder& order,
                 const DotTableCallbacks& callbacks) {
  std::uint32_t directory = 0, rows = 0, classes = 0;
  if (!v.U32(12, &directory) || !v.U16(16, &rows) || !v.U8(18, &classes)) return kFailed;
  if (rows != kRows || classes > 5) return kFailed;
  record->class_count = classes;
  Section sections[6];
  if (!ReadSections(v, directory, sections)) return kFailed;
  const Section& colours = sections[0];
  const Section& class_sets = sections[1];
  const Section& checks = sections[2];
  const Section& tables = sections[3];
  const Section& formats = sections[4];
  const Section& curves = sections[5];
  if (tables.count > kMaxDotTables || colours.count > kMaxDotTables) return kFailed;
  std::uint32_t check_at = 0, check = 0;
  if (checks.count != 1 || !Item(v, checks, 0, &check_at) || !v.U8(check_at, &check) || check != 1) return kFailed;

  std::vector<std::uint32_t> codes(colours.count);
  for (std::uint32_t e = 0; e < colours.count; ++e) {
    std::uint32_t code = 0;
    if (!v.U8(colours.items + 5ull * e, &code)) return kFailed;
    codes[e] = NormaliseColourCode(code);
  }
  for (std::uint32_t p = 0; p < record->plane_count; ++p) {
    DotSizePlane& plane = record->planes[p];
    const int e = MatchColourEntry(codes.data(), codes.size(), plane.colour_code, order.blackSlot >= 0);
    if (e < 0) return kFailed;
    std::uint32_t entry_at = 0, table_index = 0, curve_index = 0;
    if (!Item(v, colours, static_cast<std::uint32_t>(e), &entry_at) || !v.U8(entry_at, &table_index) ||
        !v.U8(entry_at + 1, &curve_index))
      return kFailed;
    if (table_index >= tables.count) return kFailed;
    plane.dot_table = table_index;
    // 0xFF means no curve of its own: the plane keeps the one already in the record, which
    // MakeDotSizeRecord presets to a straight ramp.
    if (curve_index == 0xFF) continue;
    std::uint32_t curve_at = 0, format_index = 0, curve_table = 0;
    if (curve_index >= curves.count || !Item(v, curves, curve_index, &curve_at)) return 13;
    if (!v.U8(curve_at, &format_index) || !v.U8(curve_at + 1, &curve_table)) return kFailed;
    // A curve names the dot table it belongs to, which must be the one this plane uses.
    if (curve_table != table_index) return 14;
    std::uint32_t format_at = 0, third = 0, depth = 0;
    if (format_index >= formats.count || !Item(v, formats, format_index, &format_at)) return 15;
    if (!v.U8(format_at + 2, &third) || !v.U8(format_at + 3, &depth)) return kFailed;
    if (third != 2) return 17;
    for (std::uint32_t i = 0; i < kCurveLevels; ++i) {
      std::uint32_t value = 0;
      if (!v.U16(curve_at + 2 + 2ull * i, &value)) return kFailed;
      // Brings values to a depth of 8, the scale of the default ramp: 3 at depth 4 becomes 48, and
      // 1023 at depth 10 becomes 255. Shifting a 32-bit value by 32 or more is undefined in C++,
      // hence the explicit 0.
      if (depth < 8)
        value <<= (8 - depth);
      else if (depth > 8)
        value = depth - 8 >= 32 ? 0 : value >> (depth - 8);
      plane.curve[i] = value;
    }
  }

  record->table_count = tables.count;
  for (std::uint32_t t = 0; t < tables.count; ++t) {
    std::uint32_t table_at = 0, class_set = 0, n = 0, check_index = 0;
    if (!Item(v, tables, t, &table_at) || !v.U8(table_at + 2, &class_set) || !v.U8(table_at + 3, &n) ||
        !v.U8(table_at + 4, &check_index))
      return kFailed;
    if (class_set >= class_sets.count) return 18;
    if (check_index >= checks.count) return 19;
    if (n >= 7) return 20;
    std::uint32_t set_at = 0, set_kind = 0, full = 0, m = 0;
    if (!Item(v, class_sets, class_set, &set_at) || !v.U8(set_at, &set_kind)) return kFailed;
    if (set_kind != 2) return 21;
    if (!v.U16(set_at + 1, &full) || !v.U8(set_at + 3, &m)) return kFailed;
    if (m >= 7) return 22;
    DotTable& table = record->tables[t];
    table.full_dot = full;
    table.size_count = n;
    const std::uint64_t columns_at = table_at + 6;
    const std::uint64_t column_bytes = kRows * 2ull;
    // Behind a 6-byte head come n columns of 512 bytes, then one class byte per column. For a
    // table at 1000 with n = 3 the columns start at 1006 and the class bytes at 2542.
    const std::uint64_t classes_at = columns_at + column_bytes * n;
    for (std::uint32_t j = 0; j < n; ++j) {
      std::uint32_t c = 0;
      if (!v.U8(classes_at + j, &c)) return kFailed;
      if (c >= m) return 23;
      // With a class count of 1 to 5 the columns keep their stored order; with 0 the class number
      // picks the column, so of two columns with the same class the later one stays.
      const std::uint32_t out = (classes >= 1 && classes <= 5) ? j : c;
      if (out >= kMaxDotSizes) return kFailed;
      std::uint32_t weight = 0;
      if (!v.U16(set_at + 4 + 6ull * c, &weight)) return kFailed;
      table.size_values[out] = weight / 10;
      // Asking for the full column length here is the bounds check that ReadColumn256 leaves to
      // its caller.
      const std::uint8_t* samples = v.At(columns_at + column_bytes * j, column_bytes);
      if (!samples) return kFailed;
      callbacks.read_column(table.rows, samples, kRows, out, 2);
    }
  }
  // The finish step is optional, and its result becomes the result of the whole read.
  if (callbacks.finish) return callbacks.finish(record);
  return 0;
}

}  // namespace

// Codes outside the listed ranges collapse to 254, the code MatchColourEntry falls back to, so an
// entry with an unlisted code can serve any plane without a match.
std::uint32_t NormaliseColourCode(std::uint32_t code) {
  if (code <= 17 || (code >= 128 && code <= 133) || (code >= 142 && code <= 144)) return code;
  return 254;
}

// Tries the exact code first, and the first of duplicate entries wins. Codes 12 and 13 with a
// black slot then take the entry for code 0 and do not go on to 254. A result of -1 makes the
// readers refuse the table.
int MatchColourEntry(const std::uint32_t* entry_codes, std::size_t count, std::uint32_t plane_code,
                     bool black_slot) {
  auto find = [&](std::uint32_t wanted) {
    for (std::size_t e = 0; e < count; ++e)
      if (entry_codes[e] == wanted) return static_cast<int>(e);
    return -1;
  };
  const int e = find(plane_code);
  if (e >= 0) return e;
  if ((plane_code == 12 || plane_code == 13) && black_slot) return find(0);
  return find(254);
}

const DotTableCallbacks& BlockDotTableCallbacks() {
  static const DotTableCallbacks callbacks{LoadRows256, ReadColumn256, nullptr, ReadVersion2};
  return callbacks;
}

// Expects the record's plane count, colour codes and row pointers to be set. A failing read can
// leave the record partly filled, so its contents count only when 0 is returned.
int ReadDotSizeTables(DotSizeRecord* record, const std::uint8_t* table, std::size_t size, const ColourOrder& order,
                      const DotTableCallbacks& callbacks) {
  if (!record || !table) return kFailed;
  const ByteView v(table, size);
  if (!v.Equals(4, kSignature, 4)) return kFailed;
  std::uint32_t version = 0;
  if (!v.U32(8, &version)) return kFailed;
  switch (version) {
    case 2:
      return callbacks.read_version2 ? callbacks.read_version2(record, table, size, &order, &callbacks) : kFailed;
    case 3:
      return ReadVersion3(record, v, callbacks);
    case 4:
      return ReadVersion4(record, v, order, callbacks);
    case 5:
      return ReadVersion5(record, v, order, callbacks);
    default:
      return kFailed;
  }
}

// Returns 1 on success and 0 on failure, the reverse of the readers. Output whose low four bits
// are not 1 passes unchanged. A failure at a later table leaves earlier ones already reduced.
int ReduceForOneBit(DotSizeRecord* record, std::int32_t output_bits, std::uint32_t row_count) {
  if (!record) return 0;
  if ((output_bits & 0xF) != 1) return 1;
  for (std::uint32_t t = 0; t < record->table_count && t < kMaxDotTables; ++t) {
    DotTable& table = record->tables[t];
    if (table.size_count == 1) continue;
    if (table.size_count != 3 || !table.rows) return 0;
    for (std::uint32_t r = 0; r < row_count; ++r) {
      DotRow& row = table.rows[r];
      // Keeps the third size: 10, 20, 30 becomes 30, 0, 0. The new row is built in full before it
      // is assigned, so size[2] is read before it is cleared.
      row = DotRow{{row.size[2], 0, 0, 0, 0, 0}};
    }
    table.size_values[0] = table.size_values[2];
    table.size_count = 1;
  }
  return 1;
}

// Status is the channel for errors, so without it nothing is attempted. Record and rows both come
// from the work memory, and no failure path here gives them back.
DotSizeRecord* MakeDotSizeRecord(std::uint32_t smb_table, const ColourOrder& order, std::int32_t output_bits,
                                 WorkMemory* memory, TableSource* tables, int* status) {
  if (!status) return nullptr;
  if (!memory) {
    *status = kMemoryBadArgument;
    return nullptr;
  }
  // The count later indexes the record's planes, so it must be in range before anything is filled
  // in.
  if (order.count < 1 || order.count > kMaxPlanes) {
    *status = kNvhtDotSizeTable;
    return nullptr;
  }
  auto* record = WorkNew<DotSizeRecord>(memory, status);
  if (!record) return nullptr;
  auto* rows = static_cast<DotRow*>(WorkAllocate(memory, sizeof(DotRow) * kRows * kMaxDotTables, true, status));
  if (!rows) return nullptr;
  // One block serves all tables; table t owns the 256 rows from row 256 x t on.
  for (int t = 0; t < kMaxDotTables; ++t) record->tables[t].rows = rows + kRows * t;

  std::size_t size = 0;
  const std::uint8_t* table = GetTable(tables, smb_table, status, &size);
  if (!table) return nullptr;
  record->plane_count = static_cast<std::uint32_t>(order.count);
  record->class_count = 0;
  for (std::int32_t p = 0; p < order.count; ++p) {
    DotSizePlane& plane = record->planes[p];
    plane.colour_code = order.codes[p];
    plane.dot_table = 0;
    // The ramp must be in place before reading, since the readers overwrite it just for planes
    // with a stored curve. Level 10 gives 2560.
    for (std::uint32_t i = 0; i < kCurveLevels; ++i) plane.curve[i] = i * 256;
  }
  const int read = ReadDotSizeTables(record, table, size, order, BlockDotTableCallbacks());
  // The samples have been copied into the rows by now, so the source table can be released whether
  // or not the read succeeded.
  ReleaseTable(tables);
  // The reduction runs only after a successful read, as it relies on the table and size counts set
  // there.
  if (read != 0 || ReduceForOneBit(record, output_bits, kRows) == 0) {
    *status = kNvhtDotSizeTable;
    return nullptr;
  }
  *status = 0;
  return record;
}

}  // namespace zel::dotscreen
