#pragma once
// A private machine root with a complete installation staged into it by
// scripts/stage-root: both sides' module directory files, the built
// programs and libraries, the default data files, the installer values in
// the registry (InstallOption 11, empty WorkDrive) and the data folders.
//
// Programs and libraries are hard links to the build outputs: a test that
// needs a changed one replaces the file, never writes into it.
//
// The script stages once per build state into a template below the build
// folder's stage cache (root-<key>, the key made of everything the staging
// reads); an empty root gets a copy of the template: hard links where the
// script links, copies of every other file, the same folders, modes and
// symbolic links.
#include <filesystem>
#include <string>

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

// Stages an installation into a root; false when it fails. A root that is
// missing or empty is copied from the template (made first when the build
// state has none); one with files in it is staged by the script itself,
// which keeps what else is there.
bool StageInto(const std::filesystem::path& root);

// The same with the templates kept in another folder than the build's
// stage cache.
bool StageInto(const std::filesystem::path& root, const std::filesystem::path& cache);

// Runs scripts/stage-root on a root; false when it fails.
bool StageByScript(const std::filesystem::path& root);

// The key of the template for the build state as it is now: a digest of
// the script, the files of data/, the staged build outputs (inode, size,
// modification time), the tools found on PATH, the band output choice, the
// user and the file creation mask.
std::string StagingKey();

}  // namespace zel::test
