#include "driver/printticket/handler/nvink_paper_handlers.h"

#include <string>
#include <string_view>

#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

constexpr char16_t kInputBin[] = u"PageInputBin";
constexpr char16_t kBorderless[] = u"PageBorderless";
constexpr char16_t kMediaType[] = u"PageMediaType";
constexpr char16_t kMediaSize[] = u"PageMediaSize";
constexpr char16_t kOutputColor[] = u"PageOutputColor";
constexpr char16_t kDuplex[] = u"JobDuplexAllDocumentsContiguously";

// Media (paper-kind) record flags (dword at 8).
constexpr std::uint32_t kMediaNoMonochrome = 128, kMediaNoTwoSided = 1024, kMediaNoBorderlessMonochrome = 0x10000;
// Second flag word of a model paper (dword at 20).
constexpr std::uint32_t kPaperNoTwoSided = 0x10000;
// First flag word of a source: no two-sided printing.
constexpr std::uint32_t kSourceNoTwoSided = 8192;
// Layout flags (888) bit 0: the document paper differs from the output paper.
constexpr std::uint32_t kLayoutDocumentPaper = 1;
// Language-module texts of source and media names.
constexpr std::uint32_t kSourceNames = 1530, kMediaNames = 1100;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

int MediaFlag(CData& d, std::uint32_t media_index, std::uint32_t mask) {
  return media_index <= 0xFFFF && d.TestPaperKindDword8(Index16(media_index), mask) ? 1 : 0;
}

// The corrections a source change needs before the source is selected:
// the media, the output paper and (with a separate document paper) the
// document paper that the source does not take.
HResult SelectSourceWithCorrections(CNVInkKeywordHandler& h, std::uint32_t index) {
  CData* data = nullptr;
  CNVInkBinUtility* bins = nullptr;
  if (h.GetSettings(&data) != kSOk || !data || h.GetBinUtility(&bins) != kSOk || !bins) return kEFail;
  std::uint32_t conflicts = 0;
  if (bins->CheckSource(index, &conflicts) != kSOk) return kEFail;
  if (conflicts & CNVInkBinUtility::kMediaConflict) {
    CNVInkMediaUtility* media = nullptr;
    if (h.GetMediaUtility(&media) != kSOk || !media) return kSOk;
    media->SelectMediaForSource(index);
  }
  if (conflicts & CNVInkBinUtility::kOutputPaperConflict) bins->SelectOutputPaperForSource(index);
  if ((conflicts & CNVInkBinUtility::kDocumentPaperConflict) && data->TestBitsDmScalingFlags(kLayoutDocumentPaper))
    bins->SelectDocumentPaperForSource(index);
  PageSettings::SelectSourceIndex(*data, static_cast<std::int32_t>(index));
  return kSOk;
}

}  // namespace

// ---- Input bin ----

int CNVInkPageInputBin::IsSourceOffered(std::uint32_t index) {
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return 0;
  std::uint32_t conflicts = 0;
  if (bins->CheckSource(index, &conflicts) != kSOk) return 0;
  if (Precedes(kDuplex, kInputBin) && bins->IsTwoSidedFeedSource(index)) return 0;
  return 1;
}

HResult CNVInkPageInputBin::BuildOptions() {
  CNVInkBinUtility* bins = nullptr;
  CData* data = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins || GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18013) != kSOk) return kEFail;
  std::uint32_t count = 0;
  if (bins->GetSourceCount(&count) != kSOk) return kEFail;
  for (std::uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
    std::int32_t id = 0, name = 0;
    if (bins->IsBorderlessSource(i) || !IsSourceOffered(i) || bins->GetSourceId(i, &id) != kSOk ||
        !data->GetTable72Word2(Index16(i), &name))
      continue;
    options.push_back({id, 1, LanguageText(res, kSourceNames + static_cast<std::uint32_t>(name))});
  }
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageInputBin::SetSelection(std::int32_t id) {
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return kEFail;
  std::int32_t base = 0;
  if (bins->GetBaseSourceId(&base) == kSOk && base == id) return kSOk;
  std::uint32_t count = 0;
  if (HResult hr = bins->GetSourceCount(&count); hr != kSOk) return hr;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t source = 0;
    if (HResult hr = bins->GetSourceId(i, &source); hr != kSOk) return hr;
    if (source == id && IsSourceOffered(i)) return ApplySource(i);
  }
  return kSFalse;
}

HResult CNVInkPageInputBin::ApplySource(std::uint32_t index) { return SelectSourceWithCorrections(*this, index); }

HResult CNVInkPageInputBin::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return kEFail;
  std::uint32_t current = 0, base = 0;
  if (HResult hr = bins->GetCurrentSource(&current); hr != kSOk) return hr;
  if (HResult hr = bins->FindBaseVariant(current, &base); hr != kSOk) return hr;
  return bins->GetSourceId(base, id);
}

// ---- Media type ----

int CNVInkPageMediaType::IsMediaOffered(std::uint32_t index) {
  CData* data = nullptr;
  CNVInkBinUtility* bins = nullptr;
  if (GetSettings(&data) != kSOk || !data || GetBinUtility(&bins) != kSOk || !bins || index > 0xFFFF) return 0;
  const std::int32_t colour = data->GetColorMode();
  PageSettings::ConflictRequest request;
  request.flags = PageSettings::kGivenMedia;
  request.mediaIndex = static_cast<std::int32_t>(index);
  if (Precedes(kInputBin, kMediaType) &&
      (PageSettings::CheckConflicts(*data, request) & CNVInkBinUtility::kMediaConflict))
    return 0;
  if (Precedes(kBorderless, kMediaType) && bins->IsCurrentSourceBorderless() && colour == 0 &&
      MediaFlag(*data, index, kMediaNoBorderlessMonochrome))
    return 0;
  if (Precedes(kOutputColor, kMediaType)) {
    if (colour == 0) {
      if (MediaFlag(*data, index, kMediaNoMonochrome)) return 0;
    } else {
      std::uint32_t id = 0;
      if (!data->GetPaperKindDword0(Index16(index), &id)) return 0;
      if (!CNVInkMediaUtility::MediaHasModeFor(*data, id, colour == 1 ? 2 : colour == 2 ? 8 : 1)) return 0;
    }
  }
  if (Precedes(kDuplex, kMediaType) && data->IsTwoSided() && MediaFlag(*data, index, kMediaNoTwoSided)) return 0;
  return 1;
}

HResult CNVInkPageMediaType::BuildOptions() {
  CData* data = nullptr;
  CNVInkQueryPrintTicket* query = nullptr;
  CNVInkBinUtility* bins = nullptr;
  if (GetSettings(&data) != kSOk || !data || GetQueryPrintTicket(&query) != kSOk || GetBinUtility(&bins) != kSOk)
    return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18012) != kSOk) return kEFail;
  std::uint32_t count = 0;
  data->GetPaperKindCount(&count);
  for (std::uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
    std::uint32_t id = 0;
    std::int32_t name = 0;
    if (!IsMediaOffered(i) || !data->GetPaperKindDword0(Index16(i), &id) ||
        !data->CCfgDat::GetPaperKindWord16(Index16(i), &name))
      continue;
    options.push_back({static_cast<std::int32_t>(id), 1, LanguageText(res, kMediaNames + static_cast<std::uint32_t>(name))});
  }
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageMediaType::SetSelection(std::int32_t id) {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  if (static_cast<std::uint32_t>(id) == data->GetDmMediaType()) return kSOk;
  std::uint32_t index = 0;
  if (id < 0 || !data->FindMediaIndex(static_cast<std::uint32_t>(id), &index) || !IsMediaOffered(index)) return kSFalse;
  data->SelectPaperKind(id, data->GetColorMode());
  return kSOk;
}

HResult CNVInkPageMediaType::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = static_cast<std::int32_t>(data->GetDmMediaType());
  return kSOk;
}

// ---- Media size ----

int CNVInkPageMediaSize::IsPaperOffered(std::uint32_t index) {
  CData* data = nullptr;
  CNVInkPaperSizeUtility* papers = nullptr;
  CNVInkBinUtility* bins = nullptr;
  if (GetSettings(&data) != kSOk || !data || GetPaperSizeUtility(&papers) != kSOk || !papers ||
      GetBinUtility(&bins) != kSOk || !bins)
    return 0;
  std::uint32_t standard = 0, source = 0;
  if (papers->GetStandardPaperCount(&standard) != kSOk || bins->GetCurrentSource(&source) != kSOk || source > 15)
    return 0;
  // The current source's bit: its second manner while the document paper
  // is laid out on another (unless the source has no two-sided printing).
  const bool document = data->TestBitsDmScalingFlags(kLayoutDocumentPaper) != 0;
  const bool second = document && !data->TestTable72Dword8(Index16(source), kSourceNoTwoSided);
  const std::uint32_t bit = 1u << (2 * source + (second ? 1 : 0));
  const bool user = index >= standard;
  if (user ? !data->CUcf::TestPaperSources(index - standard, bit) : !data->PaperAllowedForMask(Index16(index), bit))
    return 0;
  std::int32_t id = 0;
  if (papers->GetPaperId(index, &id) != kSOk) return 0;
  PageSettings::ConflictRequest request;
  request.flags = PageSettings::kGivenOutputSize | PageSettings::kGivenPaperSize;
  request.paperSize = request.outputSize = id;
  const std::uint32_t relevant =
      document ? CNVInkBinUtility::kDocumentPaperConflict : CNVInkBinUtility::kOutputPaperConflict;
  if ((Precedes(kInputBin, kMediaSize) || Precedes(kBorderless, kMediaSize)) &&
      (PageSettings::CheckConflicts(*data, request) & relevant))
    return 0;
  if (Precedes(kDuplex, kMediaSize) && data->IsTwoSided() && !user &&
      data->TestPaper56Dword20(Index16(index), kPaperNoTwoSided))
    return 0;
  return 1;
}

HResult CNVInkPageMediaSize::BuildOptions() {
  CData* data = nullptr;
  CNVInkPaperSizeUtility* papers = nullptr;
  if (GetPaperSizeUtility(&papers) != kSOk || !papers || GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18011) != kSOk) return kEFail;
  sizes.clear();
  std::uint32_t standard = 0, users = 0;
  if (papers->GetStandardPaperCount(&standard) != kSOk) return kEFail;
  for (std::uint32_t i = 0; i < standard; ++i) {
    std::int32_t id = 0;
    NVInkSize size;
    if (!IsPaperOffered(i) || papers->GetPaperId(i, &id) != kSOk || papers->GetPaperSize(id, &size) != kSOk) continue;
    // The language module names a model paper by its id.
    options.push_back({id, 1, LanguageText(res, static_cast<std::uint32_t>(id))});
    sizes.push_back(size);
  }
  if (!data->CUcf::GetPaperCount(&users)) users = 0;
  for (std::uint32_t i = 0; i < users; ++i) {
    std::int32_t id = 0;
    NVInkSize size;
    char16_t name[65] = {};
    if (!IsPaperOffered(standard + i) || papers->GetPaperId(standard + i, &id) != kSOk ||
        !data->CUcf::GetPaperName(i, name, 65) || papers->GetPaperSize(id, &size) != kSOk)
      continue;
    options.push_back({id, 1, name});
    sizes.push_back(size);
  }
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageMediaSize::SetSelection(std::int32_t id, const NVInkSize* size) {
  CNVInkPaperSizeUtility* papers = nullptr;
  if (GetPaperSizeUtility(&papers) != kSOk || !papers) return kEFail;
  NVInkSize own;
  if (!size) {
    if (papers->GetPaperSize(id, &own) != kSOk) return kSFalse;
    size = &own;
  }
  if (papers->IsCurrentPaper(id, size)) return kSOk;
  std::uint32_t index = 0;
  if (papers->FindPaperIndex(id, &index) != kSOk) return kSFalse;
  if (!IsPaperOffered(index)) return kSFalse;
  return papers->ApplyPaper(index, size);
}

HResult CNVInkPageMediaSize::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  *id = data->GetDmPaperSize();
  return kSOk;
}

HResult CNVInkPageMediaSize::GetOptionName(std::int32_t id, NVInkKey* key) {
  if (!key) return kEInvalidArg;
  const HResult hr = CNVInkPickOneHandler::GetOptionName(id, key);
  if (hr == kSOk) return hr;
  CNVInkPaperSizeUtility* papers = nullptr;
  if (GetPaperSizeUtility(&papers) != kSOk || !papers || !papers->IsUserPaper(id)) return hr;
  const std::string digits = std::to_string(id);
  key->name = std::u16string(kUserPaperPrefix) + std::u16string(digits.begin(), digits.end());
  key->uri = ptns::kPrivate;
  return kSOk;
}

HResult CNVInkPageMediaSize::GetOptionId(const NVInkKey* key, std::int32_t* id) {
  if (!key || !id) return kEInvalidArg;
  if (CNVInkPickOneHandler::GetOptionId(key, id) == kSOk) return kSOk;
  std::int32_t number = 0;
  CNVInkPaperSizeUtility* papers = nullptr;
  if (ParseUserPaperName(key, &number) != kSOk || GetPaperSizeUtility(&papers) != kSOk || !papers ||
      !papers->IsUserPaper(number))
    return kEFail;
  *id = number;
  return kSOk;
}

HResult CNVInkPageMediaSize::ParseUserPaperName(const NVInkKey* key, std::int32_t* id) {
  if (!key || !id) return kEInvalidArg;
  const std::u16string_view prefix(kUserPaperPrefix);
  std::size_t at = 0;
  while (at < key->name.size() && prefix.find(key->name[at]) != std::u16string_view::npos) ++at;
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; at < key->name.size() && key->name[at] >= u'0' && key->name[at] <= u'9' && digits < 10; ++at, ++digits)
    value = value * 10 + (key->name[at] - u'0');
  if (digits == 0 || at != key->name.size() || value > 0x7FFFFFFF) return kEFail;
  *id = static_cast<std::int32_t>(value);
  return kSOk;
}

// ---- Borderless ----

int CNVInkPageBorderless::IsBorderlessOffered() {
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return 0;
  std::uint32_t current = 0, twin = 0, conflicts = 0;
  if (bins->GetCurrentSource(&current) != kSOk || bins->FindBorderlessVariant(current, &twin) != kSOk ||
      bins->CheckSource(twin, &conflicts) != kSOk)
    return 0;
  if (Precedes(kDuplex, kBorderless) && bins->IsTwoSidedFeedSource(twin)) return 0;
  return 1;
}

HResult CNVInkPageBorderless::BuildOptions() {
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  CNVRes* res = nullptr;
  if (StartOptions(&res, 18027) != kSOk) return kEFail;
  if (IsBorderlessOffered()) AddOption(res, 1, 18028);
  AddOption(res, 2, 18029);
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkPageBorderless::SetSelection(std::int32_t id) {
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return kEFail;
  if (id != 1 && id != 2) return kEInvalidArg;
  std::uint32_t current = 0, twin = 0;
  if (HResult hr = bins->GetCurrentSource(&current); hr != kSOk) return hr;
  const bool borderless = bins->IsBorderlessSource(current) != 0;
  if (id == 1) {
    if (borderless || !IsBorderlessOffered()) return kSOk;
    if (HResult hr = bins->FindBorderlessVariant(current, &twin); hr != kSOk) return hr;
  } else {
    if (!borderless) return kSOk;
    if (HResult hr = bins->FindBaseVariant(current, &twin); hr != kSOk) return hr;
  }
  return ApplyBorderlessSource(twin);
}

HResult CNVInkPageBorderless::ApplyBorderlessSource(std::uint32_t index) {
  return SelectSourceWithCorrections(*this, index);
}

HResult CNVInkPageBorderless::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return kEFail;
  *id = bins->IsCurrentSourceBorderless() ? 1 : 2;
  return kSOk;
}
