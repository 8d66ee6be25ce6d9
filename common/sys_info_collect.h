#pragma once
// Collectors of diagnostic files for the debug-log package. Each writes its
// files into the temporary folder (or names files of the system) and lists
// them; the caller packs the list and then lets the collectors remove what
// they wrote.
#include <string>
#include <vector>

class CZELSysInfoCollect {
 public:
  // side: not 0 for the control PC (letter S in file names), 0 for an
  // operator PC (letter C).
  explicit CZELSysInfoCollect(int side) : side_(side) {}
  virtual ~CZELSysInfoCollect();

  virtual int Execute() = 0;
  // Appends every collected path that is not empty.
  virtual int GetCollectedFiles(std::vector<std::u16string>& io_vecFiles);
  virtual bool CanRemoveCollectFiles() = 0;
  // Deletes the collected files when they may be, then forgets them all.
  virtual int RemoveCollectFiles();
  // Deletes one file, only inside the temporary folder.
  virtual int RemoveCollectFile(const std::u16string& in_strPath);

 protected:
  const char* SideLetter() const { return side_ != 0 ? "S" : "C"; }
  // The file name joined to the temporary folder, which is created when
  // missing.
  int TemporaryFilePath(const std::string& name, std::u16string& out_strPath);
  // Lists the path when the file exists.
  void AddWhenPresent(const std::u16string& path);

  int side_;
  std::vector<std::u16string> collected_;
};
