#pragma once
// The copy step: the update over the installation, with the data folder
// backed up under the installed version and restored from the new one.
#include <filesystem>
#include <string>

namespace zel::patcher {

// Copies the contents of source into dest (made when missing), merging
// folders and overwriting files; each file is written under a temporary
// name and renamed over the old one, so a running program keeps its file.
// 0 or an errno value; a failure is traced with both names.
int CopyFolder(const std::filesystem::path& source, const std::filesystem::path& dest);
// Removes a folder with all it holds; 0 or an errno value (traced).
int DeleteFolder(const std::filesystem::path& target);

// [VERSION_INFO] VERSION of "<folder>/Version.INI" (at most 255 characters,
// empty by default); false when the file is missing.
bool ReadSuiteVersion(const std::filesystem::path& folder, std::string* version);
// A version text that can name one folder below the backup folder.
bool PlainFolderName(const std::string& text);

// 0 on success or when the versions are equal; 1 without the folders,
// version files or backup folder, or for a version that is no folder name;
// else the failed copy's error.
int CopyFiles(const char* source, const char* dest, const char* data, const char* backup);

}  // namespace zel::patcher
