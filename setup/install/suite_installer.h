#pragma once
// The suite's installer: run time first, then the grade of the
// installation (new, repair, upgrade, downgrade) recorded in the installer
// key for the package, then the package's command line of the settings file.
#include <filesystem>
#include <string>
#include <vector>

#include "setup/install/install_settings.h"

enum class ChangeGrade { New = 0, Same = 1, Up = 2, Down = 3 };
const char* ChangeGradeText(ChangeGrade grade);

// The grade from the installed and the packaged version (dotted decimal fields).
ChangeGrade CompareVersions(const std::string& installed, const std::string& packaged);
// The user-interface language code for a language identifier ("en" for any other).
std::string LanguageCode(unsigned lang_id);

class CSuiteInstaller {
 public:
  // program_folder: the folder of the program; "resources" lies below it.
  explicit CSuiteInstaller(std::filesystem::path program_folder);
  // The run; its exit code (0 or 1).
  int Run(const std::vector<std::string>& args);

 private:
  bool AnotherInstallRuns() const;
  bool CheckArguments(const std::vector<std::string>& args) const;
  void EnsureRunTime(const char* product_code, const char* program);
  void DownGrade(const std::string& options);
  int RunCommand(const std::string& line) const;
  std::string PackageVersion() const;
  void WriteValue(const char16_t* name, const std::string& value);
  std::string ReadValue(const char16_t* name, bool* found = nullptr) const;
  void DeleteValue(const char16_t* name);
  void DeleteKeys();

  std::filesystem::path resources_;
  CInstallSettings settings_;
  bool admin_ = false;
  ChangeGrade grade_ = ChangeGrade::New;
  std::string package_version_;
  std::vector<std::string> args_;
};
