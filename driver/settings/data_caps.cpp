// The capability lists that the spooler and the applications ask for
// (sources, papers, paper sizes, paper kinds and their names), the source
// classification and the size queries over the page geometry.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "platform/code_page.h"
#include "platform/private_profile.h"
#include "platform/ui/resources/resources.h"

namespace {

// Base numbers are added to a record's text word to form a string resource id: a source whose text
// word is 5 gets string 1535, a paper kind with the same word gets 1105.
constexpr std::uint32_t kSourceNameBase = 1530;
constexpr std::uint32_t kPaperKindNameBase = 1100;
constexpr std::uint32_t kHeadIdValue = 116;  // "NB_HEADID"
// Paper id 256 has its size in the current settings instead of a paper record, so the size
// functions test for it before they search the model and user papers.
constexpr std::int32_t kUserSizePaper = 256;

// The cast drops the high bits, so index 0x10000 would alias row 0. Callers therefore bound their
// loops or test the index against 0xFFFF before they come here.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// The user-interface resource module, or the caller's.
zel::ui::HINSTANCE NameModule(void* module, CFlnx& files) {
  if (module != nullptr) return module;
  char16_t path[260] = {};
  if (!files.GetUiResourceModule(path, 260)) return nullptr;
  try {
    return zel::ui::LoadResourceModule(zel::PathFromU16(path));
  } catch (...) {
    return nullptr;
  }
}

// An id beyond 16 bits or a string that fails to load yields an empty name instead of an error. A
// negative text word can get there too, since its unsigned sum with the base may wrap.
std::u16string Text(zel::ui::HINSTANCE module, std::uint32_t id) {
  char16_t buffer[261] = {};
  const int n = id <= 0xFFFF ? zel::ui::LoadStringW(module, id, buffer, 261) : 0;
  return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Converts 1/360 inch to tenths of a millimetre (254 to the inch). Adding 180, half the divisor,
// rounds non-negative values to nearest: 2976 gives 756084 / 360 = 2100, or 210 mm. The product is
// formed in 64 bits because v * 254 can overflow 32.
std::int32_t Tenths360(std::int32_t v) { return static_cast<std::int32_t>((std::int64_t{v} * 254 + 180) / 360); }
// The same for 1/100 inch: 850 gives 215950 / 100 = 2159, or 215.9 mm.
std::int32_t TenthsInch100(std::int32_t v) { return static_cast<std::int32_t>((std::int64_t{v} * 254 + 50) / 100); }

}  // namespace

// ---- Names fitted to their entries ----

void CData::FitNameToEntry(const char16_t* name, char16_t* entry, std::size_t width, std::uint32_t code_page) {
  if (entry == nullptr || width == 0) return;
  std::u16string text = name ? name : u"";
  std::string ansi;
  // If the text as a whole cannot be converted, its length is estimated at one byte per UTF-16
  // unit.
  if (!zel::WideToAnsi(text, code_page, &ansi)) ansi.assign(text.size(), '?');
  if (ansi.size() + 1 > width) {
    // Cut before the character at which the converted bytes reach the width.
    std::size_t bytes = 0, keep = 0;
    while (keep < text.size()) {
      // A surrogate pair converts as one character.
      const std::size_t units =
          (text[keep] >= 0xD800 && text[keep] < 0xDC00 && keep + 1 < text.size()) ? 2 : 1;
      std::string one;
      if (!zel::WideToAnsi(std::u16string_view(text).substr(keep, units), code_page, &one)) one = "?";
      bytes += one.size();
      // Reaching the width already stops the loop, since one byte must remain for the terminator.
      // keep grows after this test, so the character that does not fit is left out whole.
      if (bytes >= width) break;
      keep += units;
    }
    text.resize(keep);
  }
  // A second bound, in UTF-16 units: the byte count does not by itself limit the number of units,
  // and the terminator needs its place in the entry.
  const std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(entry, text.data(), n * sizeof(char16_t));
  entry[n] = 0;
}

// ---- Sources ----

int CData::ShowAllSources() {
  if (!TestModelFlags('A', 2)) return 0;
  std::uint8_t head[112] = {};
  std::uint32_t size = sizeof head;
  // The value read last is the dword at offset 60, which ends at byte 64, so a shorter record
  // counts as not set. Both dwords must be exactly 1.
  if (ReadStoredValue(kHeadIdValue, head, &size, 0) != 0 || size < 64) return 0;
  using zel::drv::ReadField;
  return ReadField<std::uint32_t>(head, 56) == 1 && ReadField<std::uint32_t>(head, 60) == 1 ? 1 : 0;
}

// A null array asks for the count alone; the caller then needs an array of that many entries for
// the second call. Sources flagged 0x8000 are left out unless ShowAllSources allows them.
std::uint32_t CData::ListSourceIds(std::uint16_t* ids, void*) {
  std::uint32_t n = 0, count = 0;
  if (!GetSourceCount(&n)) return 0;
  const bool all = ShowAllSources() != 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetTable72Word0(Index16(i), &id) || (!all && (SourceWord(i, true) & 0x8000))) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  return count;
}

// Walks the rows in the same order and with the same 0x8000 filter as ListSourceIds, so that
// names[k] belongs to ids[k]. A change to one filter has to be made in the other. Without a
// resource module even the count query returns 0.
std::uint32_t CData::ListSourceNames(char16_t (*names)[24], void* module) {
  const zel::ui::HINSTANCE resources = NameModule(module, Flnx());
  if (resources == nullptr) return 0;
  std::uint32_t n = 0, count = 0;
  if (!GetSourceCount(&n)) return 0;
  const bool all = ShowAllSources() != 0;
  const std::uint32_t code_page = zel::SystemCodePage();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t text = 0;
    if (!GetTable72Word2(Index16(i), &text) || (!all && (SourceWord(i, true) & 0x8000))) continue;
    if (names) {
      const std::u16string name = Text(resources, static_cast<std::uint32_t>(text) + kSourceNameBase);
      FitNameToEntry(name.c_str(), names[count], 24, code_page);
    }
    ++count;
  }
  return count;
}

// Turns the two flag words of a source into class bits, which can add up. With model flag C 0x200,
// w8 = 0xC4000 and w12 = 8 give 0x8 from the first 0x4000 test and 0x400 from the second, together
// 0x408.
std::uint32_t CData::ClassifySource(std::uint32_t source_index) {
  const std::uint32_t w8 = SourceWord(source_index, true), w12 = SourceWord(source_index, false);
  const bool c200 = TestModelFlags('C', 0x200) != 0;
  std::uint32_t bits = 0;
  // The three cases exclude one another: 0x400000 takes precedence over 0x40000, and 0x1 is left
  // for a source with neither.
  if (w12 & 0x10) {
    if (!(w8 & 0x400000) && !(w8 & 0x40000)) bits |= 0x1;
    if (w8 & 0x400000) bits |= 0x2;
    if ((w8 & 0x40000) && !(w8 & 0x400000)) bits |= 0x100;
  }
  if ((w8 & 0x4000) && (!c200 || (w12 & 8))) bits |= (w8 & 0x40000) ? 0x8 : 0x4;
  if ((w8 & 0x4000) && (w8 & 0x80000) && c200) bits |= (w8 & 0x40000) ? 0x400 : 0x200;
  if (w12 & 4) bits |= (w8 & 0x400000) ? 0x80 : (w8 & 0x40000) ? 0x800 : 0x40;
  if (w12 & 1) bits |= (w8 & 0x40000) ? 0x20 : 0x10;
  if (w12 & 2) bits |= 0x1000;
  if (w12 & 0x80) bits |= (w8 & 0x400000) ? 0x20000 : 0x10000;
  // A source that matched no test still gets a class, 0x1.
  if (bits == 0 && !(w12 & 0x80)) bits = 0x1;
  return bits;
}

// ---- Papers ----

std::uint32_t CData::ListPaperIds(std::uint16_t* ids, void*) {
  std::uint32_t count = 0;
  // The current source's mask: its bit 2i, and 2i + 1 without flag 0x2000.
  std::uint32_t i = 0;
  if (!FirstSourceWithId(GetDmDefaultSource(), &i)) i = 0;
  // Source 2 gives bits 4 and 5, mask 0x30, or 0x10 with flag 0x2000. From index 16 on there are
  // no bits left in the 32-bit mask, and a shift by 32 or more would be undefined.
  std::uint32_t mask = i < 16 ? 1u << (2 * i) : 0;
  if (i < 16 && !(SourceWord(i, true) & 0x2000)) mask |= 1u << (2 * i + 1);
  const std::uint32_t papers = ModelPaperCount();
  for (std::uint32_t p = 0; p < papers && p <= 0xFFFF; ++p) {
    std::int32_t id = 0;
    if (!TestPaper56Dword16(Index16(p), mask) || !GetPaper56Word0(Index16(p), &id)) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  if (!IsUserSourceAllowed(GetDmDefaultSource())) return count;
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t u = 0; u < user; ++u) {
    std::int32_t id = 0;
    if (!CUcf::TestPaperSources(u, mask) || !CUcf::GetPaperId(u, &id)) continue;
    if (ids) ids[count] = static_cast<std::uint16_t>(id);
    ++count;
  }
  return count;
}

std::uint32_t CData::ListPaperNames(char16_t (*names)[64], void* module) {
  const zel::ui::HINSTANCE resources = NameModule(module, Flnx());
  if (resources == nullptr) return 0;
  // The first call counts and the second fills, so nothing that affects the paper list may change
  // between them: the vector has exactly n entries.
  const std::uint32_t n = ListPaperIds(nullptr, nullptr);
  if (names == nullptr) return n;
  std::vector<std::uint16_t> ids(n);
  ListPaperIds(ids.data(), nullptr);
  const std::uint32_t code_page = zel::SystemCodePage();
#if ZEL_DRIVER_QUEUE
  const bool by_id = false;  // the queue's record has no unit word
#else
  const bool by_id = Get1204() == 1;
#endif
  for (std::uint32_t k = 0; k < n; ++k) {
    // The list stores ids as 16 unsigned bits; the cast brings back the sign, so 0xFFFF is
    // searched as -1.
    const auto id = static_cast<std::int16_t>(ids[k]);
    std::u16string name;
    std::uint16_t index = 0;
    if (FindModelPaper(0, id, &index)) {
      std::int32_t text = 0;
      if (!by_id) GetPaper56Word2(index, &text);
      // The string id is either the paper id itself or the text word of its record, depending on
      // by_id.
      name = Text(resources, static_cast<std::uint32_t>(by_id ? id : text));
    } else if (FindUserPaper(0, id, &index)) {
      char16_t user[65] = {};
      CUcf::GetPaperName(index, user, 65);
      name = user;
    }
    // An id found in neither group still gets an entry, with an empty name, so that the positions
    // keep matching ListPaperIds.
    FitNameToEntry(name.c_str(), names[k], 64, code_page);
  }
  return n;
}

// Sizes come out in tenths of a millimetre, in the order of ListPaperIds. An id that cannot be
// resolved yields 0 by 0.
std::uint32_t CData::ListPaperSizes(std::int32_t (*sizes)[2], void*) {
  const std::uint32_t n = ListPaperIds(nullptr, nullptr);
  if (sizes == nullptr) return n;
  std::vector<std::uint16_t> ids(n);
  ListPaperIds(ids.data(), nullptr);
  for (std::uint32_t k = 0; k < n; ++k) {
    const auto id = static_cast<std::int16_t>(ids[k]);
    std::int32_t pair[2] = {};
    std::uint16_t index = 0;
    if (id == kUserSizePaper) {
      GetDmUserPaperSize(&pair[0], &pair[1]);
      // Unit 1 means the values are already tenths of a millimetre; other units are taken as 1/100
      // inch. The user papers below follow the same rule.
      if (GetDmUserPaperUnit() != 1) {
        pair[0] = TenthsInch100(pair[0]);
        pair[1] = TenthsInch100(pair[1]);
      }
    } else if (FindModelPaper(0, id, &index)) {
      CopyPaper56Block8(index, pair, sizeof pair);
      pair[0] = Tenths360(pair[0]);
      pair[1] = Tenths360(pair[1]);
    } else if (FindUserPaper(0, id, &index)) {
      std::int32_t unit = 0;
      CUcf::GetPaperSize(index, pair, sizeof pair);
      CUcf::GetPaperUnit(index, &unit);
      if (unit != 1) {
        pair[0] = TenthsInch100(pair[0]);
        pair[1] = TenthsInch100(pair[1]);
      }
    }
    sizes[k][0] = pair[0];
    sizes[k][1] = pair[1];
  }
  return n;
}

std::uint32_t CData::ListPaperKindIds(std::uint32_t* kinds, void*) {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  if (kinds)
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) GetPaperKindDword0(Index16(i), &kinds[i]);
  return n;
}

// Row i supplies name i, in step with ListPaperKindIds. If the text word cannot be read it stays
// 0, and the name is that of the base string.
std::uint32_t CData::ListPaperKindNames(char16_t (*names)[64], void* module) {
  const zel::ui::HINSTANCE resources = NameModule(module, Flnx());
  if (resources == nullptr) return 0;
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  if (names == nullptr) return n;
  const std::uint32_t code_page = zel::SystemCodePage();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t text = 0;
    CCfgDat::GetPaperKindWord16(Index16(i), &text);
    const std::u16string name = Text(resources, static_cast<std::uint32_t>(text) + kPaperKindNameBase);
    FitNameToEntry(name.c_str(), names[i], 64, code_page);
  }
  return n;
}

// The result is the number of model papers, not a sign that the name was found: an unknown paper
// gives an empty name and the same count. 0 is also what a missing resource module returns.
std::uint32_t CData::GetCurrentPaperName(char16_t* name64, void* module) {
  const zel::ui::HINSTANCE resources = NameModule(module, Flnx());
  if (resources == nullptr) return 0;
  const std::int32_t id = GetDmPaperSize();
  std::u16string name;
  std::uint16_t index = 0;
  if (FindModelPaper(0, id, &index)) {
    name = Text(resources, static_cast<std::uint32_t>(id));
  } else if (FindUserPaper(0, id, &index)) {
    char16_t user[65] = {};
    CUcf::GetPaperName(index, user, 65);
    name = user;
  }
  if (name64) FitNameToEntry(name.c_str(), name64, 64, zel::SystemCodePage());
  return ModelPaperCount();
}

// ---- Sizes over the page geometry ----

int CData::GetPaperSize360(std::int32_t paper_id, std::int32_t size[2]) {
  std::int32_t S[2] = {}, M[4] = {}, B[4] = {};
  GetGeometry808(S);
  GetGeometry816(M);
  GetGeometry832(B);
  std::uint32_t rx = 0, ry = 0;
  GetDmResolution(&rx, &ry);
  // The page extent without its margins M but with the borders B, converted from dots to 1/360
  // inch: 5760 dots at 720 dpi become 2880. A resolution of 0 gives 0 instead of a division by
  // zero.
  const std::int64_t ew = rx ? (std::int64_t{B[2]} + B[0] + S[0] - M[2] - M[0]) * 360 / rx : 0;
  const std::int64_t eh = ry ? (std::int64_t{B[3]} + B[1] + S[1] - M[3] - M[1]) * 360 / ry : 0;
  std::uint16_t index = 0;
  int found = 0;
  if (paper_id == kUserSizePaper) {
    // record stays -1 unless the scaling flag is set, the current paper is the user size and a
    // model paper exists. A negative value then leads to the plain conversion of the stored user
    // size.
    std::int32_t record = -1, t[4] = {};
    if (TestBitsDmScalingFlags(1) && GetDmPaperSize() == kUserSizePaper && ModelPaperCount() > 0) {
      if (TestBits884(2))
        GetPaper56Word30(0, &record);
      else
        GetPaper56Word28(0, &record);
    }
    if (record >= 0 && record <= 0xFFFF && CopyTable16Block0(Index16(static_cast<std::uint32_t>(record)), t, 16)) {
      size[0] = static_cast<std::int32_t>(t[0] + t[2] + ew);
      size[1] = static_cast<std::int32_t>(t[1] + t[3] + eh);
    } else {
      // The divisor is the number of units per inch. 2100 tenths of a millimetre become 2100 * 360
      // / 254 = 2976, and 850 hundredths of an inch become 3060. The division truncates, but
      // Tenths360 rounds 2976 back to 2100.
      const std::int64_t d = GetDmUserPaperUnit() == 1 ? 254 : 100;
      size[0] = static_cast<std::int32_t>(std::int64_t{GetDmUserPaperWidth()} * 360 / d);
      size[1] = static_cast<std::int32_t>(std::int64_t{GetDmUserPaperHeight()} * 360 / d);
    }
    found = 1;
  } else if (FindModelPaper(0, paper_id, &index)) {
    found = CopyPaper56Block8(index, size, 8);
  } else if (FindUserPaper(0, paper_id, &index)) {
    std::int32_t pair[2] = {}, unit = 0;
    if (CUcf::GetPaperSize(index, pair, sizeof pair)) {
      CUcf::GetPaperUnit(index, &unit);
      const std::int64_t d = unit == 1 ? 254 : 100;
      size[0] = static_cast<std::int32_t>(pair[0] * std::int64_t{360} / d);
      size[1] = static_cast<std::int32_t>(pair[1] * std::int64_t{360} / d);
      found = 1;
    }
  }
  if (TestBits468(8)) {
    std::int32_t m[4] = {};
    if (GetOutputPaperMargins(m)) size[0] += m[0] + m[2];
  }
  return found;
}

int CData::GetPageSizeAndMargins(std::int32_t size[2], std::int32_t margins[4], int which) {
  if (which != 0) {
    GetGeometry808(size);
    GetGeometry816(margins);
  } else {
    GetGeometry848(size);
    GetGeometry856(margins);
  }
  return 1;
}

void CData::GetResolutionOrOutputSize(std::uint32_t pair[2], int which) {
  if (which == 0) {
    GetDmResolution(&pair[0], &pair[1]);
  } else {
    GetGeometry800(pair);
  }
}

// The result is 1 even if no source matches, and pair is then left untouched, so the caller has to
// preset it. If several rows carry the current source id, the last one read supplies the values.
int CData::GetUserSizeLimits(int which, std::int32_t pair[2]) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 1;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetTable72Word0(Index16(i), &id) || id != GetDmDefaultSource()) continue;
    if (which == 1)
      CopyTable72Block32(Index16(i), pair, 8);
    else
      CopyTable72Block40(Index16(i), pair, 8);
  }
  return 1;
}

// Finds the largest (which == 1) or smallest extent for width and height separately, so the pair
// need not be a real paper. From 2976 x 4209 and 3060 x 3960 the largest is 3060 x 4209, returned
// as 2159 x 2970 tenths of a millimetre.
int CData::GetModePaperExtent(int which, std::int32_t pair[2]) {
  pair[0] = pair[1] = 0;
  // A mode record carries no paper extent of its own: the mode's papers are
  // the model papers that share a source with it.
  std::uint32_t mode_sources = 0;
  if (!GetMode320Dword16(GetCurrentModeIndex(), &mode_sources) || mode_sources == 0) return 0;
  bool any = false;
  const std::uint32_t papers = ModelPaperCount();
  for (std::uint32_t p = 0; p < papers && p <= 0xFFFF; ++p) {
    std::int32_t size[2] = {};
    if (!TestPaper56Dword16(Index16(p), mode_sources) || !CopyPaper56Block8(Index16(p), size, sizeof size)) continue;
    if (size[0] <= 0 || size[1] <= 0) continue;  // the user size has none of its own
    for (int k = 0; k < 2; ++k) {
      const std::int32_t v = Tenths360(size[k]);
      if (!any || (which == 1 ? v > pair[k] : v < pair[k])) pair[k] = v;
    }
    // Set after both directions, so that the first paper seeds width and height alike. Set inside
    // the inner loop, a minimum height would be compared with the initial 0 and stay there.
    any = true;
  }
  return any ? 1 : 0;
}

void CData::ComputeFitScale() {
  if (!TestBitsDmScalingFlags(2)) return;
  std::int32_t S[2] = {}, M[4] = {}, B[4] = {};
  GetGeometry808(S);
  GetGeometry816(M);
  GetGeometry832(B);
  std::uint32_t rx = 0, ry = 0;
  GetDmResolution(&rx, &ry);
  const std::int64_t o1 = static_cast<std::int32_t>(Get848()), o2 = static_cast<std::int32_t>(Get852());
  // A size of 0 leaves the scale as it is.
  if (rx == 0 || ry == 0 || o1 == 0 || o2 == 0) return;
  const std::int64_t x = (std::int64_t{S[0]} + B[0] + B[2] - M[2] - M[0]) * 360 / rx;
  const std::int64_t y = (std::int64_t{S[1]} + B[1] + B[3] - M[3] - M[1]) * 360 / ry;
  // Half the divisor is added to round the percentage to nearest, and the smaller of the two
  // ratios becomes the scale.
  const std::int64_t horizontal = (x * 100 + o2 / 2) / o2;
  const std::int64_t vertical = (y * 100 + o1 / 2) / o1;
  SetDmScalePercent(static_cast<std::uint32_t>(static_cast<std::uint16_t>(std::min(horizontal, vertical))));
}

std::int32_t CData::GetSourceLengthLimit(std::uint32_t source_index) {
  const std::int32_t id = GetDmDefaultSource();
  // For sources 530 and 531 on these models the limit comes from the record that Get762 selects,
  // converted from 1/360 inch, and source_index plays no part. Without such a record the result is
  // 0; the source table is not consulted instead.
  if ((TestModelFlags('C', 0x100) || TestModelFlags('C', 0x200)) && (id == 530 || id == 531) && TestBits468(4)) {
    std::uint32_t length = 0;
    if (Get762() >= 0 && GetLfp16Dword4(Index16(static_cast<std::uint32_t>(Get762())), &length))
      return Tenths360(static_cast<std::int32_t>(length));
    return 0;
  }
  std::uint32_t limit = 0;
  if (source_index > 0xFFFF || !GetTable72Dword48(Index16(source_index), &limit)) return 0;
  return static_cast<std::int32_t>(limit);
}

void CData::UpdateLengthLimitFlag(std::int32_t limit) {
  std::int32_t size[2] = {}, m[4] = {};
  GetPaperSize360(static_cast<std::int32_t>(GetDmOutputPaper()), size);
  GetOutputPaperMargins(m);
  // When GetPaperSize360 has added the left and right margins, this subtraction takes them out
  // again. The result is in tenths of a millimetre, the unit in which limit is compared.
  const std::int64_t w = ((std::int64_t{size[0]} - m[0] - m[2]) * 254 + 180) / 360;
  const std::int64_t h = ((std::int64_t{size[1]} - m[1] - m[3]) * 254 + 180) / 360;
  // The flag needs a page longer than it is wide and a limit that covers its length; equality
  // suffices, so 2970 against a limit of 2970 passes.
  SetBits460(0x200, w < h && TestBits468(4) && limit >= h ? 1 : 0);
}

int CData::FindNearestUserDefineWidth(std::int32_t* width, std::int32_t target) {
#if ZEL_DRIVER_QUEUE
  // The queue has no list of allowed widths: the width stays as it is.
  (void)width;
  (void)target;
  return 1;
#endif
  // A negative target asks for the widest allowed entry: nothing lies above the 32-bit maximum, so
  // the largest width is the nearest.
  const std::int64_t t = target < 0 ? std::numeric_limits<std::int32_t>::max() : target;
  const std::uint32_t unit = GetDmUserPaperUnit();
  // The unit is switched to 1 while the limits are read, because the list is compared in tenths of
  // a millimetre, and the user's unit is put back straight afterwards.
  SetDmUserPaperUnit(1);
  std::int32_t min_w = 0, max_w = 0, min_l = 0, max_l = 0;
  GetSourceLimits(&min_w, &max_w, &min_l, &max_l);
  SetDmUserPaperUnit(unit);
  char16_t text[261] = {};
  const std::uint32_t n = ReadIniString(u"ZELPaperInfo", u"UserDefineWidth", text, 261, u"", nullptr);
  std::u16string list(text, std::min<std::uint32_t>(n, 260));
  NearestListedWidth(list, min_w, max_w, t, width);
  // The result tells whether the list stayed below 260 characters, not whether a width was found.
  // With no suitable entry *width keeps its value.
  return n < 260 ? 1 : 0;
}

// List entries are in 1/360 inch, while low, high, t and the result are in tenths of a millimetre.
// For "2976,4209" and t = 2500 within wide limits, the candidates are 2100 and 2970 with distances
// 400 and 470, so 2100 is chosen.
bool CData::NearestListedWidth(std::u16string_view list, std::int32_t low, std::int32_t high, std::int64_t t,
                               std::int32_t* width) {
  bool have = false;
  std::int64_t best = 0, best_distance = 0;
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t comma = std::min(list.find(u',', at), list.size());
    const std::u16string_view entry = list.substr(at, comma - at);
    at = comma + 1;
    std::string digits;
    for (char16_t c : entry)
      if (c != u' ') digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    if (digits.empty()) continue;
    std::int64_t v = 0;
    try {
      std::size_t used = 0;
      v = std::stoll(digits, &used, 10);
      // Widths beyond 32 bits are no paper's.
      if (used != digits.size() || v > INT32_MAX || v < INT32_MIN) continue;
    } catch (...) {
      continue;
    }
    const std::int64_t tenths = (v * 254 + 180) / 360;
    if (tenths < low || tenths > high) continue;
    const std::int64_t distance = tenths > t ? tenths - t : t - tenths;
    // The strict comparison lets the earlier entry win a tie.
    if (!have || distance < best_distance) {
      have = true;
      best = tenths;
      best_distance = distance;
    }
  }
  if (have && width) *width = static_cast<std::int32_t>(best);
  return have;
}

// The low four bits of v say which choices 0 to 3 the mode offers, the next four mark defaults.
// The result is the number offered. With v = 0x46 and requested = 0x80, choice 3 is not offered,
// so the default 2 is taken, and the result is 2. Models without flag B 0x400 get choice 3 and
// result 0, with flags untouched.
std::uint32_t CData::GetColourAdjustmentChoice(std::uint32_t requested, std::uint32_t* choice, std::uint8_t* flags) {
  if (!TestModelFlags('B', 0x400)) {
    if (choice) *choice = 3;
    return 0;
  }
  std::uint32_t modes = 0;
  const std::uint32_t mode = CurrentModeRecordIndex();
  std::uint32_t v = 0;
  if (GetModeCount(&modes) && mode < modes && mode <= 0xFFFF) {
    const auto m = Index16(mode);
    switch (Get340()) {
      case 0: GetMode320Word192(GetModeVariantIndex0(m), &v); break;
      case 1: GetMode320Word104(GetModeVariantIndex1(m), &v); break;
      case 2: GetMode320Word280(GetModeVariantIndex2(m), &v); break;
      default: break;
    }
  }
  std::uint32_t count = 0;
  for (std::uint32_t c = 0; c < 4; ++c)
    if (v & (1u << c)) ++count;
  std::uint32_t chosen = 4;
  // The lowest choice that is both requested and offered wins; 4 remains as the mark for none.
  for (std::uint32_t c = 0; c < 4; ++c)
    if ((requested & (0x10u << c)) && (v & (1u << c))) {
      chosen = c;
      break;
    }
  // Defaults are tried from 3 downwards and count only if the choice is also offered. Choice 0 is
  // the last resort, including when no mode record could be read and v is 0.
  if (chosen == 4) {
    if ((v & 8) && (v & 0x80))
      chosen = 3;
    else if ((v & 4) && (v & 0x40))
      chosen = 2;
    else if ((v & 2) && (v & 0x20))
      chosen = 1;
    else
      chosen = 0;
  }
  if (choice) *choice = chosen;
  if (flags) *flags = static_cast<std::uint8_t>(v & 0xFF);
  return count;
}
