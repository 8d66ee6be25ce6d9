#include "driver/printticket/handler/nvink_page_imageable_size.h"

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/settings/record_bytes.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kSOk;

namespace {
constexpr std::uint32_t kSourceExtendedArea = 0x400000;
constexpr std::size_t kExtendedAreaWord = 478;
// 1/360 inch to tenths of a millimetre, rounded.
std::int32_t ToTenths(std::int32_t in360) { return (in360 * 254 + 180) / 360; }
}  // namespace

NVInkImageableSize ComputeImageableSize(NVInkSize size, const NVInkMargins& m, const std::int32_t* extension,
                                        std::int32_t orientation) {
  if (extension) {
    size.width += ToTenths(extension[0] + extension[2]);
    size.length += ToTenths(extension[1] + extension[3]);
  }
  NVInkImageableSize v;
  if (orientation != 2) {
    v = {size.width * 100,      size.length * 100, m.left * 100, m.top * 100, (size.width - m.left - m.right) * 100,
         (size.length - m.top - m.bottom) * 100};
  } else {
    v = {size.length * 100, size.width * 100, m.top * 100, m.left * 100, (size.length - m.top - m.bottom) * 100,
         (size.width - m.left - m.right) * 100};
  }
  return v;
}

HResult CNVInkPageImageableSize::BuildOptions() {
  CNVInkPaperSizeUtility* papers = nullptr;
  HResult hr = GetPaperSizeUtility(&papers);
  if (hr != kSOk || !papers) return hr < 0 ? hr : kEFail;
  CNVInkBinUtility* bins = nullptr;
  if (GetBinUtility(&bins) != kSOk || !bins) return kSOk;
  CData* data = nullptr;
  if (GetSettings(&data) != kSOk || !data) return kEFail;
  values = {};
  const std::int32_t id = data->GetDmPaperSize();
  NVInkSize size;
  NVInkMargins margins;
  hr = papers->GetPaperSize(id, &size);
  if (hr == kSOk) hr = papers->GetPaperMargins(id, &margins);
  if (hr != kSOk) return hr < 0 ? hr : kEFail;
  std::int32_t extension[4] = {};
  bool extended = false;
  const auto source = static_cast<std::uint32_t>(PageSettings::CurrentSource(*data));
  if (PageSettings::SourceFlags8(*data, source, kSourceExtendedArea) &&
      zel::drv::ReadField<std::uint16_t>(data->CDevMode::GetRecord(), kExtendedAreaWord) == 1) {
    std::uint32_t index = 0;
    extended = papers->FindPaperIndex(id, &index) == kSOk && data->GetPaperAltExpansion(index, extension);
  }
  values = ComputeImageableSize(size, margins, extended ? extension : nullptr, data->GetDmOrientation());
  SetOptionsBuilt();
  return kSOk;
}
