#pragma once
// Ini-style text read through a data reference, searched forward only: the
// first key of a section is found from the start of the text, every further
// key from the line after the previous one, across section headers. Section
// and key names compare with case; no blanks before a key, around "=" or
// after "]".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
  void Done() {
    next_ = lines_.size();
    Close();
  }

  // Value readers: false when the value overflows (or, for lists, when an
  // element is empty). A value without a number reads as 0.
  static bool ToInt(std::u16string_view value, std::int32_t& out);
  static bool ToReal(std::u16string_view value, double& out);
  // Elements separated by "," or a tab, each a real.
  static bool ToRealList(std::u16string_view value, std::vector<double>& out);

 private:
  bool KeyValue(std::u16string_view line, std::u16string_view key, std::u16string& value) const;
  // The text's lines as ReadLine gives them, line ends taken off; a text
  // in memory is read once for the same bytes, a file every time.
  bool ReadLines(const NCBDataRef* ref);
  std::u16string_view Line(std::size_t i) const {
    return std::u16string_view(text_).substr(lines_[i].first, lines_[i].second);
  }

  std::string bytes_;  // the text in memory the lines are of
  bool have_bytes_ = false;
  std::u16string text_;  // the lines one after another
  std::vector<std::pair<std::size_t, std::size_t>> lines_;  // offset and length in text_
  std::vector<std::size_t> headers_;  // the lines that begin with "["
  std::size_t next_ = 0;  // the line FindNext reads first
};
