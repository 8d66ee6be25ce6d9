#pragma once
// Replacement of installed files by newer copies from an update folder,
// driven by a destination list file: one section per file of the update
// folder, keys "dest1", "dest2", ... naming destination folders.
//
// Destinations must lie inside the installation folder, the system folder
// or the spooler's driver folders of the machine root after their variables
// are expanded and the path is made canonical; any other destination is
// refused and traced.
#include <string>
#include <vector>

class CZELFileBatchCopy {
 public:
  CZELFileBatchCopy() = default;
  // Switches redirection back on when this object switched it off.
  virtual ~CZELFileBatchCopy();
  CZELFileBatchCopy(const CZELFileBatchCopy&) = delete;
  CZELFileBatchCopy& operator=(const CZELFileBatchCopy&) = delete;

  // Whether the process runs redirected (a 32-bit process on a 64-bit
  // system); false with 0 where the facility does not exist.
  int IsWow64(bool& answer);
  int DisableWOW64Redirection();
  int RevertWOW64Redirection();

  // Names of the folder's entries (".", ".." and subfolders included), in
  // the order the system gives them; empty when the folder cannot be read.
  void GetFileListW(const char16_t* folder, std::vector<std::u16string>& names);

  // Copies source over destination (contents, permissions and last-write
  // time); an existing destination is kept only without the overwrite flag.
  // The old destination is kept as a backup until the copy has succeeded and
  // restored when it fails (-1999).
  int SafeFileCopyW(const char16_t* source, const char16_t* destination, bool overwrite);

  // Copies every file of the update folder over each of its destinations
  // that already exists; the first failure ends the run with its code.
  int ReplaceFiles(const char16_t* list_file, const char16_t* update_folder);

  // 0 equal last-write times, -1 first newer, 1 first older (0 when a time
  // cannot be read).
  int CompareFileWriteTime(const char16_t* first, const char16_t* second);

  // result: the comparison of the first installed file whose time differs
  // from its update (1 installed older), 0 when none differs. -1999 on
  // failure (result 0).
  int CompareWriteTime(const char16_t* list_file, const char16_t* update_folder, int& result);

 private:
  void* saved_state_ = nullptr;
  bool redirection_off_ = false;
};

// The destination file paths of one file of the update folder: each
// "dest%d" value of the file's section, expanded, made absolute, joined with
// the file name and checked to lie inside the machine root's allowed
// folders. Reading stops at the first missing or empty key.
void GetDestinationPaths(const char16_t* list_file, const char16_t* file_name,
                         std::vector<std::u16string>& paths);
