// The only benchmark file compiled with paths of the checkout, so that the
// compiler cache serves the others to every clone.
#include "bench/bench_paths.h"

namespace zel::bench {

std::filesystem::path SourceDir() { return ZEL_BENCH_PATHS_SOURCE_DIR; }
std::filesystem::path BuildDir() { return ZEL_BENCH_PATHS_BUILD_DIR; }

}  // namespace zel::bench
