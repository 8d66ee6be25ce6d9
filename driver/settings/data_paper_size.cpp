// The settings object's paper sizes in 1/360 inch, their borderless
// extension and the page situation code that selects it.
#include <algorithm>
#include <array>

#include "driver/settings/data.h"

namespace {

// A user length from a record is bounded before it is computed with: 100 m
// in 0.1 mm (or 0.01 inch) is far beyond any roll, and keeps every size
// and sum of sizes in 1/360 inch within 32 bits.
constexpr std::int64_t kUserLengthBound = 1000000;
std::int64_t BoundedUserLength(std::int64_t v) { return std::clamp(v, -kUserLengthBound, kUserLengthBound); }

// A length of the user size or of a user paper in 1/360 inch: unit 1 is
// 0.1 mm, any other 0.01 inch.
std::int32_t UserLength360(std::int64_t v, std::int32_t unit) {
  v = BoundedUserLength(v);
  return static_cast<std::int32_t>(unit == 1 ? (v * 360 + 127) / 254 : (v * 360 + 50) / 100);
}

// Codes whose paper grows by the side extensions, and codes whose paper
// grows by all four when the borderless flag is set.
constexpr std::array<std::uint16_t, 9> kWidthCodes = {0x280, 0x680, 0xA80, 0x1280, 0x4040,
                                                      0x4380, 0x4780, 0x4B80, 0x5380};
constexpr std::array<std::uint16_t, 12> kBorderlessCodes = {0x40,  0x41,  0x48,   0x380,  0x381,  0x780,
                                                            0x781, 0xB80, 0xB81, 0x1380, 0x1381, 0x2050};

}  // namespace

std::uint16_t CData::GetPageSituationCode() {
  std::uint32_t code = 0;
  if (TestBitsDmScalingFlags(1)) code = TestBitsDmScalingFlags(2) ? 1 : 2;
  if (GetDmLayout() != 1) code |= GetDmLayout() > 0 ? 0x4 : 0x8;
  if (IsDuplexOn() && !TestBitsDmDuplexFlags(1)) {
    code |= 0x10;
    if (GetDuplexKindCode() == 2 || GetDuplexKindCode() == 3) code |= 0x2000;
  }
  if (IsBindingActive()) code |= 0x20;
  const bool roll = TestModelFlags('C', 0x200) != 0;
  if (roll ? TestBits468(8) && !TestBits468(1) && !TestBits468(128) : TestBits456(4)) code |= 0x40;
  if (roll && (code & 0x40) && Get478() == 1) code |= 0x4000;
  const bool sides = roll ? !(code & 0x40) && ((TestBits468(1) && !TestBits468(128)) || TestBits468(8))
                          : TestBits468(1) || TestBits468(8);
  if (sides) {
    code |= 0x80;
    if (!TestBits468(256)) code |= 0x100;
    if (TestBits468(8)) code |= 0x200;
    const bool b1 = TestBits472(1), b2 = TestBits472(2), b8 = TestBits472(8);
    if (b1 && !b2 && !b8) code |= 0x400;
    if (b1 && b2 && !b8) code |= 0x800;
    if (b1 && !b2 && b8) code |= 0x1000;
  }
  if (roll && (code & 0x100) && (code & 0x200) && Get478() == 1) code |= 0x4000;
  return static_cast<std::uint16_t>(code);
}

std::uint16_t CData::PaperSize360(std::int32_t paper, std::int32_t size[2]) {
  const std::uint32_t model = ModelPaperCount();
  const std::uint16_t last = model ? static_cast<std::uint16_t>(model - 1) : 0;
  std::uint16_t index = 0;
  std::int32_t pair[2] = {};
  if (paper == 256 && FindModelPaper(0, 256, &index)) {
    const auto unit = static_cast<std::int32_t>(GetDmUserPaperUnit());
    size[0] = UserLength360(GetDmUserPaperWidth(), unit);
    size[1] = UserLength360(GetDmUserPaperHeight(), unit);
    return index;
  }
  if (paper > 767 && FindUserPaper(0, paper, &index) && CUcf::GetPaperSize(index, pair, sizeof pair)) {
    std::int32_t unit = 0;
    CUcf::GetPaperUnit(index, &unit);
    size[0] = UserLength360(pair[0], unit);
    size[1] = UserLength360(pair[1], unit);
    return last;
  }
  if (FindModelPaper(0, paper, &index) && CopyPaper56Block8(index, pair, sizeof pair)) {
    size[0] = pair[0];
    size[1] = pair[1];
    return index;
  }
  if (GetDmUserPaperWidth() != 0 && GetDmUserPaperHeight() != 0) {
    size[0] = UserLength360(GetDmUserPaperWidth(), 1);
    size[1] = UserLength360(GetDmUserPaperHeight(), 1);
  } else {
    size[0] = 2976;
    size[1] = 4209;
  }
  return last;
}

int CData::MeasurePaper(std::int32_t paper, std::int32_t size[2], int borderless) {
  const std::uint16_t extension_paper = PaperSize360(paper, size);
  const std::uint16_t code = GetPageSituationCode();
  const bool width = std::find(kWidthCodes.begin(), kWidthCodes.end(), code) != kWidthCodes.end();
  const bool all = !width && borderless == 1 &&
                   std::find(kBorderlessCodes.begin(), kBorderlessCodes.end(), code) != kBorderlessCodes.end();
  if (!width && !all) return 1;
  std::int32_t record = 0, e[4] = {};
  if (!GetPaperMarginIndex(&record, extension_paper, 0) || record < 0 || record > 0xFFFF ||
      !CopyTable16Block0(static_cast<std::uint16_t>(record), e, sizeof e))
    return 1;
  size[0] += e[0] + e[2];
  if (all) size[1] += e[1] + e[3];
  return 1;
}

int CData::IsPaperAspectBelow2() {
  std::int32_t size[2] = {};
  MeasurePaper(static_cast<std::int32_t>(GetDmOutputPaper()), size, 0);
  const std::int32_t shorter = std::min(size[0], size[1]), longer = std::max(size[0], size[1]);
  return longer > shorter && static_cast<std::int64_t>(longer) < 2 * static_cast<std::int64_t>(shorter) ? 1 : 0;
}

int CData::IsPaperLandscapeShaped() {
  std::int32_t size[2] = {};
  MeasurePaper(static_cast<std::int32_t>(GetDmOutputPaper()), size, 0);
  return GetDmOrientation() == 2 ? (size[0] < size[1] ? 1 : 0) : (size[1] < size[0] ? 1 : 0);
}
