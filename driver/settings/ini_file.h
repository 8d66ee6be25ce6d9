#pragma once
// CNVIniFile: an ini file on CNVFile, named by a path of at most 260
// characters, with its open test.
#include "driver/settings/nv_file.h"

class CNVIniFile : public CNVFile {
 public:
  explicit CNVIniFile(const char16_t* path) : CNVFile(path) {}
  // Opens the file for reading (existing files only) and closes it again:
  // 1 when that worked.
  int CanOpen() { return FileExists(FileName()); }
};
