// The settings object's paper margins (1/360 inch) and the binding margin
// with its allowed range.
#include <algorithm>
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

// Works out the unprintable edges of a paper and, from them, the range within which the binding
// margin may lie. A paper leads to a margin record, whose four values are copied and then adjusted
// in a fixed order for borderless edges, source width, duplex symmetry and rotation. The binding
// margin range takes the edge being bound from that result and converts it to the current unit.
// The unit setters must switch the unit flag before they set a margin, because the range depends
// on it.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

// ---- Margin records of a paper ----

std::int32_t CData::GetPaperValueByKind(int kind, std::uint16_t paper) {
  std::int32_t v = 0;
  switch (kind) {
    case 0: return GetPaper56Word32(paper, &v) ? v : 0;
    case 1: return GetPaper56Word34(paper, &v) ? v : 0;
    case 2: return GetPaper56Word36(paper, &v) ? v : 0;
    case 3: return GetPaper56Word38(paper, &v) ? v : 0;
    case 4: return GetPaper56Word42(paper, &v) ? v : 0;
    default: return 0;
  }
}

int CData::GetPaperMarginIndex(std::int32_t* out, std::uint32_t paper_index, int user) {
  if (!out) return 0;
  // Without the model flag kind 0 is used; a kind above 4 has no record and fails.
  const int kind = TestModelFlags('A', 0x8000) ? static_cast<int>(Get476()) : 0;
  if (kind > 4) return 0;
  return GetExpansionRecordIndex(kind, paper_index, user, out);
}

int CData::GetOutputPaperMargins(std::int32_t margins[4]) {
  std::uint16_t index = 0;
  const int found = OutputPaper(&index);
  std::int32_t record = 0;
  // A result of 2 from OutputPaper is passed on as the user flag. The record is checked against 16
  // bits before it is narrowed, since a larger one would wrap to another record.
  if (!found || !GetPaperMarginIndex(&record, index, found == 2 ? 1 : 0) || record < 0 || record > 0xFFFF) return 0;
  return CopyTable16Block0(Index16(static_cast<std::uint32_t>(record)), margins, 16);
}

int CData::DeriveMarginKind() {
  // With either scaling bit set the output paper decides, otherwise the document's paper.
  const std::int32_t paper =
      TestBitsDmScalingFlags(0x02 | 0x08) ? static_cast<std::int32_t>(GetDmOutputPaper()) : GetDmPaperSize();
  std::uint16_t index = 0;
  std::uint32_t value = 0;
  if (FindModelPaper(2, paper, &index))
    GetPaper56Dword24(index, &value);
  else if (FindUserPaper(2, paper, &index))
    CUcf::GetPaperValue24(index, &value);
  // The low four bits hold the kind plus one: 3 gives kind 2, while 0 and 1 both give kind 0.
  return (value & 0xF) ? static_cast<int>(value & 0xF) - 1 : 0;
}

// Returns 0 with all four margins at 0 when no record is found. The optional scalar receives the
// difference between right and left that the symmetric case below removes.
int CData::GetPaperMargins(std::int32_t paper, int which, std::int32_t margins[4], std::int32_t* scalar) {
  std::fill(margins, margins + 4, 0);
  if (scalar) *scalar = 0;
  const bool second = TestBits884(2) || TestBits468(128);
  std::uint16_t index = 0;
  // Stays -1 when no paper is found, which the range check below turns into a failure.
  std::int32_t record = -1;
  std::uint32_t sources = 0, category = 0;
  const auto model_paper = [&](std::uint16_t i) {
    if (second)
      GetPaper56Word30(i, &record);
    else
      GetPaper56Word28(i, &record);
    GetPaper56Dword16(i, &sources);
    GetPaper56Word6(i, &category);
  };
  // The model's user-size paper stands in for a paper the model lacks.
  std::uint16_t user_size = 0;
  // Also fills user_size, so it must be called before that index is used.
  const auto has_user_size = [&] { return FindItemIndexByValue(3, 256, &user_size, 0) != 0; };
  if (FindModelPaper(0, paper, &index)) {
    model_paper(index);
  } else if (FindUserPaper(0, paper, &index)) {
    if (second)
      CUcf::GetPaperWord30(index, &record);
    else
      CUcf::GetPaperWord28(index, &record);
    CUcf::GetPaperOrientation(index, &category);
    // A user paper has its own margins but borrows the source bits of the model's user-size paper.
    if (has_user_size()) GetPaper56Dword16(user_size, &sources);
  } else if (has_user_size()) {
    model_paper(user_size);
  }
  if (record < 0 || record > 0xFFFF || !CopyTable16Block0(Index16(static_cast<std::uint32_t>(record)), margins, 16)) {
    std::fill(margins, margins + 4, 0);
    return 0;
  }
  std::int32_t& left = margins[0];
  std::int32_t& top = margins[1];
  std::int32_t& right = margins[2];
  std::int32_t& bottom = margins[3];
  const bool side_free = TestBits468(8) || TestBits456(4);
  if (side_free) left = right = 0;

  const std::int32_t source = GetDmSourceIndex();
  const std::uint32_t at = source < 0 ? 0x10000u : static_cast<std::uint32_t>(source);
  if (TestModelFlags('C', 0x200)) {
    // Each clause must hold for top and bottom to survive. For example, bit 8 at 468 with a zero
    // at 478 clears them.
    const bool keep = (!TestBits468(8) || Get478() != 0) && (!TestBits468(8) || !TestBits468(128)) &&
                      (!TestBits468(1) || (SourceWord(at, true) & 0x80000)) && (!TestBits456(4) || Get478() != 0);
    if (!keep) top = bottom = 0;
  } else if (TestBits468(1) || TestBits456(4)) {
    top = bottom = 0;
  }

  // The width the current source can take.
  if (source >= 0 && source < 16 && (sources & (1u << (2 * source)))) {
    std::uint32_t limit = 0;
    const bool roll = GetDmDefaultSource() == 530 && (TestModelFlags('C', 0x100) || TestModelFlags('C', 0x200)) &&
                      TestBits468(4);
    // A limit that cannot be read limits nothing.
    const bool known = roll ? Get762() >= 0 && GetLfp16Dword4(Index16(static_cast<std::uint32_t>(Get762())), &limit)
                            : GetTable72Dword48(Index16(at), &limit) != 0;
    if (known) {
      std::int64_t wide = limit;
      std::int32_t extension[4] = {};
      // Printing past the side edges also adds the output paper's left and right extensions to the
      // limit.
      if (side_free && GetOutputPaperMargins(extension)) wide += static_cast<std::int64_t>(extension[0]) + extension[2];
      std::int32_t size[2] = {};
      PaperSize360(paper, size);
      const std::int32_t width = size[0];
      // The excess goes to the right margin alone: width 3060, left and right 12 and a limit of
      // 2880 give a right margin of 168.
      if (wide < static_cast<std::int64_t>(width) - right - left)
        right = static_cast<std::int32_t>(width - left - wide);
    }
  }

  const bool kind23 = GetDuplexKindCode() == 2 || GetDuplexKindCode() == 3;
  const bool shared_edges = TestModelFlags('D', 0x4000);
  if (TestBits884(1) || (which == 1 && IsBindingActive()) || (kind23 && !shared_edges)) {
    // Taken before the sides are made equal: left 12 and right 40 give 28, then both become 40.
    if (scalar) *scalar = right - left;
    left = right = std::max(left, right);
    // Category 3 moves the bottom's excess over 42 to the top: top 12 and bottom 60 give top 30,
    // with the bottom kept.
    if (category == 3) {
      if (bottom >= 42)
        top += bottom - 42;
      else
        bottom = top;
    } else {
      top = bottom = std::max(top, bottom);
    }
  }
  if (shared_edges && kind23 && (GetDmLayout() == 2 || GetDmLayout() == 3) && which == 0)
    top = bottom = std::min(top, bottom);
  // Both bits together cancel out, so the edges are exchanged when just one is set.
  if (TestBits456(2048) != TestBits456(256)) {
    std::swap(left, right);
    std::swap(top, bottom);
  }
  return 1;
}

// ---- Binding margin ----

int CData::GetBindingMarginRange(std::int32_t range[2]) {
  const bool mm = IsMillimetreUnit() != 0;
  auto set = [&](std::int32_t lo, std::int32_t hi) {
    range[0] = lo;
    range[1] = hi;
    return 1;
  };
  const auto fixed = [&] { return mm ? set(30, 300) : set(12, 118); };
  if (IsBindingActive()) return fixed();
  std::int32_t m[4] = {};
  GetPaperMargins(static_cast<std::int32_t>(GetDmOutputPaper()), 1, m, nullptr);
  const bool landscape = GetDmOrientation() == 2;
  // Landscape and layout 2 each turn the page, so together they leave it upright.
  const bool rotated = landscape ? GetDmLayout() != 2 : GetDmLayout() == 2;
  const std::uint32_t edge = GetDmBindingEdge();
  // The margin at the binding edge: right, top or left upright, the next
  // one (left, top, right, bottom) when the page is rotated.
  const std::int32_t e = edge == 1   ? (rotated ? m[3] : m[2])
                         : edge == 2 ? (rotated ? m[2] : m[1])
                                     : (rotated ? m[1] : m[0]);
  // Converts 1/360 inch to tenths of a millimetre, rounded: 60 gives 15420 / 360 = 42.
  std::int32_t g = (e * 254 + 180) / 360;
  if (TestModelFlags('D', 0x4000) && TestBitsDmDuplexFlags(4 | 0x20) && edge == 1 && rotated) g = 160;
  if (g < 30) return fixed();
  // The edge margin becomes the lower limit: 42 stays 42 in millimetre units and becomes 4327 /
  // 254 = 17 in inch units.
  if (g <= 300) return mm ? set(g, 300) : set((g * 100 + 127) / 254, 118);
  // An edge beyond 300 leaves a single allowed value, the edge margin itself.
  const std::int32_t h = (g * 100 + 127) / 254;
  return mm ? set(g, g) : set(h, h);
}

void CData::SetBindingMargin(std::int32_t margin) {
  std::int32_t range[2] = {};
  GetBindingMarginRange(range);
  // std::clamp requires the lower bound not to exceed the upper, which the inner max ensures.
  SetDmBindingMargin(static_cast<std::uint32_t>(std::clamp(margin, range[0], std::max(range[0], range[1]))));
}

void CData::SetMillimetreUnit(std::int32_t margin) {
  SetBitsDmDuplexFlags(0x10, 1);
  // Hundredths of an inch to tenths of a millimetre: 100 gives 12725 / 50 = 254. SetInchUnit does
  // the reverse.
  SetBindingMargin((margin * 127 + 25) / 50);
}

void CData::SetInchUnit(std::int32_t margin) {
  SetBitsDmDuplexFlags(0x10, 0);
  SetBindingMargin((margin * 100 + 127) / 254);
}
