// A destination profile URI as a print ticket carries it: read as a file
// URL or refused; a path that is returned is terminated within its buffer,
// and the file name kept from it is a plain name.
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/printticket/utility/file_url.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string url = zel::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  char16_t path[260];
  std::uint32_t capacity = 260;
  const zel::drv::HResult hr = PathCreateFromUrlW(url.c_str(), path, &capacity);
  if (hr == zel::drv::kSOk) {
    FUZZ_CHECK(capacity < 260);
    FUZZ_CHECK(path[capacity] == u'\0');
    const std::u16string name = AbsolutePathFileName(std::u16string_view(path, capacity));
    FUZZ_CHECK(name.find_first_of(u"/\\") == std::u16string::npos);
  } else {
    FUZZ_CHECK(hr == zel::drv::kEInvalidArg || hr == zel::drv::kEFail);
  }
  return 0;
}
