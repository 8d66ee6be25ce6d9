// Where the page lies on the sheet for the settings API's printing
// information: the borderless expansion amounts of the current paper, their
// extent and the image shift by the page situation code, and the print
// origin in device dots.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

constexpr std::uint32_t kModelExpansionLevels = 0x8000;  // model flags A
constexpr std::uint32_t kModelRoll = 0x200;              // model flags C
constexpr std::uint32_t kSourceCutter = 0x400000;        // source first word
constexpr std::uint32_t kSourceBorderlessFeed = 0x40000;
constexpr std::int32_t kUserSizeId = 256;
constexpr std::int32_t kFirstUserPaperId = 768;
constexpr std::uint16_t kRollBorderlessCode = 16448;  // 0x4040

// (value x multiplier + addend) / divisor, in 128 bits and held within
// +-2^56: the record's words come from applications, and sums of a few such
// values stay in 64 bits.
std::int64_t Scale(std::int64_t value, std::int64_t multiplier, std::int64_t addend, std::int64_t divisor) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 56;
  const __int128 v = (static_cast<__int128>(value) * multiplier + addend) / divisor;
  return v > kLimit ? kLimit : (v < -kLimit ? -kLimit : static_cast<std::int64_t>(v));
}

// 1/360 inch to dots, rounded.
std::int64_t Dots(std::int64_t value, std::int64_t resolution) { return Scale(value, resolution, 180, 360); }

// Tenths of a millimetre (unit 1) or hundredths of an inch to 1/360 inch.
std::int64_t To360(std::int64_t value, bool tenths) {
  return tenths ? (value * 360 + 127) / 254 : (value * 360 + 50) / 100;
}

bool OneOf(std::uint16_t code, std::initializer_list<std::uint16_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int CData::GetExpansionRecordIndex(std::int32_t level, std::uint32_t paper_index, int user, std::int32_t* out) {
  if (!out || level < 0 || level > 4) return 0;
  if (!user) {
    if (paper_index >= ModelPaperCount()) return 0;
    *out = GetPaperValueByKind(level, static_cast<std::uint16_t>(paper_index));
    return 1;
  }
  // A user paper carries the model paper's margin words at their offsets:
  // kinds 0 to 3 at 32 to 38, kind 4 at 42.
  std::uint8_t paper[192];
  if (!CUcf::GetPaperRecord(paper_index, paper, sizeof paper)) return 0;
  *out = zel::drv::ReadField<std::int16_t>(paper, 32 + 2 * (level == 4 ? 5 : level));
  return 1;
}

int CData::GetPaperAltExpansion(std::uint32_t paper_index, std::int32_t amounts[4]) {
  if (!amounts) return 0;
  std::int32_t record = 0;
  if (paper_index >= ModelPaperCount() || !GetPaper56Word42(static_cast<std::uint16_t>(paper_index), &record))
    record = 0;
  if (record < 0 || record > 0xFFFF) return 0;
  return CopyTable16Block0(static_cast<std::uint16_t>(record), amounts, 16);
}

int CData::GetExpansionAmounts(std::int32_t level, std::int32_t amounts[4]) {
  std::fill(amounts, amounts + 4, 0);
  std::uint16_t paper = 0;
  const int found = FindQueryPaper(&paper);
  if (found == kQueryPaperNone) return 0;
  const int user = found == kQueryPaperUser ? 1 : 0;
  if (!TestModelFlags('C', kModelRoll) && GetPageSituationCode() == kRollBorderlessCode)
    return GetPaperAltExpansion(user ? ModelPaperCount() : paper, amounts);
  std::int32_t record = -1;
  const int read = level == -1 ? GetExpansionRecordIndex(0, paper, user, &record)
                               : GetPaperMarginIndex(&record, paper, user);
  if (!read || record < 0 || record > 0xFFFF) return 0;
  if (!CopyTable16Block0(static_cast<std::uint16_t>(record), amounts, 16)) {
    std::fill(amounts, amounts + 4, 0);
    return 0;
  }
  return 1;
}

int CData::GetExpansionAmountsDots(std::int32_t level, std::int32_t amounts[4]) {
  const int read = GetExpansionAmounts(level, amounts);
  std::uint32_t x = 0, y = 0;
  GetDmResolution(&x, &y);
  for (int i = 0; i < 4; ++i) amounts[i] = Clamp32(Dots(amounts[i], x));
  return read;
}

int CData::GetMarginRecord(std::int32_t out[4]) {
  if (!out) return 0;
  // The stored extent counts only on a four-edge borderless (cutting) source
  // of a model with expansion levels; an extent past the last level takes
  // the level-0 record.
  std::int32_t level =
      (CurrentSourceFlags(true) & kSourceCutter) && TestModelFlags('A', kModelExpansionLevels) ? Get476() : 0;
  if (level < 0 || level > 4) level = 0;
  std::uint16_t paper = 0;
  const int found = FindQueryPaper(&paper);
  std::int32_t record = -1;
  if (found == kQueryPaperNone || !GetExpansionRecordIndex(level, paper, found == kQueryPaperUser ? 1 : 0, &record) ||
      record < 0 || record > 0xFFFF)
    return 0;
  std::int32_t copy[4] = {};
  if (!CopyTable16Block0(static_cast<std::uint16_t>(record), copy, 16)) return 0;
  std::copy(copy, copy + 4, out);
  return 1;
}

int CData::GetBorderlessExpansion(std::int32_t amounts[4]) {
  std::fill(amounts, amounts + 4, 0);
  return GetMarginRecord(amounts);
}

void CData::GetExpansionExtent(std::int32_t out[2]) {
  out[0] = out[1] = 0;
  std::uint32_t rx = 0, ry = 0;
  GetDmResolution(&rx, &ry);
  std::int32_t a[4] = {};
  GetExpansionAmounts(Get476(), a);
  const std::uint16_t c = GetPageSituationCode();
  const bool roll = TestModelFlags('C', kModelRoll) != 0;
  const std::int32_t x = Clamp32(Dots(static_cast<std::int64_t>(a[0]) + a[2], rx));
  const std::int32_t y = Clamp32(Dots(static_cast<std::int64_t>(a[1]) + a[3], ry));
  if (OneOf(c, {64, 65, 72, 640, 896, 897, 1664, 1920, 1921, 2688, 2944, 2945, 16448}) ||
      (roll && OneOf(c, {4736, 4992, 4993, 17280, 18304, 19328, 21376})))
    out[0] = x;
  if (OneOf(c, {64, 65, 72, 896, 897, 1920, 1921, 16448})) out[1] = y;
  if (roll) {
    if (OneOf(c, {2944, 2945, 4992, 4993})) out[1] = y;
    if (c == 16448) out[1] = 0;
  } else if (c == 2944 || c == 19328) {
    out[1] = -static_cast<std::int32_t>((static_cast<std::int64_t>(ry) * 142 + 180) / 360);
  }
}

void CData::GetLayoutShift(std::int32_t out[2]) {
  out[0] = out[1] = 0;
  if (TestModelFlags('C', kModelRoll)) return;
  const std::int64_t width = static_cast<std::int32_t>(Get808()), height = static_cast<std::int32_t>(Get812());
  std::int32_t e[2] = {};
  GetExpansionExtent(e);
  const std::int64_t rest = TestBits460(512) ? width - e[0] : height - e[1];
  std::int64_t x = 0, y = 0;
  std::int32_t a[4] = {};
  switch (GetPageSituationCode()) {
    case 1152:
    case 1408:
    case 1664:
    case 1920:
      y = rest;
      break;
    case 2688:
      GetExpansionAmountsDots(Get476(), a);
      x = a[0];
      y = rest - a[0];
      break;
    case 2944:
      GetExpansionAmountsDots(Get476(), a);
      x = a[1];
      y = rest + e[1] - a[3];
      break;
    default:
      return;
  }
  std::uint32_t rx = 0, ry = 0, second[2] = {};
  GetDmResolution(&rx, &ry);
  GetGeometry800(second);
  // To the second resolution, rounded; a resolution of 0 leaves the value 0.
  const auto rescale = [](std::int64_t v, std::int64_t to, std::int64_t from) -> std::int32_t {
    if (v == 0 || from == 0) return 0;
    return Clamp32(Scale(v, to, from / 2, from));
  };
  out[0] = rescale(x, second[0], rx);
  out[1] = rescale(y, second[1], ry);
}

void CData::GetPrintOrigin(std::int32_t out[2]) {
  const bool landscape = GetDmOrientation() != 1;
  const std::uint32_t source = CurrentSourceFlags(true);
  if (!(source & (kSourceCutter | kSourceBorderlessFeed))) {
    std::int32_t rect[4] = {};
    GetGeometry856(rect);
    out[0] = landscape ? rect[1] : rect[0];
    out[1] = landscape ? rect[2] : rect[1];
    return;
  }
  std::uint32_t rx = 0, ry = 0;
  GetDmResolution(&rx, &ry);
  const std::int64_t ew = static_cast<std::int32_t>(Get848()), eh = static_cast<std::int32_t>(Get852());

  // The paper in 1/360 inch by the private paper id.
  std::int64_t pw = 0, ph = 0;
  std::uint16_t paper = 0;
  const int found = FindQueryPaper(&paper);
  const std::int32_t id = GetDmOutputPaper();
  if (id == kUserSizeId || found == kQueryPaperUserSize || found == kQueryPaperLast) {
    const bool tenths = GetDmUserPaperUnit() == 1;
    pw = To360(GetDmUserPaperWidth(), tenths);
    ph = To360(GetDmUserPaperHeight(), tenths);
  } else if (id < kFirstUserPaperId && found == kQueryPaperModel) {
    std::int32_t size[2] = {};
    CopyPaper56Block8(paper, size, 8);
    pw = size[0];
    ph = size[1];
  } else if (found == kQueryPaperUser) {
    std::int32_t user_id = 0, size[2] = {};
    bool inch = false;
    if (UserPaperAt(paper, &user_id, size, &inch)) {
      pw = To360(size[0], !inch);
      ph = To360(size[1], !inch);
    }
  }
  std::int32_t amounts[4] = {};
  GetBorderlessExpansion(amounts);
  std::int64_t left = amounts[0], top = amounts[1], right = amounts[2], bottom = amounts[3];

  const bool feed = (source & kSourceBorderlessFeed) != 0;
  const bool sides = feed && TestBits468(256);
  const std::int64_t centring = sides ? ph : ph + top + bottom;
  if (sides && TestBits472(2)) {
    top = left;
    bottom = right;
  }
  std::int64_t x = (ew - Dots(left + right + pw, rx)) / 2;
  std::int64_t y = (eh - Dots(centring, ry)) / 2;
  if (!(sides && !TestBits472(2))) y += Dots(top, ry);
  if (!landscape) {
    x += Dots(left, rx);
  } else {
    const std::int64_t nx = y;
    y = x + Dots(right, rx);
    x = nx;
  }
  if (IsRotate180()) {
    const std::int64_t pwd = Dots(pw, rx), phd = Dots(ph, ry);
    if (!landscape) {
      y = eh - y - phd;
      x = ew - x - pwd;
    } else {
      y = ew - y - pwd;
      x = eh - x - phd;
    }
  }
  out[0] = Clamp32(-x);
  out[1] = Clamp32(-y);
}
