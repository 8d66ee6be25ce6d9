#pragma once
// CNVFile: one named file, read and written in raw bytes and asked for ini
// values. Files have no sharing modes or access lists here: the sharing and
// security arguments are accepted and carry no effect.
#include <cstddef>
#include <cstdint>

class CNVFile {
 public:
  static constexpr std::size_t kNameCapacity = 260;

  // Mode bits of Open.
  static constexpr unsigned kReadWrite = 0x01;
  static constexpr unsigned kAllAccess = 0x02;
  static constexpr unsigned kShareMask = 0xF0;

  explicit CNVFile(const char16_t* name);
  virtual ~CNVFile();
  CNVFile(const CNVFile&) = delete;
  CNVFile& operator=(const CNVFile&) = delete;

  void SetFileName(const char16_t* name);
  const char16_t* FileName() const { return name_; }
  // Used when the file is created or opened by Open; null after every naming.
  void SetSecurityAttributes(const void* security) { security_ = security; }

  // Creates the named file; 0 when it exists already or cannot be made.
  int CreateNew();
  // 1 at once when a file is open; else opens the existing named file.
  int OpenForRead();
  int Open(unsigned mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read or written, -1 on failure or without an open file.
  std::int64_t Read(void* buffer, std::size_t count);
  std::int64_t Write(const void* buffer, std::size_t count);
  // Opens the named file for reading and closes it again. The object's own
  // file must not be open (its handle would be lost).
  int CanOpenForRead();
  // Whether that file opens for reading; the object does not change.
  int FileExists(const char16_t* name) const;
  // The key's value from the object's file (ini format): the characters
  // read, or 0 when the file does not open or the key is missing (a value
  // "INI_ERROR_STRING" counts as missing; a given destination is then
  // cleared). Without a destination, the length of the value.
  std::uint32_t GetProfileString(const char16_t* section, const char16_t* key, char16_t* dst,
                                 std::uint32_t capacity);

 private:
  char16_t name_[kNameCapacity] = {};
  int fd_ = -1;
  int named_ = 0;
  const void* security_ = nullptr;
};

// value × factor rounded to the nearest integer, halves away from 0, where
// only the first decimal place of the product decides.
std::int32_t RoundScaled(std::int64_t value, double factor);
