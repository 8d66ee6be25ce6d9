// The updater's outside texts: the option text of an optional process
// ("%d_op" of OptionProcessList.ini) and its command line. Flags come only
// from their exact words, listed codes only from "-q," words, and the
// command line keeps at most ten /v and /p values, each one of its arguments.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/suitepatcher/optional/kick_process.h"
#include "tools/suitepatcher/options/patch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string words = " " + text + " ";
  zel::patcher::KickEntry entry;
  FUZZ_CHECK(zel::patcher::ParseOptions(text.substr(0, text.find('\0')), &entry) == 0);
  if (entry.abort) FUZZ_CHECK(words.find("-a") != std::string::npos);
  if (entry.no_wait) FUZZ_CHECK(words.find("-k") != std::string::npos);
  if (!entry.exit_codes.empty()) FUZZ_CHECK(text.find("-q,") != std::string::npos);

  // The same bytes as an argument vector, split at NUL.
  std::vector<std::string> args = {"SuitePatcher"};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto o = zel::patcher::ParsePatchOptions(static_cast<int>(args.size()), argv.data());
  FUZZ_CHECK(o.services.size() <= zel::patcher::kMaxListed && o.processes.size() <= zel::patcher::kMaxListed);
  auto one_of_them = [&](const char* p) {
    if (p == nullptr) return true;
    for (const std::string& a : args)
      if (p == a.c_str()) return true;
    return false;
  };
  FUZZ_CHECK(one_of_them(o.source) && one_of_them(o.dest) && one_of_them(o.data) && one_of_them(o.backup));
  for (const char* v : o.services) FUZZ_CHECK(one_of_them(v));
  for (const char* p : o.processes) FUZZ_CHECK(one_of_them(p));
  return 0;
}
