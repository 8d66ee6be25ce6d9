#pragma once
// A media property file whose media IDs are the six paper kind codes
// (0x00 to 0x50): full rolls of 65000 + code, 50000 + code at width 2100.
#include <filesystem>
#include <fstream>

namespace printhub_test {

inline std::filesystem::path WriteMediaProperty(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<media_property>\n<head><model>QM-8200</model>"
         "<version>3</version></head>\n";
  for (int kind = 0; kind <= 0x50; kind += 0x10)
    out << "<media sys_id=\"" << kind << "\" id=\"" << 16 + kind / 16 << "\" index=\"1\" prt_correct_id=\"1\""
        << " localize=\"0\"><bpu>1</bpu><max_paper_remain default=\"" << 65000 + kind << "\">"
        << "<value width=\"2100\">" << 50000 + kind << "</value></max_paper_remain></media>\n";
  out << "</media_property>\n";
  return path;
}

}  // namespace printhub_test
