#pragma once
// Ini-style text read through a data reference, searched forward only: the
// first key of a section is found from the start of the text, every further
// key from the line after the previous one, across section headers. Section
// and key names compare with case; no blanks before a key, around "=" or
// after "]".
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/datafiles/ncb_file.h"

class CIniFile : public CNCBFile {
 public:
  static constexpr std::size_t kValueChars = 1023;

  // Opens the text anew and finds key in section; false when the text cannot
  // be read or the key is not found.
  bool FindFirst(const NCBDataRef* ref, std::u16string_view section, std::u16string_view key,
                 std::u16string& value);
  // The next line beginning with key and "="; false at the end of the text.
  bool FindNext(std::u16string_view key, std::u16string& value);
  // Ends a section's reading.
  void Done() { Close(); }

  // Value readers: false when the value overflows (or, for lists, when an
  // element is empty). A value without a number reads as 0.
  static bool ToInt(std::u16string_view value, std::int32_t& out);
  static bool ToReal(std::u16string_view value, double& out);
  // Elements separated by "," or a tab, each a real.
  static bool ToRealList(std::u16string_view value, std::vector<double>& out);

 private:
  bool KeyValue(std::u16string_view line, std::u16string_view key, std::u16string& value) const;
};
