#pragma once
// A private machine root with a complete installation staged into it by
// scripts/stage-root: both sides' module directory files, the built
// programs and libraries, the default data files, the installer values in
// the registry (InstallOption 11, empty WorkDrive) and the data folders.
//
// Programs and libraries are hard links to the build outputs: a test that
// needs a changed one replaces the file, never writes into it.
#include <filesystem>

#include "testsupport/temp_root.h"

namespace zel::test {

class StagedRoot : public TempRoot {
 public:
  // Throws std::runtime_error when staging fails.
  StagedRoot();

  // <root>/Norvo/Norvo QM-8200 and the default data root below ProgramData.
  std::filesystem::path InstallFolder() const;
  std::filesystem::path DataFolder() const;
};

// Runs scripts/stage-root on a root; false when it fails.
bool StageInto(const std::filesystem::path& root);

}  // namespace zel::test
