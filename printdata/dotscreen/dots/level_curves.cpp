/*
 * Changes the level curves of a record's planes, either by a ready curve set or by switch values.
 * For switches, the layer table tells which of them act on each dot size of a plane, the ink
 * weight table turns their mean into an ink ratio, and the ratios become a curve that gives the
 * changed ink amount with the dot tables left alone. Switch indexes must be in the planes'
 * adjustment areas before the weights are read, and both before the ratios are formed. Both paths
 * end in ComposeCurve, which works on the curve a plane already has, so repeated calls accumulate.
 */
#include "printdata/dotscreen/dots/level_curves.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/byte_view.h"

namespace zel::dotscreen {
namespace {

constexpr std::uint8_t kLayerSignature[4] = {'H', 'L', '<', 'c'};
constexpr std::uint8_t kInkWeightSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
// Ratio of unchanged ink. A weight w stands for (w + 128) x 256, so weight 128 gives exactly this
// value.
constexpr std::int64_t kReferenceRatio = 65536;
// The limits equal the ratios of weights 0 and 255: 128 x 256 and 383 x 256. They keep the
// straight line of mode 1 within what mode 0 reaches with such weights.
constexpr std::int64_t kLowestRatio = 0x8000;
constexpr std::int64_t kHighestRatio = 0x17F00;

// Switch indexes the layer table gives each plane.
struct PlaneIndexes {
  // Stays false for a plane without a matching entry; its curve is then left alone.
  bool set = false;
  std::uint32_t width = 0;
  std::uint32_t indexes[kMaxDotSizes][2] = {};
};

// What the layer table yields. It holds copies and no views, so it stays valid after the table is
// released.
struct LayerResult {
  bool compensate = false;  // false: the table asks for no compensation
  int version = 0;
  std::uint32_t largest_level_count = 0;  // version 2
  PlaneIndexes planes[kMaxPlanes];
};

// A NUL-terminated text at `at` of at most `limit` characters; false when
// it does not end inside the bytes.
bool ReadText(const ByteView& v, std::uint64_t at, std::size_t limit, std::string_view* text) {
  // The bound is inclusive: a text of exactly limit characters passes if its NUL follows. The view
  // points into the table bytes and must not outlive them.
  for (std::size_t n = 0; n <= limit; ++n) {
    std::uint32_t c = 0;
    if (!v.U8(at + n, &c)) return false;
    if (c == 0) {
      *text = std::string_view(reinterpret_cast<const char*>(v.Data() + at), n);
      return true;
    }
  }
  return false;
}

std::vector<std::uint32_t> PlaneCodes(const DotSizeRecord& record) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t p = 0; p < record.plane_count && p < kMaxPlanes; ++p) codes.push_back(record.planes[p].colour_code);
  return codes;
}

// Version 1 of the layer table.
int ReadLayersV1(const ByteView& v, const CurveAdjustInput& input, const DotSizeRecord& record,
                 std::uint32_t switch_count, LayerResult* out) {
  // The table is a chain of records {length, kind, payload} starting at byte 12, where the length
  // counts its own two bytes and the kind byte. The records are gathered first; the switch indexes
  // are worked out only after the end record has been seen.
  std::uint32_t records = 0;
  if (!v.U16(10, &records)) return kNvhtLayerTable;
  std::uint32_t a = 0, b = 0, c = 0;
  bool have_dimensions = false, have_selection = false, ended = false;
  std::uint32_t selection = 0;
  bool applies = false;
  std::uint32_t width = 0;
  std::vector<std::uint32_t> entry_codes;
  std::vector<std::array<std::uint32_t, 2>> entry_indexes;
  const std::string_view ink_set(input.ink_set_text ? input.ink_set_text : "");
  const std::string_view sixth(input.sixth_text ? input.sixth_text : "");

  std::uint64_t at = 12;
  for (std::uint32_t r = 0; r < records; ++r) {
    if (ended) return kNvhtLayerTable;  // the end record must be the last
    std::uint32_t length = 0, kind = 0;
    // A length under 3 could not even cover the record's own head, so it is refused before the
    // payload is located.
    if (!v.U16(at, &length) || !v.U8(at + 2, &kind) || length < 3 || !v.Has(at, length)) return kNvhtLayerTable;
    const std::uint64_t payload = at + 3;
    const std::uint64_t end = at + length;
    switch (kind) {
      case 0: {
        // a, b and c are the sides of the switch grid: a positions per row, b rows per layer, c
        // layers. Kinds 2 and 3 are checked against them, so this record must come earlier.
        std::uint32_t one = 0;
        if (length != 7 || !v.U8(payload, &one) || one != 1 || !v.U8(payload + 1, &a) || !v.U8(payload + 2, &b) ||
            !v.U8(payload + 3, &c))
          return kNvhtLayerTable;
        have_dimensions = true;
        break;
      }
      case 1:
        if (length != 6 || !v.Equals(payload, "\x02\x00\x01", 3)) return kNvhtLayerTable;
        break;
      case 2:
        // Accepts only the identity list: with c = 3 the record is 6 bytes long and its payload is
        // 0, 1, 2.
        if (!have_dimensions || length != c + 3) return kNvhtLayerTable;
        for (std::uint32_t i = 0; i < c; ++i) {
          std::uint32_t byte = 0;
          if (!v.U8(payload + i, &byte) || byte != i) return kNvhtLayerTable;
        }
        break;
      case 3: {
        std::uint32_t code = 0, entries = 0, w = 0;
        std::string_view text;
        if (!v.U8(payload, &code) || !ReadText(v, payload + 1, 14, &text)) return kNvhtLayerTable;
        std::uint64_t p = payload + 1 + text.size() + 1;
        if (!have_dimensions || !v.U8(p, &entries) || !v.U8(p + 1, &w) || entries > 12 || entries > a ||
            (w != 1 && w != 2))
          return kNvhtLayerTable;
        p += 2;
        // Entries go into local lists first, so a record for another ink set is checked in full
        // but leaves no trace.
        std::vector<std::uint32_t> codes(entries);
        std::vector<std::array<std::uint32_t, 2>> indexes(entries);
        for (std::uint32_t e = 0; e < entries; ++e) {
          std::uint32_t raw = 0;
          if (!v.U8(p, &raw)) return kNvhtLayerTable;
          // Normalised here because MatchColourEntry compares normalised codes.
          codes[e] = NormaliseColourCode(raw);
          for (std::uint32_t k = 0; k < w; ++k) {
            if (!v.U8(p + 1 + k, &indexes[e][k]) || indexes[e][k] > 11) return kNvhtLayerTable;
          }
          p += 1 + w;
        }
        // The reads above are bounded by the table; this check bounds them by the record.
        if (p > end) return kNvhtLayerTable;
        // An empty text fits any ink set text. If several records match, the last one wins.
        if (static_cast<std::int32_t>(code) == input.ink_set_code && (text.empty() || text == ink_set)) {
          applies = true;
          width = w;
          entry_codes = std::move(codes);
          entry_indexes = std::move(indexes);
        }
        break;
      }
      case 4: {
        std::uint32_t count = 0;
        if (!v.U16(payload, &count)) return kNvhtLayerTable;
        std::uint64_t p = payload + 2;
        for (std::uint32_t i = 0; i < count; ++i) {
          std::string_view text;
          std::uint32_t value = 0;
          if (!ReadText(v, p, 255, &text) || !v.U8(p + text.size() + 1, &value)) return kNvhtLayerTable;
          // Here the first matching text wins, unlike the entry lists of kind 3.
          if (!have_selection && text == sixth) {
            have_selection = true;
            selection = value;
          }
          // Steps over the text, its NUL and the value byte.
          p += text.size() + 2;
        }
        if (p > end) return kNvhtLayerTable;
        break;
      }
      case 0xFF:
        ended = true;
        break;
      default:
        return kNvhtLayerTable;
    }
    at = end;
  }
  // Kinds 1, 2 and 3 may be absent; the dimensions, a selection for the sixth text and the end
  // record may not.
  if (!ended || !have_dimensions || !have_selection) return kNvhtLayerTable;
  if (a < 1 || a > 12 || b < 1 || b > 6 || c < 1 || c > 6) return kNvhtLayerTable;
  if (selection == 0xFF) return 0;  // no compensation
  // The selection packs two numbers: 0x21 means row 1, layer 2.
  const std::uint32_t row = selection & 0xF;
  const std::uint32_t layer = selection >> 4;
  if (row > 6 || row >= b) return kNvhtLayerTable;
  // The grid must account for every switch: 4 x 3 x 2 needs exactly 24. This is tested before the
  // ink set, so a mismatch is an error even when no entry list applies.
  if (a * b * c != switch_count) return kNvhtLayerTable;
  if (!applies || width == 0) return 0;
  // The layer half of the selection is used for one-bit output only; otherwise it goes unchecked.
  if ((input.output_bits == 1) && layer >= c) return kNvhtLayerTable;

  out->compensate = true;
  const std::vector<std::uint32_t> planes = PlaneCodes(record);
  const bool black_slot = input.order && input.order->blackSlot >= 0;
  for (std::size_t k = 0; k < planes.size(); ++k) {
    const int e = MatchColourEntry(entry_codes.data(), entry_codes.size(), planes[k], black_slot);
    // A plane without an entry stays unset.
    if (e < 0) continue;
    PlaneIndexes& plane = out->planes[k];
    plane.set = true;
    plane.width = width;
    for (std::uint32_t l = 0; l < c && l < kMaxDotSizes; ++l) {
      // One-bit output takes the selected layer for all sizes; otherwise size l takes layer l.
      // With a = 4, b = 3, row 1 and layer 2, entry index 3 becomes 3 + 4 x (2 x 3 + 1) = 31.
      const std::uint32_t from = input.output_bits == 1 ? layer : l;
      for (std::uint32_t i = 0; i < width; ++i) plane.indexes[l][i] = entry_indexes[e][i] + a * (from * b + row);
    }
  }
  return 0;
}

// Levels per colour of the version-2 layer table, in plane order; empty
// when the output bit code gives no compensation.
std::vector<std::uint32_t> LevelCounts(std::int32_t ink_set, std::int32_t output_bits, std::uint32_t planes) {
  // The listed pairs are tried first. Output codes 1 and 2 then have a general rule, and what
  // remains gets no compensation.
  static constexpr struct {
    std::int32_t ink_set;
    std::int32_t bits;
    std::uint32_t counts[5];  // list order: the 4th colour, then the 1st, 2nd, 3rd, then the rest
  } kRows[] = {
      {11, 34, {3, 5, 5, 3, 0}}, {11, 66, {3, 6, 6, 3, 0}}, {25, 34, {3, 5, 5, 3, 3}},
      {25, 66, {3, 6, 6, 3, 3}}, {28, 34, {3, 5, 5, 3, 3}}, {28, 66, {3, 6, 6, 3, 3}},
  };
  // Planes beyond the fifth keep a count of 0 when a listed row applies.
  std::vector<std::uint32_t> counts(planes, 0);
  for (const auto& row : kRows) {
    if (row.ink_set != ink_set || row.bits != output_bits) continue;
    for (std::uint32_t i = 0; i < planes && i < 5; ++i) {
      // List position of plane i.
      const std::uint32_t at = planes < 4 ? i : (i < 3 ? i + 1 : (i == 3 ? 0 : i));
      counts[i] = row.counts[at];
    }
    return counts;
  }
  if (output_bits == 1 || output_bits == 2) {
    // Gives 1 level for one-bit and 3 for two-bit output.
    std::fill(counts.begin(), counts.end(), (1u << output_bits) - 1);
    return counts;
  }
  return {};
}

// Value of a text in a list {count; {length, text, value}...}; FE when absent.
bool ListValue(const ByteView& v, std::uint64_t at, std::string_view wanted, std::uint32_t* value) {
  std::uint32_t count = 0;
  if (!v.U8(at, &count)) return false;
  *value = 0xFE;
  ++at;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0, item = 0;
    // The value byte lies behind the text, so reading it successfully also proves that the text is
    // inside the table.
    if (!v.U8(at, &length) || !v.U8(at + 1 + length, &item)) return false;
    const std::uint8_t* text = v.At(at + 1, length);
    // The scan goes on after a hit, so a list that is cut short fails even when the wanted text
    // came early.
    if (*value == 0xFE && std::string_view(reinterpret_cast<const char*>(text), length) == wanted) *value = item;
    at += length + 2;
  }
  return true;
}

int ReadLayersV2(const ByteView& v, const CurveAdjustInput& input, const DotSizeRecord& record,
                 LayerResult* out) {
  std::uint32_t first_list = 0, second_list = 0, selections = 0, count = 0;
  // Offsets of the three parts: the list searched for the sixth text, the list searched for the
  // ink set text, and the selection entries.
  if (!v.U32(16, &first_list) || !v.U16(20, &second_list) || !v.U16(24, &selections)) return kNvhtLayerTable;
  std::uint32_t value_a = 0, value_b = 0;
  if (!ListValue(v, first_list, input.sixth_text ? input.sixth_text : "", &value_a) ||
      !ListValue(v, second_list, input.ink_set_text ? input.ink_set_text : "", &value_b) ||
      !v.U8(selections, &count))
    return kNvhtLayerTable;
  std::uint32_t target = 0;
  bool found = false;
  for (std::uint32_t e = 0; e < count && !found; ++e) {
    // Entries are 8 bytes after the count byte: ink set, output code, the two list values, and the
    // offset of the index block. The first match ends the loop, so target keeps that entry's
    // offset.
    const std::uint64_t at = selections + 1 + 8ull * e;
    std::uint32_t set = 0, bits = 0, a = 0, b = 0;
    if (!v.U8(at, &set) || !v.U8(at + 1, &bits) || !v.U8(at + 2, &a) || !v.U8(at + 3, &b) ||
        !v.U32(at + 4, &target))
      return kNvhtLayerTable;
    // 0xFF accepts any list value. A text absent from its list has the value 0xFE and so also
    // meets an entry that names 0xFE.
    found = static_cast<std::int32_t>(set) == input.ink_set_code &&
            static_cast<std::int32_t>(bits) == input.output_bits && (a == 0xFF || a == value_a) &&
            (b == 0xFF || b == value_b);
  }
  // Neither a missing entry nor a zero offset is an error; both mean no compensation.
  if (!found || target == 0) return 0;
  const std::vector<std::uint32_t> levels = LevelCounts(input.ink_set_code, input.output_bits, record.plane_count);
  if (levels.empty()) return 0;
  std::uint32_t total = 0, w = 0;
  for (std::uint32_t n : levels) total += n;
  std::uint32_t stated = 0;
  // The stated count must equal the sum over the planes, because the block has no plane marks:
  // counts of 5, 5, 3, 3 need a stated 16 and, with w = 2, 32 index bytes.
  if (!v.U8(target, &stated) || !v.U8(target + 1, &w) || stated != total || (w != 1 && w != 2))
    return kNvhtLayerTable;
  out->compensate = true;
  // ReadInkWeights uses this to decide whether one weight set may serve two sizes. The early
  // return for an empty list keeps max_element off an end iterator.
  out->largest_level_count = *std::max_element(levels.begin(), levels.end());
  std::uint64_t at = target + 2;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    PlaneIndexes& plane = out->planes[k];
    plane.set = true;
    plane.width = w;
    for (std::uint32_t s = 0; s < levels[k]; ++s) {
      for (std::uint32_t i = 0; i < w; ++i) {
        std::uint32_t index = 0;
        // The position advances for every level, also for one that is not stored, so the next
        // plane starts at the right byte.
        if (!v.U8(at++, &index)) return kNvhtLayerTable;
        if (s < kMaxDotSizes) plane.indexes[s][i] = index;
      }
    }
  }
  return 0;
}

int ReadLayerTable(const ByteView& v, const CurveAdjustInput& input, const DotSizeRecord& record,
                   std::uint32_t switch_count, LayerResult* out) {
  std::uint32_t version = 0;
  if (!v.Equals(0, kLayerSignature, 4) || !v.U16(8, &version)) return kNvhtLayerTable;
  // Stored before the version is judged, since ReadInkWeights asks for it later.
  out->version = static_cast<int>(version);
  if (version == 1) return ReadLayersV1(v, input, record, switch_count, out);
  if (version == 2) return ReadLayersV2(v, input, record, out);
  return kNvhtLayerTable;
}

// The ink weight table into the planes' adjustment areas.
int ReadInkWeights(const ByteView& v, DotSizeRecord* record, const LayerResult& layers) {
  // Entries start at byte 32, each a colour code followed by z offsets from the start of the
  // table. With z = 3 an entry takes 8 bytes, so entry 2 starts at byte 48.
  std::uint32_t one = 0, one_b = 0, two = 0, entries = 0, z = 0, mode = 0;
  if (!v.Equals(0, kInkWeightSignature, 8) || !v.U16(8, &one) || !v.U16(14, &one_b) || !v.U16(16, &two) ||
      !v.U8(18, &entries) || !v.U8(19, &z) || !v.U8(20, &mode))
    return kNvhtInkWeightTable;
  if (one != 1 || one_b != 1 || two != 2 || z >= 7 || mode > 1) return kNvhtInkWeightTable;
  std::uint32_t largest = 0;
  for (std::uint32_t p = 0; p < record->plane_count; ++p) {
    const std::uint32_t t = record->planes[p].dot_table;
    if (t < kMaxDotTables) largest = std::max(largest, record->tables[t].size_count);
  }
  // One weight set for two-size tables of a five-class job.
  const bool shared = record->class_count == 5 && z == 1 &&
                      (layers.version == 1 || (layers.version == 2 && layers.largest_level_count == 1));
  // Unless one set is shared, the table must hold a weight set for each size of the largest dot
  // table in use.
  if (!shared && z < largest) return kNvhtInkWeightTable;

  for (std::uint32_t p = 0; p < record->plane_count; ++p) {
    CurveAdjustment& area = record->planes[p].adjustment;
    area.mode = mode;
    int found = -1;
    for (std::uint32_t e = 0; e < entries && found < 0; ++e) {
      std::uint32_t code = 0;
      if (!v.U16(32 + static_cast<std::uint64_t>(e) * (2 + 2 * z), &code)) return kNvhtInkWeightTable;
      // The plane's own code is compared as it stands, without the fallbacks of MatchColourEntry;
      // the first equal entry counts.
      if (code == record->planes[p].colour_code) found = static_cast<int>(e);
    }
    for (std::uint32_t s = 0; s < kMaxDotSizes; ++s) {
      // Sizes without weights get neutral ones. In mode 0 that is 128 throughout; in mode 1 it is
      // a flat line at 128 whose x values differ, so that SizeRatio can divide by their distance.
      // Both give the ratio 65536.
      if (found < 0 || s >= z) {
        if (mode == 0)
          std::fill(std::begin(area.weights[s]), std::end(area.weights[s]), 128u);
        else
          std::copy_n(std::array<std::uint32_t, 4>{1, 128, 2, 128}.begin(), 4, area.weights[s]);
        continue;
      }
      std::uint32_t offset = 0;
      if (!v.U16(32 + static_cast<std::uint64_t>(found) * (2 + 2 * z) + 2 + 2 * s, &offset))
        return kNvhtInkWeightTable;
      const std::uint32_t values = mode == 0 ? 256 : 4;
      for (std::uint32_t i = 0; i < values; ++i) {
        if (!v.U16(offset + 2ull * i, &area.weights[s][i])) return kNvhtInkWeightTable;
      }
      // Equal x values would make SizeRatio divide by zero.
      if (mode == 1 && area.weights[s][0] == area.weights[s][2]) return kNvhtInkWeightTable;
    }
  }
  // The second size takes over the weights and the switch indexes of the first, so both get the
  // same ratio. The indexes must therefore be in the adjustment areas before this function runs.
  if (shared) {
    for (std::uint32_t t = 0; t < record->table_count && t < kMaxDotTables; ++t) {
      const std::uint32_t n = record->tables[t].size_count;
      if (n != 1 && n != 2) return kNvhtInkWeightTable;
    }
    for (std::uint32_t p = 0; p < record->plane_count; ++p) {
      DotSizePlane& plane = record->planes[p];
      if (plane.dot_table >= kMaxDotTables || record->tables[plane.dot_table].size_count != 2) continue;
      CurveAdjustment& area = plane.adjustment;
      std::copy(std::begin(area.weights[0]), std::end(area.weights[0]), area.weights[1]);
      area.switch_indexes[1][0] = area.switch_indexes[0][0];
      area.switch_indexes[1][1] = area.switch_indexes[0][1];
    }
  }
  return 0;
}

// Ink amount of level x (1/256 steps) of a dot table with the given ratios.
std::uint64_t Amount(const DotTable& table, const std::int64_t ratios[kMaxDotSizes], std::uint32_t x) {
  // Level 640 means row 2 with fraction 128, halfway to row 3. Row 255 has no successor, so the
  // fraction is dropped there.
  std::uint32_t row = std::min<std::uint32_t>(x / 256, 255);
  std::int64_t fraction = row == 255 ? 0 : x % 256;
  std::uint64_t amount = 0;
  for (std::uint32_t s = 0; s < table.size_count && s < kMaxDotSizes; ++s) {
    const std::int64_t value = table.rows[row].size[s];
    const std::int64_t next = row == 255 ? value : table.rows[row + 1].size[s];
    // Signed: a size that falls from one row to the next interpolates down.
    const std::int64_t at = value + (next - value) * fraction / 256;
    // Dividing by 256 leaves the reference ratio as a factor of 256, which keeps eight fraction
    // bits in the sum. Each size counts by its dot weight.
    amount += static_cast<std::uint64_t>((ratios[s] * at) / 256) * table.size_values[s];
  }
  return amount;
}

void CompensationCurve(const DotSizePlane& plane, const DotTable& table, const std::int64_t ratios[kMaxDotSizes],
                       std::uint32_t curve[kCurveLevels]) {
  // For each level, finds the position on the plane's present curve whose ink at the reference
  // ratio equals the level's ink at the given ratios. If ink grows by 10 a level and the ratios
  // halve it, level 100 wants 500, which is reached at level 50, so the result is 50 x 256 =
  // 12800.
  std::int64_t reference[kMaxDotSizes];
  std::fill(std::begin(reference), std::end(reference), kReferenceRatio);
  std::uint64_t r[kCurveLevels];
  for (int i = 0; i < kCurveLevels; ++i) r[i] = Amount(table, reference, plane.curve[i]);
  // The search position carries over from level to level, as neighbouring targets tend to lie
  // close; the two loops let it move either way.
  int i = 0;
  for (int t = 0; t < kCurveLevels; ++t) {
    const std::uint64_t target = Amount(table, ratios, plane.curve[t]);
    while (i < 255 && target > r[i + 1]) ++i;
    while (i > 0 && target < r[i]) --i;
    // Covers targets below the first amount, exact hits, and targets beyond the last amount, which
    // end at 255 x 256 = 65280.
    if (target <= r[i] || i == 255) {
      curve[t] = static_cast<std::uint32_t>(i) * 256;
      continue;
    }
    // Here r[i] < target <= r[i + 1], so d is at least 1 and the division below is defined.
    std::uint64_t d = r[i + 1] - r[i];
    std::uint64_t above = target - r[i];
    // Both branches scale the quotient to 1/256 steps, either by shrinking the divisor or by
    // enlarging the dividend. With d = 1024 and above = 256 the result is (65536 + 512) / 1024 =
    // 64, a quarter step.
    if (d > 0xFF8000) {
      d /= 256;
    } else {
      above *= 256;
    }
    curve[t] = static_cast<std::uint32_t>(i) * 256 + static_cast<std::uint32_t>((above + d / 2) / d);
  }
}

// The ratio of one dot size from its switch values; false when out of range.
bool SizeRatio(const CurveAdjustment& area, std::uint32_t size, const std::int8_t* switches,
               std::uint32_t switch_count, std::int64_t* ratio) {
  std::int64_t sum = 0, counted = 0;
  for (std::uint32_t k = 0; k < area.width && k < 2; ++k) {
    const std::uint32_t index = area.switch_indexes[size][k];
    // 255 marks an unused place; it is left out of the mean and not counted as zero.
    if (index == 255) continue;
    if (index >= switch_count) return false;
    sum += switches[index];
    ++counted;
  }
  // Without a switch, or with width 0, the size keeps its ink unchanged.
  if (counted == 0) {
    *ratio = kReferenceRatio;
    return true;
  }
  // Mean, half up.
  std::int64_t twice = 2 * sum + counted;
  // Switches 3 and 4 give 16 / 4 = 4. The negative branch rounds down, where plain division would
  // round towards zero: a single -1 stays -1 and is refused below, while -1 and 0 give 0 and pass.
  std::int64_t m = twice >= 0 ? twice / (2 * counted) : -((-twice + 2 * counted - 1) / (2 * counted));
  if (m < 0) return false;
  if (area.mode == 0) {
    if (m > 255) return false;
    *ratio = (static_cast<std::int64_t>(area.weights[size][m]) + 128) * 256;
  } else {
    // Mode 1 is a line through two points, continued beyond them up to the limits. Points (0, 128)
    // and (100, 228) give 65536 + 25600 x 50 / 100 = 78336 for a mean of 50.
    const std::int64_t x0 = area.weights[size][0], x1 = area.weights[size][2];
    const std::int64_t y0 = (static_cast<std::int64_t>(area.weights[size][1]) + 128) * 256;
    const std::int64_t y1 = (static_cast<std::int64_t>(area.weights[size][3]) + 128) * 256;
    *ratio = std::clamp(y0 + (y1 - y0) * (m - x0) / (x1 - x0), kLowestRatio, kHighestRatio);
  }
  return *ratio >= 0;
}

}  // namespace

// Replaces the plane's curve by itself read at the positions in curve, whose low fraction_bits
// bits interpolate between two levels. With 4 bits, 133 means level 8 and 5/16; on an unchanged
// curve that gives 2048 + 256 x 80 / 256 = 2128.
bool ComposeCurve(std::uint32_t* plane_curve, const std::uint32_t* curve, int fraction_bits) {
  if (!plane_curve || !curve || fraction_bits < 0 || fraction_bits > 8) return false;
  std::uint32_t old[kCurveLevels];
  // A copy is needed because a position may point to a level already overwritten.
  std::copy_n(plane_curve, kCurveLevels, old);
  for (int i = 0; i < kCurveLevels; ++i) {
    std::uint32_t j = curve[i] >> fraction_bits;
    // Positions past the end are held at the last level, which has no successor to interpolate
    // with.
    if (j >= 256) j = 255;
    const std::int64_t g = static_cast<std::int64_t>(curve[i] & ((1u << fraction_bits) - 1)) << (8 - fraction_bits);
    if (j < 255) {
      // Signed, so that a falling pair interpolates down (the difference of
      // the unsigned values would wrap).
      const std::int64_t low = old[j], high = old[j + 1];
      plane_curve[i] = static_cast<std::uint32_t>(low + (high - low) * g / 256);
    } else {
      plane_curve[i] = old[j];
    }
  }
  return true;
}

// The length is the set's own first word, so at least four bytes must be readable.
std::uint32_t CurveSetSize(const std::uint8_t* curve_set) {
  if (!curve_set) return 0;
  std::uint32_t size = 0;
  ByteView(curve_set, 4).U32(0, &size);
  return size;
}

// Checks the header and all entries before touching a plane, so a false result leaves the record
// as it was.
bool ApplyCurveSet(DotSizeRecord* record, const std::uint8_t* curve_set, std::size_t size, bool black_slot) {
  if (!record || !curve_set) return false;
  const ByteView v(curve_set, size);
  std::uint32_t total = 0, marker = 0, points = 0, bits = 0, count = 0;
  if (!v.U32(0, &total) || !v.U32(8, &marker) || !v.U32(16, &points) || !v.U32(20, &bits) || !v.U32(24, &count))
    return false;
  // The 12-bit values carry 8 bits of level and 4 of fraction, which is why ComposeCurve gets 4
  // below. The size must cover 128 bytes plus 512 per curve: four curves need 2176.
  if (marker != 400 || points != 256 || bits != 12 || count > 12 || total > size ||
      total < 512ull * count + 128)
    return false;
  // Narrowed to the stated total, so curve offsets are checked against that and not against the
  // larger buffer.
  const ByteView set(curve_set, total);
  std::vector<std::uint32_t> codes(count), raw_codes(count), offsets(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!set.U32(32 + 8 * i, &offsets[i]) || !set.U32(36 + 8 * i, &raw_codes[i]) || !set.Has(offsets[i], 512))
      return false;
    codes[i] = NormaliseColourCode(raw_codes[i]);
  }
  for (std::uint32_t p = 0; p < record->plane_count && p < kMaxPlanes; ++p) {
    DotSizePlane& plane = record->planes[p];
    const int e = MatchColourEntry(codes.data(), codes.size(), plane.colour_code, black_slot);
    // The raw code is kept for this test, because normalising turns 255 into 254, the fallback
    // that other planes may match.
    if (e < 0 || plane.colour_code == 255 || raw_codes[e] == 255) continue;
    std::uint32_t curve[kCurveLevels];
    // Cannot fail: all 512 bytes of the curve were checked above.
    for (int i = 0; i < kCurveLevels; ++i) set.U16(offsets[e] + 2ull * i, &curve[i]);
    ComposeCurve(plane.curve, curve, 4);
  }
  return true;
}

int AdjustLevelCurves(DotSizeRecord* record, const CurveAdjustInput& input, WorkMemory* memory,
                      TableSource* tables) {
  if (!record) return kNvhtMissing;
  const bool black_slot = input.order && input.order->blackSlot >= 0;
  // A curve set takes precedence, and the switches are then ignored. A set that is refused changes
  // nothing and still returns 0.
  if (input.curve_set) {
    ApplyCurveSet(record, input.curve_set, CurveSetSize(input.curve_set), black_slot);
    return 0;
  }
  if (input.ink_table == -1 || !input.switch_values) return 0;
  // The stored number is one more than the switch count: 25 means 24 switches, which begin at
  // element 3 and are read as signed bytes.
  const std::uint32_t n = input.switch_values[1];
  if (!input.sixth_text || input.sixth_text[0] == '\0' || n < 2) return kNvhtBadParams;
  const std::uint32_t switch_count = n - 1;
  const auto* switches = reinterpret_cast<const std::int8_t*>(input.switch_values + 3);
  // With all switches at zero the function ends before any table is fetched.
  if (std::all_of(switches, switches + switch_count, [](std::int8_t s) { return s == 0; })) return 0;
  (void)memory;

  LayerResult layers;
  {
    int status = 0;
    std::size_t size = 0;
    const std::uint8_t* bytes = GetTable(tables, kLayerTableId, &status, &size);
    if (!bytes) return status;
    const int rc = ReadLayerTable(ByteView(bytes, size), input, *record, switch_count, &layers);
    // Released before the result is looked at, so a faulty table is given back too, and before the
    // next one is fetched.
    ReleaseTable(tables);
    if (rc != 0) return rc;
  }
  if (!layers.compensate) return 0;
  for (std::uint32_t p = 0; p < record->plane_count && p < kMaxPlanes; ++p) {
    CurveAdjustment& area = record->planes[p].adjustment;
    // Width 0 makes SizeRatio return the reference ratio for planes the layer table does not name.
    area.width = layers.planes[p].set ? layers.planes[p].width : 0;
    for (int s = 0; s < kMaxDotSizes; ++s)
      for (int k = 0; k < 2; ++k) area.switch_indexes[s][k] = layers.planes[p].indexes[s][k];
  }
  {
    int status = 0;
    std::size_t size = 0;
    const std::uint8_t* bytes = GetTable(tables, static_cast<std::uint32_t>(input.ink_table), &status, &size);
    if (!bytes) return status;
    const int rc = ReadInkWeights(ByteView(bytes, size), record, layers);
    ReleaseTable(tables);
    if (rc != 0) return rc;
  }
  for (std::uint32_t p = 0; p < record->plane_count && p < kMaxPlanes; ++p) {
    DotSizePlane& plane = record->planes[p];
    // Uses the same exclusion of colour code 255 as ApplyCurveSet.
    if (!layers.planes[p].set || plane.colour_code == 255 || plane.dot_table >= kMaxDotTables) continue;
    const DotTable& table = record->tables[plane.dot_table];
    if (!table.rows) continue;
    std::int64_t ratios[kMaxDotSizes];
    std::fill(std::begin(ratios), std::end(ratios), kReferenceRatio);
    for (std::uint32_t s = 0; s < table.size_count && s < kMaxDotSizes; ++s) {
      // A switch index or mean out of range ends the whole call; the curves of earlier planes are
      // already changed by then.
      if (!SizeRatio(plane.adjustment, s, switches, switch_count, &ratios[s])) return kNvhtInkWeightTable;
    }
    std::uint32_t curve[kCurveLevels];
    CompensationCurve(plane, table, ratios, curve);
    // CompensationCurve works in 1/256 levels, hence 8 fraction bits here.
    ComposeCurve(plane.curve, curve, 8);
  }
  return 0;
}

}  // namespace zel::dotscreen
