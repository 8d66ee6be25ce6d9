#pragma once
// A driver package and a printer of it on the present machine root,
// installed from a manifest as the driver installation tool installs one:
// the data file and the outside modules in the spooler's driver folder, the
// printer opened.
#include <filesystem>
#include <initializer_list>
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

// Data-file lines of the model data and user papers, of the user
// interface's two resource bundles, and of the utility and BRS modules.
inline constexpr char kModelDataLines[] = "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n";
inline constexpr char kUiBundleLines[] =
    "UIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\nUIRESModuleCommon64=DriverUiArt64.res\n";
inline constexpr char kBrsModuleLines[] = "UtilModuleI=libBrsUtility64.so\nBRSModule=libBrsConvert64.so\n";

// Places files of the build's library folder into the package's folder (see
// PlaceBuildOutput: linked, or copied after the first time).
void CopyIntoPackage(const DriverPackage& package, std::initializer_list<const char*> files);

}  // namespace zel::test
