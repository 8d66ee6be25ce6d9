/*
 * Gives the process one temporary folder and puts input files in it. The first Root call creates
 * the folder and sets ZEL_ROOT; later calls, including those from WriteInput, get the same path.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zel::fuzz {

namespace {

std::filesystem::path MakeRoot() {
  std::error_code ec;
  std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string templ = base + "/zelfuzz.XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so templ holds the real path from here on.
  if (!::mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  ::setenv("ZEL_ROOT", templ.c_str(), 1);
  return templ;
}

struct RootHolder {
  std::filesystem::path path = MakeRoot();
  ~RootHolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

RootHolder& Holder() {
  // Destroyed on normal exit only; the abort in FUZZ_CHECK skips the destructor and leaves the
  // folder behind.
  static RootHolder holder;
  return holder;
}

}  // namespace

const std::filesystem::path& Root() { return Holder().path; }

std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::filesystem::path p = Root() / name;
  // O_TRUNC drops the previous input's bytes when a name is reused.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  // A write may be partial, so loop; size 0 leaves an empty file.
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    FUZZ_CHECK(w > 0);
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
  return p;
}

}  // namespace zel::fuzz

// The root exists before the first input, so nothing resolves the default root.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zel::fuzz::Root();
  return 0;
}
