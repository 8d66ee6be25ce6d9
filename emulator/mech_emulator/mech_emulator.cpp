// MechEmulator's exports: the process-wide bidi and spooler objects of the
// printer emulator, the same four as BidiChannel's.
#include "common/printer_channel_exports.h"
#include "emulator/mech_emulator/emu_nbapi_if.h"
#include "emulator/mech_emulator/emu_spooler_if.h"

using qm_emu::CEmuNbapiIF;
using qm_emu::CEmuSpoolerIF;

ZEL_PRINTER_CHANNEL_EXPORTS(CEmuNbapiIF, CEmuSpoolerIF);
