// The installer's runner: installs or removes a package of ours.
//   zelmsi /i|/x <package> [/quiet|/qb|/qb!] [/forcerestart] [NAME=value...]
#include <string>
#include <vector>

#include "platform/installer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zel::RunInstallerPackage(args);
}
