// MechEmulator's exports: the process-wide bidi and spooler objects of the
// printer emulator, the same four as BidiChannel's.
#include <type_traits>

#include "emulator/mech_emulator/emu_nbapi_if.h"
#include "emulator/mech_emulator/emu_spooler_if.h"
#include "platform/module_loader.h"

using qm_emu::CEmuNbapiIF;
using qm_emu::CEmuSpoolerIF;

extern "C" {

ZEL_EXPORT int createINbapiInstance(const char16_t* printer_name) {
  try {
    return CEmuNbapiIF::Instance().Init(printer_name);
  } catch (...) {
    return kNbapiInitFailed;
  }
}

ZEL_EXPORT INbapiIF* getINbapiInstance() { return &CEmuNbapiIF::Instance(); }

ZEL_EXPORT int createISpoolerInstance() {
  CEmuSpoolerIF::Instance();
  return 0;
}

ZEL_EXPORT ISpoolerIF* getISpoolerInstance() { return &CEmuSpoolerIF::Instance(); }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "createINbapiInstance", reinterpret_cast<void*>(&createINbapiInstance)},
    {2, "createISpoolerInstance", reinterpret_cast<void*>(&createISpoolerInstance)},
    {3, "getINbapiInstance", reinterpret_cast<void*>(&getINbapiInstance)},
    {4, "getISpoolerInstance", reinterpret_cast<void*>(&getISpoolerInstance)},
    {0, nullptr, nullptr},
};

}  // extern "C"

static_assert(std::is_same_v<decltype(&createINbapiInstance), PFN_createINbapiInstance>);
static_assert(std::is_same_v<decltype(&getINbapiInstance), PFN_getINbapiInstance>);
static_assert(std::is_same_v<decltype(&createISpoolerInstance), PFN_createISpoolerInstance>);
static_assert(std::is_same_v<decltype(&getISpoolerInstance), PFN_getISpoolerInstance>);
