/*
 * Turns a settings object and the words of its current mode into nine small answer bytes. Fill
 * works from top to bottom and stores a byte as soon as it is known, so a failed lookup ends the
 * run with the later bytes untouched. The current mode's words are read once and serve several
 * answers; other modes are read only to find one to compare with.
 */
#include "driver/support/print_log_info.h"

#include <cstring>

#include "driver/settings/data.h"
#include "driver/support/mode_words.h"

namespace {

constexpr std::uint32_t kPrintLogValue = 127;
constexpr std::uint32_t kClassA = 0x400000, kClassB = 0x40000;  // source flags at 8
constexpr std::uint32_t kSkippedMode = 0x80;                     // mode flags

std::uint8_t Bit(bool b) { return b ? 1 : 0; }

}  // namespace

std::int32_t CPrintLogInfo::Fill(PrintLogInfo* out) const {
  if (!out) return kInvalidArg;
  std::memset(out, 2, sizeof *out);
  if (!settings_) return kFail;
  CData& d = *settings_;
  const std::int32_t kind = d.Get340();
  const std::uint16_t current = d.GetCurrentModeIndex();
  zel::drv::ModeWords mode;
  if (!zel::drv::ReadModeWords(d, current, kind, &mode)) return kFail;

  // A class outside 1 to 5 is reported as 0: 5 stays 5, 6 becomes 0.
  out->mode_class = static_cast<std::uint8_t>(mode.class1 >= 1 && mode.class1 <= 5 ? mode.class1 : 0);

  const std::int32_t source = d.GetDmSourceIndex();
  std::uint32_t source_flags = 0;
  if (source < 0 || source > 0xFFFF || !d.GetTable72Dword8(static_cast<std::uint16_t>(source), &source_flags))
    return kFail;
  std::uint8_t variant = 0;
  if (source_flags & (kClassA | kClassB)) {
    switch (d.Get476()) {
      case 0: variant = 3; break;
      case 1: variant = 2; break;
      case 2: variant = 1; break;
      default: variant = 0; break;
    }
  }
  out->source_variant = variant;

  out->option370 = Bit(d.Get370() & 0x1);
  const bool by_setting = d.GetDmSelectionMethod() == 1;
  // The two conditions cancel each other: option on with class2 1 gives 0, option on with class2 2
  // gives 1.
  out->class_toggle = by_setting ? 0 : Bit((out->option370 != 0) != (mode.class2 == 1 || mode.class2 == 3));
  out->flag_f = Bit(mode.flag_f);

  std::uint8_t differs = 0;
  if (!by_setting && mode.third != 1 && mode.third != 2) {
    std::uint32_t n = 0;
    d.GetModeCount(&n);
    // The bound on i keeps the 16-bit cast from wrapping round to index 0.
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      zel::drv::ModeWords other;
      if (!zel::drv::ReadModeWords(d, static_cast<std::uint16_t>(i), kind, &other)) return kFail;
      // The first mode that passes this test decides alone; without one the byte stays 0.
      if (other.media != mode.media || (other.flags & kSkippedMode) || other.third != 0) continue;
      differs = Bit(other.flag_f != mode.flag_f);
      break;
    }
  }
  out->flag_f_differs = differs;

  out->mirrored = Bit(d.Get428() & 0x4);
  out->fourth_toggle = d.Get330() != 0 ? 0 : Bit((out->mirrored != 0) != (mode.fourth == 0 || mode.fourth == 1));

  std::uint32_t value = 0, size = sizeof value;
  if (d.ReadStoredValue(kPrintLogValue, &value, &size, 0) == 0 && size == sizeof value)
    out->print_log = Bit(value == 1);
  else
    out->print_log = Bit(d.TestModelFeature(1, 0x2000000));
  return 0;
}
