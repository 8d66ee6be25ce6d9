// The library's exported functions (C linkage, bound by name).
#include <new>

#include "common/errors.h"
#include "mechdriver/machine_controller.h"

#define ZEL_MC_EXPORT extern "C" __attribute__((visibility("default")))

// Once allocation succeeds the caller owns the object in out whatever the result, and must pass it
// to ZEL_MC_DeleteInstance even after an error. The two early returns leave out unwritten.
ZEL_MC_EXPORT int ZEL_MC_CreateInstance(const char16_t* printer_name, IMachineCtrlIF** out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  auto* controller = new (std::nothrow) CMachineController();
  if (!controller) return zel::ZELERROR_MEMORY;
  *out = controller;  // handed out also when the start fails
  return controller->Initialize(printer_name, 0);
}

ZEL_MC_EXPORT void ZEL_MC_DeleteInstance(IMachineCtrlIF* instance) {
  // The cast gives null for a null pointer and for an object of another class, so both are
  // ignored.
  auto* controller = dynamic_cast<CMachineController*>(instance);
  if (!controller) return;
  controller->Finalize();
  delete controller;
}

ZEL_MC_EXPORT void* ZEL_MC_CreateHandle(const char16_t* printer_name) {
  auto* controller = new (std::nothrow) CMachineController();
  if (!controller) return nullptr;
  controller->Initialize(printer_name, 0);
  // The handle must hold exactly an IMachineCtrlIF pointer, because ZEL_MC_Request and
  // ZEL_MC_DeleteHandle cast the void pointer straight back to that type.
  return static_cast<IMachineCtrlIF*>(controller);
}

ZEL_MC_EXPORT int ZEL_MC_Request(void* handle, std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  if (!handle) return zel::ZELERROR_PARAMETER;
  return static_cast<IMachineCtrlIF*>(handle)->Request(code, in, out);
}

ZEL_MC_EXPORT void ZEL_MC_DeleteHandle(void* handle) {
  if (!handle) return;
  auto* controller = static_cast<IMachineCtrlIF*>(handle);
  controller->Finalize();
  delete controller;
}
