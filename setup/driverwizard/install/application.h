#pragma once
// CApplication: one application of a run (a utility, a module, the
// uninstaller, the driver's colour profiles). In an install run it is filled
// from the setup script, copies its files through a file queue, records what
// it installed and links itself to drivers and queues; in an uninstall run it
// is filled from the registry and removes the application again.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/script/script_records.h"

namespace driverwizard {

class CLogFile;
class CSetupOptions;
class CScriptFileIF;
class CPrinter;

// Application flags: the [setup] line's mode bits and the run's own.
inline constexpr std::uint16_t kAppNo = 0x1;
inline constexpr std::uint16_t kAppInstall = 0x2;
inline constexpr std::uint16_t kAppNeverRemove = 0x4;
inline constexpr std::uint16_t kAppInstalled = 0x10;
inline constexpr std::uint16_t kAppFolderFixed = 0x20;
inline constexpr std::uint16_t kAppInstalledNow = 0x40;
inline constexpr std::uint16_t kAppLinkedQueue = 0x100;
inline constexpr std::uint16_t kAppLinkedDriver = 0x200;
inline constexpr std::uint16_t kAppChecked = 0x400;
inline constexpr std::uint16_t kAppRemovedNow = 0x800;
inline constexpr std::uint16_t kAppUserChoice = 0x1000;
inline constexpr std::uint16_t kAppExempt = 0x2000;
inline constexpr std::uint16_t kAppIndepend = 0x4000;

// Entry results of an application.
inline constexpr std::uint16_t kAppResInstalled = 0;
inline constexpr std::uint16_t kAppResNoDependentDriver = 1;
inline constexpr std::uint16_t kAppResCommitFailed = 2;
inline constexpr std::uint16_t kAppResSourceMissing = 3;
inline constexpr std::uint16_t kAppResFolderFailed = 4;
inline constexpr std::uint16_t kAppResNoFiles = 6;
inline constexpr std::uint16_t kAppResNotSelected = 7;
inline constexpr std::uint16_t kAppResConditionMissing = 8;

class CApplication {
 public:
  // Logged as the construction line; Init follows. main_window gets the
  // information dialog's messages (none without).
  CApplication(CSetupOptions* options, CLogFile* log, CScriptFileIF* script, void* main_window,
               std::u16string key_name, std::uint16_t app_index, std::uint16_t script_index, std::uint16_t flags);
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  void Init();
  // 1 when nothing was to be done or the copy succeeded, else 0; the
  // outcome is in `result`.
  int Install(const char16_t* item);
  int Uninstall();

  bool GetInstallFiles(const char16_t* item, std::vector<InstallFileRecord>* list);
  bool IsConditionFileExist(const char16_t* item);

  int EntryInstalleFiles();
  int EntryUninstallFilesEx();
  int EntryUninstallSettings();
  // The recorded files and settings of the key name, and the application's
  // name out of the queues' link values and the drivers' records.
  void ExecUninstallFile();
  void ExecUninstallSetting();
  void RemoveLinkePrinter();

  void SetColorProfile(std::u16string_view driver_name);
  int LinkPrinterDriver(std::u16string_view driver_name);
  int LinkDependentDriver(std::u16string_view driver_name);
  bool IsColorProfileExt(std::u16string_view path) const;

  void SetMainWindow(void* window) { main_window_ = window; }

  std::uint32_t copy_mode = 2;
  std::uint16_t flags = 0;
  std::uint16_t script_index = 0;
  std::uint16_t app_index = 0;
  std::uint16_t result = 0;
  std::u16string key_name;
  std::u16string explanation;
  std::u16string install_folder;
  std::u16string display_name;
  std::u16string registry_name;
  std::u16string registry_path;
  std::u16string icon_file;
  std::u16string uninstall_module;
  std::unique_ptr<CPtrArrayEx> dependent_drivers;
  std::unique_ptr<CPtrArrayEx> installed_files;
  std::unique_ptr<CPtrArrayEx> item_names;

 private:
  void Info(std::uint32_t text, std::uint32_t function, std::uint32_t animation);
  void HideInfo(std::uint32_t function);
  void Pump();
  CSetupOptions* options_;
  CLogFile* log_;
  CScriptFileIF* script_;
  void* main_window_;
};

// The printer-entry step: links the selected entry's applications to its
// driver's queues and installs their colour profiles; 1 when one was linked.
int SetDependentDriver(CSetupOptions* options, CLogFile* log);

// The application of the options record's list with that key name (case
// ignored); none when missing.
CApplication* FindApplication(CSetupOptions* options, std::u16string_view key_name);

}  // namespace driverwizard
