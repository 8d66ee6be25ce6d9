// The record's watermark block reset to its defaults: no watermark, the
// default size and place, and the colour that the user-interface resource
// module's colour letters begin with.
#include "driver/settings/data.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "platform/ui/resources.h"

namespace {

constexpr unsigned kColourLetters = 16091;

std::uint32_t ColourOfLetter(char16_t letter) {
  switch (letter) {
    case u'A': return 0x0000FFFF;
    case u'L': return 0x0000FF00;
    case u'B': return 0x000000FF;
    case u'F': return 0x00FF00FF;
    case u'R': return 0x00FF0000;
    case u'Y': return 0x00FFFF00;
    default: return 0;
  }
}

}  // namespace

void CData::ResetWatermarkDefaults() {
  Set904(0);
  Set906(0);
  SetWatermarkEnabled(0);
  Set932(50);
  const std::uint8_t zero[16] = {};
  SetWatermarkRect(zero);
  Set934(20);
  Set936(0);
  Set928(0);
  char16_t path[260] = {};
  if (!Flnx().GetUiResourceModule(path, 260)) return;
  try {
    auto module = zel::ui::LoadResourceModule(zel::PathFromU16(path));
    if (!module) return;
    char16_t letters[8] = {};
    if (zel::ui::LoadStringW(module, kColourLetters, letters, 8) > 0) Set928(ColourOfLetter(letters[0]));
  } catch (...) {
  }
}
