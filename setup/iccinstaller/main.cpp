// IccInstaller [Mode] [ICC Profile Path]
#include <cstdio>
#include <string>
#include <vector>

#include "setup/iccinstaller/icc_installer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zel::iccinstaller::Run(args, stdout, stdin);
}
