#pragma once
// CPrinter: one item of a run: a printer driver with its queue, a driver
// without a queue, a printer of the setup script or an application-only
// item. It installs its driver and queue, writes its printer data,
// registry lines and uninstall records; the main window calls its steps
// and reads its entry result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"

namespace driverwizard {

class CLogFile;
class CSetupOptions;
class CScriptFileIF;
class CPrinterFunc;

// Item flags.
inline constexpr std::uint32_t kPrnDefault = 0x1;
inline constexpr std::uint32_t kPrnNetwork = 0x2;
inline constexpr std::uint32_t kPrnDriverOnly = 0x4;
inline constexpr std::uint32_t kPrnScript = 0x8;
inline constexpr std::uint32_t kPrnMaker = 0x10;
inline constexpr std::uint32_t kPrnPresent = 0x20;
inline constexpr std::uint32_t kPrnDone = 0x80;
inline constexpr std::uint32_t kPrnSelected = 0x200;
inline constexpr std::uint32_t kPrnQueuePresent = 0x400;
inline constexpr std::uint32_t kPrnAppOnly = 0x800;
inline constexpr std::uint32_t kPrnInstalled = 0x1000;
inline constexpr std::uint32_t kPrnDriverRemoved = 0x2000;
inline constexpr std::uint32_t kPrnQueueRemoved = 0x4000;
inline constexpr std::uint32_t kPrnLocalAttribute = 0x8000;
inline constexpr std::uint32_t kPrnPreUninstalled = 0x10000;

// Entry results of the install steps.
inline constexpr std::uint16_t kResNoDevice = 0;
inline constexpr std::uint16_t kResAlreadyInstalled = 1;
inline constexpr std::uint16_t kResPackageFailed = 6;
inline constexpr std::uint16_t kResPrintUIFailed = 7;
inline constexpr std::uint16_t kResInstalled = 8;
inline constexpr std::uint16_t kResNothingToInstall = 9;
inline constexpr std::uint16_t kResNoDriverInstall = 10;
inline constexpr std::uint16_t kResAlternativeQueue = 18;
// Entry results of the removal steps.
inline constexpr std::uint16_t kResQueueDeleted = 11;
inline constexpr std::uint16_t kResQueueNotDeleted = 12;
inline constexpr std::uint16_t kResNoQueue = 13;

// State flag: a package or DIFx install was attempted.
inline constexpr std::uint32_t kStDifxAttempted = 0x80000;
// State flag: the customisation page was offered.
inline constexpr std::uint32_t kStCustomPageOffered = 0x80000000u;

class CPrinter {
 public:
  // The entry takes the run's record, log and script reader; main_window
  // gets the information dialog's messages (none without).
  CPrinter(CSetupOptions* options, CLogFile* log, CScriptFileIF* script, void* main_window,
           std::u16string driver_name, std::uint16_t script_index, std::uint32_t flags, std::uint16_t printer_index,
           const char16_t* inf_path, std::u16string queue_name, std::u16string port_name);
  ~CPrinter();
  CPrinter(const CPrinter&) = delete;
  CPrinter& operator=(const CPrinter&) = delete;

  void Init();
  std::u16string GetPrinterName() const;
  bool GetLAFilePath(std::u16string* path);
  void SetSourceFolder();
  void LoadDriverFiles();
  bool IsDriverFile(std::u16string_view path) const;
  // The queue's link values into the queue application list.
  void EnumLinkedAppWithQueue();

  // Driver and queue installation.
  int InstallDriver();
  std::uint16_t DIFxInstall();
  std::uint16_t PrintUIInstall();
  int InstallByAlternativeDriver();
  void FindInstalledOemInf();
  int FindUseInstallDriverPrinter();
  void OtherDriverInstall();

  int SetPrinterData();
  int AddRegistry(std::uint16_t timing);
  int EntryUninstallFilesEx();
  int EntryUninstallSettings();
  // Fills /DRV, /INF, /DEV, /LANG and /W32 of a module's command line.
  void FillKickOptions(std::u16string* text);
  // Shortcuts of [progman] (0), [progman.final] (1) or [progman.url] (2).
  int SetProgman(int type);

  // Removal of the queue and the driver with what was recorded for it.
  int UninstallQueue();
  int UninstallDriver();
  void ExecUninstallFile();
  void ExecUninstallSetting();
  void CollectDriverUninstallCommands();
  // Take an application's name out of the queue's link values and out of
  // the driver's linked-application record.
  void RemoveLinkedAppWithQueue(std::u16string_view application);
  void RemoveLinkedAppWithDriver(std::u16string_view application);
  // Pre-uninstall of the driver the script names for the entry.
  int CheckPreUninstall();
  int PreUninstall();
  std::uint16_t ReinstallWithQueueRestore(const std::u16string& old_driver);
  std::uint16_t InstallBesideInboxQueues(const std::u16string& other_driver, const char16_t* hardware_id,
                                         const std::u16string& driver, const char16_t* model);
  // Starts the program a printer-data value of the queue names with a
  // command file, and waits for it.
  void ExtraPreKickModule(std::u16string_view value_name);
  // The applications linked to a driver or to a queue, unless another
  // driver or queue still links them.
  void RemoveDriverLinkedApps(const std::u16string& driver);
  void RemoveQueueLinkedApps(const std::u16string& queue);
  // OEM INFs, their packages and backup folders of the driver.
  void RemoveDriverPackages(std::u16string_view driver);

  void SetMainWindow(void* window) { main_window_ = window; }

  std::uint16_t result = 0;
  std::uint16_t printer_index = 0;
  std::uint16_t script_index = 0;
  std::uint32_t flags = 0;
  std::u16string driver_name;
  std::u16string queue_name;
  std::u16string ideal_name;
  std::u16string port_name;
  std::u16string inf_path;
  std::u16string package_path;
  std::u16string oem_inf_path;
  std::unique_ptr<CPtrArrayEx> driver_apps;
  std::unique_ptr<CPtrArrayEx> queue_apps;
  std::vector<std::u16string> driver_files;

 private:
  CPrinterFunc& Func();
  void Info(std::uint32_t text, std::uint32_t function, std::uint32_t animation);
  void HideInfo(std::uint32_t function);
  void Pump();
  CSetupOptions* options_;
  CLogFile* log_;
  CScriptFileIF* script_;
  void* main_window_;
  std::unique_ptr<CPrinterFunc> func_;
  // Stores the entry's package (0) or answers result 6; its OEM INF is kept.
  std::uint16_t StoreOwnPackage();
  // An OEM INF that RemoveDriverPackages passes over (none: every one goes).
  std::u16string kept_oem_inf_;
};

}  // namespace driverwizard
