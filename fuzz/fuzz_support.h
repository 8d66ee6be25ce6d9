#pragma once
// Shared by every fuzz target: the check that stops a run, a private machine
// root per process and input files inside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A promise of the code under test that the input broke: report and abort,
// so libFuzzer keeps the input and a replay fails.
#define FUZZ_CHECK(cond)                                                          \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace zel::fuzz {

// The process's private machine root (ZEL_ROOT points at it), on a memory
// file system when there is one; removed at exit.
const std::filesystem::path& Root();

// Writes the bytes to <root>/<name> and returns the path.
std::filesystem::path WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// Takes the first byte (the target's choice of path) off an input of 1 to
// max bytes; false for any other input.
inline bool TakeChoice(const std::uint8_t*& data, std::size_t& size, std::size_t max, std::uint8_t* choice) {
  if (size < 1 || size > max) return false;
  *choice = data[0];
  ++data;
  --size;
  return true;
}

}  // namespace zel::fuzz
