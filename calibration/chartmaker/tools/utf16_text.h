#pragma once
// Text files as the calibration plug-ins read them: UTF-16LE with a byte
// order mark and CR LF line ends.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text.h"

namespace zel::chart::tools {

inline bool WriteUtf16(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "\xFF\xFE";
  for (char16_t c : ToUtf16(text)) {
    if (c == u'\n') {
      out.put('\r');
      out.put('\0');
    }
    out.put(static_cast<char>(c & 0xFF));
    out.put(static_cast<char>(c >> 8));
  }
  return static_cast<bool>(out);
}

}  // namespace zel::chart::tools
