#pragma once
// CDeviceMgr: DriverWizard's layer over the device-installation functions:
// the drivers an INF or the INF folder offers, the comparison of the
// package about to be installed with the OEM and inbox INFs present, the
// pre-uninstall decision, backup folders, the removal of an OEM INF with its
// precompiled file and catalog, and the reinstall mark of absent devices.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace driverwizard {

class CLogFile;

// State codes of the pre-uninstall decision.
inline constexpr std::uint32_t kStateNothingFirst = 0;
inline constexpr std::uint32_t kStateNoInf = 2;
inline constexpr std::uint32_t kStateDiffers = 80;
inline constexpr std::uint32_t kStateNoDriver = 1168;
inline constexpr std::uint32_t kStateDriverInstalled = 1795;
inline constexpr std::uint32_t kStateQueueExists = 1802;

// Flags of QueryPreuninstallState.
inline constexpr std::uint32_t kPreuninstallAlways = 0x1;
inline constexpr std::uint32_t kCompareSizeOnly = 0x2;
inline constexpr std::uint32_t kCompareByVersion = 0x4;
inline constexpr std::uint32_t kCompareTimes = 0x8;
inline constexpr std::uint32_t kPreuninstallInbox = 0x10000;
inline constexpr std::uint32_t kPreuninstallForced = 0x20000;

// A driver of an INF: its models-section line with the INF's version.
struct DriverRecord {
  std::u16string description, manufacturer, provider;
  std::uint16_t year = 0, month = 0, day = 0;
  std::uint64_t version = 0;
  std::u16string inf_path, section, hardware_id;
  std::vector<std::u16string> compatible_ids;
};

class CDeviceMgr {
 public:
  // setupapi_uninstall: the system's SETUPAPI offers SetupUninstallOEMInfW.
  explicit CDeviceMgr(CLogFile* log, bool setupapi_uninstall = true)
      : log_(log), setupapi_uninstall_(setupapi_uninstall) {}
  virtual ~CDeviceMgr() = default;

  // INF names (full paths) of every driver of the description in the INF
  // or folder (none: the INF folder).
  virtual int EnumDriverInfFiles(const char16_t* inf_or_folder, std::u16string_view description,
                                 std::vector<std::u16string>* out);
  // As EnumDriverInfFiles over the INFs of the class (by its GUID, or by
  // its name where an INF gives no GUID); 0 for a class without a GUID.
  virtual int EnumDriverInfFilesByClassName(std::u16string_view class_name, const char16_t* inf_or_folder,
                                            std::u16string_view description, std::vector<std::u16string>* out);
  virtual std::uint32_t QueryPreuninstallState(std::u16string_view inf, std::u16string_view description,
                                               std::uint32_t flags, std::u16string* driver_name,
                                               std::u16string* hardware_id, DriverRecord* record,
                                               const char16_t* model);
  virtual std::uint32_t QueryAlternativeOEMInf(std::u16string_view inf, std::u16string_view description,
                                               DriverRecord* record);
  virtual int GetDriverBackupDirectories(std::u16string_view inf, std::u16string_view description,
                                         std::vector<std::u16string>* out);
  // The INF folder, with the file name when one is given.
  virtual std::u16string GetInfDirectoryPath(const char16_t* file);
  virtual int UninstallOEMInf(std::u16string_view oem_inf);
  virtual int DeletePnfFile(std::u16string_view inf);
  virtual int DeleteCatalogFile(std::u16string_view inf);
  virtual int IsSameModelInInf(std::u16string_view inf, const DriverRecord& reference, DriverRecord* out);
  virtual int FindDriverInInf(std::u16string_view inf, std::u16string_view description, DriverRecord* out);
  // 0 when equal, other than 0 when they differ.
  virtual int CompareFile(std::u16string_view source, std::u16string_view destination, std::uint32_t flags);
  virtual int CompareFileContents(const std::filesystem::path& a, const std::filesystem::path& b);
  virtual std::uint32_t QueryRequiredPreuninstallOEMInf(const DriverRecord& package, std::u16string_view inf,
                                                        std::u16string_view description, std::uint32_t flags);
  virtual std::uint32_t QueryRequiredPreuninstallInboxInf(const DriverRecord& package, DriverRecord* out);

  void SetConfigFlagReinstall(std::u16string_view inf, std::u16string_view description);
  // The printer-driver folder, "\" and the ID's last part with "-" made "_".
  int MakeBackupDirectory(std::u16string_view id, std::u16string* out);
  bool IsFamilyQueueOfDevice(std::u16string_view id_component, std::u16string_view queue,
                             std::u16string_view driver, std::u16string_view model);

  std::uint32_t LastError() const { return last_error_; }

 private:
  std::vector<std::filesystem::path> InfFolderFiles(const char* prefix);
  int EnumDriverInfFilesOfClass(const std::u16string* class_name, const char16_t* inf_or_folder,
                                std::u16string_view description, std::vector<std::u16string>* out);
  CLogFile* log_;
  bool setupapi_uninstall_;
  std::uint32_t last_error_ = 0;
};

// The maker's generic page-printer family drivers whose queues may serve a
// device of the package (a name that begins an entry counts).
extern const char16_t* const kFamilyDriverNames[4];

}  // namespace driverwizard
