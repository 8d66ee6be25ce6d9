#pragma once
// The export frame of the settings API: the instance record an outside
// application holds, the checks every export makes, the ANSI conversions
// and the mapping of what the bodies throw to result codes. The module's
// C exports pass straight to these.
#include <cstdint>

namespace zel::pic {

// The caller's 16-byte instance record.
struct InstanceRecord {
  std::int32_t kind;  // 0 empty, 1 settings instance, 2 preset instance
  std::int32_t reserved;
  void* state;
};
static_assert(sizeof(InstanceRecord) == 16);

inline constexpr std::int32_t kSettingsInstance = 1;
inline constexpr std::int32_t kPresetInstance = 2;

std::int32_t CreateInstance(void* record, std::int32_t version, std::int32_t kind);
void DisposeInstance(void* record);
std::int32_t PrinterSpecifiesA(void* record, void* printer144, const char* name);
std::int32_t PrinterSpecifiesW(void* record, void* printer272, const char16_t* name);
std::int32_t SetToDriver(void* record);
std::int32_t GetDevMode(void* record, void* devmode, std::int32_t* size, bool ansi);
std::int32_t SetDevMode(void* record, const void* devmode, bool ansi);
std::int32_t GetPrintingInfo(void* record, void* info, bool ansi);
std::int32_t PrintDialog(void* record, std::int32_t* result);
std::int32_t SetDataA(void* record, char* text, const void* settings1072);
std::int32_t SetDataW(void* record, char16_t* text, const void* settings1864);
std::int32_t GetDataA(void* record, char* text, void* settings1072);
std::int32_t GetDataW(void* record, char16_t* text, void* settings1864);
std::int32_t GetRangeA(void* record, void* range10336);
std::int32_t GetRangeW(void* record, void* range18000);
std::int32_t GetStringA(void* record, char* text256, std::int32_t kind, std::int32_t value);
std::int32_t GetStringW(void* record, char16_t* text256, std::int32_t kind, std::int32_t value);

std::int32_t PresetPrinterSpecifiesA(void* record, void* printer144, const char* name);
std::int32_t PresetPrinterSpecifiesW(void* record, void* printer272, const char16_t* name);
std::int32_t PresetSelectA(void* record, std::int32_t* count, const char* path, const void* selection);
std::int32_t PresetSelectW(void* record, std::int32_t* count, const char16_t* path, const void* selection);
std::int32_t PresetGetByIndex(void* record, void* preset, std::int32_t index, bool ansi);
std::int32_t PresetSetByIndex(void* record, std::int32_t index, std::int32_t orientation);
std::int32_t PresetGetById(void* record, void* preset, std::int32_t id, bool ansi);
std::int32_t PresetSetById(void* record, std::int32_t id, std::int32_t orientation);

std::int32_t ExtendedCommand(void* record, std::int32_t command, std::int32_t size, void* data, std::int32_t,
                             void*);

}  // namespace zel::pic
