// MechEmulator's exports: the process-wide bidi and spooler objects of the
// printer emulator, the same four as BidiChannel's, and the wait clock
// machine control takes in emulator mode.
#include "common/printer_channel_exports.h"
#include "emulator/mech_emulator/emu_nbapi_if.h"
#include "emulator/mech_emulator/emu_spooler_if.h"
#include "emulator/mech_emulator/emu_wait_clock.h"
#include "mechdriver/channel_library.h"

using qm_emu::CEmuNbapiIF;
using qm_emu::CEmuSpoolerIF;

ZEL_PRINTER_CHANNEL_EXPORTS(CEmuNbapiIF, CEmuSpoolerIF);

extern "C" ZEL_EXPORT IWaitClock* getWaitClockInstance(const char16_t* printer_name) {
  try {
    return printer_name ? qm_emu::CEmuWaitClock::ForPrinter(printer_name) : nullptr;
  } catch (...) {
    return nullptr;
  }
}
static_assert(std::is_same_v<decltype(&getWaitClockInstance), PFN_getWaitClockInstance>);
