#pragma once
// The source root and the build folder of the fuzz targets' build, against
// which their compiled relative paths are resolved.
#include <filesystem>

namespace zel::fuzz {

std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

}  // namespace zel::fuzz
