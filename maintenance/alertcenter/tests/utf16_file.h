#pragma once
// The tests' UTF-16 ini files (the reference table's form): the text with
// CR LF line ends behind a byte-order mark.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"

namespace alerttest {

inline void WriteUtf16(const std::filesystem::path& path, const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::u16string wide = zel::ToUtf16(crlf);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write("\xff\xfe", 2);
  f.write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size() * 2));
}

}  // namespace alerttest
