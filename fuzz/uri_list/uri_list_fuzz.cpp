// A URI list dragged in from another X client: any bytes give at most one
// file a line (and at most 4096), each an absolute path without a NUL.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/ui/window/drop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto files = zel::ui::FilesOfUriList(bytes, "photolab");
  FUZZ_CHECK(files.size() <= 4096);
  FUZZ_CHECK(files.size() <= static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  for (const auto& f : files) {
    FUZZ_CHECK(!f.empty() && f.front() == u'/');
    FUZZ_CHECK(f.find(u'\0') == std::u16string::npos);
  }
  return 0;
}
