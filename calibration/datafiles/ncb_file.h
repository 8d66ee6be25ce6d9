#pragma once
// Root of the calibration data files: the text a data reference names (a
// UTF-16LE block in memory or a UTF-16 path), read line by line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "calibration/include/ncb_requests.h"

// Result codes of the calibration data files.
enum : int {
  NCB_OK = 0,
  NCB_ERR_UNEXPECTED = -1,
  NCB_ERR_MEMORY = -2,
  NCB_ERR_PARAMETER = -3,
  NCB_ERR_FORMAT = -4,
  NCB_ERR_VALUES = -5,
  NCB_ERR_SETTINGS = -8,
  NCB_ERR_FILE = -10,
};

// A reference an entry point accepts: record and pointer not null; a memory
// block of more than 0 bytes, or a path that is not empty.
bool NCBIsValidDataRef(const NCBDataRef* ref);

// Reads a text file the way the run time's Unicode text mode does: a UTF-16LE
// byte-order mark or none means UTF-16LE, a UTF-8 mark means UTF-8.
class CUnicodeTextReader {
 public:
  ~CUnicodeTextReader() { Close(); }
  // False when the file cannot be opened.
  bool Open(const char* path);
  // Up to capacity code units; 0 at the end of the file.
  std::size_t Read(char16_t* out, std::size_t capacity);
  // False when closing fails.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool utf8_ = false;
  unsigned char carry_[4] = {};  // bytes of an unfinished UTF-8 sequence
  std::size_t carry_size_ = 0;
  char16_t pending_[2048] = {};  // decoded but not yet handed out
  std::size_t pending_begin_ = 0;
  std::size_t pending_end_ = 0;
};

class CNCBFile {
 public:
  static constexpr std::size_t kChunk = 1024;  // code units read at a time

  CNCBFile() = default;
  virtual ~CNCBFile();
  CNCBFile(const CNCBFile&) = delete;
  CNCBFile& operator=(const CNCBFile&) = delete;

  // Copies the reference and opens its text. -3 bad reference, -2 no memory,
  // -10 the path cannot be opened.
  int Open(const NCBDataRef* ref);
  // Next non-empty line, NUL-terminated, with a line feed when there is room
  // (at most capacity - 1 characters; the rest of a longer line comes next).
  // -3 null buffer, capacity below 2 or nothing open, -10 end of the text.
  int ReadLine(char16_t* buffer, std::size_t capacity);
  // Releases the copy; -10 when a file fails to close.
  int Close();

 private:
  bool Fill();  // next chunk into chunk_; false at the end

  std::uint8_t kind_ = 0;
  std::unique_ptr<char16_t[]> copy_;
  std::size_t copy_units_ = 0;     // code units of the copied block
  std::size_t block_pos_ = 0;      // memory kind: next unit of the block
  std::unique_ptr<CUnicodeTextReader> file_;
  bool open_ = false;
  char16_t chunk_[kChunk] = {};
  std::size_t chunk_pos_ = 0;
  std::size_t chunk_len_ = 0;
};
