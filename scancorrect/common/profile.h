#pragma once
// Reads one ini file of a scanner session key by key: texts, decimal numbers
// and comma-separated number lists. Numbers are read as signed decimals
// (leading blanks and a sign allowed, digits up to the first other
// character, no digits: 0) and kept as unsigned 32-bit values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/private_profile.h"

namespace scancorrect {

// Fills the "%d" conversions of a key format with a and b, in order ("%%"
// is a percent sign). False for any other conversion or more than two.
bool FillKeyFormat(const char* format, int a, int b, std::string* key);
// A decimal as the readers convert it.
std::uint32_t DecimalValue(const std::string& text);

class CProfile {
 public:
  static constexpr std::size_t kPathSize = 260;
  static constexpr std::size_t kNumberSize = 128;
  static constexpr std::size_t kListSize = 260;

  // An over-long path is refused: the profile is then without a file.
  int SetFile(const char* path);
  const char* File() const { return path_; }
  // Reads the whole file once: later reads see that state, without opening
  // the file again, until the next SetFile. False when it cannot be read.
  bool Snapshot();
  // The same from the file's bytes already read.
  void SnapshotBytes(std::string_view bytes);

  // The value cut to size - 1 bytes (never inside a UTF-8 sequence), empty
  // when missing; the bytes copied.
  std::size_t ReadString(const char* section, const char* key, char* buffer, std::size_t size) const;
  // The whole value; false when the key is missing.
  bool ReadValue(const char* section, const char* key, std::string* value) const;
  // 1 with the value, 0 when the key is missing or empty.
  int ReadNumber(const char* section, const char* key, std::uint32_t* value) const;
  // The index-th comma-separated item (0-based); 0 when it is missing, empty
  // or begins with anything but a digit, "-" or "+".
  int ReadListItem(const char* section, const char* key, int index, std::uint32_t* value) const;
  // Keys from a format filled with the 0-based indices plus 1.
  int ReadNumberF(const char* section, const char* format, int n, std::uint32_t* value) const;
  int ReadNumberF2(const char* section, const char* format, int n, int m, std::uint32_t* value) const;
  int ReadListItemF(const char* section, const char* format, int n, int index, std::uint32_t* value) const;

 private:
  char path_[kPathSize] = {};
  std::optional<zel::ProfileSnapshot> snapshot_;
};

}  // namespace scancorrect
