#pragma once
// The file and service work of the update orders on the control PC: paths
// of the installation and the update folder, replacing an installed folder
// with roll-back, stopping a suite service, stopping and starting the
// spooler, and handing the print server's own replacement to the updater.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "printhub/service/print_server_records.h"

class CNotifyStatus;
class IPrinterUnitFacade;

// Result when the updater or the archive extractor cannot be started.
inline constexpr int ZELERROR_PS_PROCESS_START = -8011;
// Result when a file or folder of an update is missing.
inline constexpr int ZELERROR_PS_UPDATE_FILE_MISSING = -1012;

// Module IDs and data IDs of the update work.
enum : std::uint32_t {
  kModuleControllerFolder = 98,
  kModuleArchiveExtractor = 99,
  kModuleSoftVersionFile = 100,
  kModuleUpdater = 101,
  kModuleMiscFolder = 102,
  kModuleFirmDataExt = 104,
  kModuleLogMonitorService = 105,
  kModuleToolsFolder = 108,
  kModuleFirmFolder = 109,
  kModulePrintHubService = 131,
  kModuleEventRelayService = 132,
  kModulePrinterInfoService = 133,
};
enum : int {
  kDataControllerFolder = 2,
  kDataControllerBackup = 15,
  kDataStoreFolder = 19,
  kDataUpdateFolder = 20,
  kDataArchivedUpdateFile = 21,
  kDataUpdateVersionFile = 23,
};

// A controller-side module's path (with_folder) or value, and a data path,
// without trailing separators.
int UpdateModulePath(std::uint32_t module_id, bool with_folder, std::u16string* out);
int UpdateDataPath(int data_id, std::u16string* out);
std::filesystem::path PathOf(std::u16string_view text);

// Removes the printer's backed-up version file when it exists.
int RemoveBackupVersionFile(const char16_t* serial);

// Starts the updater in a session of its own with the argument vector, then
// tells the client the update is under way and leaves the unit refusing
// every request: the updater stops and restarts the services. -8011 (the
// unit taking requests again) when the updater cannot be started.
int StartControllerFolderUpdate(std::int32_t maintenance_id, IPrinterUnitFacade* unit, CNotifyStatus* notifier,
                                const PSPrinterStatus& record, const std::u16string& updater,
                                const std::vector<std::string>& arguments);

// Replaces destination by a copy of source (a file or a folder tree) and
// removes source; the old destination comes back when the copy fails. A
// source that cannot be removed is removed at the next start of the
// services. -1012 without source.
int ReplaceDirectory(const std::filesystem::path& source, const std::filesystem::path& destination);

// Stops a suite service through the service host's control and waits for
// its process to end. 0 also when it was stopped; -1999 when it is not
// installed, pending, or does not stop in time.
int TerminateService(const char16_t* name);

// Stops or starts the spooler; true when it is in that state afterwards.
bool ControlSpooler(bool start);
