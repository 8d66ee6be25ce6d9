// The settings API for outside applications: settings instances, preset
// instances and the extended commands, exported by name.
#include <cstdint>

#include "driver/settingsapi/instance/pic_frame.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "platform/module_loader.h"

namespace pic = zel::pic;

extern "C" std::int32_t DrvDocumentProperties(void* window, zel::spooler::PrinterHandle printer,
                                              const char16_t* device, void* output, const void* input,
                                              std::uint32_t mode);

namespace {

// The settings dialog is this module's own document-properties call.
struct DialogHook {
  DialogHook() { PicInstance::SetDocumentProperties(&DrvDocumentProperties); }
} dialog_hook;

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t PIC_CreateInstance(void* record, std::int32_t version) {
  return pic::CreateInstance(record, version, pic::kSettingsInstance);
}
ZEL_EXPORT std::int32_t PICPreset_CreateInstance(void* record, std::int32_t version) {
  return pic::CreateInstance(record, version, pic::kPresetInstance);
}
ZEL_EXPORT void PIC_DisposeInstance(void* record) { pic::DisposeInstance(record); }
ZEL_EXPORT std::int32_t PIC_PrinterSpecifies(void* record, void* printer, const char* name) {
  return pic::PrinterSpecifiesA(record, printer, name);
}
ZEL_EXPORT std::int32_t PIC_PrinterSpecifiesW(void* record, void* printer, const char16_t* name) {
  return pic::PrinterSpecifiesW(record, printer, name);
}
ZEL_EXPORT std::int32_t PIC_SetToDriver(void* record) { return pic::SetToDriver(record); }
ZEL_EXPORT std::int32_t PIC_GetDevMode(void* record, void* devmode, std::int32_t* size) {
  return pic::GetDevMode(record, devmode, size, true);
}
ZEL_EXPORT std::int32_t PIC_GetDevModeW(void* record, void* devmode, std::int32_t* size) {
  return pic::GetDevMode(record, devmode, size, false);
}
ZEL_EXPORT std::int32_t PIC_SetDevMode(void* record, const void* devmode) {
  return pic::SetDevMode(record, devmode, true);
}
ZEL_EXPORT std::int32_t PIC_SetDevModeW(void* record, const void* devmode) {
  return pic::SetDevMode(record, devmode, false);
}
ZEL_EXPORT std::int32_t PIC_GetPrintingInfo(void* record, void* info) { return pic::GetPrintingInfo(record, info, true); }
ZEL_EXPORT std::int32_t PIC_GetPrintingInfoW(void* record, void* info) {
  return pic::GetPrintingInfo(record, info, false);
}
ZEL_EXPORT std::int32_t PIC_PrintDialog(void* record, std::int32_t* result) { return pic::PrintDialog(record, result); }
ZEL_EXPORT std::int32_t PIC_SetData(void* record, char* text, const void* settings) {
  return pic::SetDataA(record, text, settings);
}
ZEL_EXPORT std::int32_t PIC_SetDataW(void* record, char16_t* text, const void* settings) {
  return pic::SetDataW(record, text, settings);
}
ZEL_EXPORT std::int32_t PIC_GetData(void* record, char* text, void* settings) {
  return pic::GetDataA(record, text, settings);
}
ZEL_EXPORT std::int32_t PIC_GetDataW(void* record, char16_t* text, void* settings) {
  return pic::GetDataW(record, text, settings);
}
ZEL_EXPORT std::int32_t PIC_GetRange(void* record, void* range) { return pic::GetRangeA(record, range); }
ZEL_EXPORT std::int32_t PIC_GetRangeW(void* record, void* range) { return pic::GetRangeW(record, range); }
ZEL_EXPORT std::int32_t PIC_GetString(void* record, char* text, std::int32_t kind, std::int32_t value) {
  return pic::GetStringA(record, text, kind, value);
}
ZEL_EXPORT std::int32_t PIC_GetStringW(void* record, char16_t* text, std::int32_t kind, std::int32_t value) {
  return pic::GetStringW(record, text, kind, value);
}
ZEL_EXPORT std::int32_t PICPreset_PrinterSpecifies(void* record, void* printer, const char* name) {
  return pic::PresetPrinterSpecifiesA(record, printer, name);
}
ZEL_EXPORT std::int32_t PICPreset_PrinterSpecifiesW(void* record, void* printer, const char16_t* name) {
  return pic::PresetPrinterSpecifiesW(record, printer, name);
}
ZEL_EXPORT std::int32_t PICPreset_SelectPreset(void* record, std::int32_t* count, const char* path,
                                               const void* selection) {
  return pic::PresetSelectA(record, count, path, selection);
}
ZEL_EXPORT std::int32_t PICPreset_SelectPresetW(void* record, std::int32_t* count, const char16_t* path,
                                                const void* selection) {
  return pic::PresetSelectW(record, count, path, selection);
}
ZEL_EXPORT std::int32_t PICPreset_GetPresetOfIndex(void* record, void* preset, std::int32_t index) {
  return pic::PresetGetByIndex(record, preset, index, true);
}
ZEL_EXPORT std::int32_t PICPreset_GetPresetOfIndexW(void* record, void* preset, std::int32_t index) {
  return pic::PresetGetByIndex(record, preset, index, false);
}
ZEL_EXPORT std::int32_t PICPreset_SetPresetOfIndex(void* record, std::int32_t index, std::int32_t orientation) {
  return pic::PresetSetByIndex(record, index, orientation);
}
ZEL_EXPORT std::int32_t PICPreset_GetPresetOfPresetID(void* record, void* preset, std::int32_t id) {
  return pic::PresetGetById(record, preset, id, true);
}
ZEL_EXPORT std::int32_t PICPreset_GetPresetOfPresetIDW(void* record, void* preset, std::int32_t id) {
  return pic::PresetGetById(record, preset, id, false);
}
ZEL_EXPORT std::int32_t PICPreset_SetPresetOfPresetID(void* record, std::int32_t id, std::int32_t orientation) {
  return pic::PresetSetById(record, id, orientation);
}
ZEL_EXPORT std::int32_t PIC_ExtendedCommand(void* record, std::int32_t command, std::int32_t size, void* data,
                                            std::int32_t reserved, void* reserved_pointer) {
  return pic::ExtendedCommand(record, command, size, data, reserved, reserved_pointer);
}

}  // extern "C"
