#pragma once
// The source root and the build folder of the benchmarks' build, against
// which their compiled relative paths are resolved.
#include <filesystem>

namespace zel::bench {

std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

}  // namespace zel::bench
