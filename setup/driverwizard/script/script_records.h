#pragma once
// The records the setup script's section readers fill. Every list belongs to
// its caller; a member that a line does not give stays empty (or nullopt
// where "missing" and "empty" differ for the steps that use it).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace driverwizard {

// [setup] eifversion.
struct EifVersion {
  std::uint32_t major = 0, minor = 0, reserved1 = 0, reserved2 = 0;
};

// [setup] uninstall: the setup's own uninstall entry.
struct SetupUninstallRecord {
  std::u16string entry_name, display_name, command, caption;
};

// Application modes of [setup] A, field 2; bit kAppModeFolderFixed from a
// field 3 that begins with "!".
inline constexpr std::uint16_t kAppModeNo = 1;
inline constexpr std::uint16_t kAppModeEver = 2;
inline constexpr std::uint16_t kAppModeDefault = 3;
inline constexpr std::uint16_t kAppModeNever = 4;
inline constexpr std::uint16_t kAppModeInvisible = 6;
inline constexpr std::uint16_t kAppModeIndepend = 0x4002;
inline constexpr std::uint16_t kAppModeFolderFixed = 0x20;

struct AppRecord {
  std::u16string caption;
  std::uint16_t mode = 0;
  std::u16string folder, description_key, registry_name, registry_path, field7;
  // The pre-uninstall program and its options.
  std::optional<std::pair<std::u16string, std::u16string>> pre_uninstall;
};

struct InstallItem {
  std::uint32_t disk = 0;
  std::u16string file;
  std::optional<std::u16string> rename;
};

// One line of [A].
struct InstallFileRecord {
  std::u16string source;
  std::optional<std::u16string> destination;
  std::vector<InstallItem> items;
};

struct ModuleEntry {
  std::optional<std::u16string> folder, file, command_line, message, app_key;
};

struct KickModuleRecord {
  std::uint32_t flags = 0;
  std::vector<ModuleEntry> modules;
};

struct ShortcutEntry {
  std::optional<std::u16string> app_key, target, name, description, icon_file;
  std::uint32_t icon_index = 0;
};

struct ShortcutGroupRecord {
  std::u16string group, base_folder;
  std::optional<std::u16string> second;
  std::vector<ShortcutEntry> shortcuts;
};

// Registry value types of the script.
inline constexpr std::uint32_t kScriptRegSz = 1;
inline constexpr std::uint32_t kScriptRegBinary = 3;
inline constexpr std::uint32_t kScriptRegDword = 4;

struct PrinterDataRecord {
  std::u16string value_name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;  // REG_SZ: UTF-16LE with its NUL
};

struct AddRegRecord {
  std::uint32_t root = 0;
  std::u16string subkey;
  std::uint32_t type = 0;
  std::u16string value_name;
  std::vector<std::uint8_t> data;
  std::uint16_t timing = 0;
};

// Flags of an uninstall-file record.
inline constexpr std::uint32_t kUninstFileYes = 0x1;
inline constexpr std::uint32_t kUninstFileNo = 0x2;
inline constexpr std::uint32_t kUninstFileDelete = 0x4;
inline constexpr std::uint32_t kUninstFileKeep = 0x8;

struct UninstallFileRecord {
  std::uint32_t flags = 0;
  std::u16string profile_path, file_spec, text_spec;
};

struct UninstallSettingRecord {
  std::uint32_t root = 0;
  std::uint8_t keep_unless_empty = 0;
  std::u16string name, subkey, value_to_delete, value_to_set, value_text;
};

}  // namespace driverwizard
