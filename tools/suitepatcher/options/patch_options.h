#pragma once
// The updater's command line.
#include <string>
#include <string_view>
#include <vector>

namespace zel::patcher {

inline constexpr std::size_t kMaxListed = 10;  // /v and /p values kept

struct PatchOptions {
  const char* source = nullptr;  // /s update folder
  const char* dest = nullptr;    // /d installation folder
  const char* data = nullptr;    // /t data folder
  const char* backup = nullptr;  // /b backup folder
  std::vector<const char*> services;   // /v, command-line order
  std::vector<const char*> processes;  // /p, command-line order
  bool reboot = false;  // /r
  bool force = false;   // /f
};

// Reads argv[1..]. A switch's value is the next argument unless there is
// none or it is "/" and one letter: then it is the switch's own text. The first
// /s, /d, /t, /b, /r, /f counts; /v and /p gather up to kMaxListed each.
PatchOptions ParsePatchOptions(int argc, char** argv);

// "Usage: <name><ext> <usage text>\n" for the program file of argv0.
std::string UsageText(std::string_view argv0);

}  // namespace zel::patcher
