#pragma once
// The application's callbacks per printer serial: Progress, StateChange,
// Event and the Param handed back to the first two. Each operation holds
// the registry's lock for its own duration only.
#include <cstdint>
#include <map>
#include <mutex>

#include "ordersdk/order_sdk.h"

struct SZELCallbackEntry {
  ZELAPI_ProgressCallback Progress = nullptr;
  ZELAPI_StateChangeCallback StateChange = nullptr;
  ZELAPI_EventCallback Event = nullptr;
  void* Param = nullptr;
};

class CZELCallbackBuffer {
 public:
  bool Exists(std::uint32_t serial);
  // Copies the serial's entry into out; leaves out as it is when there is none.
  void Get(SZELCallbackEntry* out, std::uint32_t serial);
  // Stores the entry, replacing any there.
  void Add(const SZELCallbackEntry& entry, std::uint32_t serial);
  void Remove(std::uint32_t serial);

 private:
  std::recursive_mutex m_Lock;
  std::map<std::uint32_t, SZELCallbackEntry> m_Entries;
};
