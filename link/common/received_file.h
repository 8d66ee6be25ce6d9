#pragma once
// A file being received: its bytes go to an unnamed file in the target's
// folder, which gets the target's name only when every byte has arrived.
// Until then no file of that name exists; a file that is not committed
// disappears, and an existing file of that name is never replaced.
#include <cstddef>
#include <filesystem>

class CReceivedFile {
 public:
  CReceivedFile() = default;
  ~CReceivedFile();
  CReceivedFile(const CReceivedFile&) = delete;
  CReceivedFile& operator=(const CReceivedFile&) = delete;

  // 0, or -7006 when the folder takes no new file.
  int Open(const std::filesystem::path& target);
  // False when the bytes cannot be written.
  bool Write(const void* data, std::size_t size);
  // Names the file: 0, -7008 when the name exists by now, -7006 otherwise.
  int Commit();
  // Drops what was written.
  void Discard();

 private:
  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // named stand-in where unnamed files are not offered
};
