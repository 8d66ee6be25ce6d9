#pragma once
// What the spooler's queue code and its driver, port and default-printer
// code share.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_stamp.h"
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

// Identity, size and times of a file or folder, as kept parses use them.
using Stamp = zel::FileStamp;
using zel::Settled;
using zel::StampOf;

}  // namespace zel::spooler::detail
