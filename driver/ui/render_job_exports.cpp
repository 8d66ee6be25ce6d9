// The job-structure exports the driver's render module binds by name.
#include <cstdint>

#include "driver/support/render_structs.h"
#include "platform/module_loader.h"

extern "C" {

ZEL_EXPORT std::uintptr_t CreateStruct(std::uint32_t kind, StructRequest* request, void* /*p*/, void* /*q*/) {
  try {
    return zel::drv::CreateStruct(kind, request);
  } catch (...) {
    if (request && request->context) request->context->error = 2;
    return 0;
  }
}

ZEL_EXPORT std::uint32_t DestroyStruct(std::uint32_t kind, void* structure, BuildContext** context) {
  try {
    zel::drv::DestroyStruct(kind, structure, context ? *context : nullptr);
  } catch (...) {
  }
  return 0;
}

}  // extern "C"
