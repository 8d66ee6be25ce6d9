#pragma once
// The work behind the printer, driver and upgrade events: the helper
// programs' argument vectors, the printer-data lines of the driver data
// file, the per-printer feature values and the sharing programs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/spooler.h"

class CData;

namespace zel::drvui {

using Arguments = std::vector<std::u16string>;

// The text after an entry ("Stamp:", "Setup:") of the helper-program list up
// to the next ',' or the end; empty when the entry is missing.
std::u16string HelperListEntry(const std::u16string& list, const char16_t* entry);

// The stamp program: driver folder + name, then the system folder. Empty
// when the list has no "Stamp:" entry.
Arguments StampProgramArguments(const std::u16string& driver_folder, const std::u16string& list,
                                const std::u16string& system_folder);
// The set-up program: driver folder + name, the printer name, "/s". Empty
// when the list has no "Setup:" entry.
Arguments SetupProgramArguments(const std::u16string& driver_folder, const std::u16string& list,
                                const std::u16string& printer);

// The agent's installation program at driver installation: "/IS:" with the
// data path and the blank before the closing mark kept.
Arguments AgentInstallArguments(const std::u16string& program, const std::u16string& data_path);
// The agent's removal at driver removal: "/RU:" driver name, "/V:" data file.
Arguments AgentRemoveArguments(const std::u16string& program, const std::u16string& driver_name,
                               const std::u16string& data_file);
// The agent's per-printer installation: "/IU:" data path, "/P:" printer.
Arguments AgentPrinterArguments(const std::u16string& program, const std::u16string& data_path,
                                const std::u16string& printer);

// A sharing program: "/IS" (install) or "/IR", then "/PN:" printer name.
Arguments SharingProgramArguments(const std::u16string& program, bool install, const std::u16string& printer);

// 1 when the printer became shared, 0 when it stopped being shared, -1 when
// the shared attribute did not change.
inline constexpr std::uint32_t kPrinterAttributeShared = 0x8;
int SharingChange(std::uint32_t old_attributes, std::uint32_t new_attributes);

// The "PrinterDriverData" section as read into a buffer of 32768
// characters (length = the characters the read gave).
enum class DriverDataSection { kLines, kEmpty, kTooLarge };
inline constexpr std::size_t kDriverDataBuffer = 32768;
DriverDataSection ParseDriverDataSection(const std::u16string& section, std::size_t length,
                                         std::vector<std::pair<std::u16string, std::u16string>>* lines);

// "PLATENINF" from the model's flag word at offset 24; -1 when it is not
// stored (the word has no bit of 24 or 96).
int PlatenInfo(std::uint32_t word24);
// "CUTTERINFO" from the word at offset 28; -1 when the word has no bit of 48.
int CutterInfo(std::uint32_t word28);

// The printer's key below "SOFTWARE\NORVO\PRINTER": the driver name, then
// the printer name with every '\' written as ','.
std::u16string PrinterRegistryKey(const std::u16string& driver_name, const std::u16string& printer);

// The folder of the maker's status software below the common application
// data folder, with its final separator.
std::u16string StatusSoftwareFolder();

// Starts the first (key "NBPPrgSrvI") or second ("NBPNBAPISrvI") sharing
// program for the settings' printer: 1 when it started.
int StartSharingProgram(CData* settings, int install);
int StartSharingProgram2(CData* settings, int install);

// The "PrinterDriverData" section of the data file as the section read
// gives it into kDriverDataBuffer characters: "name=value" lines each ended
// by a 0, cut where the buffer is full; length receives the characters.
std::u16string ReadDriverDataSection(const std::u16string& data_file, std::size_t* length);

// Every line of the data file's "PrinterDriverData" section written as
// printer data (REG_SZ). A section that fills the buffer writes nothing and
// leaves a warning in the event log. On Windows NT 4.0 and 2000 the file
// names of the bidirectional modules instead ("NBPMON24Name" and the
// others). 1 when lines were written.
int StorePrinterModuleNames(zel::spooler::PrinterHandle printer, const std::u16string& data_file);

// The helper-program list (data-file key "ExeNameI"); empty without one.
std::u16string HelperProgramList(const std::u16string& data_file);
// Start the list's stamp or set-up program from the driver's folder,
// hidden and not waited for: 1 when it started.
int RunStampProgram(zel::spooler::PrinterHandle printer, const std::u16string& list);
int RunPrinterSetProgram(zel::spooler::PrinterHandle printer, const std::u16string& list,
                         const std::u16string& printer_name);

// The agent's per-printer installation step: with data-file key "NBAPIX"
// missing or "3" at initialisation the agent library's PrInstallLarkEx (or,
// without it, the status monitor's install start); with "4" the agent's
// installation program with "/IU:" and "/P:". 1 when something started.
int RunInstallHelper(const std::u16string& printer_name, CData* settings, zel::spooler::PrinterHandle printer,
                     bool at_initialise);

// The feature values of printer initialisation, connection and upgrade
// from the model's words: printer data "CBT Enable" and "DeviceSupport",
// stored values "PLATENINF", "CUTTERINFO" (when unset) and 266 (when
// unset). 1 when the settings were there.
int StoreModelFeatureValues(zel::spooler::PrinterHandle printer, CData* settings);

// The default-printer flag of the pre-install file, with stored value 264
// as its fallback store. Deleting a printer while the flag is 0 raises it;
// the next printer initialised then becomes the user's default printer and
// the flag returns to 0. 1 when the step did its work.
int RaiseDefaultPrinterFlag(CData* settings);
int ApplyDefaultPrinterFlag(CData* settings, const std::u16string& printer);

// The per-printer data of printer initialisation, connection and upgrade,
// with a settings object of its own: the printer's registry key in both
// views, "NVFilesPath" (when unset), "YPFParamFile", the model's feature
// values, value 265 where the model has the paper kinds for it, and the
// user-custom and watermark files read again. TRUE (1) on success; FALSE
// when the settings or the driver information cannot be had.
int RefreshPrinterData(zel::spooler::PrinterHandle printer);

// Removes the stored values "TempFilePath" and "NVFilesPath" where they
// exist.
void RemoveStoredPaths(CData* settings);

// The usage-data module's notification (ordinal 20) with code 0x20006.
void NotifyUsageData(const std::u16string& data_file);

// The common tail of printer initialisation and connection: the helper
// programs' elevation policy for both zones, and the default-settings
// file's status-monitor setting when its first word is 1.
void PrinterEventTail(CData* settings);

}  // namespace zel::drvui
