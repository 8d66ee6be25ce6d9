#pragma once
// What the spooler's queue code and its driver, port and default-printer
// code share.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/spooler.h"

namespace zel::spooler::detail {

// The user's "Devices" value of a printer, written when the printer is
// added and removed with it (and the "Device" value when it names it).
void RecordPrinterDevice(const std::u16string& printer, const std::u16string& port);
void ForgetPrinterDevice(const std::u16string& printer);

// Events raised into the installed driver's user-interface library: the
// entry's answer, -1 when the library or its entry is missing. Each also
// becomes LastDriverEventAnswer().
int RaiseDriverEvent(const DriverInfo& driver, std::uint32_t event);
int RaisePrinterEvent(const std::u16string& driver_name, const std::u16string& printer, int event,
                      std::uint32_t old_attributes = 0, std::uint32_t new_attributes = 0);
int RaiseUpgrade(const DriverInfo& driver, const std::u16string& printer);

// Identity, size and times of a file or folder; absent when there is none.
struct Stamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;
  bool operator==(const Stamp&) const = default;
};
// False when the path is there but is not of the kind wanted, or cannot be looked at.
bool StampOf(const std::filesystem::path& path, bool folder, Stamp* out);
// Last changed at least two seconds before now (or absent): the file
// system's clock is coarser than a quick rewrite, which could leave the
// times as they were.
bool Settled(const Stamp& s);

}  // namespace zel::spooler::detail
