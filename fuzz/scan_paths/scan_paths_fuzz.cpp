// Stored folder values resolved against a base and split into parents:
// results are terminated, fit their buffers, and a failed resolve leaves the
// destination alone.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/common/name_helpers.h"

using namespace scancorrect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  // "<path>\0<base>": the stored value and the base folder.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string path = input.substr(0, nul);
  const std::string base = nul == std::string::npos ? "/base/bin/" : input.substr(nul + 1);
  const std::string base_text(base.c_str());

  for (std::size_t dst_size : {std::size_t{1}, std::size_t{16}, kMaxPath}) {
    char dst[kMaxPath];
    std::memset(dst, 'z', sizeof dst);
    dst[dst_size - 1] = '\0';
    const std::string before(dst, dst_size);
    if (ResolvePath(dst, dst_size, path.c_str(), path.size() + 1, base_text.c_str()) == 1) {
      FUZZ_CHECK(std::memchr(dst, 0, dst_size) != nullptr);
      FUZZ_CHECK(std::strchr(dst, '\\') == nullptr);
    } else {
      FUZZ_CHECK(std::string(dst, dst_size) == before);
    }
    char parent[kMaxPath];
    const std::size_t n = GetParentFolder(path.c_str(), path.size() + 1, parent, dst_size);
    if (n != 0 && n < dst_size) {
      FUZZ_CHECK(std::strlen(parent) == n);
      FUZZ_CHECK(n <= path.size());
    }
  }
  std::string copy = path;
  FUZZ_CHECK(ReplaceChar(copy.data(), '\\', '/') == 1);
  FUZZ_CHECK(copy.size() == path.size());
  return 0;
}
