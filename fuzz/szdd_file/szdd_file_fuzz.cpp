// An LZ-compressed (SZDD) file from the installation medium as the setup
// reads it: its compression type, its expanded name and the expanding copy.
// Whatever the bytes, the expanded name stays in the source's folder and
// differs from the stored one in the last character at most, and the copy
// ends with a count or an error code.
//
// Input: the stored file.
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "platform/cabinet/cabinet_format.h"
#include "platform/cabinet/compression.h"
#include "platform/cabinet/lz.h"

namespace {

using namespace zel::cabinet;

constexpr std::size_t kMaxInput = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  SzddHeader header;
  const bool szdd = ParseSzddHeader(data, size, &header);
  const std::filesystem::path file = zel::fuzz::WriteInput("setup.in_", data, size);
  std::filesystem::path actual;
  std::uint32_t source_size = 0, target_size = 0;
  unsigned type = 0;
  FUZZ_CHECK(SetupGetFileCompressionInfoW(file, &actual, &source_size, &target_size, &type) == 0);
  FUZZ_CHECK(source_size == size);
  if (szdd) FUZZ_CHECK(type == FILE_COMPRESSION_WINLZA && target_size == header.expanded_size);

  std::filesystem::path expanded;
  FUZZ_CHECK(GetExpandedNameW(file, &expanded) == 1);
  FUZZ_CHECK(expanded.parent_path() == file.parent_path());
  const std::string a = expanded.filename().string(), b = file.filename().string();
  FUZZ_CHECK(a.size() == b.size() && a.compare(0, a.size() - 1, b, 0, b.size() - 1) == 0);

  const int in = LZOpenFileW(file, OF_READ);
  FUZZ_CHECK(in >= 0);
  const std::filesystem::path out_file = zel::fuzz::Root() / "expanded.out";
  const int out = LZOpenFileW(out_file, OF_CREATE | OF_WRITE);
  FUZZ_CHECK(out >= 0);
  const long n = LZCopy(in, out);
  if (!szdd) FUZZ_CHECK(n == static_cast<long>(size));
  FUZZ_CHECK(n >= 0 || n == LZERROR_READ || n == LZERROR_WRITE || n == LZERROR_UNKNOWNALG || n == LZERROR_GLOBALLOC);
  LZClose(in);
  LZClose(out);
  return 0;
}
