#pragma once
// The installation media's settings file "Install.ini" in the folder
// "resources" beside the program, read as the profile functions read it: a
// missing value is empty, a missing number 0, texts at most 1024 characters.
#include <filesystem>
#include <string>
#include <vector>

class CInstallSettings {
 public:
  // Reads every value; a missing file leaves them all empty.
  void Load(const std::filesystem::path& file);

  std::vector<std::string> parameters;      // [Parameter] Parameter%d
  std::vector<std::string> sm_sub_params;   // [Parameter] SMSubParam%d
  std::string installer;                    // [StartupCommand] Installer
  std::string installer_x64;                // [StartupCommand] Installerx64
  std::string uninstaller;                  // [StartupCommand] uninstaller
  std::string lang_file;                    // [StartupCommand] LangFile
  std::string reinstall;                    // [StartupCommand] Reinstall
  std::string reinstall_mode;               // [StartupCommand] Reinstallmode
  std::vector<std::string> languages;       // [Language] Language%d
  std::u16string sub_key;                   // [RegistryInfo] SubKey
};

// A format with "%s" fields filled in order by the texts ("%%" is "%"); a
// field without a text stays empty.
std::string FormatCommand(const std::string& format, const std::vector<std::string>& texts);
