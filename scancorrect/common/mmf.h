#pragma once
// A file mapped into memory for reading and writing, under every BMP image
// of the scanner libraries. The open mode, the new file's permissions and
// the mapping size are set before each opening.
#include <cstddef>
#include <cstdint>

namespace scancorrect {

inline constexpr int kMmfAlreadyOpen = 8;
inline constexpr int kMmfOpenFailed = 1;
inline constexpr int kMmfMapFailed = 2;
inline constexpr int kMmfViewFailed = 4;

class CMMF {
 public:
  // How the file is opened, as the system's file creation modes.
  enum OpenMode : int { kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4 };
  static constexpr std::size_t kNameSize = 256;

  CMMF() = default;
  ~CMMF();
  CMMF(const CMMF&) = delete;
  CMMF& operator=(const CMMF&) = delete;

  void SetOpenMode(int mode) { mode_ = mode; }
  void SetFileMode(unsigned permissions) { permissions_ = permissions; }
  // 0 maps the whole file; a larger size grows the file to it first.
  void SetMapSize(std::uint64_t size) { map_size_ = size; }

  // 0, or kMmfAlreadyOpen, kMmfOpenFailed, kMmfMapFailed, kMmfViewFailed
  // (everything closed again); the system's error is kept.
  int Open(const char* name);
  void* View() const { return view_; }
  std::size_t Size() const { return size_; }
  bool IsOpen() const { return fd_ >= 0 || view_ != nullptr; }
  void Close();
  int LastError() const { return last_error_; }

 private:
  char name_[kNameSize] = {};
  int fd_ = -1;
  void* view_ = nullptr;
  std::size_t size_ = 0;
  int mode_ = kOpenExisting;
  unsigned permissions_ = 0660;
  std::uint64_t map_size_ = 0;
  int last_error_ = 0;
};

}  // namespace scancorrect
