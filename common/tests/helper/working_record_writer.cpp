// Child process for the working record tests: binds the file and appends
// errors numbered FIRST, FIRST+1, ... for ever, printing "added N" after each
// one is written, until it is killed.
//   working_record_writer PATH FIRST
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/working_record_file.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::u16string path = zel::ToUtf16(argv[1]);
  CWorkingRecordFile file;
  if (file.Initialize(path.c_str()) != 0) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  for (long long n = std::atoll(argv[2]);; ++n) {
    WorkingErrorRecord e;
    e.nErrorNo = static_cast<std::int32_t>(n);
    zel::U16Copy(e.szFatalErrorCode, kFatalErrorCodeChars, zel::ToUtf16("F" + std::to_string(n)));
    e.tTime = 2200000000LL + n;
    if (file.AddErrorRecord(e) != 0) return 3;
    WorkingCounters c{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n) / 2, 7};
    if (file.SetCounters(c) != 0) return 4;
    std::printf("added %lld\n", n);
    std::fflush(stdout);
  }
}
