#pragma once
// The shell's special folders by their folder ID, all below the machine
// root: the Windows and system folders and the machine-wide folders of the
// Start menu, the desktops, program files and common documents. The folders
// are named only, never created.
#include <filesystem>
#include <optional>

namespace zel {

// The calling user's own desktop, <root>/Users/<login name>/Desktop.
inline constexpr int kFolderDesktopDirectory = 0x10;
inline constexpr int kFolderWindows = 0x24;
inline constexpr int kFolderSystem = 0x25;
inline constexpr int kFolderCommonStartMenu = 0x16;
inline constexpr int kFolderCommonPrograms = 0x17;
inline constexpr int kFolderCommonStartup = 0x18;
inline constexpr int kFolderCommonDesktop = 0x19;
inline constexpr int kFolderCommonFavorites = 0x1F;
inline constexpr int kFolderCommonAppData = 0x23;
inline constexpr int kFolderProgramFiles = 0x26;
inline constexpr int kFolderSystemX86 = 0x29;
inline constexpr int kFolderProgramFilesX86 = 0x2A;
inline constexpr int kFolderCommonFiles = 0x2B;
inline constexpr int kFolderCommonFilesX86 = 0x2C;
inline constexpr int kFolderCommonTemplates = 0x2D;
inline constexpr int kFolderCommonDocuments = 0x2E;

// The folder of an ID above; nullopt for any other ID.
std::optional<std::filesystem::path> ShellFolderPath(int folder_id);

}  // namespace zel
