#include "platform/shell_folders.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/root.h"

namespace zel {

namespace {
std::string LoginName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && pw->pw_name[0]) return pw->pw_name;
  return "Default";
}
}  // namespace

std::optional<std::filesystem::path> ShellFolderPath(int folder_id) {
  const std::filesystem::path root = MachineRoot();
  const std::filesystem::path start_menu = ProgramDataFolder() / "Microsoft" / "Windows" / "Start Menu";
  const std::filesystem::path public_folder = root / "Users" / "Public";
  // The user's own folders, below the profile.
  const std::filesystem::path profile = root / "Users" / LoginName();
  const std::filesystem::path roaming = profile / "AppData" / "Roaming" / "Microsoft" / "Windows";
  switch (folder_id) {
    case kFolderWindows: return root / "Windows";
    case kFolderSystem: return SystemFolder();
    case kFolderCommonStartMenu: return start_menu;
    case kFolderCommonPrograms: return start_menu / "Programs";
    case kFolderCommonStartup: return start_menu / "Programs" / "Startup";
    case kFolderCommonDesktop: return public_folder / "Desktop";
    case kFolderDesktop:
    case kFolderDesktopDirectory: return profile / "Desktop";
    case kFolderProfile: return profile;
    case kFolderStartMenu: return roaming / "Start Menu";
    case kFolderPrograms: return roaming / "Start Menu" / "Programs";
    case kFolderStartup: return roaming / "Start Menu" / "Programs" / "Startup";
    case kFolderTemplates: return roaming / "Templates";
    case kFolderCommonFavorites: return public_folder / "Favorites";
    case kFolderCommonAppData: return ProgramDataFolder();
    case kFolderProgramFiles: return root / "Program Files";
    case kFolderSystemX86: return root / "Windows" / "SysWOW64";
    case kFolderProgramFilesX86: return root / "Program Files (x86)";
    case kFolderCommonFiles: return root / "Program Files" / "Common Files";
    case kFolderCommonFilesX86: return root / "Program Files (x86)" / "Common Files";
    case kFolderCommonTemplates: return ProgramDataFolder() / "Microsoft" / "Windows" / "Templates";
    case kFolderCommonDocuments: return public_folder / "Documents";
    default: return std::nullopt;
  }
}

}  // namespace zel
