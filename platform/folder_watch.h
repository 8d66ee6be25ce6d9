#pragma once
// Change notifications on the names of one folder's files, handed out as
// records in the layout the callers walk: offset of the next record (0 on
// the last), action, name length in bytes, name in UTF-16 without a
// terminator; records start on 4-byte boundaries.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

namespace zel {

enum FolderAction : std::uint32_t {
  kFolderActionAdded = 1,       // created, or moved in from elsewhere
  kFolderActionRemoved = 2,     // deleted, or moved out
  kFolderActionModified = 3,
  kFolderActionRenamedOld = 4,  // renamed inside the folder: the old name
  kFolderActionRenamedNew = 5,  // renamed inside the folder: the new name
};

struct FolderChangeRecord {
  std::uint32_t next_offset;
  std::uint32_t action;
  std::uint32_t name_bytes;
  char16_t name[1];
};
static_assert(offsetof(FolderChangeRecord, action) == 4);
static_assert(offsetof(FolderChangeRecord, name_bytes) == 8);
static_assert(offsetof(FolderChangeRecord, name) == 12);

class FolderWatch {
 public:
  enum class Result {
    Changes,   // records were written
    Timeout,   // nothing changed in time
    Overflow,  // the system dropped changes: the caller looks at the folder again
    Failed,    // not watching, or the folder is gone
  };

  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches the names of the folder's own files (not of its subfolders or
  // of the entries inside them); false when the folder cannot be watched.
  bool Open(const std::filesystem::path& folder);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Waits up to `timeout` for changes and writes as many records as fit
  // into the 4-byte aligned buffer; the rest wait for the next call.
  Result Read(void* buffer, std::size_t size, std::size_t* written, std::chrono::milliseconds timeout);

 private:
  struct Change {
    std::uint32_t action;
    std::u16string name;
  };
  // Reads what the system holds into pending_; false after an overflow.
  bool Drain();

  int fd_ = -1;
  bool gone_ = false;
  std::deque<Change> pending_;
};

}  // namespace zel
