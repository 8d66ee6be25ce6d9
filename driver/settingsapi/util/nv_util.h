#pragma once
// The settings API's small utilities: a scoped heap block, a whole-file
// reader on it, the error object of the unit, a reader of sectioned
// profile texts (keys with value lists, comments, quoting and platform
// blocks, evaluated as "WIN32") and a rounded multiply-divide.
//
// Profile operations and the line splitter answer int32 codes: 0 done, the
// code of an NvUtilException raised inside (2 null or empty, 3 syntax,
// 5 open, 6 size or read, 7 content), 1 out of memory, 12 anything else.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class NvUtilException {
 public:
  explicit NvUtilException(std::int32_t code) : code_(code) {}
  std::int32_t Code() const { return code_; }

 private:
  std::int32_t code_;
};

// Owns one heap block; a new allocation frees the old one. Not cleared.
class NvUtilStackBuffer {
 public:
  NvUtilStackBuffer() = default;
  virtual ~NvUtilStackBuffer();
  NvUtilStackBuffer(const NvUtilStackBuffer&) = delete;
  NvUtilStackBuffer& operator=(const NvUtilStackBuffer&) = delete;

  // std::bad_alloc when no memory is left.
  void* Allocate(std::size_t size);
  void* Data() const { return block_; }

 private:
  void* block_ = nullptr;
};

// The whole file of a path in a buffer of kPathChars units (read up to its
// NUL, at most 260 units);
// data points into the buffer's own block. Raises NvUtilException 2 (null
// argument), 5 (cannot open) or 6 (size above 0x7FFFFFFF or a failed read),
// or std::bad_alloc.
class NvUtilFileBuffer : public NvUtilStackBuffer {
 public:
  static constexpr std::size_t kPathChars = 261;
  NvUtilFileBuffer(const char16_t* path, void** data, std::uint32_t* count);
};

using NvUtilLines = std::vector<std::string>;
using NvUtilValues = std::vector<std::string>;

// Splits at LF, CR and CR LF, drops 0x1A bytes, keeps empty lines and a
// last line without an end. Double-byte pairs of the code page stay whole.
std::int32_t NvUtilSplitLines(NvUtilLines* lines, const char* text, std::int32_t length);
std::int32_t NvUtilSplitLines(NvUtilLines* lines, const char* text, std::int32_t length, std::uint32_t code_page);

class NvUtilProfileFile {
 public:
  // Byte-wise order, a prefix first.
  using KeyMap = std::map<std::string, NvUtilValues>;

  // Reads double-byte pairs of the system code page, or of the one given.
  NvUtilProfileFile();
  explicit NvUtilProfileFile(std::uint32_t code_page);
  virtual ~NvUtilProfileFile();
  NvUtilProfileFile(const NvUtilProfileFile&) = delete;
  NvUtilProfileFile& operator=(const NvUtilProfileFile&) = delete;

  // Replaces every section by those of the text; a failing line ends the
  // parse with its code, keeping what the lines before it stored.
  std::int32_t Parse(const char* text, std::int32_t length);
  // found true and the key's list when the section holds the key; else
  // found false and values untouched.
  std::int32_t GetValues(const std::string& section, const std::string& key, NvUtilValues* values, bool* found);
  // Copies the section's keys for NextKey; has_keys false (and the last
  // copy kept) when there is no such section.
  std::int32_t BeginKeys(const std::string& section, bool* has_keys);
  // The key at the cursor, then at_end once the last key was given. Past
  // the end (or before any copy) at_end is true and key and values stay.
  std::int32_t NextKey(std::string* key, NvUtilValues* values, bool* at_end);

  // Every section by name, for readers that merge or move sections.
  const std::map<std::string, KeyMap>& Sections() const { return sections_; }
  std::map<std::string, KeyMap>& Sections() { return sections_; }

 private:
  void HandleLine(const std::string& line);
  void HandleDirective(const std::string& line, std::size_t at);

  std::uint32_t code_page_;
  std::map<std::string, KeyMap> sections_;
  std::string current_section_;
  std::uint32_t active_ = 7;
  std::uint32_t remaining_ = 0;
  int directive_ = 3;
  KeyMap enumeration_;
  KeyMap::const_iterator cursor_ = enumeration_.cend();
};

// *out = a * b / c rounded half away from 0, computed in 64 bits: 0, or 3
// (out untouched) when c is 0 or the result leaves the int32 range.
std::int32_t NvUtilMulDiv(std::int32_t* out, std::int32_t a, std::int32_t b, std::int32_t c);
