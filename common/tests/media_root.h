#pragma once
// A media property file for the reader's tests (papers 1 to 4), and putting another one in its place in
// a staged installation.
#include <filesystem>

#include "testsupport/staged_root.h"

namespace zel::test {

inline std::filesystem::path MediaFixture() {
  return SourceDir() / "common" / "tests" / "data" / "media_property_fixture.xml";
}

// Installs source as both sides' media property file.
inline void ReplaceMediaProperty(const StagedRoot& root, const std::filesystem::path& source) {
  for (const char* side : {"Controller", "Operator"})
    std::filesystem::copy_file(source, root.InstallFolder() / side / "MediaProperty.xml",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace zel::test
