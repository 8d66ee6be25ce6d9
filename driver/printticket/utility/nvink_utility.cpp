#include "driver/printticket/utility/nvink_utility.h"

#include <algorithm>
#include <cstdlib>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"

namespace {

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEPointer;
using zel::drv::kSFalse;
using zel::drv::kSOk;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// Model data keep sizes and margins in 1/360 inch, user papers in inch
// units in hundredths of an inch.
std::int32_t TenthsFrom360(std::int32_t v) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(v) * 254 + 180) / 360);
}
std::int32_t TenthsFromHundredthsInch(std::int32_t v) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(v) * 254 + 50) / 100);
}

// Bits of the settings record that the margins depend on.
constexpr std::uint32_t kBorderlessMargins = 2;           // print options (884)
constexpr std::uint32_t kEqualMargins = 1;                // print options (884)
constexpr std::uint32_t kNoSideMargins = 8;               // margin options (468)
constexpr std::uint32_t kNoTopBottomMargins = 1;          // margin options (468)
constexpr std::uint32_t kNoMargins = 4;                   // page options (456)
constexpr std::uint32_t kLayoutWithoutMargins = 2 | 8;    // layout flags (888)
constexpr std::uint32_t kLayoutDocumentPaper = 1;         // layout flags (888)
// Paper unit marks of a model paper: metric and inch papers.
constexpr std::uint32_t kMetricPaper = 1, kInchPaper = 2;
constexpr std::uint16_t kCustomUnitTenths = 1;

}  // namespace

HResult CNVInkUtilityBase::CheckSettings() const {
  return settings_ && settings_->IsLoaded() ? kSOk : kEFail;
}

// ---- Paper sources ----

HResult CNVInkBinUtility::GetSourceCount(std::uint32_t* count) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!count) return kEPointer;
  std::uint32_t n = 0;
  if (!settings_->CCfgDat::GetSourceCount(&n)) return kEFail;
  *count = n;
  return kSOk;
}

HResult CNVInkBinUtility::GetCurrentSource(std::uint32_t* index) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!index) return kEPointer;
  const std::int32_t source = settings_->GetDmSourceIndex();
  if (source < 0) return kEFail;
  *index = static_cast<std::uint32_t>(source);
  return kSOk;
}

HResult CNVInkBinUtility::GetSourceId(std::uint32_t index, std::int32_t* id) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!id) return kEPointer;
  *id = 0;
  std::int32_t value = 0;
  if (index > 0xFFFF || !settings_->GetTable72Word0(Index16(index), &value)) return kEFail;
  *id = value;
  return kSOk;
}

int CNVInkBinUtility::IsBorderlessSource(std::uint32_t index) {
  if (CheckSettings() != kSOk || index > 0xFFFF) return 0;
  return settings_->TestTable72Dword8(Index16(index), kBorderlessCut | kBorderlessFeed) ? 1 : 0;
}

int CNVInkBinUtility::IsCurrentSourceBorderless() {
  std::uint32_t index = 0;
  return GetCurrentSource(&index) == kSOk ? IsBorderlessSource(index) : 0;
}

int CNVInkBinUtility::IsTwoSidedFeedSource(std::uint32_t index) {
  if (CheckSettings() != kSOk || index > 0xFFFF) return 0;
  return settings_->TestTable72Dword8(Index16(index), kTwoSidedFeed) ? 1 : 0;
}

HResult CNVInkBinUtility::FindVariant(std::uint32_t index, bool borderless, std::uint32_t* found) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!found) return kEPointer;
  *found = 0;
  std::uint32_t count = 0;
  if (GetSourceCount(&count) != kSOk) return kEFail;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A source is of its own family, whatever kind flags it carries.
    if (i != index && !settings_->AreSourcesCompatible(index, i)) continue;
    if ((IsBorderlessSource(i) != 0) != borderless) continue;
    *found = i;
    return kSOk;
  }
  return kEFail;
}

HResult CNVInkBinUtility::FindBorderlessVariant(std::uint32_t index, std::uint32_t* found) {
  return FindVariant(index, true, found);
}

HResult CNVInkBinUtility::FindBaseVariant(std::uint32_t index, std::uint32_t* found) {
  return FindVariant(index, false, found);
}

HResult CNVInkBinUtility::GetBaseSourceId(std::int32_t* id) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!id) return kEPointer;
  std::uint32_t current = 0, base = 0;
  HResult hr = GetCurrentSource(&current);
  if (hr != kSOk) return hr;
  hr = FindBaseVariant(current, &base);
  if (hr != kSOk) return hr;
  return GetSourceId(base, id);
}

HResult CNVInkBinUtility::CheckSource(std::uint32_t index, std::uint32_t* conflicts) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!conflicts) return kEPointer;
  PageSettings::ConflictRequest request;
  request.flags = PageSettings::kGivenSource;
  request.source = static_cast<std::int32_t>(index);
  *conflicts = PageSettings::CheckConflicts(*settings_, request) &
               (kMediaConflict | kModeConflict | kOutputPaperConflict | kDocumentPaperConflict);
  return kSOk;
}

std::int32_t CNVInkBinUtility::FindPaperForSourceBit(std::uint32_t bit) {
  std::uint32_t papers = 0;
  if (!settings_->CCfgDat::GetPaperCount(&papers)) return -1;
  const std::uint32_t family = CData::IsMillimetreLocale() ? kMetricPaper : kInchPaper;
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i) {
    if (!settings_->TestPaper56Word4(Index16(i), family)) continue;
    if (settings_->TestPaper56Dword16(Index16(i), bit)) return static_cast<std::int32_t>(i);
    break;
  }
  for (std::uint32_t i = 0; i < papers && i <= 0xFFFF; ++i)
    if (settings_->TestPaper56Dword16(Index16(i), bit)) return static_cast<std::int32_t>(i);
  return -1;
}

HResult CNVInkBinUtility::SelectOutputPaperForSource(std::uint32_t index) {
  std::uint32_t conflicts = 0;
  HResult hr = CheckSource(index, &conflicts);
  if (hr != kSOk) return hr;
  if (!(conflicts & kOutputPaperConflict)) return kSOk;
  const std::int32_t paper = FindPaperForSourceBit(1u << ((2 * index) % 32));
  if (paper < 0) return kSOk;
  settings_->SetOutputPaper(static_cast<std::uint16_t>(settings_->PaperIdAt(static_cast<std::uint32_t>(paper))));
  return kSOk;
}

HResult CNVInkBinUtility::SelectDocumentPaperForSource(std::uint32_t index) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!settings_->TestBitsDmScalingFlags(kLayoutDocumentPaper)) return kSOk;
  std::uint32_t conflicts = 0;
  HResult hr = CheckSource(index, &conflicts);
  if (hr != kSOk) return hr;
  if (!(conflicts & kDocumentPaperConflict)) return kSOk;
  const std::int32_t paper = FindPaperForSourceBit(1u << ((2 * index + 1) % 32));
  if (paper < 0) return kSOk;
  settings_->SetPaperIndex(static_cast<std::int16_t>(paper));
  return kSOk;
}

// ---- Paper sizes ----

HResult CNVInkPaperSizeUtility::GetStandardPaperCount(std::uint32_t* count) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!count) return kEPointer;
  std::uint32_t n = 0;
  if (!settings_->CCfgDat::GetPaperCount(&n)) return kEFail;
  *count = n;
  return kSOk;
}

HResult CNVInkPaperSizeUtility::GetPaperId(std::uint32_t index, std::int32_t* id) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!id) return kEPointer;
  *id = 0;
  std::uint32_t standard = 0;
  if (GetStandardPaperCount(&standard) != kSOk) return kEFail;
  std::int32_t value = 0;
  const bool found = index < standard ? index <= 0xFFFF && settings_->GetPaper56Word0(Index16(index), &value)
                                      : settings_->CUcf::GetPaperId(index - standard, &value);
  if (!found) return kSFalse;
  *id = value;
  return kSOk;
}

HResult CNVInkPaperSizeUtility::FindPaperIndex(std::int32_t id, std::uint32_t* index) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!index) return kEPointer;
  std::uint16_t found = 0;
  // Papers the current source offers, model papers first.
  if (settings_->FindModelPaper(0, id, &found)) {
    *index = found;
    return kSOk;
  }
  std::uint32_t standard = 0;
  if (GetStandardPaperCount(&standard) != kSOk) return kEFail;
  if (settings_->FindUserPaper(0, id, &found)) {
    *index = standard + found;
    return kSOk;
  }
  return kSFalse;
}

int CNVInkPaperSizeUtility::IsUserPaper(std::int32_t id) {
  if (CheckSettings() != kSOk) return 0;
  std::uint32_t count = 0;
  if (!settings_->CUcf::GetPaperCount(&count)) return 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t value = 0;
    if (settings_->CUcf::GetPaperId(i, &value) && value == id) return 1;
  }
  return 0;
}

HResult CNVInkPaperSizeUtility::GetPaperSize(std::int32_t id, NVInkSize* size) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!size) return kEPointer;
  if (id == kCustomSize) {
    std::int32_t w = settings_->GetDmUserPaperWidth(), l = settings_->GetDmUserPaperHeight();
    if (settings_->GetDmUserPaperUnit() != kCustomUnitTenths) {
      w = TenthsFromHundredthsInch(w);
      l = TenthsFromHundredthsInch(l);
    }
    *size = {w, l};
    return kSOk;
  }
  std::uint32_t index = 0, standard = 0;
  HResult hr = FindPaperIndex(id, &index);
  if (hr != kSOk) return hr;
  if (GetStandardPaperCount(&standard) != kSOk) return kEFail;
  std::int32_t wl[2] = {0, 0};
  if (index < standard) {
    if (!settings_->CopyPaper56Block8(Index16(index), wl, sizeof wl)) return kEFail;
    *size = {TenthsFrom360(wl[0]), TenthsFrom360(wl[1])};
    return kSOk;
  }
  std::int32_t unit = 0;
  if (!settings_->CUcf::GetPaperSize(index - standard, wl, sizeof wl) ||
      !settings_->CUcf::GetPaperUnit(index - standard, &unit))
    return kEFail;
  if (unit == kCustomUnitTenths)
    *size = {wl[0], wl[1]};
  else
    *size = {TenthsFromHundredthsInch(wl[0]), TenthsFromHundredthsInch(wl[1])};
  return kSOk;
}

HResult CNVInkPaperSizeUtility::GetPaperMargins(std::int32_t id, NVInkMargins* margins) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!margins) return kEPointer;
  std::uint32_t index = 0, standard = 0;
  HResult hr = FindPaperIndex(id, &index);
  if (hr != kSOk) return hr;
  if (GetStandardPaperCount(&standard) != kSOk) return kEFail;
  const bool borderless = settings_->TestBits884(kBorderlessMargins) != 0;
  std::int32_t set = -1;
  bool read = false;
  if (index < standard)
    read = borderless ? settings_->GetPaper56Word30(Index16(index), &set) : settings_->GetPaper56Word28(Index16(index), &set);
  else
    read = borderless ? settings_->CUcf::GetPaperWord30(index - standard, &set)
                      : settings_->CUcf::GetPaperWord28(index - standard, &set);
  std::int32_t m[4] = {0, 0, 0, 0};
  if (!read || set < 0 || set > 0xFFFF || !settings_->CopyTable16Block0(Index16(static_cast<std::uint32_t>(set)), m, 16))
    return kEFail;
  std::int32_t& left = m[0];
  std::int32_t& top = m[1];
  std::int32_t& right = m[2];
  std::int32_t& bottom = m[3];
  const bool no_margins = settings_->TestBits456(kNoMargins) != 0;
  if (settings_->TestBits468(kNoSideMargins) || no_margins) left = right = 0;
  if (settings_->TestBits468(kNoTopBottomMargins) || no_margins) top = bottom = 0;
  if (settings_->TestBits884(kEqualMargins)) {
    left = right = std::max(left, right);
    top = bottom = std::max(top, bottom);
  }
  // Turned by 180 degrees: the two swap bits of the page options differ.
  if (settings_->TestColourMatchingSwap()) {
    std::swap(left, right);
    std::swap(top, bottom);
  }
  if (settings_->TestBitsDmScalingFlags(kLayoutWithoutMargins)) left = top = right = bottom = 0;
  *margins = {TenthsFrom360(left), TenthsFrom360(top), TenthsFrom360(right), TenthsFrom360(bottom)};
  return kSOk;
}

HResult CNVInkPaperSizeUtility::GetCustomSizeLimits(NVInkSize* maximum, NVInkSize* minimum, NVInkSize* current) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  const std::int32_t source = settings_->GetDmSourceIndex();
  if (maximum || minimum) {
    std::int32_t low[2] = {0, 0}, high[2] = {0, 0};
    if (source < 0 || source > 0xFFFF || !settings_->CopyTable72Block24(Index16(source), low, sizeof low) ||
        !settings_->CopyTable72Block32(Index16(source), high, sizeof high))
      return kEFail;
    if (maximum) *maximum = {high[0], high[1]};
    if (minimum) *minimum = {low[0], low[1]};
  }
  if (current) return GetPaperSize(kCustomSize, current);
  return kSOk;
}

int CNVInkPaperSizeUtility::IsCurrentPaper(std::int32_t id, const NVInkSize* size) {
  if (CheckSettings() != kSOk || !size || id != settings_->GetDmPaperSize()) return 0;
  NVInkSize paper;
  if (GetPaperSize(id, &paper) != kSOk) return 0;
  if (id != kCustomSize && !IsUserPaper(id)) return 1;
  return std::abs(size->width - paper.width) <= 1 && std::abs(size->length - paper.length) <= 1 ? 1 : 0;
}

HResult CNVInkPaperSizeUtility::ApplyPaper(std::uint32_t index, const NVInkSize* size) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  if (!size) return kEPointer;
  std::int32_t id = 0;
  const bool has_paper = GetPaperId(index, &id) == kSOk;
  if (has_paper) {
    NVInkSize paper;
    const HResult hr = GetPaperSize(id, &paper);
    if (hr == kSOk && std::abs(size->width - paper.width) <= 1 && std::abs(size->length - paper.length) <= 1) {
      settings_->SetPaperIndex(static_cast<std::int16_t>(index));
      // The record's width word follows the paper, as a merge leaves it.
      settings_->UpdatePaperWidthWord();
      return kSOk;
    }
  }
  NVInkSize maximum, minimum, custom = *size;
  HResult hr = GetCustomSizeLimits(&maximum, &minimum, nullptr);
  if (hr != kSOk) return hr;
  if (size->width < 0 || size->length < 0) {
    hr = GetPaperSize(kCustomSize, &custom);
    if (hr != kSOk) return hr;
  } else {
    custom.width = std::clamp(size->width, std::min(minimum.width, maximum.width), maximum.width);
    custom.length = std::clamp(size->length, std::min(minimum.length, maximum.length), maximum.length);
  }
  settings_->SetUserSizeUnit(kCustomUnitTenths);
  const std::int32_t pair[2] = {custom.width, custom.length};
  settings_->SetCustomSize(pair);
  settings_->SetPaperIndex(static_cast<std::int16_t>(index));
  settings_->UpdatePaperWidthWord();
  return kSOk;
}

// ---- Media ----

bool CNVInkMediaUtility::MediaHasModeFor(CData& data, std::uint32_t media_id, std::uint32_t colour_caps) {
  std::uint32_t modes = 0;
  data.GetModeCount(&modes);
  for (std::uint32_t m = 0; m < modes && m <= 0xFFFF; ++m) {
    std::uint32_t media = 0;
    if (!data.IsModeExcluded(m) && data.GetMode320Dword12(Index16(m), &media) && media == media_id &&
        data.TestModeColorCaps(m, colour_caps))
      return true;
  }
  return false;
}

HResult CNVInkMediaUtility::SelectMediaForSource(std::uint32_t index) {
  if (HResult hr = CheckSettings(); hr != kSOk) return hr;
  std::int32_t source_id = 0;
  if (index > 0xFFFF || !settings_->GetTable72Word0(Index16(index), &source_id)) return kEFail;
  std::uint32_t media = 0;
  if (!settings_->GetPaperKindCount(&media)) return kEFail;
  for (std::uint32_t i = 0; i < media && i <= 0xFFFF; ++i) {
    if (!settings_->IsPaperKindAllowedForSource(Index16(i), source_id)) continue;
    std::uint32_t id = 0;
    if (!settings_->GetPaperKindDword0(Index16(i), &id)) return kEFail;
    settings_->SelectPaperKind(static_cast<std::int32_t>(id), settings_->Get340());
    return kSOk;
  }
  return kSOk;
}
