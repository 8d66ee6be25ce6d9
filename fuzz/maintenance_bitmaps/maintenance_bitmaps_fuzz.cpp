// The maintenance programs' bitmap transformations: any bytes as the source
// (and as both sources of a combination) give at most the headers and the
// pixel rows the header names, never more than a file of the named size.
#include <sys/stat.h>

#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "maintenance/core/bitmap_transform.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 16;

long SizeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto in = zel::fuzz::WriteInput("in.bmp", data, size);
  const auto out = in.parent_path() / "out.bmp";
  for (int mode = 0; mode < 3; ++mode) {
    std::FILE* s = std::fopen(in.c_str(), "rb");
    std::FILE* s2 = std::fopen(in.c_str(), "rb");
    std::FILE* d = std::fopen(out.c_str(), "wb");
    FUZZ_CHECK(s && s2 && d);
    if (mode < 2)
      RecolourBitmap(s, 0x00FF8040u, mode, d);
    else
      FUZZ_CHECK(CombineBitmaps(s, s2, d, mode) == 1);
    std::fclose(s);
    std::fclose(s2);
    std::fclose(d);
    // The output has the source's layout: never longer than the source
    // (the palette and row padding included).
    FUZZ_CHECK(SizeOf(out) <= static_cast<long>(size));
  }
  return 0;
}
