#pragma once
// CCabinetOperation: the file queue of one copy job (single files, wildcard
// patterns, folder trees) and the expansion of the files it copied
// compressed; it keeps the list of every file copied. With it, the path
// functions the setup shares.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cabinet/fdi.h"
#include "platform/setupapi/file_queue.h"

namespace driverwizard {

class CLogFile;

// Path texts: a separator is "\" or "/".
std::u16string LastComponent(std::u16string_view path);
void RemoveLastComponent(std::u16string* path);
void AppendPath(std::u16string* base, std::u16string_view relative);
bool HasExtension(std::u16string_view path, std::u16string_view extension);
bool DirectoryExists(std::u16string_view folder);
int CreateDirectoryTree(std::u16string_view folder);
// 1 when the file opens for reading, else -1.
int IsFileOpenable(std::u16string_view path);
// 1, 0 or -1 by the file versions of the bundles beside the files; 1 when
// either has none.
int CompareFileVersion(std::u16string_view a, std::u16string_view b);
// The extension replaced by the first free ".000" ... ".999"; 0 when the
// name does not fit or all are taken.
int MakeTemporaryName(std::u16string* path, std::size_t capacity);
int FinishTemporaryFile(std::u16string_view temporary, std::u16string_view target, std::u16string_view folder,
                        std::uint32_t flags);

// Expansion request flags.
inline constexpr std::uint32_t kExpandAcceptAll = 0x2;
inline constexpr std::uint32_t kExpandCountOnly = 0x4;
inline constexpr std::uint32_t kExpandNextCabinet = 0x8;
inline constexpr std::uint32_t kExpandDeleteSource = 0x10;
inline constexpr std::uint32_t kExpandReplace = 0x100;
inline constexpr std::uint32_t kExpandKeep = 0x200;
inline constexpr std::uint32_t kExpandReplaceNotOlder = 0x400;
inline constexpr std::uint32_t kExpandSourceIsTarget = 0x20000000;
inline constexpr std::uint32_t kExpandUnderTemporary = 0x40000000;
inline constexpr std::uint32_t kExpandHasNext = 0x80000000u;

struct ExpandRequest {
  std::u16string source;
  std::uint32_t flags = 0;
  int filter_mode = 2;  // 0: file name, 1: extension, other: none
  std::u16string filter;
  std::u16string destination;
  std::uint64_t total_bytes = 0;
  std::uint32_t file_count = 0;
  zel::cabinet::ERF error;
  std::u16string temporary_name;
  std::u16string current_name;
  std::u16string next_cabinet;
  // Where entries refused for their names are logged (none: not logged).
  CLogFile* log = nullptr;
};

// Other than 0 on success.
int ExpandFile(ExpandRequest* request);

// Copy-file notification states of a file.
inline constexpr std::uint32_t kVersionRead = 0;
inline constexpr std::uint32_t kVersionMissingFile = 2;
inline constexpr std::uint32_t kVersionNoResource = 1812;

struct FixedVersion {
  std::uint32_t ms = 0, ls = 0;
};
std::uint32_t GetVersionAndTime(std::u16string_view path, std::int64_t* time, FixedVersion* version);
int CompareVersionOrTime(const std::int64_t* source_time, const FixedVersion* source_version,
                         const std::int64_t* target_time, const FixedVersion* target_version);
// A free ".000" ... ".999" name beside the path; empty when all exist.
std::u16string MakeUniqueCopyName(std::u16string_view path);
zel::setupapi::UINT CheckNewerCopy(const zel::setupapi::FILEPATHS_W* paths);
void ExpandCopiedFile(const zel::setupapi::FILEPATHS_W* paths);

class CCabinetOperation {
 public:
  explicit CCabinetOperation(CLogFile* log = nullptr) : log_(log) {}
  virtual ~CCabinetOperation();
  CCabinetOperation(const CCabinetOperation&) = delete;
  CCabinetOperation& operator=(const CCabinetOperation&) = delete;

  // Folder flags: bit 0 sub-folders too, bit 1 their files into the target
  // folder itself. Number of files queued.
  virtual int QueueCopy(std::u16string_view source, std::u16string_view description, const char16_t* tag_file,
                        std::uint32_t folder_flags, std::u16string_view target_folder, const char16_t* target_name,
                        std::uint32_t style);
  // 0, or an error code; 6 when nothing was ever queued. Option bit 0: a
  // copy error ends the commit without asking.
  virtual std::uint32_t CommitQueue(void* owner, void* progress, std::uint32_t progress_message,
                                    std::uint32_t options);
  virtual void CloseQueue();

  int QueueFolderCopy(std::u16string_view root, const char16_t* sub_folder, std::u16string_view description,
                      const char16_t* tag_file, std::uint32_t folder_flags, std::u16string_view target_folder,
                      std::uint32_t style);
  int QueueWildcardCopy(std::u16string_view pattern, std::u16string_view description, const char16_t* tag_file,
                        std::uint32_t folder_flags, std::u16string_view target_folder, std::uint32_t style);

  // The copied-files list: target paths, each with its zero, and one more
  // zero after the last.
  const char16_t* CopiedFilesBlock() const;
  std::size_t CopiedFilesCount() const { return count_; }
  std::vector<std::u16string> CopiedFiles() const;
  void AddCopiedFile(std::u16string_view path);

  static zel::setupapi::UINT FileQueueCallback(void* context, zel::setupapi::UINT notification,
                                                std::uintptr_t param1, std::uintptr_t param2);

 private:
  void FreeList();
  zel::setupapi::HSPFILEQ queue_ = nullptr;
  std::vector<std::uint8_t> block_;  // grows by 4096 bytes
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  CLogFile* log_;
};

}  // namespace driverwizard
