#pragma once
// Installing a driver package, ports and printers from a manifest (an ini
// file, UTF-8 or UTF-16):
//   [Driver]            Name, Source (folder of the package's files, relative
//                       to the manifest), DriverPath, DataFile, ConfigFile,
//                       HelpFile, DependentFiles (comma-separated), MonitorName,
//                       DefaultDataType, Version
//   [Port:<name>]       Address ("unix:<socket>" or a device or file path)
//   [Printer:<name>]    Ports (comma-separated), Attributes, SettingsRecord (a
//                       file with the record's bytes), Default (1 makes it the
//                       user's default printer), Data.<value> = sz:<text> |
//                       dword:<number> | binary:<hex>
// The package's files are copied into the spooler's driver folder; each
// printer gets the printer data value "DefaultSpoolDirectory". A printer
// that exists already is made anew. Without [Driver] a manifest adds its
// ports only (and may name no printer).
#include <filesystem>
#include <string>

namespace zel::drv {

// 0 on success; otherwise 1 with the reason in *error.
int InstallManifest(const std::filesystem::path& manifest, std::string* error);

// Gives an existing printer the settings record held in a file (its level-2
// information, the rest kept). 0 on success; otherwise 1 with the reason.
int SetPrinterSettings(const std::u16string& printer, const std::filesystem::path& record, std::string* error);

}  // namespace zel::drv
