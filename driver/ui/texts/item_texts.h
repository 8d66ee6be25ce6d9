#pragma once
// Display texts of setting items: the label of an item and the text of its
// value, for the working settings (record -1) or for one stored favourite
// (its record index). The favourites' comparison list and the settings
// API's settings summary show the items of one table, in its order.
// Texts come from the language module's string table.
#include <cstddef>
#include <cstdint>

class CData;
class CNVRes;

struct ItemTextContext {
  CNVRes* resources = nullptr;
  CData* settings = nullptr;
};

struct SettingItemRow {
  std::int32_t item;
  std::uint32_t label;  // string id
  int shown;            // in the favourites' comparison list
};

// The rows of the settings list, in their order: 16, and 38 in the
// queue's current-settings list.
#if ZEL_DRIVER_QUEUE
inline constexpr std::size_t kSettingItemCount = 38;
#else
inline constexpr std::size_t kSettingItemCount = 16;
#endif
extern const SettingItemRow kSettingItems[kSettingItemCount];
// The row of an item, null when it has none.
const SettingItemRow* FindSettingItem(std::int32_t item);

// 1 with the string, 0 without the language module, the string or a buffer.
int LoadResString(const ItemTextContext* context, std::uint32_t id, char16_t* buffer, std::uint32_t capacity);
// The label of a row's item ("<" label ">" for the headings 1000 and up);
// 0 for an item without a row. shown may be null.
int GetItemLabel(const ItemTextContext* context, std::int32_t item, char16_t* buffer, std::uint32_t capacity,
                 int* shown);
// 1 with the value text of the item for the record, 0 when it has none.
int GetItemValueText(const ItemTextContext* context, std::int32_t item, std::int32_t record, char16_t* buffer,
                     std::uint32_t capacity);
// "date time" of a SYSTEMTIME (year, month, day of week, day, hour,
// minute, second, milliseconds) in the default formats of the settings'
// UI language; 0 when it does not fit or the time is not valid.
int FormatDateTime(const ItemTextContext* context, const std::uint16_t* system_time8, char16_t* buffer,
                   std::uint32_t capacity);
// A gamma in hundredths as the gamma item shows it: 150 "1.5", 105
// "1.05", 100 "1.0" (the separator string, "." without it).
int FormatGamma(const ItemTextContext* context, std::uint32_t hundredths, char16_t* buffer, std::uint32_t capacity);
// The string id of a media value's name (1100 + its name code); out is
// 17032 (unknown) when the answer is 0.
int GetMediaTextId(const ItemTextContext* context, std::uint32_t media, std::int32_t* out);

// The settings API's names of the label and value texts of its settings list.
inline int SettingsListLabel(const ItemTextContext* context, std::int32_t type, char16_t* buffer, int* shown) {
  return GetItemLabel(context, type, buffer, 260, shown);
}
inline int SettingsListValue(const ItemTextContext* context, std::int32_t type, std::int32_t record, char16_t* buffer,
                             std::uint32_t capacity) {
  return GetItemValueText(context, type, record, buffer, capacity);
}
