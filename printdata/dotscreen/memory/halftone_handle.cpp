/*
 * Ties a job handle's lifetime to its own work memory, which holds the handle as its first block.
 */
#include "printdata/dotscreen/memory/halftone_handle.h"

namespace zel::dotscreen {

HalftoneHandle* CreateHalftoneHandle(EngineKind kind, int* error, const SystemMemory& system) {
  if (!error) return nullptr;
  WorkMemory* memory = CreateWorkMemory(error, system);
  if (!memory) return nullptr;
  auto* handle = WorkNew<HalftoneHandle>(memory, error);
  if (!handle) {
    // No handle owns the memory yet, so it must be released here or it leaks.
    DestroyWorkMemory(memory);
    return nullptr;
  }
  handle->work_memory = memory;
  handle->engine_kind = kind;
  return handle;
}

int DestroyHalftoneHandle(HalftoneHandle* handle) {
  if (!handle) return kMemoryBadArgument;
  // The handle lies inside this memory and dangles afterwards.
  return DestroyWorkMemory(handle->work_memory);
}

std::uint64_t HalftoneWorkSize(const HalftoneHandle* handle) {
  return handle ? WorkSize(handle->work_memory) : 0;
}

}  // namespace zel::dotscreen
