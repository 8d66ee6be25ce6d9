#pragma once
// Files opened with a share mode and mapped read-only: the stand-in for
// opening a file with sharing rules and mapping a view of it. Every handle
// opened here holds a lock on the whole file for its life: an exclusive one
// when it shares nothing, a shared one when it lets others read. An open
// whose wish conflicts with a live handle (in any process) fails. Files are
// not protected against programs that open them some other way, and Linux
// lets a name be deleted while the file is open (the data stay readable
// through the handle).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace zel {

enum class FileShare {
  kNone,  // nobody else may open the file
  kRead,  // others may open it to read, sharing reading
};

class SharedFile {
 public:
  // Opens an existing file for reading (or reading and writing). Null when
  // the file is missing, cannot be opened, or another handle conflicts;
  // *error (when given) receives the errno value (EWOULDBLOCK: conflict).
  static std::unique_ptr<SharedFile> Open(const std::filesystem::path& path, bool write,
                                          FileShare share, int* error = nullptr);
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  int fd() const { return fd_; }
  // Size in bytes now; -1 on failure.
  std::int64_t Size() const;

 private:
  explicit SharedFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A read-only view of a whole file, valid while the object lives (also after
// the file's handle is closed).
class FileView {
 public:
  // Null when the file is empty or cannot be mapped.
  static std::unique_ptr<FileView> Map(const SharedFile& file);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  FileView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace zel
