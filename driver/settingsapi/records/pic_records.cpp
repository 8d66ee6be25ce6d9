#include "driver/settingsapi/records/pic_records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace zel::pic {

int SlotOfItem(std::int32_t item) {
  if (item <= 0) return -1;
  for (std::size_t i = 0; i < kSettingSlots; ++i)
    if (kSlotItems[i] == item) return static_cast<int>(i);
  return -1;
}

const RangeList* RangeListOf(std::int32_t item) {
  for (const RangeList& l : kRangeLists)
    if (l.item == item) return &l;
  return nullptr;
}

void SettingsWideToAnsi(const SettingsRecordW& wide, SettingsRecordA* ansi) {
  std::memset(ansi, 0, sizeof *ansi);
  for (std::size_t i = 0; i < kSettingSlots; ++i) std::memcpy(&ansi->slots[i], &wide.slots[i], sizeof(ItemSlotA));
}

void SettingsAnsiToWide(const SettingsRecordA& ansi, SettingsRecordW* wide) {
  std::memset(wide, 0, sizeof *wide);
  for (std::size_t i = 0; i < kSettingSlots; ++i) std::memcpy(&wide->slots[i], &ansi.slots[i], sizeof(ItemSlotA));
}

void RangeWideToAnsi(const std::uint8_t* wide, std::uint8_t* ansi) {
  std::memset(ansi, 0, kRangeRecordA);
  for (const RangeList& l : kRangeLists) {
    std::memcpy(ansi + l.ansi_at, wide + l.wide_at, sizeof(RangeHeaderA));
    std::int32_t count = 0;
    std::memcpy(&count, wide + l.wide_at + 4, 4);
    // A count beyond the list's room copies the room only.
    const std::size_t n = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), l.capacity);
    for (std::size_t e = 0; e < n; ++e)
      std::memcpy(ansi + l.ansi_at + sizeof(RangeHeaderA) + e * sizeof(RangeEntryA),
                  wide + l.wide_at + sizeof(RangeHeaderW) + e * sizeof(RangeEntryW), sizeof(RangeEntryA));
  }
  std::memcpy(ansi + kRangeBlockA, wide + kRangeBlockW, sizeof(RangeQualityBlock));
}

void PrinterWideToAnsi(const PrinterRecordW& wide, PrinterRecordA* ansi, std::uint64_t ansi_table) {
  std::memset(ansi, 0, sizeof *ansi);
  std::memcpy(ansi->head, &wide, 56);
  if (wide.function_table != 0) std::memcpy(ansi->head + 32, &ansi_table, 8);
  ansi->interface_flags = wide.interface_flags;
  ansi->reserved124 = wide.reserved236;
}

std::int32_t PrintingInfoAnsiToWide(const PrintingInfoA& ansi, PrintingInfoW* wide, const char16_t* model_name) {
  PrintingInfoW out;
  std::memset(&out, 0, sizeof out);
  std::memcpy(out.head, &ansi, 60);
  // Both texts in the code page as the record's conversion finds it.
  const std::uint32_t code_page = zel::SystemCodePage();
  std::u16string name;
  if (model_name) {
    name = model_name;
  } else {
    const std::string text(ansi.model_name, strnlen(ansi.model_name, sizeof ansi.model_name));
    if (!zel::AnsiToWide(text, code_page, &name)) return 100;
  }
  std::copy_n(name.data(), std::min<std::size_t>(name.size(), 511), out.model_name);
  std::u16string id;
  const std::string id_text(ansi.printer_id, strnlen(ansi.printer_id, sizeof ansi.printer_id));
  if (!zel::AnsiToWide(id_text, code_page, &id)) return 100;
  std::copy_n(id.data(), std::min<std::size_t>(id.size(), 255), out.printer_id);
  std::memcpy(out.tail, &ansi.media_type, 24);
  *wide = out;
  return 0;
}

}  // namespace zel::pic
