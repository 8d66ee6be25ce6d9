// The print-ticket provider's two exports: the class factory of the
// provider class, and whether the module may be unloaded.
#include "driver/printticket/provider/pt_provider.h"
#include "platform/module_loader.h"

extern "C" {

ZEL_EXPORT zel::drv::HResult DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
  if (!clsid || !iid) return zel::drv::kEInvalidArg;
  return PTGetClassObject(*clsid, *iid, out);
}

ZEL_EXPORT zel::drv::HResult DllCanUnloadNow() { return PTCanUnloadNow(); }

}  // extern "C"
