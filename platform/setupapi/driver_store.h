#pragma once
// The machine's INF folder and driver store: a package put into the store
// is copied whole into a folder of its own and published as an OEM INF
// (oemNN.inf) in the INF folder, beside its precompiled file (.PNF, here a
// small profile that names the package's original INF and its store
// folder) and with its catalog in CatRoot.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::setupapi {

std::filesystem::path InfFolder();          // <root>/Windows/inf
std::filesystem::path DriverStoreFolder();  // <root>/Windows/System32/DriverStore/FileRepository
std::filesystem::path CatRootFolder();      // <root>/Windows/System32/CatRoot

// An oem*.inf of the INF folder (the name without regard to case).
bool IsOemInf(const std::filesystem::path& inf);
// The INF's precompiled file: its extension replaced by "PNF".
std::filesystem::path PnfOf(const std::filesystem::path& inf);
// The store folder an OEM INF was published from; empty when its .PNF
// names none.
std::filesystem::path OemInfStoreFolder(const std::filesystem::path& oem_inf);


// The store folder's name of a package INF: its file name in lower case,
// "_" and the first 16 hex digits of the SHA-1 of its bytes; empty when
// the INF cannot be read.
std::u16string StoreFolderName(const std::filesystem::path& package_inf);

// A published package: its OEM INF and store folder.
struct PublishedPackage {
  std::filesystem::path oem_inf;
  std::filesystem::path store_folder;
  std::u16string original_name;  // the package INF's file name
};
// Every OEM INF of the INF folder whose .PNF names its store folder.
std::vector<PublishedPackage> PublishedPackages();
// The OEM INF published from the same bytes as the package INF.
std::optional<PublishedPackage> FindPublished(const std::filesystem::path& package_inf);

// The settings of the driver files' copies (the store's and the spooler's
// driver folder's): [Disk] FlushCopies=0 leaves each copy unforced to disk
// before it takes its name, for machine roots that need not survive a power
// loss; without it (or with any other value) every copy is forced, as the
// records that name the copies are.
std::filesystem::path DriverCopySettingsFile();  // <root>/Windows/System32/DriverStore/copies.ini
bool DriverCopiesFlushed();

// Copies the package (the INF, its catalog and every file its install
// sections copy, from the INF's folder) into its store folder and
// publishes it as the next free oemNN.inf with its .PNF and its catalog
// CatRoot/oemNN.cat. An equal package published before is answered as it
// is (*existed set). 0 or an error number (2: a file of the package is
// missing, 13: the INF cannot be read, 5: a write failed).
std::uint32_t PublishPackage(const std::filesystem::path& package_inf, PublishedPackage* out, bool* existed);

// Removes the OEM INF (a file name of the INF folder), its .PNF and its
// catalog, and its store folder when no other OEM INF names it.
// kSuoiForceDelete removes it even while a device uses it.
inline constexpr std::uint32_t kSuoiForceDelete = 0x1;
bool SetupUninstallOEMInfW(const char16_t* inf_file_name, std::uint32_t flags);
std::uint32_t SetupLastError();

// Catalogs: a text file, one line per file of the package, "<sha1> <name>".
std::string Sha1Hex(const std::filesystem::path& file);  // empty when unreadable
std::filesystem::path CatalogOf(const std::filesystem::path& oem_inf);  // CatRoot/<stem>.cat
// The catalog of CatRoot that lists the file's digest; empty when none.
std::filesystem::path FindCatalogByHash(const std::string& sha1);

// SETUPAPI's global setup flags word, machine-root wide (the library that
// changes it may carry its own copy of these functions).
std::uint32_t pSetupGetGlobalFlags();
void pSetupSetGlobalFlags(std::uint32_t flags);

// Device records under HKLM SYSTEM\CurrentControlSet\Enum\<instance id>:
// "HardwareID" (multi-string), "ConfigFlags" (DWORD), "Present" (DWORD)
// and "Device Parameters\PortName".
inline constexpr char16_t kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";
inline constexpr std::uint32_t kConfigFlagReinstall = 0x20;
inline constexpr std::uint32_t kCrSuccess = 0;
inline constexpr std::uint32_t kCrNoSuchDevnode = 13;
struct DeviceRecord {
  std::u16string instance_id;  // "USB\\VID_...\\..." as the key path below Enum
  std::vector<std::u16string> hardware_ids;
  std::uint32_t config_flags = 0;
  bool present = false;
  std::u16string port_name;
};
bool AddDevice(const DeviceRecord& device);
std::vector<DeviceRecord> EnumDevices();
bool SetDeviceConfigFlags(std::u16string_view instance_id, std::uint32_t flags);
// kCrSuccess for a present device, kCrNoSuchDevnode otherwise.
std::uint32_t CM_Get_DevNode_Status(std::u16string_view instance_id);

// The last part of an ID: the text after its last "\\", "/" or ":".
std::u16string_view LastComponent(std::u16string_view id);

}  // namespace zel::setupapi
