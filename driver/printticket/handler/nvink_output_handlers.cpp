#include "driver/printticket/handler/nvink_output_handlers.h"

#include "driver/printticket/utility/nvink_utility.h"
#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

constexpr char16_t kOutputColor[] = u"PageOutputColor";
constexpr char16_t kColorManagement[] = u"PageColorManagement";

// Colour flags of a mode record.
constexpr std::uint32_t kCapsMonochrome = 1, kCapsColour = 2, kCapsMonochromeVariant = 4, kCapsAdvancedBw = 8;
// Model flags (feature word B): monochrome has no records of its own;
// advanced black and white.
constexpr std::uint32_t kModelSharedMonochrome = 0x800, kModelAdvancedBw = 0x8000;
// Media flags (dword at 8).
constexpr std::uint32_t kMediaNoMonochrome = 128, kMediaNoBorderlessMonochrome = 0x10000;
// The source cuts the paper for borderless prints.
constexpr std::uint32_t kSourceBorderlessCut = 0x400000;
// Colour-adjustment mode: no colour management.
constexpr std::uint32_t kNoColourManagement = 4;
// dmFields: the colour-matching method is given.
constexpr std::uint32_t kIcmMethodField = 0x800000;
// Page option: colour matching "None" does not apply.
constexpr std::uint32_t kNoIcmNone = 0x4000;
// Source flags (first word): no two-sided printing, a two-sided feed.
constexpr std::uint32_t kSourceNoTwoSided = 8192, kSourceTwoSidedFeed = 0x100000;
// Second flag word of a model paper and flags of a user paper: no
// two-sided printing.
constexpr std::uint32_t kPaperNoTwoSided = 0x10000;
// Information query of the status module that tells the two-sided unit.
constexpr std::uint16_t kInfoOptionState = 5;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

std::uint32_t CapsBitFor(std::int32_t mode) {
  return mode == 1 ? kCapsColour : mode == 2 ? kCapsAdvancedBw : kCapsMonochrome;
}

}  // namespace

// ---- Output colour ----

HResult CNVInkPageOutputColor::BuildOptions() {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18019) != kSOk) return kEFail;
  std::uint32_t caps = 0;
  data->GetModeColorCaps(static_cast<std::uint32_t>(data->GetModeIndex()), &caps);
  if (caps & kCapsColour) AddOption(res, 2, 18020);
  if (!data->TestModelFlags('B', kModelSharedMonochrome) && (caps & (kCapsMonochrome | kCapsMonochromeVariant)))
    AddOption(res, 1, 18031);
  if (data->TestModelFlags('B', kModelAdvancedBw) && (caps & kCapsAdvancedBw)) AddOption(res, 3, 18040);
  SetOptionsBuilt();
  return kSOk;
}

bool CNVInkPageOutputColor::IsColorModeAllowed(std::int32_t mode) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return false;
  const std::uint32_t media = data->GetDmMediaType();
  if (mode == 0) {
    std::uint32_t index = 0;
    if (!data->FindMediaIndex(media, &index)) return true;
    if (data->TestPaperKindDword8(Index16(index), kMediaNoMonochrome)) return false;
    const std::int32_t source = data->GetDmSourceIndex();
    const bool borderless =
        source >= 0 && data->TestTable72Dword8(Index16(static_cast<std::uint32_t>(source)),
                                               CNVInkBinUtility::kBorderlessCut | CNVInkBinUtility::kBorderlessFeed);
    return !(borderless && data->TestPaperKindDword8(Index16(index), kMediaNoBorderlessMonochrome));
  }
  if (mode != 1 && mode != 2) return false;
  return CNVInkMediaUtility::MediaHasModeFor(*data, media, CapsBitFor(mode));
}

HResult CNVInkPageOutputColor::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  std::int32_t mode = 1;
  if (id == 3 && data->TestModelFlags('B', kModelAdvancedBw) &&
      data->TestModeColorCaps(static_cast<std::uint32_t>(data->GetModeIndex()), kCapsAdvancedBw))
    mode = 2;
  else if (id == 1)
    mode = 0;
  if (data->GetColorMode() == mode) return kSOk;
  if (!IsColorModeAllowed(mode)) return kSFalse;
  data->SetColorMode(mode);
  return kSOk;
}

HResult CNVInkPageOutputColor::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetColorMode() + 1;
  return kSOk;
}

// ---- Colour management ----

HResult CNVInkPageColorManagement::BuildOptions() {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18007) != kSOk) return kEFail;
  const bool colour = data->GetColorMode() == 1;
  if (colour) AddOption(res, 1, 18008);
  if (data->GetColorAdjustMode() != kNoColourManagement) AddOption(res, 3, 18009);
  if (colour) AddOption(res, 2, 18010);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageColorManagement::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVInkQueryPrintTicket* query = nullptr;
  if (GetQueryPrintTicket(&query) != kSOk || !query) return kSOk;
  if (!(data->GetDmFields() & kIcmMethodField)) return kSOk;
  // The output colour's choice comes first: colour management counts only
  // in colour.
  if (Precedes(kOutputColor, kColorManagement) && data->GetColorMode() != 1) return kSOk;
  if (id == 1) {
    if (!data->HasPageOption(kNoIcmNone)) {
      data->ApplyPaperSelection(-1, -1, -1, 1, 0, -1, nullptr);
      data->SetItemValue(7, 4);
      data->ResetIcmMethod();
    }
  } else if (id == 2) {
    data->ApplyPaperSelection(-1, -1, -1, 1, 0, -1, nullptr);
    data->SetItemValue(7, 1);
  }
  return kSOk;
}

HResult CNVInkPageColorManagement::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetColorAdjustMode() == kNoColourManagement ? 1 : static_cast<std::int32_t>(data->GetDmICMMethod());
  return kSOk;
}

// ---- Output quality ----

bool CNVInkPageOutputQuality::IsQualityRecordUsable(std::uint32_t media, std::uint32_t mode_index,
                                                    std::int32_t colour) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return false;
  std::uint32_t media_index = 0;
  if (!data->FindMediaIndex(media, &media_index)) return false;
  const std::int32_t source = data->GetDmSourceIndex();
  if (colour == 0 && source >= 0 &&
      data->TestTable72Dword8(Index16(static_cast<std::uint32_t>(source)), kSourceBorderlessCut) &&
      data->TestPaperKindDword8(Index16(media_index), kMediaNoBorderlessMonochrome))
    return false;
  PageSettings::ConflictRequest request;
  request.flags = PageSettings::kGivenMedia | PageSettings::kGivenMode | PageSettings::kGivenSource;
  request.mediaIndex = static_cast<std::int32_t>(media_index);
  request.modeIndex = static_cast<std::int32_t>(mode_index);
  request.source = source;
  return !(PageSettings::CheckConflicts(*data, request) &
           (CNVInkBinUtility::kMediaConflict | CNVInkBinUtility::kModeConflict));
}

bool CNVInkPageOutputQuality::FindQualityRecord(QualityQuery* query) {
  CData* data = nullptr;
  if (!query || GetSettings(&data) != kSOk || !data) return false;
  if (data->TestModelFlags('B', kModelSharedMonochrome) && query->colour == 0) query->colour = 1;
  for (std::uint32_t m = query->first; m < query->first + query->count && m <= 0xFFFF; ++m) {
    std::uint32_t media = 0;
    if (data->GetModeQualityClass(m, query->colour) < 0 || !data->GetMode320Dword12(Index16(m), &media) ||
        media != query->media || !IsQualityRecordUsable(media, m, query->colour))
      continue;
    query->found = m;
    return true;
  }
  return false;
}

void CNVInkPageOutputQuality::AddQualityLevels(Levels* levels, std::int32_t colour, std::uint32_t media,
                                               std::uint32_t first, std::uint32_t count) {
  CData* data = nullptr;
  if (!levels || GetSettings(&data) != kSOk || !data) return;
  for (std::uint32_t m = first; m < count && m <= 0xFFFF; ++m) {
    std::uint32_t id = 0;
    const std::int32_t level = data->GetModeQualityClass(m, colour);
    if (level < 0 || !data->GetMode320Dword12(Index16(m), &id) || id != media) break;
    std::int32_t number = 0;
    data->GetMode320Word0(Index16(m), &number);
    if (level != 0) levels->emplace_back(level, number);
  }
  if (levels->size() >= 3)
    for (std::size_t i = 1; i + 1 < levels->size(); ++i) (*levels)[i].first = kMiddleClass;
}

HResult CNVInkPageOutputQuality::CollectQualityLevels(Levels* levels) {
  CData* data = nullptr;
  CNVRes* res = nullptr;
  if (!levels || GetResources(&res) != kSOk || GetSettings(&data) != kSOk || !data) return kEFail;
  QualityQuery query;
  data->GetModeCount(&query.count);
  query.colour = data->GetColorMode();
  query.media = data->GetDmMediaType();
  if (!FindQualityRecord(&query)) return kSFalse;
  AddQualityLevels(levels, query.colour, query.media, query.found, query.count);
  return kSOk;
}

HResult CNVInkPageOutputQuality::BuildOptions() {
  Levels levels;
  if (CollectQualityLevels(&levels) != kSOk) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18032) != kSOk) return kEFail;
  std::u16string text;
  for (const auto& [quality_class, value] : levels) {
    const std::int32_t id = quality_class == kMiddleClass ? 2 : quality_class;
    // Other classes keep the text of the option before them.
    if (quality_class == 1) text = LanguageText(res, 2200);
    if (quality_class == 2) text = LanguageText(res, 2201);
    options.push_back({id, 1, text});
  }
  std::int32_t current = 0;
  if (GetSelection(&current) == kSOk && current == kCustom) AddOption(res, kCustom, 18033);
  if (options.empty()) return kEFail;
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageOutputQuality::ApplyQualityLevel(std::int32_t level) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  if (level == 0 || level == kCustom) return kSOk;
  const std::int32_t colour = data->GetColorMode();
  const auto media = static_cast<std::int32_t>(data->GetDmMediaType());
  // Bit 2: level 1 possible, bit 4: level 2.
  const std::uint32_t flags = data->CollectModeFlags(media, colour);
  if (!(level == 1 && (flags & 2)) && !(level == 2 && (flags & 4))) return kSFalse;
  return data->ApplyPaperSelection(media, level, -1, colour, data->GetModeKind(), -1, nullptr) ? kSOk : kSFalse;
}

HResult CNVInkPageOutputQuality::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  const std::int32_t level = data->GetQualityLevel();
  *id = level == 0 ? kCustom : level;
  return kSOk;
}

// ---- Two-sided printing ----

HResult CNVInkJobDuplexAllDocumentsContiguously::BuildOptions() {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18003) != kSOk) return kEFail;
  AddOption(res, 1, 18004);
  const std::int32_t s = data->GetDmSourceIndex();
  bool offered = s >= 0 && !data->TestTable72Dword8(Index16(static_cast<std::uint32_t>(s)), kSourceNoTwoSided) &&
                 data->TestTable72Dword8(Index16(static_cast<std::uint32_t>(s)), kSourceTwoSidedFeed);
  if (offered) {
    const auto source = static_cast<std::uint32_t>(s);
    offered = data->IsDuplexKindAllowedForSource(source, 1) || data->IsDuplexKindAllowedForSource(source, 2) ||
              data->IsDuplexKindAllowedForSource(source, 3);
  }
  offered = offered && !data->IsCurrentPaperSquare();
  if (offered) {
    // The output paper: a model paper's second flag word, a user paper's
    // flags.
    const std::int32_t paper = data->GetDmOutputPaper();
    std::uint16_t index = 0;
    if (data->FindModelPaper(3, paper, &index))
      offered = !data->TestPaper56Dword20(index, kPaperNoTwoSided);
    else if (data->FindUserPaper(3, paper, &index))
      offered = !data->CUcf::TestPaperValue20(index, kPaperNoTwoSided);
  }
#if !ZEL_DRIVER_QUEUE
  // The queue offers two-sided printing without asking the status monitor.
  if (offered) {
    std::uint8_t info[260] = {};
    offered = (data->GetStoredValue265() == 1 && data->IsDuplexKindAvailable(2)) ||
              data->QueryPrinterInfo(info, sizeof info, kInfoOptionState, 0) == kUnitFitted;
  }
#endif
  if (offered) {
    AddOption(res, 3, 18005);
    AddOption(res, 2, 18006);
  }
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkJobDuplexAllDocumentsContiguously::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
#if ZEL_DRIVER_QUEUE
  // The option is the duplex value the settings take.
  if (id < 1 || id > 3) return kEInvalidArg;
  data->SetDuplex(id);
  return kSOk;
#endif
  const bool auto2 = data->GetStoredValue265() == 1 && data->IsDuplexKindAvailable(2);
  if (id != 2 && id != 3) {
    data->SetTwoSidedKind(0);
    return kSOk;
  }
  // Stored value 266: the two-sided sheet count of the status module.
  const std::uint32_t zero = 0;
  data->WriteStoredValue(266, &zero, sizeof zero, 4);
  const int bit = data->HasTwoSidedFlag(1);
  if ((data->HasModelCapability(2) || data->HasModelCapability(3)) && auto2) {
    data->SetTwoSidedKind(!data->IsTwoSided() || data->IsFeedOverride() ? 2 : 1);
    data->SetTwoSidedFlag(1, bit);
    if (data->TestModelFlags('B', 0x4000)) {
      data->UpdateRestriction2();
      data->RefreshSettings();
      data->SetLayoutWord902(data->GetLayoutWord902());
    }
  } else {
    data->SetTwoSidedKind(1);
    data->SetTwoSidedFlag(1, bit);
  }
  data->SetTwoSidedMode(id);
  return kSOk;
}

HResult CNVInkJobDuplexAllDocumentsContiguously::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetDmDuplex();
  return kSOk;
}
