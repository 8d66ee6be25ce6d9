#pragma once
// The job handle of a halftoning job and its engine holder (the engines'
// records are in block/ and mono/). The handle is the first block of the
// job's own work memory.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"

namespace zel::dotscreen {

enum class EngineKind : std::uint32_t { kBlock = 0, kMono = 1 };

struct EngineHolder {
  void* engine;  // BlockEngine or MonoEngine
};

struct HalftoneHandle {
  WorkMemory* work_memory;
  EngineKind engine_kind;
  EngineHolder* engine_holder;
};

// Makes a work memory and the handle as its first block. Null with *error.
HalftoneHandle* CreateHalftoneHandle(EngineKind kind, int* error,
                                     const SystemMemory& system = DefaultSystemMemory());
// Releases the handle's whole work memory (the handle with it).
int DestroyHalftoneHandle(HalftoneHandle* handle);
// The size of the handle's work memory; 0 without a handle.
std::uint64_t HalftoneWorkSize(const HalftoneHandle* handle);

}  // namespace zel::dotscreen
