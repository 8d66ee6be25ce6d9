// A status-monitor program of our own for the driver's tests: records how
// it was started to <root>/fixtures/StatusRecorder.log and ends.
//   start <seconds since the epoch>.<microseconds>
//   arg <n> <argument>           one line per argument, the program first
//   file <contents>              the file after "/FU" (UTF-16 read as such;
//                                CR and LF written as \r and \n)
//   end
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/root.h"
#include "platform/text.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(unreadable)";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  return Escaped(zel::ToUtf8(wide));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::string lines = "start " + std::to_string(us / 1000000) + "." + std::to_string(us % 1000000) + "\n";
    std::string file;
    for (int i = 0; i < argc; ++i) {
      lines += "arg " + std::to_string(i) + " " + argv[i] + "\n";
      if (std::string(argv[i]) == "/FU" && i + 1 < argc) file = argv[i + 1];
    }
    if (!file.empty()) lines += "file " + FileText(file) + "\n";
    lines += "end\n";
    zel::EnsureFolder(zel::MachineRoot() / "fixtures");
    std::ofstream log(zel::MachineRoot() / "fixtures" / "StatusRecorder.log", std::ios::app);
    log << lines;
    return 0;
  } catch (...) {
    return 1;
  }
}
