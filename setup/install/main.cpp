// Install: puts the suite on this computer through its installation media.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/install/suite_installer.h"

int main(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return 1;
  // No console: its result is its exit code.
  CSuiteInstaller installer(self.parent_path());
  return installer.Run(std::vector<std::string>(argv + 1, argv + argc));
}
