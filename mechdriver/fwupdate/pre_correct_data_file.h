#pragma once
// The default pre-correction data: a temporary file of four zero bytes in the
// system's temporary folder, named by a new UUID, removed with the object.
#include <string>

class CPreCorrectDataFile {
 public:
  CPreCorrectDataFile();
  virtual ~CPreCorrectDataFile();
  CPreCorrectDataFile(const CPreCorrectDataFile&) = delete;
  CPreCorrectDataFile& operator=(const CPreCorrectDataFile&) = delete;

  // Writes the file (complete or not at all) and keeps its path. -1001 when
  // it cannot be written; the temporary folder's error when that is missing.
  int Create();
  // The path, when the file exists; `path` is left alone otherwise.
  int GetFileName(std::u16string& path) const;
  // Removes the file when it exists.
  int Delete();

 private:
  std::u16string path_;
};
