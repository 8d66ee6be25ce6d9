/*
 * Expands the settings record's field table once into descriptors, then uses them to print fields
 * and to name what differs between two records. The gaps and the per-block masks are derived from
 * those descriptors on first use and kept unchanged, so a new table row reaches printing and
 * comparing without further edits. Records come in as raw bytes read at descriptor offsets, so the
 * caller must supply a whole record of this build's kDevModeSize.
 */
#include "driver/settings/devmode_layout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "driver/settings/devmode_fields.h"
#include "platform/text.h"

namespace {

using Form = DevModeFieldInfo::Form;

// "DmCopies" is the field dmCopies.
std::string Named(const char* name) {
  std::string s(name);
  // Only a leading Dm changes; names such as 288 or Geometry800 stay as the table writes them.
  if (s.rfind("Dm", 0) == 0) s[0] = 'd';
  return s;
}

#define ZEL_INFO_NUM(byte, name, type, kind) \
  {Named(#name), byte, sizeof(type), std::is_signed_v<type> ? Form::Signed : Form::Unsigned},
// Text rows count UTF-16 characters but descriptors count bytes: 32 characters give 64.
#define ZEL_INFO_TEXT(byte, name, chars, kind) {Named(#name), byte, (chars) * 2, Form::Text},
#define ZEL_INFO_BLOCK(byte, name, bytes, kind) {Named(#name), byte, bytes, Form::Block},

// Marks the bytes of every row, then collects the unmarked runs. DmDitherType ends at byte 203 and
// DmPrivateHead starts at 220, which gives the gap 204-219, both ends included.
std::vector<DevModeGap> ComputeGaps() {
  std::vector<bool> covered(kDevModeSize, false);
  // The public part's reserved and panning fields are carried unchanged:
  // they count as bytes without accessors.
  for (const DevModeFieldInfo& f : DevModeFields())
    for (std::size_t i = f.byte; i < f.byte + f.bytes && i < kDevModeSize; ++i) covered[i] = true;
  std::vector<DevModeGap> gaps;
  for (std::size_t i = 0; i < kDevModeSize;) {
    if (covered[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < kDevModeSize && !covered[j + 1]) ++j;
    gaps.push_back({i, j});
    i = j + 1;
  }
  return gaps;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsInnerField(const DevModeFieldInfo& block, const DevModeFieldInfo& f) {
  // Blocks never count as inner fields, so a change at byte 912 names both dmWatermark and
  // WatermarkRect.
  return &block != &f && f.form != Form::Block && f.byte >= block.byte && f.byte + f.bytes <= block.byte + block.bytes;
}

// Per byte of a block, whether a field inside it names that byte; made once
// per block of the table.
const std::vector<bool>& NamedInside(const DevModeFieldInfo& block) {
  static const std::vector<std::vector<bool>> masks = [] {
    const auto& fields = DevModeFields();
    std::vector<std::vector<bool>> out(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const DevModeFieldInfo& b = fields[k];
      if (b.form != Form::Block) continue;
      out[k].assign(b.bytes, false);
      for (const DevModeFieldInfo& g : fields)
        if (IsInnerField(b, g))
          for (std::size_t i = g.byte; i < g.byte + g.bytes; ++i) out[k][i - b.byte] = true;
    }
    return out;
  }();
  // The index comes from the descriptor's address, so the block must be an element of
  // DevModeFields(), not a copy of one.
  return masks[static_cast<std::size_t>(&block - DevModeFields().data())];
}

}  // namespace

const std::vector<DevModeFieldInfo>& DevModeFields() {
  static const std::vector<DevModeFieldInfo> fields = {
      ZEL_DEVMODE_FIELDS(ZEL_INFO_NUM, ZEL_INFO_TEXT, ZEL_INFO_BLOCK)};
  return fields;
}

const std::vector<DevModeGap>& DevModeGaps() {
  static const std::vector<DevModeGap> gaps = ComputeGaps();
  return gaps;
}

std::string DevModeBytesText(const std::uint8_t* record, std::size_t first, std::size_t count) {
  std::string out;
  if (!count) return out;
  // Two digits per byte with a space between: 2 bytes take 5 characters. A count of 0 would wrap
  // here, hence the early return.
  out.resize(count * 3 - 1, ' ');
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = kHexDigits[record[first + i] >> 4];
    out[3 * i + 1] = kHexDigits[record[first + i] & 0xF];
  }
  return out;
}

std::string DevModeFieldText(const std::uint8_t* record, const DevModeFieldInfo& field) {
  const std::uint8_t* p = record + field.byte;
  char text[64];
  switch (field.form) {
    case Form::Signed: {
      std::int64_t v = 0;
      if (field.bytes == 1) v = static_cast<std::int8_t>(p[0]);
      if (field.bytes == 2) {
        std::int16_t x;
        std::memcpy(&x, p, 2);
        v = x;
      }
      if (field.bytes == 4) {
        std::int32_t x;
        std::memcpy(&x, p, 4);
        v = x;
      }
      return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
    case Form::Unsigned: {
      std::uint32_t v = 0;
      // The low bytes of the zeroed word are filled, which gives the right number for 1, 2 or 4
      // bytes on a little-endian machine.
      std::memcpy(&v, p, field.bytes);
      char* end = std::to_chars(text, text + sizeof text, v).ptr;
      if (field.bytes == 4) {
        // "%u (0x%08X)"
        std::memcpy(end, " (0x", 4);
        end += 4;
        for (int shift = 28; shift >= 0; shift -= 4) *end++ = kHexDigits[(v >> shift) & 0xF];
        *end++ = ')';
      }
      return std::string(text, end);
    }
    case Form::Text: {
      // Stops at the first NUL character or at the field's end, so a text that fills its field
      // needs no terminator.
      std::size_t chars = 0;
      while (chars < field.bytes / 2 && (p[2 * chars] | p[2 * chars + 1])) ++chars;
      std::u16string s(chars, u'\0');
      std::memcpy(s.data(), p, chars * 2);
      return "\"" + zel::ToUtf8(s) + "\"";
    }
    case Form::Block:
      return DevModeBytesText(record, field.byte, field.bytes);
  }
  return std::string();
}

std::vector<std::string> DevModeDifferences(const std::uint8_t* a, const std::uint8_t* b) {
  struct Hit {
    std::size_t byte;
    std::string name;
  };
  std::vector<Hit> hits;
  const auto& fields = DevModeFields();
  for (const DevModeFieldInfo& f : fields) {
    if (f.form != Form::Block) {
      // All bytes count, also those after a text's NUL, so two fields that print alike can still
      // be reported.
      if (std::memcmp(a + f.byte, b + f.byte, f.bytes) != 0) hits.push_back({f.byte, f.name});
      continue;
    }
    // A block is named for differing bytes that no field inside it names.
    const std::vector<bool>& named = NamedInside(f);
    bool differs = false;
    for (std::size_t i = f.byte; i < f.byte + f.bytes && !differs; ++i) differs = a[i] != b[i] && !named[i - f.byte];
    if (differs) hits.push_back({f.byte, f.name});
  }
  for (const DevModeGap& g : DevModeGaps()) {
    if (std::memcmp(a + g.first, b + g.first, g.last - g.first + 1) != 0)
      hits.push_back({g.first, "bytes " + std::to_string(g.first) + "-" + std::to_string(g.last)});
  }
  // Gaps were added after the fields, so sorting puts them in place. Stability keeps table order
  // for equal offsets: dmPrintSetting stays ahead of 328.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& x, const Hit& y) { return x.byte < y.byte; });
  std::vector<std::string> names;
  for (Hit& h : hits) names.push_back(std::move(h.name));
  return names;
}
