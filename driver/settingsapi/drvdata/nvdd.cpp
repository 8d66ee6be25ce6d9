/*
 * Checks the application's raw pointers and runs one command object per data call. Get, set and
 * range all pass through RunData, which creates the command for the id and turns exceptions from
 * it into result codes. Opening and closing manage an optional movable memory block whose handle
 * lives in the application record itself. The other calls load default settings, report the model
 * name or look up a command's level.
 */
#include "driver/settingsapi/drvdata/nvdd.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/settingsapi/drvdata/app_record.h"
#include "driver/settingsapi/drvdata/command.h"
#include "driver/settingsapi/drvdata/records.h"
#include "driver/support/safe_text.h"

namespace zel::drvdata {
namespace {

enum class Operation { kGet, kSet, kRange };

int RunData(void* record, std::int32_t id, std::intptr_t data, Operation op) {
  if (!record) return kBadArgument;
  const AppRecord app(record);
  // The settings record would lie over the fields read here, or before
  // the application record.
  if (!app.PlacesSettings()) return kBadArgument;
  try {
    CNVDI holder;
    if (!CreateCommand(holder, record, id)) return kNotOffered;
    switch (op) {
      case Operation::kGet: return holder.Get(data);
      case Operation::kSet: return holder.Set(data);
      case Operation::kRange: return holder.Range(data);
    }
  } catch (const std::bad_alloc&) {
    // Caught ahead of the catch-all, or running out of memory would come back as -7 instead of -5.
    return kOutOfMemory;
  } catch (...) {
    return kLookupFailed;
  }
  return kNotOffered;
}

}  // namespace

int NvddOpen(void* record) {
  if (!record) return kBadArgument;
  AppRecord app(record);
  if (!app.HasCacheField()) return 0;
  const GlobalHandle handle = GlobalAllocMovable(kCacheBlockBytes);
  // Stored even when the allocation failed: the field then holds null and NvddClose returns early
  // with 0.
  app.SetCacheHandle(handle);
  return handle ? 0 : kOutOfMemory;
}

int NvddClose(void* record) {
  if (!record) return 0;
  AppRecord app(record);
  if (!app.HasCacheField()) return 0;
  const GlobalHandle handle = app.CacheHandle();
  if (!handle) return 0;
  if (auto* cache = static_cast<DriverDataCache*>(GlobalLockHandle(handle))) {
    // The printer handle and both pointers lie inside the block, so they are released while it is
    // locked and before it is freed.
    if (cache->printer) zel::spooler::ClosePrinter(cache->printer);
    // Resource modules stay loaded for the process.
    delete cache->settings;
    if (cache->shadow) FreeShadow(cache->shadow);
    *cache = {};
    GlobalUnlockHandle(handle);
  }
  // The field keeps the freed handle, which no longer locks.
  return GlobalFreeHandle(handle) ? 1 : 0;
}

int NvddGetOrgDevMode(void* record, void* settings) {
  if (!record || !settings) return 0;
  try {
    const AppRecord app(record);
    std::u16string printer_name, model_name;
    app.Names(&printer_name, &model_name);
    zel::spooler::PrinterHandle printer = 0;
    if (!zel::spooler::OpenPrinter(printer_name, &printer) || !printer) return 0;
    int result = 0;
    {
      // An unaligned record is filled through an aligned copy.
      const bool misaligned = reinterpret_cast<std::uintptr_t>(settings) % alignof(std::uint64_t) != 0;
      std::unique_ptr<std::uint8_t, void (*)(std::uint8_t*)> shadow(misaligned ? AllocShadow() : nullptr, FreeShadow);
      if (shadow) std::memcpy(shadow.get(), settings, kSettingsRecordBytes);
      std::unique_ptr<CData> data(new (std::nothrow) CData(shadow ? shadow.get() : settings, printer,
                                                           printer_name.c_str(), model_name.c_str()));
      if (data) result = data->LoadDefaultSettings() ? 1 : 0;
      // Destroyed before the copy back, so whatever the object writes to the record up to its end
      // reaches the caller, and before the printer handle it was given is closed. The copy runs
      // even when loading failed.
      data.reset();
      if (shadow) std::memcpy(settings, shadow.get(), kSettingsRecordBytes);
    }
    zel::spooler::ClosePrinter(printer);
    return result;
  } catch (...) {
    return 0;
  }
}

int NvddGetDrivInfo(void* record, void* info) {
  // A null info is no success.
  if (!record || !info) return 0;
  const AppRecord app(record);
  const std::string model = app.ModelNameAnsi();
  char name[32] = {};
  // The terminator needs a byte: 31 characters fit, 32 do not. A longer name is still stored, cut
  // to 31, but the size field stays untouched and the result is 0.
  const bool fits = model.size() < sizeof name;
  std::memcpy(name, model.data(), fits ? model.size() : sizeof name - 1);
  std::memcpy(static_cast<std::uint8_t*>(info) + offsetof(DriverInfoRecord, model), name, sizeof name);
  if (!fits) return 0;
  StoreRecord<std::uint16_t>(info, sizeof(DriverInfoRecord));
  return 34;
}

int NvddGetCmdLevel(void*, std::int32_t id) { return CommandLevel(id); }

int NvddGetData(void* record, std::int32_t id, std::intptr_t data) { return RunData(record, id, data, Operation::kGet); }
int NvddSetData(void* record, std::int32_t id, std::intptr_t data) { return RunData(record, id, data, Operation::kSet); }
int NvddGetRange(void* record, std::int32_t id, std::intptr_t data) {
  return RunData(record, id, data, Operation::kRange);
}

}  // namespace zel::drvdata
