#pragma once
// The library through which machine control reaches a printer: BidiChannel,
// or in emulator mode the printer emulator MechEmulator, which offers the
// same four entries. Both are looked up by file name, first in the folder
// that holds the code of machine control itself (the folder of
// libMechDriver.so, or of the program it is linked into), then on the
// system's library search path (LD_LIBRARY_PATH, the caller's run path, the
// library cache and the default folders).
#include "mechdriver/wait_clock.h"
#include "platform/module_loader.h"

inline constexpr const char* kChannelLibraryFile = "libBidiChannel.so";
inline constexpr const char* kEmulatorLibraryFile = "libMechEmulator.so";

// An entry only the emulator offers: its clock for machine control's waits
// on the named printer (null: none).
inline constexpr const char* kWaitClockEntry = "getWaitClockInstance";
using PFN_getWaitClockInstance = IWaitClock* (*)(const char16_t* printer_name);

// Only the low byte of the emulator flag counts.
const char* ChannelLibraryFile(int emulator);

// Null when the library is found nowhere or does not load.
zel::ModuleHandle LoadChannelLibrary(int emulator);

// The library with two of its entries, looked up by name; what failed is
// named in the result (null when all are there). On failure the caller
// frees what was loaded.
template <typename First, typename Second>
const char* LoadChannelEntries(int emulator, zel::ModuleHandle* module, const char* first_name, First* first,
                               const char* second_name, Second* second) {
  *module = LoadChannelLibrary(emulator);
  if (!*module) return "NULL != m_hModule";
  *first = zel::GetModuleFunction<First>(*module, first_name);
  *second = zel::GetModuleFunction<Second>(*module, second_name);
  return *first && *second ? nullptr : "channel library entry missing";
}
