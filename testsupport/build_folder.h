#pragma once
// The build folder, the twin of SourceDir(): the ZEL_BUILD_DIR of the
// environment, else the folder the test was built in. Tests resolve the
// build-relative paths they are compiled with against it.
#include <filesystem>

namespace zel::test {

std::filesystem::path BuildDir();

}  // namespace zel::test
