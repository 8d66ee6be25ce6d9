#pragma once
// The settings API's fixed records, as they cross the export boundary: the
// printer record, the settings record, the range record and the
// printing-information record, each in its wide form and its ANSI form,
// and the conversions between the forms. Little-endian, packed.
#include <cstddef>
#include <cstdint>

namespace zel::pic {

#pragma pack(push, 1)

// The public parts of the document settings record: wide (220 bytes) and
// ANSI (156 bytes); the private bytes follow either.
struct DevModePublicW {
  char16_t device_name[32];
  std::uint8_t spec_to_collate[38];  // dmSpecVersion to dmCollate
  char16_t form_name[32];
  std::uint8_t log_pixels_to_panning[54];  // dmLogPixels to dmPanningHeight
};
struct DevModePublicA {
  char device_name[32];
  std::uint8_t spec_to_collate[38];
  char form_name[32];
  std::uint8_t log_pixels_to_panning[54];
};

// One setting item in the settings record.
struct ItemSlotW {
  std::int32_t value;
  std::int32_t apply;
  std::int32_t keep;
  std::int32_t source_attributes;
  std::int32_t status;
  std::int32_t extra;
  std::int32_t size_first;
  std::int32_t size_second;
  std::uint8_t reserved[28];
};
struct ItemSlotA {
  std::int32_t value;
  std::int32_t apply;
  std::int32_t keep;
  std::int32_t source_attributes;
  std::int32_t status;
  std::int32_t extra;
  std::int32_t size_first;
  std::int32_t size_second;
  std::uint8_t reserved[8];
};

inline constexpr std::size_t kSettingSlots = 18;
struct SettingsRecordW {
  ItemSlotW slots[kSettingSlots];
  std::uint8_t reserved[784];
};
struct SettingsRecordA {
  ItemSlotA slots[kSettingSlots];
  std::uint8_t reserved[352];
};

struct RangeHeaderW {
  std::int32_t changed;
  std::int32_t count;
  std::int16_t allowed_mask;
  std::uint8_t reserved[38];
};
struct RangeHeaderA {
  std::int32_t changed;
  std::int32_t count;
  std::int16_t allowed_mask;
  std::uint8_t reserved[18];
};
struct RangeEntryW {
  std::int32_t value;
  std::int32_t enabled;
  std::int32_t size_first;
  std::int32_t size_second;
  std::int32_t max_first;
  std::int32_t max_second;
  std::uint8_t reserved[24];
};
struct RangeEntryA {
  std::int32_t value;
  std::int32_t enabled;
  std::int32_t size_first;
  std::int32_t size_second;
  std::int32_t max_first;
  std::int32_t max_second;
  std::uint8_t reserved[4];
};
// Between item 14's entries and item 16's header.
struct RangeQualityBlock {
  std::int32_t secondary_present;
  std::int32_t secondary_count;
  std::int32_t roll_length_min;
  std::int32_t roll_length_max;
};

struct PrinterRecordW {
  std::int32_t version;
  std::int32_t printer_kind;
  std::int32_t model_variant;
  std::int32_t table_flag_a;
  std::int32_t model_number;
  std::int32_t reserved20;
  std::int32_t reserved24;
  std::int32_t reserved28;
  std::uint64_t function_table;
  std::int32_t model_flag;
  std::int32_t profile_media;
  std::int32_t reserved48;
  std::int32_t capability_flags;
  std::uint8_t reserved56[176];
  std::int32_t interface_flags;
  std::int32_t reserved236;
  std::uint8_t reserved240[32];
};
struct PrinterRecordA {
  std::uint8_t head[56];
  std::uint8_t reserved56[64];
  std::int32_t interface_flags;
  std::int32_t reserved124;
  std::uint8_t reserved128[16];
};

struct PrintingInfoA {
  std::int32_t orientation;
  std::int32_t paper[2];
  std::int32_t printable[2];
  std::int32_t resolution[2];
  std::int32_t physical[2];
  std::int32_t second_resolution[2];
  std::int16_t margin_second;
  std::int16_t margin_first;
  std::int16_t shift_first;
  std::int16_t shift_second;
  std::int32_t colour_management_3;
  std::int32_t roll_source;
  char model_name[512];
  char printer_id[256];
  std::int32_t media_type;
  std::int32_t extension[2];
  std::int32_t item50;
  std::int32_t colour_management_7;
  std::int32_t roll_cutting;
  std::uint8_t reserved[108];
};
struct PrintingInfoW {
  std::uint8_t head[60];
  char16_t model_name[512];
  char16_t printer_id[256];
  std::uint8_t tail[24];
  std::uint8_t reserved[228];
};

#pragma pack(pop)

static_assert(sizeof(DevModePublicW) == 220 && offsetof(DevModePublicW, form_name) == 102);
static_assert(offsetof(DevModePublicW, log_pixels_to_panning) == 166);
static_assert(sizeof(DevModePublicA) == 156 && offsetof(DevModePublicA, form_name) == 70);
static_assert(offsetof(DevModePublicA, log_pixels_to_panning) == 102);
static_assert(sizeof(ItemSlotW) == 60 && sizeof(ItemSlotA) == 40);
static_assert(offsetof(ItemSlotW, extra) == 20 && offsetof(ItemSlotW, size_first) == 24);
static_assert(sizeof(SettingsRecordW) == 1864 && offsetof(SettingsRecordW, reserved) == 1080);
static_assert(sizeof(SettingsRecordA) == 1072 && offsetof(SettingsRecordA, reserved) == 720);
static_assert(sizeof(RangeHeaderW) == 48 && sizeof(RangeHeaderA) == 28);
static_assert(offsetof(RangeHeaderW, allowed_mask) == 8);
static_assert(sizeof(RangeEntryW) == 48 && sizeof(RangeEntryA) == 28);
static_assert(offsetof(RangeEntryW, max_second) == 20);
static_assert(sizeof(RangeQualityBlock) == 16);
static_assert(sizeof(PrinterRecordW) == 272 && offsetof(PrinterRecordW, function_table) == 32);
static_assert(offsetof(PrinterRecordW, capability_flags) == 52 && offsetof(PrinterRecordW, interface_flags) == 232);
static_assert(sizeof(PrinterRecordA) == 144 && offsetof(PrinterRecordA, interface_flags) == 120);
static_assert(sizeof(PrintingInfoA) == 960);
static_assert(offsetof(PrintingInfoA, margin_second) == 44 && offsetof(PrintingInfoA, colour_management_3) == 52);
static_assert(offsetof(PrintingInfoA, model_name) == 60 && offsetof(PrintingInfoA, printer_id) == 572);
static_assert(offsetof(PrintingInfoA, media_type) == 828 && offsetof(PrintingInfoA, item50) == 840);
static_assert(offsetof(PrintingInfoA, roll_cutting) == 848 && offsetof(PrintingInfoA, reserved) == 852);
static_assert(sizeof(PrintingInfoW) == 1848);
static_assert(offsetof(PrintingInfoW, model_name) == 60 && offsetof(PrintingInfoW, printer_id) == 1084);
static_assert(offsetof(PrintingInfoW, tail) == 1596 && offsetof(PrintingInfoW, reserved) == 1620);

// The settings record's slots by item: the slot index of an item, -1 for
// an item without a slot.
inline constexpr std::int32_t kSlotItems[kSettingSlots] = {1, 4, 5, 2, 6, 7, 8, 9, 10, 11, 3, 13, 14, 15, 16, 17, 12, 0};
int SlotOfItem(std::int32_t item);

// The range record's lists: wide and ANSI header offsets and capacity.
struct RangeList {
  std::int32_t item;
  std::size_t wide_at;
  std::size_t ansi_at;
  std::size_t capacity;
};
inline constexpr std::size_t kRangeRecordW = 18000;
inline constexpr std::size_t kRangeRecordA = 10336;
inline constexpr std::size_t kRangeBlockW = 15936;
inline constexpr std::size_t kRangeBlockA = 9296;
inline constexpr RangeList kRangeLists[] = {
    {1, 0, 0, 60},          {4, 2928, 1708, 2},     {5, 3072, 1792, 2},    {2, 3216, 1876, 200},
    {8, 12864, 7504, 3},    {9, 13056, 7616, 30},   {10, 14544, 8484, 10}, {11, 15072, 8792, 5},
    {13, 15360, 8960, 5},   {14, 15648, 9128, 5},   {16, 15952, 9312, 6},  {17, 16288, 9508, 3},
    {12, 16480, 9620, 16},
};
// Null for an item without a list.
const RangeList* RangeListOf(std::int32_t item);

// Conversions: wide to ANSI clears the target and copies the first 40
// bytes of every slot; ANSI to wide the other way round.
void SettingsWideToAnsi(const SettingsRecordW& wide, SettingsRecordA* ansi);
void SettingsAnsiToWide(const SettingsRecordA& ansi, SettingsRecordW* wide);
// Every list's header and as many entries as its count (at most the
// capacity), each cut to 28 bytes; the quality block unchanged.
void RangeWideToAnsi(const std::uint8_t* wide18000, std::uint8_t* ansi10336);
// Bytes 0 to 55 and the interface flags; the function table replaced by
// the ANSI table when there is one.
void PrinterWideToAnsi(const PrinterRecordW& wide, PrinterRecordA* ansi, std::uint64_t ansi_table);
// 0, or 100 when a text does not convert. The model name is taken wide
// when given (at most 511 characters), else converted from the ANSI name.
std::int32_t PrintingInfoAnsiToWide(const PrintingInfoA& ansi, PrintingInfoW* wide, const char16_t* model_name);

}  // namespace zel::pic
