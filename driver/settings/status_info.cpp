#include "driver/settings/status_info.h"

#include <cstring>
#include <new>

#include "driver/settings/ui_core_mutex.h"
#include "driver/support/status_monitor_abi.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"

int StatusMonitorInfo::Query(const char16_t* module_path, const char16_t* printer_name, const char16_t* driver_name,
                             bool lock, std::uint16_t kind) {
  result_ = -1;
  record_.clear();
  if (!module_path || !*module_path) return kNoLibrary;
  try {
    zel::LoadedModule module(zel::PathFromU16(module_path));
    if (!module.Loaded()) return kNoLibrary;
    CUiCoreMutex mutex;
    // The queries go on whatever the wait gives (time-out and abandonment
    // included).
    if (lock) mutex.Acquire(printer_name);
    const auto get_info = module.Function<NsmGetInfoFn>("NSM_GetInfoW");
    if (!get_info) return kNoLibrary;
    std::uint32_t needed = 0;
    get_info(printer_name, driver_name, kind, nullptr, 0, &needed);
    if (needed == 0) return kNoBlock;
    std::vector<std::uint8_t> block;
    try {
      block.assign(needed, 0);
    } catch (const std::bad_alloc&) {
      return kNoBlock;
    }
    std::uint32_t again = needed;
    result_ = get_info(printer_name, driver_name, kind, block.data(), needed, &again);
    record_ = std::move(block);
    return kAsked;
  } catch (...) {
    return kNoBlock;
  }
}

const char16_t* StatusMonitorInfo::Text(std::size_t offset) const {
  if (offset + sizeof(void*) > record_.size()) return nullptr;
  const char16_t* text = nullptr;
  std::memcpy(&text, record_.data() + offset, sizeof text);
  return text;
}

std::uint32_t StatusMonitorInfo::Mode() const {
  std::uint32_t mode = 0;
  if (nsm::kMode + 4 <= record_.size()) std::memcpy(&mode, record_.data() + nsm::kMode, 4);
  return mode;
}
