#include "testsupport/staged_root.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process.h"

namespace zel::test {

namespace fs = std::filesystem;

bool StageInto(const fs::path& root) {
  std::vector<std::string> argv = {"bash", (SourceDir() / "scripts" / "stage-root").string(),
                                   "--link", root.string(), BinDir().parent_path().string()};
  return zel::RunProcess(argv, nullptr, std::chrono::seconds(60)) == 0;
}

StagedRoot::StagedRoot() {
  if (!StageInto(path())) throw std::runtime_error("scripts/stage-root failed for " + path().string());
}

fs::path StagedRoot::InstallFolder() const { return path() / "Norvo" / "Norvo QM-8200"; }

fs::path StagedRoot::DataFolder() const {
  return path() / "ProgramData" / "Norvo" / "Norvo QM-8200";
}

}  // namespace zel::test
