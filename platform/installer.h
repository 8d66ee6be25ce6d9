#pragma once
// The installer's stand-in: installation packages of our own and the list of
// installed products.
//
// A package "<name>.msi" is an ini file: [Property] holds the package's
// properties (ProductVersion, ProductCode, InstallerKey, InstallOption, ...);
// [Services] Count and, per service n (1, 2, ...), Name<n>, Program<n> (a
// path below the installation folder) and Switch<n> (run once before the
// unit is written, may be empty); [DataFolders] Count and Folder<n> below the
// data area. Its payload is the tree "<name>/" beside it, laid out as the
// machine root.
//
// A product is installed while the uninstall list names its product code:
// HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\<code>".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

inline constexpr int kInstallStateUnknown = -1;
inline constexpr int kInstallStateDefault = 5;

// The installer's exit codes.
inline constexpr int kInstallSuccess = 0;
inline constexpr int kInstallFailure = 1603;
inline constexpr int kInstallRebootInitiated = 1641;
inline constexpr int kInstallRebootRequired = 3010;
inline constexpr int kInstallBadArguments = 1639;

// 5 when the product code is listed, else -1.
int QueryProductState(std::u16string_view product_code);
// "Software\Microsoft\Windows\CurrentVersion\Uninstall\<code>".
std::u16string UninstallKey(std::u16string_view product_code);

// A property of the package's [Property] table; nullopt when the package
// cannot be read or has no such property.
std::optional<std::u16string> ReadPackageProperty(const std::filesystem::path& package, std::u16string_view name);

struct PackageService {
  std::string name;
  std::string program;  // below the installation folder
  std::string registration_switch;
};
// The package's services; false when the package cannot be read.
bool ReadPackageServices(const std::filesystem::path& package, std::vector<PackageService>* out);

// The runner's command line: /i|/x <package> [/quiet|/qb|/qb!]
// [/forcerestart] [NAME=value...]. Installs or removes the package into
// the machine root, appends the arguments and the exit code (tab-separated)
// to <root>/Temp/zelmsi.log, and answers that code: 0, 1641 after a
// restart requested by /forcerestart, 1639 for a command line it cannot
// read, 1603 when the package or a step fails.
int RunInstallerPackage(const std::vector<std::string>& args);

}  // namespace zel
