// A fuzz target as a plain program: runs the target once on every file of
// the folders (or files) named on the command line, in name order. A broken
// promise aborts; a missing folder counts as empty. Each input's processor
// time is printed, and the slowest at the end, so an input's cost can be
// told apart from a busy machine's.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Slowest {
  fs::path file;
  double ms = -1;
};

bool Replay(const fs::path& file, Slowest& slowest) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An exact-size copy, so a read past the input is caught.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  std::printf("replay %s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stdout);
  const double start = CpuMs();
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
  const double ms = CpuMs() - start;
  std::printf("  %.1f ms cpu\n", ms);
  if (ms > slowest.ms) slowest = {file, ms};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::size_t count = 0;
  bool ok = true;
  Slowest slowest;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    fs::path arg = argv[i];
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(arg, ec))
        if (e.is_regular_file(ec) && e.path().filename().string().front() != '.') files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) ok = Replay(f, slowest) && ok, ++count;
    } else if (fs::exists(arg, ec)) {
      ok = Replay(arg, slowest) && ok;
      ++count;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  if (count > 0) std::printf("slowest: %s %.1f ms cpu\n", slowest.file.c_str(), slowest.ms);
  return ok ? 0 : 1;
}
