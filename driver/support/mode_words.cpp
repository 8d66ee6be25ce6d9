/*
 * Reads a mode's 320-byte record through the settings object and spreads its fixed offsets over a
 * ModeWords; a null output or a failed read returns before anything is written.
 */
#include "driver/support/mode_words.h"

#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace zel::drv {

bool ReadModeWords(CData& settings, std::uint16_t mode, std::int32_t colour_kind, ModeWords* out) {
  std::uint8_t rec[320] = {};
  if (!out || !settings.CopyRecord(cfgdat::Kind::Mode, mode, rec, sizeof rec)) return false;
  // The three sub-records are 88 bytes apart: 56, 144 and 232, and the last ends at 320, the size
  // of rec. Kind 2 takes the last one, and kind 0 or 3 falls to 144.
  const std::uint8_t* sub = rec + (colour_kind == 1 ? 56 : colour_kind == 2 ? 232 : 144);
  out->media = ReadField<std::uint32_t>(rec, 12);
  out->flags = ReadField<std::uint32_t>(rec, 20);
  out->flags2 = ReadField<std::uint32_t>(rec, 24);
  out->flags3 = ReadField<std::uint32_t>(rec, 44);
  out->resolution[0] = ReadField<std::int16_t>(rec, 40);
  out->resolution[1] = ReadField<std::int16_t>(rec, 42);
  out->first_byte = sub[0];
  out->value0 = ReadField<std::uint32_t>(sub, 0);
  out->value1 = ReadField<std::uint32_t>(sub, 4);
  out->class1 = ReadField<std::int16_t>(sub, 8);
  out->class2 = ReadField<std::int16_t>(sub, 10);
  out->third = ReadField<std::int16_t>(sub, 12);
  out->fourth = ReadField<std::int16_t>(sub, 14);
  out->flag_f = (ReadField<std::uint16_t>(sub, 18) & 0x1) != 0;
  out->sub_flags = ReadField<std::uint32_t>(sub, 52);
  return true;
}

}  // namespace zel::drv
