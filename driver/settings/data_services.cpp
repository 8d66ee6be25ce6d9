// Small operations of the settings object that the print-ticket provider
// and the settings API call besides the setting rules: the custom size as
// a pair, the colour-matching reset, the largest poster layout, the
// application's destination profile and whether the page can be turned by
// 180 degrees.
#include <cstdint>

#include "driver/settings/data.h"
#include "driver/support/safe_text.h"

namespace {

// dmICMMethod: the driver matches colours itself.
constexpr std::uint32_t kIcmMethodDriver = 3;

// First flag word of a source record.
constexpr std::uint32_t kSourceRoll = 0x4000;
constexpr std::uint32_t kSourceNoRotation = 0x800000;
// Second flag word: the source turns the sheet for the back itself.
constexpr std::uint32_t kSourceOwnDuplex = 4;

}  // namespace

int CData::SetCustomSize(const std::int32_t size[2]) {
  if (!size || size[0] <= 0 || size[1] <= 0) return 0;
  SetDmUserPaperWidth(size[0]);
  SetDmUserPaperHeight(size[1]);
  return 1;
}

void CData::ResetIcmMethod() {
  SetDmColorManagementMode(0);
  // The setter gives 1 instead while "None" does not apply (456 bit 0x4000).
  SetDmICMMethod(kIcmMethodDriver);
}

std::int32_t CData::GetLargestPosterLayout() {
  // Tenths of a millimetre to 1/360 inch; four, three and two tiles a side
  // must keep the page within the 32-bit range.
  const auto to360 = [](std::int64_t v) { return (v * 360 + 127) / 254; };
  const std::int64_t length = to360(GetDmPaperLength()), width = to360(GetDmPaperWidth());
  const auto within = [&](std::int64_t limit) { return length <= limit && width <= limit; };
  if (within(0x1FFFFFFF)) return -3;
  if (within(0x2AAAAAAA)) return -2;
  if (within(0x3FFFFFFF)) return -1;
  return 1;
}


void CData::SetColorOption(std::uint32_t mask, int on) { SetBits748(mask, on); }

int CData::SetDestinationProfile(const char16_t* file_name) {
  if (file_name == nullptr) return 0;
  // A name with a path part, or one without a short form, keeps the
  // record's profile.
  char16_t short_form[260] = {};
  zel::drv::SafeCopyW(short_form, 260, file_name);
  if (!ShortenProfileName(short_form)) return 0;
  // The profile the driver's colour matching prints with: the output name
  // of the first pair, in its short form.
  return SetOutputProfile4(file_name) && GetDmProfileName4()[0] != 0 ? 1 : 0;
}

int CData::AllowsItem90(int all) {
  if (all) {
    std::uint32_t n = 0;
    if (!GetSourceCount(&n)) return 0;
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      const std::uint32_t f = SourceWord(i, true);
      if (f & kSourceRoll) continue;
      // Such a source keeps the turn only in landscape two-sided kind 3.
      if ((f & kSourceNoRotation) && !ModelSupportsDuplexKind(3)) continue;
      return 1;
    }
    return 0;
  }
  const std::int32_t index = GetDmSourceIndex();
  if (index < 0) return 0;
  const std::uint32_t k = static_cast<std::uint32_t>(index);
  if (SourceWord(k, true) & kSourceRoll) return 0;
  if (IsDuplexOn() && !(SourceWord(k, false) & kSourceOwnDuplex)) return 0;
  return SourceBlocksAutoDuplex();
}

// ---- The settings model as the print-ticket handlers name it ----

void CData::SetColorMode(std::int32_t mode) {
  if (mode < 0 || mode > 2) return;
  SetColour(mode);
}

int CData::GetModeColorCaps(std::uint32_t mode_index, std::uint32_t* caps) {
  if (caps == nullptr) return 0;
  *caps = 0;
  return mode_index <= 0xFFFF && GetMode320Word48(static_cast<std::uint16_t>(mode_index), caps) ? 1 : 0;
}

int CData::TestModeColorCaps(std::uint32_t mode_index, std::uint32_t mask) {
  std::uint32_t caps = 0;
  return GetModeColorCaps(mode_index, &caps) && (caps & mask) ? 1 : 0;
}

int CData::FindMediaIndex(std::uint32_t media_id, std::uint32_t* index) {
  if (index == nullptr || !HasPaperKind(media_id)) return 0;
  *index = PaperKindIndexOf(media_id);
  return 1;
}

std::int32_t CData::GetModeQualityClass(std::uint32_t mode_index, std::int32_t colour) {
  if (mode_index > 0xFFFF) return -1;
  const auto m = static_cast<std::uint16_t>(mode_index);
  std::uint32_t media = 0;
  if (!ModeVisible(m) || !GetMode320Dword12(m, &media) || !ModeColourUsable(m, colour)) return -1;
  // As the mode flags count it: the level of the record the mode's quality
  // word names for the colour mode.
  return ModeLevel(FindModeByQuality(media, ModeAltQuality(m, colour)));
}

void CData::SetTwoSidedKind(int kind) {
  // Flags 1, 4, 32, 64 and 512 of the two-sided flags: binding and kind.
  constexpr std::uint32_t kKindFlags = 613;
  if (kind == 0) {
    SetDuplex(1);
    return;
  }
  if (!IsDuplexOn()) StoreDuplex(2);
  SetBitsDmDuplexFlags(kKindFlags, 0);
  if (kind == 2) SetBitsDmDuplexFlags(4, 1);
  if (kind == 3) SetBitsDmDuplexFlags(32, 1);
}
