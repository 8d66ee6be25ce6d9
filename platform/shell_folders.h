#pragma once
// The shell's special folders by their folder ID, all below the machine
// root: the Windows and system folders, the machine-wide folders of the
// Start menu, the desktops, program files and common documents, and the
// calling user's own folders below <root>/Users/<login name>. The folders
// are named only, never created.
#include <filesystem>
#include <optional>

namespace zel {

// The calling user's own folders: the desktop (both numbers)
// <root>/Users/<login name>/Desktop, the profile itself, and the Start
// menu and templates below AppData/Roaming/Microsoft/Windows.
inline constexpr int kFolderDesktop = 0x00;
inline constexpr int kFolderPrograms = 0x02;
inline constexpr int kFolderStartup = 0x07;
inline constexpr int kFolderStartMenu = 0x0B;
inline constexpr int kFolderDesktopDirectory = 0x10;
inline constexpr int kFolderTemplates = 0x15;
inline constexpr int kFolderProfile = 0x28;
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
