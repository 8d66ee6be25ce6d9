#pragma once
// A driver package and a printer of it on the present machine root,
// installed from a manifest as the driver installation tool installs one:
// the data file and the outside modules in the spooler's driver folder, the
// printer opened.
#include <filesystem>
#include <string>

#include "platform/spooler.h"

namespace zel::test {

struct DriverPackage {
  std::filesystem::path folder;     // the driver folder
  std::filesystem::path data_file;  // "QM8200.ini" in it
  spooler::PrinterHandle printer = 0;
};

// The data file's section "User Mode Printer Driver Information" holds the
// registry access module ("NVAUDF0164") and the language module
// ("LMWModuleI") and then the extra lines given. False when the spooler
// refuses the driver or the printer.
// The printer's port is ports (one or several, comma-separated).
bool InstallDriverPackage(const std::u16string& printer_name, const std::string& extra_lines, DriverPackage* out,
                          const std::string& ports = "QMPORT1");

}  // namespace zel::test
