#pragma once
// Texts of the settings as the settings list and the dialogs show them.
#include <cstdint>

class CData;

class CSettingPainter {
 public:
  // The string id of a quality mode record's name: 1400 plus the first or
  // second name of its quality name record, by its variant kind and the
  // quality variant option (bit 4 of byte 428).
  static int GetQualityNameId(CData* settings, std::uint16_t quality_mode);
};
