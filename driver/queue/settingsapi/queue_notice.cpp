#include "driver/queue/settingsapi/queue_notice.h"

#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/ui/texts/item_texts.h"
#include "platform/ui/resources/resources.h"

namespace zel::drvqueue {

namespace {

// The paper source's flag of a source that prints media needing to dry,
// and the model data's flag word bits of the two media that do and of
// borderless printing.
constexpr std::uint32_t kSourceDryingNotice = 0x8000000;
constexpr std::uint32_t kFlagMedia355 = 64, kFlagMedia335 = 16, kFlagBorderless = 2, kFlagBottomMargin = 8;
// The mode record's colour flags of greyscale and colour.
constexpr std::uint32_t kBothColourModes = 0x3;
// A printable area that reaches 3 mm (30 tenths of a millimetre) from the
// paper's bottom edge: its bottom margin in 1/360 inch rounds to that.
constexpr std::int32_t kBottomReachTenths = 30;
constexpr std::uint32_t kMedia355 = 355, kMedia335 = 335;
constexpr std::size_t kFormatChars = 4096;

std::u16string Load(void* module, std::uint32_t id, bool* ok) {
  std::vector<char16_t> buffer(kFormatChars + 1, 0);
  const int n = zel::ui::LoadStringW(static_cast<zel::ui::HINSTANCE>(module), id, buffer.data(),
                                     static_cast<int>(buffer.size()));
  *ok = n > 0;
  return std::u16string(buffer.data());
}

}  // namespace

std::uint32_t CurrentNotice(CData& d, std::uint32_t* media) {
  if (media) *media = 0;
  const std::uint32_t current = d.Get336();
  // The first flag word of the current source's record.
  std::uint32_t source_flags = 0;
  const std::int32_t source = d.GetDmSourceIndex();
  if (source >= 0 && source <= 0xFFFF) d.GetTable72Dword8(static_cast<std::uint16_t>(source), &source_flags);
  if (source_flags & kSourceDryingNotice) {
    if ((current == kMedia355 && d.TestModelFlags('F', kFlagMedia355)) ||
        (current == kMedia335 && d.TestModelFlags('F', kFlagMedia335))) {
      if (media) *media = current;
      return kNoticeDrying;
    }
  }
  if (d.IsBorderlessSource() && d.TestModelFlags('F', kFlagBorderless)) return kNoticeBorderless;
  if (d.TestModelFlags('F', kFlagBottomMargin)) {
    std::uint32_t colour = 0;
    d.GetMode320Word48(d.FindModeByQuality(d.Get336(), d.Get334()), &colour);
    // The margins (left, top, right, bottom) of the margin choice in force.
    std::int32_t margins[4] = {};
    if ((colour & kBothColourModes) == kBothColourModes && d.GetOutputPaperMargins(margins) &&
        (margins[3] * 254 + 180) / 360 == kBottomReachTenths)
      return kNoticeBottomMargin;
  }
  return 0;
}

std::int32_t NoticeText(CData& d, void* module, std::u16string* text) {
  text->clear();
  std::uint32_t media = 0;
  const std::uint32_t notice = CurrentNotice(d, &media);
  if (notice == 0) return 0;
  if (module == nullptr) return 10;
  bool ok = false;
  std::u16string out = Load(module, notice, &ok);
  if (!ok) return 10;
  if (notice == kNoticeBorderless) {
    out += Load(module, kNoticeBorderlessMore, &ok);
    if (!ok) return 10;
  } else if (notice == kNoticeDrying) {
    ItemTextContext context{nullptr, &d};
    std::int32_t name_id = 0;
    GetMediaTextId(&context, media, &name_id);
    const std::u16string name = Load(module, static_cast<std::uint32_t>(name_id), &ok);
    if (!ok) return 10;
    const std::size_t at = out.find(u"%s");
    if (at != std::u16string::npos) out.replace(at, 2, name);
    if (out.size() > kFormatChars) out.resize(kFormatChars);
  }
  // A line break (CR LF, or either alone) becomes one blank.
  text->reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == u'\r' && i + 1 < out.size() && out[i + 1] == u'\n') ++i;
    text->push_back(out[i] == u'\r' || out[i] == u'\n' ? u' ' : out[i]);
  }
  return 0;
}

void FitMessage(const std::u16string& text, char16_t* buffer) {
  if (buffer == nullptr) return;
  const std::size_t n = text.size() < kMessageChars ? text.size() : kMessageChars - 1;
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
}

}  // namespace zel::drvqueue
