#pragma once
// CRegistryIF: DriverWizard's registry interface. It records below the
// product's uninstall entry (U, a path below HKEY_LOCAL_MACHINE) what a run
// installed — files, settings, linked applications, created folders — and
// the applications under "SOFTWARE\<maker>\<application>", and reads the
// records back for a removal. Results are 1 for success and 0 otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry_api.h"
#include "setup/driverwizard/script/script_records.h"

namespace driverwizard {

class CLogFile;
class CSetupOptions;

using zel::reg::HKey;

// An uninstall-file record as read back: the script record, its numbered
// entry and the files that exist now.
struct UninstFileInfo {
  UninstallFileRecord record;
  std::u16string entry_name;
  std::vector<std::u16string> files;
};

struct AppRegInfo {
  std::uint32_t invisible = 0;
  std::u16string key_name, caption, description, path_key, path, uninstall_string;
  std::vector<std::u16string> installed_files;
  bool has_version = false;
  std::uint32_t version[4] = {0, 0, 0, 0};
  std::uint32_t flags = 0;
};

class CRegistryIF {
 public:
  CRegistryIF(CSetupOptions* options, CLogFile* log) : options_(options), log_(log) {}

  // Primitives, all in the 64-bit view.
  int OpenSubKey(HKey key, const std::u16string& path, HKey* out);
  int MakeSubKey(HKey key, const std::u16string& path, HKey* out);
  int MakeEntry(HKey key, const std::u16string& name, std::uint32_t type);
  // Writes with the existing value's type; 0 when the value is missing.
  int SetValue(HKey key, const std::u16string& name, const void* data, std::uint32_t size);
  int SetValueEx(HKey key, const std::u16string& name, std::uint32_t type, const void* data, std::uint32_t size);
  // The data (REG_SZ with two more zero bytes); 0 when missing or empty.
  int GetValue(HKey key, const std::u16string& name, std::vector<std::uint8_t>* data, std::uint32_t* type = nullptr);
  std::uint32_t GetValueType(HKey key, const std::u16string& name);
  std::uint32_t GetSubKeyCnt(HKey key);
  std::uint32_t GetEntryCnt(HKey key);
  int EnumSubKey(HKey key, std::vector<std::u16string>* list);
  // Value names (the default value skipped); with data, each value's bytes.
  int EnumEntry(HKey key, std::vector<std::u16string>* names, std::vector<std::vector<std::uint8_t>>* data);
  // A key without subkeys and values goes alone; otherwise the whole tree.
  int DeleteKey(HKey root, const std::u16string& path);
  int DeleteEntry(HKey key, const std::u16string& name);

  // Text helpers over the primitives.
  int GetText(HKey key, const std::u16string& name, std::u16string* text);
  int SetText(HKey key, const std::u16string& name, const std::u16string& text);

  int EntryAddReg(const AddRegRecord& record);

  int EntryUninstallFiles(const std::vector<UninstallFileRecord>& list, const std::u16string& name,
                          const std::u16string& uninstall_key, bool application);
  int GetUninstallFiles(std::vector<UninstFileInfo>* list, const std::u16string& name,
                        const std::u16string& uninstall_key, bool application);

  int EntryUninstallSettings(const std::vector<UninstallSettingRecord>& list, const std::u16string& name,
                             const std::u16string& uninstall_key, bool application);
  int GetUninstallSettingEntries(std::vector<UninstallSettingRecord>* list, const std::u16string& name,
                                 const std::u16string& uninstall_key, bool application);
  std::uint32_t GetUninstallSettingRootKey(HKey key);
  int DeleteUninstallSettingsKey(const UninstallSettingRecord& record);

  int EntryApplication(const AppRegInfo& record, const std::u16string& uninstall_key);
  int EntryInstalledFiles(const std::u16string& app_key, const std::vector<std::u16string>& files);
  int EntryInstalledFilesForCompatible(const std::u16string& app_key, const std::vector<std::u16string>& files);
  int GetApplicationInfo(const std::u16string& oem, const std::u16string& app, AppRegInfo* record);
  int EnumApplicationName(const std::u16string& oem, std::vector<std::u16string>* list, bool skip);
  int RemoveApplication(const std::u16string& oem, const std::u16string& app);

  int EntryLinkedApp(const std::u16string& app, const std::u16string& driver, const std::u16string& uninstall_key);
  int GetLinkedApp(const std::u16string& driver, const std::u16string& uninstall_key,
                   std::vector<std::u16string>* list);
  int RemoveLinkedApp(const std::u16string& driver, const std::u16string& uninstall_key);

  int EntryCreatedDirectory(const std::u16string& folder, const std::u16string& uninstall_key);
  int EnumCreatedDirectory(std::vector<std::u16string>* list, const std::u16string& uninstall_key);

  int RemoveUninstallApplication(const std::u16string& app, const std::u16string& uninstall_key);
  int RemoveUninstallPrinter(const std::u16string& driver, const std::u16string& uninstall_key);
  int EnumDriverUninstallStrings(const std::u16string& driver, const std::u16string& uninstall_key,
                                 std::vector<std::u16string>* list);

  int GetUninstallKeyName(const std::u16string& oem, const std::u16string& program_path, std::u16string* out);
  int GetUninstallCaption(const std::u16string& uninstall_key, std::u16string* caption);
  int ReplaceUninstallerStore(const SetupUninstallRecord& record);
  int DeleteEmptyUninstallKey(const std::u16string& oem, const std::u16string& program_path,
                              const std::u16string& uninstall_key);

  // "SOFTWARE\<maker>\<application>" with the run's maker.
  std::u16string ApplicationKey(const std::u16string& app) const;

 private:
  std::u16string Maker() const;
  std::u16string ToWindowsToken(const std::u16string& path) const;
  std::u16string FromWindowsToken(const std::u16string& path) const;
  // The largest numeric name plus one; 0 for none.
  static std::uint32_t NextNumber(const std::vector<std::u16string>& names);

  CSetupOptions* options_;
  CLogFile* log_;
};

}  // namespace driverwizard
