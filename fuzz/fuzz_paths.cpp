// The only file of the fuzz support compiled with paths of the checkout,
// so that the compiler cache serves the targets to every clone.
#include "fuzz/fuzz_paths.h"

namespace zel::fuzz {

std::filesystem::path SourceDir() { return ZEL_FUZZ_SOURCE_DIR; }
std::filesystem::path BuildDir() { return ZEL_FUZZ_BUILD_DIR; }

}  // namespace zel::fuzz
