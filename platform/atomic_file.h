#pragma once
// Whole-file reads and atomic replacement (temporary file beside the target,
// flushed to disk, then renamed over it), and a lock file shared by the
// processes that change one file.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace zel {

// False when the file cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string* out);

// Readers see either the old or the new content, never a mix. Without
// flush the new content is not forced to disk first (files that need not
// survive a power loss).
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, bool flush = true);

// Replaces `to` by a copy of `from` the same way: an interrupted copy leaves
// the previous `to` as it was. False when `from` cannot be read or `to`
// cannot be written.
bool CopyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to, bool flush = true);

// Moves `from` over `to` in one step after forcing its content to disk, then
// forces the folder entry: a crash at any point leaves the old or the new
// `to`, never neither. False with errno set when a step fails (`to` is then
// as it was).
bool ReplaceFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive or shared lock on a lock file (created when missing, for
// owner and group), held until the object goes. Waits at most `timeout` for other holders.
class LockFile {
 public:
  LockFile(const std::filesystem::path& file, bool exclusive,
           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace zel
