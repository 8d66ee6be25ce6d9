#pragma once
// WizardLauncher: makes sure the colour profile the driver needs is in the
// colour directory, running the media's profile installer when it is not,
// then starts the driver setup and waits for it.
#include <cstdio>
#include <filesystem>
#include <string>

namespace zel::wizardlauncher {

// Section "SETUP" of "setup.ini"; paths as written (backslashes kept).
struct LauncherSettings {
  int debug_view = 0;
  std::string profile_name = "Adobe RGB (1998)";
  std::string profile_setup32 = ".\\Profile\\setup.exe";
  std::string profile_setup64 = ".\\Profile\\setup.exe";
  std::string driver_setup32 = ".\\WINX86\\WINX86\\SETUP\\DriverWizard.EXE";
  std::string driver_setup64 = ".\\WINX64\\WINX64\\SETUP\\DriverWizard64.EXE";
};

// Reads the file; a missing file or key keeps the default.
LauncherSettings ReadLauncherSettings(const std::filesystem::path& ini);

// A settings path as a host path: backslashes become "/", a relative path
// stays relative (to the current folder).
std::filesystem::path HostPath(const std::string& path);

// The launch. Debugger lines go to debug_out when the settings ask for
// them. Returns 0 when the driver setup was started and waited for, 1 when
// a step failed or the profile is still missing.
int RunLauncher(const LauncherSettings& settings, std::FILE* debug_out);

// The program: setup.ini from the program's folder, then RunLauncher.
int LauncherMain();

}  // namespace zel::wizardlauncher
