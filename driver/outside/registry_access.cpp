// The registry access module that the driver's data file names (its 64-bit
// entry): the registry functions by export ordinal, over the registry store
// with both views. The driver's registry object, its usage-data wrapper and
// the despooler's module 112 all load this one library.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/eventlog.h"
#include "platform/module_loader.h"
#include "platform/registry_api.h"

namespace {

using zel::reg::HKey;

std::int32_t CreateKey(HKey root, const char16_t* path, std::uint32_t reserved, char16_t* cls, std::uint32_t options,
                       std::uint32_t access, const void* security, HKey* out, std::uint32_t* disposition) {
  return zel::reg::RegCreateKeyEx(root, path, reserved, cls, options, access, security, out, disposition);
}

std::int32_t OpenKey(HKey root, const char16_t* path, std::uint32_t options, std::uint32_t access, HKey* out) {
  return zel::reg::RegOpenKeyEx(root, path, options, access, out);
}

std::int32_t DeleteKey(HKey root, const char16_t* path) { return zel::reg::RegDeleteKey(root, path); }

std::int32_t CloseKey(HKey key) { return zel::reg::RegCloseKey(key); }

std::int32_t EnumKey(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                     std::uint32_t* reserved, char16_t* cls, std::uint32_t* class_length, std::uint64_t* time) {
  return zel::reg::RegEnumKeyEx(key, index, name, name_length, reserved, cls, class_length, time);
}

std::int32_t QueryValue(HKey key, const char16_t* name, std::uint32_t* reserved, std::uint32_t* type,
                        std::uint8_t* data, std::uint32_t* size) {
  return zel::reg::RegQueryValueEx(key, name, reserved, type, data, size);
}

std::int32_t DeleteValue(HKey key, const char16_t* name) { return zel::reg::RegDeleteValue(key, name); }

std::int32_t SetValue(HKey key, const char16_t* name, std::uint32_t reserved, std::uint32_t type,
                      const std::uint8_t* data, std::uint32_t size) {
  return zel::reg::RegSetValueEx(key, name, reserved, type, data, size);
}

std::int32_t EnumValue(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length,
                       std::uint32_t* reserved, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
  return zel::reg::RegEnumValue(key, index, name, name_length, reserved, type, data, size);
}

std::int32_t QueryInfo(HKey key, char16_t* cls, std::uint32_t* class_length, std::uint32_t* reserved,
                       std::uint32_t* subkeys, std::uint32_t* max_subkey, std::uint32_t* max_class,
                       std::uint32_t* values, std::uint32_t* max_value_name, std::uint32_t* max_value,
                       std::uint32_t* security, std::uint64_t* time) {
  return zel::reg::RegQueryInfoKey(key, cls, class_length, reserved, subkeys, max_subkey, max_class, values,
                                   max_value_name, max_value, security, time);
}

// The usage-data notification: records the access mask it is told in the
// machine root's event log "UsageData".
std::int32_t Notify(std::uint32_t access, std::uint32_t* granted, std::uint32_t* result) {
  char text[64];
  std::snprintf(text, sizeof text, "access mask 0x%" PRIX32, access);
  zel::ReportEvent("UsageData", zel::EventType::Information, 20, text);
  if (granted) *granted = access;
  if (result) *result = 0;
  return 0;
}

}  // namespace

extern "C" {

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {2, "CreateKey", reinterpret_cast<void*>(&CreateKey)},
    {4, "OpenKey", reinterpret_cast<void*>(&OpenKey)},
    {6, "DeleteKey", reinterpret_cast<void*>(&DeleteKey)},
    {7, "CloseKey", reinterpret_cast<void*>(&CloseKey)},
    {9, "EnumKey", reinterpret_cast<void*>(&EnumKey)},
    {11, "QueryValue", reinterpret_cast<void*>(&QueryValue)},
    {13, "DeleteValue", reinterpret_cast<void*>(&DeleteValue)},
    {15, "SetValue", reinterpret_cast<void*>(&SetValue)},
    {17, "EnumValue", reinterpret_cast<void*>(&EnumValue)},
    {19, "QueryInfo", reinterpret_cast<void*>(&QueryInfo)},
    {20, "Notify", reinterpret_cast<void*>(&Notify)},
    {0, nullptr, nullptr},
};

}  // extern "C"
