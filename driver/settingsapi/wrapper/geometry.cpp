// Paper sizes, custom limits, page geometry and the printing information.
#include <algorithm>
#include <cstring>
#include <utility>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/util/nv_util.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

using zel::drv::ReadField;
using zel::pic::Check;
using zel::pic::Guarded;

namespace {

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// Folds every nonzero result of NvUtilMulDiv into 6, the conversion failure the callers here hand
// on.
std::int32_t MulDiv(std::int32_t* out, std::int32_t a, std::int32_t b, std::int32_t c) {
  return NvUtilMulDiv(out, a, b, c) == 0 ? 0 : 6;
}

// Swaps the pair when the record's orientation is 2, landscape. A second call on the same pair
// undoes the first, which GetCustomLengthRange relies on.
void Orient(CData* d, std::int32_t pair[2]) {
  if (d->GetDmOrientation() == 2) std::swap(pair[0], pair[1]);
}

void Pair(const std::uint8_t* record, std::size_t first, std::size_t second, std::int32_t out[2]) {
  out[0] = ReadField<std::int32_t>(record, first);
  out[1] = ReadField<std::int32_t>(record, second);
}

}  // namespace

// Each dimension becomes size * target / source, so with units per inch as target and source it
// changes units: 3600 at 360 per inch with target 254 gives 2540 tenths of a millimetre. A zero
// source gives 6.
std::int32_t CDataWrapperForPic::ScaleSize(std::int32_t out[2], const std::int32_t size[2],
                                           const std::int32_t target[2], const std::int32_t source[2]) {
  // The results wait here until both dimensions have succeeded, so a failure leaves out untouched
  // and out may be the same array as size.
  std::int32_t r[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (source[i] == 0 || MulDiv(&r[i], size[i], target[i], source[i]) != 0) return 6;
  }
  out[0] = r[0];
  out[1] = r[1];
  return 0;
}

// Returns the paper's raw size with the units per inch it is counted in; the caller does the
// conversion. The attributes choose where the size is held, and 0x800 wins over 0x1000 when both
// are set. Nothing is written to size or resolution on failure.
std::int32_t CDataWrapperForPic::GetPaperExtent(std::int32_t size[2], std::int32_t resolution[2],
                                                std::int32_t paper_id, std::uint32_t attributes) {
  CData* d = settings_;
  if (!d) return 8;
  if (attributes & 0x800) {
    size[0] = ReadField<std::int32_t>(d->CDevMode::GetRecord(), 768);
    size[1] = ReadField<std::int32_t>(d->CDevMode::GetRecord(), 772);
    // Bit 0 of the unit selects 254 per inch, tenths of a millimetre; otherwise the size is in
    // hundredths of an inch. A width of 850 at 100 per inch is thus 2159 tenths of a millimetre
    // once GetPaperSize has scaled it.
    resolution[0] = resolution[1] = (d->GetDmUserPaperUnit() & 1) ? 254 : 100;
    return 0;
  }
  std::uint32_t index = 0;
  // User papers are looked up in their own table and carry a unit for each entry, unlike the
  // model's papers further down, which are taken as 360 per inch.
  if (attributes & 0x1000) {
    const std::int32_t r = FindUserPaperIndex(paper_id, 0, &index);
    if (r != 0) return r;
    std::int32_t pair[2] = {};
    std::int32_t unit = 0;
    if (!d->CUcf::GetPaperSize(index, pair, 8) || !d->CUcf::GetPaperUnit(index, &unit)) return 10;
    size[0] = pair[0];
    size[1] = pair[1];
    resolution[0] = resolution[1] = (unit & 1) ? 254 : 100;
    return 0;
  }
  const std::int32_t r = FindPaperIndex(paper_id, 0, &index);
  if (r != 0) return r;
  std::int32_t pair[2] = {};
  if (!d->CopyPaper56Block8(Index16(index), pair, 8)) return 10;
  size[0] = pair[0];
  size[1] = pair[1];
  resolution[0] = resolution[1] = 360;
  return 0;
}

// Gives the size in tenths of a millimetre; a paper id of -1 stands for the paper currently set in
// the record.
std::int32_t CDataWrapperForPic::GetPaperSize(std::int32_t size[2], std::int32_t paper_id) {
  if (!settings_) return 8;
  return Guarded([&] {
    const std::int32_t id = paper_id == -1 ? settings_->GetDmPaperSize() : paper_id;
    std::uint32_t attributes = 0;
    Check(GetPaperFlags(id, &attributes));
    std::int32_t extent[2] = {}, resolution[2] = {};
    Check(GetPaperExtent(extent, resolution, id, attributes));
    const std::int32_t target[2] = {254, 254};
    std::int32_t out[2] = {};
    Check(ScaleSize(out, extent, target, resolution));
    if (attributes & 0x800) {
      std::int32_t low[2] = {}, high[2] = {};
      // GetCustomPaperLimits also returns 0 with all limits zero when the current source allows no
      // user size. Clamping to those would turn the size into 0 by 0, so all four must be nonzero.
      // If the limits cannot be read, the size is kept as it is.
      if (GetCustomPaperLimits(low, high) == 0 && low[0] && low[1] && high[0] && high[1]) {
        // Limits come height first.
        out[0] = std::min(std::max(out[0], low[1]), high[1]);
        out[1] = std::min(std::max(out[1], low[0]), high[0]);
      }
    }
    size[0] = out[0];
    size[1] = out[1];
    return 0;
  });
}

// Both results are height first, the reverse of the width-first sizes elsewhere, so callers must
// cross the indices when they compare.
std::int32_t CDataWrapperForPic::GetCustomPaperLimits(std::int32_t minimum[2], std::int32_t maximum[2]) {
  if (!settings_) return 8;
  return Guarded([&] {
    CData* d = settings_;
    minimum[0] = minimum[1] = maximum[0] = maximum[1] = 0;
    // A source without user sizes is not an error: the limits stay zero and the result is 0.
    if (!d->IsUserSourceAllowed(d->GetDmDefaultSource())) return 0;
    std::uint32_t index = 0;
    Check(FindSourceIndex(d->GetDmDefaultSource(), &index));
    // Width, length in tenths of a millimetre as the source record holds
    // them; only the widths are snapped to the listed user widths.
    std::int32_t low[2] = {}, high[2] = {};
    if (!d->CopyTable72Block24(Index16(index), low, 8) || !d->CopyTable72Block32(Index16(index), high, 8)) return 10;
    if (!d->FindNearestUserDefineWidth(&low[0], low[0]) || !d->FindNearestUserDefineWidth(&high[0], high[0]))
      return 10;
    // Written only after both lookups and both width searches succeed; until then the caller sees
    // the zeros set at the start.
    minimum[0] = low[1];
    minimum[1] = low[0];
    maximum[0] = high[1];
    maximum[1] = high[0];
    return 0;
  });
}

// All four pairs come straight from the record and are swapped together in landscape, so sizes and
// resolutions still match index by index.
std::int32_t CDataWrapperForPic::GetPageGeometry(std::int32_t paper[2], std::int32_t printable[2],
                                                 std::int32_t resolution[2], std::int32_t second[2]) {
  CData* d = settings_;
  if (!d) return 8;
  const std::uint8_t* r = d->CDevMode::GetRecord();
  Pair(r, 848, 852, paper);
  Pair(r, 796, 792, printable);
  Pair(r, 800, 804, resolution);
  Pair(r, 784, 788, second);
  for (std::int32_t* p : {paper, printable, resolution, second}) Orient(d, p);
  return 0;
}

// Enlarges size in place for layouts -1 to -4 and leaves it alone, with result 0, for other
// values. Layouts -1, -2 and -3 multiply both sides by 2, 3 and 4.
std::int32_t CDataWrapperForPic::ScaleForPosterLayout(std::int32_t size[2]) {
  if (!settings_) return 8;
  const std::int32_t layout = settings_->GetDmLayout();
  const std::int32_t factor = layout == -1 ? 2 : layout == -2 ? 3 : layout == -3 ? 4 : 0;
  if (factor) {
    std::int32_t out[2] = {};
    for (int i = 0; i < 2; ++i)
      if (MulDiv(&out[i], size[i], factor, 1) != 0) return 6;
    size[0] = out[0];
    size[1] = out[1];
    return 0;
  }
  if (layout != -4) return 0;
  // Layout -4 scales by the larger of long/short and 2*short/long. For 2000 by 2500 the square
  // 6250000 is below 8000000, so the factor is 4000/2500 and the result 3200 by 4000. The 64-bit
  // type keeps the squares from overflowing.
  const std::int64_t d = std::max(size[0], size[1]), e = std::min(size[0], size[1]);
  std::int32_t num = 0, den = 0;
  if (d * d < 2 * e * e) {
    num = static_cast<std::int32_t>(2 * e);
    den = static_cast<std::int32_t>(d);
  } else {
    num = static_cast<std::int32_t>(d);
    den = static_cast<std::int32_t>(e);
  }
  // A side of zero ends up as the divisor and is reported as a conversion failure.
  if (den == 0) return 6;
  std::int32_t out[2] = {};
  for (int i = 0; i < 2; ++i)
    if (MulDiv(&out[i], size[i], num, den) != 0) return 6;
  size[0] = out[0];
  size[1] = out[1];
  return 0;
}

// The printer has no graphics driver here (printing goes through the
// despooler), so there is no information context to ask.
std::int32_t CDataWrapperForPic::QueryDeviceCaps(std::int32_t physical[2], std::int32_t printable[2],
                                                 std::int32_t dpi[2]) {
  // The call succeeds with -1 in every value, so callers have to recognise -1 as no answer.
  for (std::int32_t* p : {physical, printable, dpi}) p[0] = p[1] = -1;
  return 0;
}

// The pair is nonzero only if both the current paper and the current media carry flag 0x100; the
// amounts then come from the current source's record.
std::int32_t CDataWrapperForPic::GetExtensionMargins(std::int32_t pair[2]) {
  if (!settings_) return 8;
  return Guarded([&] {
    pair[0] = pair[1] = 0;
    std::int32_t paper = -1, media = -1;
    const std::int32_t rp = GetItem(2, &paper, nullptr, 0, 0), rm = GetItem(9, &media, nullptr, 0, 0);
    // Tested before either Check, so an unavailable paper or media item means no extension even if
    // the other query failed.
    if (rp == 11 || rm == 11) return 0;
    Check(rp);
    Check(rm);
    std::uint32_t paper_flags = 0, media_flags = 0;
    Check(GetPaperFlags(paper, &paper_flags));
    Check(GetMediaFlags(media, &media_flags));
    if (!(paper_flags & 0x100) || !(media_flags & 0x100)) return 0;
    std::uint32_t index = 0;
    Check(FindSourceIndex(settings_->GetDmDefaultSource(), &index));
    if (!settings_->CopyTable72Block40(Index16(index), pair, 8)) return 10;
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetRollPaperSize(std::int32_t size[2]) {
  if (!settings_) return 8;
  // The roll's page extent in dots of the second resolution.
  const std::uint8_t* r = settings_->CDevMode::GetRecord();
  // These are the same two fields GetPageGeometry returns as paper.
  Pair(r, 848, 852, size);
  Orient(settings_, size);
  return 0;
}

std::int32_t CDataWrapperForPic::GetCustomLengthRange(std::int32_t range[2], int default_flag) {
  if (default_flag) return 11;
  if (!settings_) return 8;
  return Guarded([&] {
    std::int32_t paper[2], printable[2], resolution[2], physical[2], second[2], margins[2], extension[2];
    std::int32_t s1 = 0, s2 = 0;
    Check(PrintingInfo(paper, printable, resolution, physical, second, margins, extension, &s1, &s2, 0));
    std::int32_t size[2], res[2];
    // With a second resolution present the physical extent is measured, otherwise the paper
    // extent; each is paired with its own resolution.
    if (second[1] != 0) {
      std::copy(physical, physical + 2, size);
      std::copy(second, second + 2, res);
    } else {
      std::copy(paper, paper + 2, size);
      std::copy(resolution, resolution + 2, res);
    }
    // Also catches the -1 that QueryDeviceCaps may have left in the resolution.
    if (res[1] < 1 || res[0] == 0) return 6;
    std::int32_t tenths[2] = {};
    for (int i = 0; i < 2; ++i)
      if (MulDiv(&tenths[i], size[i], 254, res[i]) != 0) return 6;
    // PrintingInfo delivers landscape pairs already swapped, so this swap restores the record's
    // order, which the limits are compared in. It must follow the conversion, where size and
    // resolution have to be in the same order.
    Orient(settings_, tenths);
    std::int32_t low[2] = {}, high[2] = {};
    Check(GetCustomPaperLimits(low, high));
    // The limits come height first: each dimension within its own.
    range[0] = std::min(std::max(tenths[0], low[1]), high[1]);
    range[1] = std::min(std::max(tenths[1], low[0]), high[0]);
    return 0;
  });
}

// Uses Check without a Guarded of its own, so it must be called from inside one, as
// GetPrintingInfo and GetCustomLengthRange do.
std::int32_t CDataWrapperForPic::PrintingInfo(std::int32_t paper[2], std::int32_t printable[2],
                                              std::int32_t resolution[2], std::int32_t physical[2],
                                              std::int32_t second[2], std::int32_t margins[2],
                                              std::int32_t extension[2], std::int32_t* shift1,
                                              std::int32_t* shift2, int device_caps) {
  for (std::int32_t* p : {paper, printable, resolution, physical, second, margins, extension}) p[0] = p[1] = 0;
  *shift1 = *shift2 = 0;
  CData* d = settings_;
  if (!d) return 8;
  std::int32_t source = -1;
  Check(GetItem(1, &source, nullptr, 0, 0));
  std::uint32_t flags = 0;
  Check(GetSourceInfo(source, nullptr, &flags));
  Check(GetPageGeometry(paper, printable, resolution, second));
  const bool roll_layout = d->IsBorderlessSource() != 0;
  // Without a second resolution, physical and margins keep their zeros here.
  if (second[1] != 0) {
    std::int32_t origin[2] = {};
    d->GetPrintOrigin(origin);
    if (flags & (4 | 8)) {
      Check(GetRollPaperSize(physical));
      if (roll_layout) Check(ScaleForPosterLayout(physical));
      margins[0] = origin[0];
      margins[1] = origin[1];
    } else {
      // Converts the print origin from the print resolution to the second one. This has to happen
      // before QueryDeviceCaps below can replace the resolution with -1.
      Check(ScaleSize(margins, origin, second, resolution));
      physical[0] = paper[0];
      physical[1] = paper[1];
    }
  }
  if (roll_layout && !device_caps) Check(QueryDeviceCaps(paper, printable, resolution));
  if (flags & 0x400) {
    std::int32_t amounts[2] = {};
    Check(GetExtensionMargins(amounts));
    const std::int32_t from[2] = {360, 360};
    // The amounts count 360 to the inch: 36 becomes 72 at a resolution of 720.
    Check(ScaleSize(extension, amounts, resolution, from));
    Orient(d, extension);
  }
  std::int32_t borderless = -1;
  const std::int32_t r = GetItem(13, &borderless, nullptr, 0, 0);
  // Result 11 only means the item is not available; the shifts then stay zero.
  if (r != 11) Check(r);
  if (borderless == 3 || borderless == 5) {
    std::int32_t shift[2] = {};
    d->GetLayoutShift(shift);
    *shift1 = shift[0];
    *shift2 = shift[1];
  }
  // Replaces the offset on one side by what remains on the opposite one: 3000 physical, 2800
  // printable and an offset of 120 leave 80.
  if (device_caps)
    for (int i = 0; i < 2; ++i) margins[i] = physical[i] - printable[i] - margins[i];
  return 0;
}

std::int32_t CDataWrapperForPic::GetPrintingInfo(std::int32_t paper[2], std::int32_t printable[2],
                                                 std::int32_t resolution[2], std::int32_t physical[2],
                                                 std::int32_t second[2], std::int32_t margins[2],
                                                 std::int32_t extension[2], std::int32_t* shift1,
                                                 std::int32_t* shift2, int device_caps) {
  return Guarded([&] {
    return PrintingInfo(paper, printable, resolution, physical, second, margins, extension, shift1, shift2,
                        device_caps);
  });
}

std::int32_t CDataWrapperForPic::GetModelNameW(std::u16string* text) {
  if (!settings_) return 8;
  return Guarded([&] {
    const char16_t* name = settings_->GetDmModelName();
    if (name == nullptr) return 10;
    // The name is read as a fixed 64 bytes, 32 characters, wherever it ends, so the source must be
    // at least that long. The 33rd element stays zero and terminates a name that fills the field.
    char16_t bounded[33] = {};
    std::memcpy(bounded, name, 64);
    text->assign(bounded);
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetModelNameA(std::string* text) {
  return Guarded([&] {
    std::u16string wide;
    // A missing settings object or name is reported by the wide call and passed on through Check.
    Check(GetModelNameW(&wide));
    return WideToAnsiText(wide, text);
  });
}

std::int32_t CDataWrapperForPic::GetModelIdentity(std::uint32_t* identity) {
  if (!settings_) return 8;
  *identity = 0;
  std::uint32_t mask = 0, entry = 0;
  std::uint8_t key[16] = {};
  if (!settings_->GetKeyMask(&mask) || !settings_->GetModelKeyEntry(&entry) ||
      !settings_->GetModelKey(static_cast<std::uint16_t>(entry), key))
    return 10;
  int placed = 0;
  // Packs the key bytes whose mask bit is set, lowest first, and stops after four. With mask 5,
  // key[0] = 0x12 and key[2] = 0x34 the identity is 0x3412; unused upper bytes stay zero.
  for (int i = 0; i < 16 && placed < 4; ++i)
    if (mask & (1u << i)) *identity |= static_cast<std::uint32_t>(key[i]) << (8 * placed++);
  return 0;
}
