#pragma once
// What the spooler's queue code and its driver, port and default-printer
// code share.
#include <string>

namespace zel::spooler::detail {

// The user's "Devices" value of a printer, written when the printer is
// added and removed with it (and the "Device" value when it names it).
void RecordPrinterDevice(const std::u16string& printer, const std::u16string& port);
void ForgetPrinterDevice(const std::u16string& printer);

}  // namespace zel::spooler::detail
