// zeldrv: installs a printer driver package, its ports and printers from a
// manifest into the machine root (ZEL_ROOT), and dumps what the spooler and
// the registry hold.
//   zeldrv install <manifest>
//   zeldrv settings <printer> <settings record file>
//   zeldrv dump [<registry key>...]
// Exit code 0 on success, 1 when the installation failed, 2 on bad arguments.
#include <cstdio>
#include <string>

#include "driver/tools/driver_dump.h"
#include "driver/tools/driver_manifest.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "install" && argc == 3) {
    std::string error;
    if (zel::drv::InstallManifest(argv[2], &error) != 0) {
      std::fprintf(stderr, "zeldrv: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "settings" && argc == 4) {
    std::string error;
    if (zel::drv::SetPrinterSettings(zel::ToUtf16(argv[2]), argv[3], &error) != 0) {
      std::fprintf(stderr, "zeldrv: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "dump") {
    zel::drv::DumpOptions o;
    for (int i = 2; i < argc; ++i) o.keys.push_back(argv[i]);
    std::string text = zel::drv::Dump(o);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::fprintf(stderr,
               "usage: zeldrv install <manifest>\n"
               "       zeldrv settings <printer> <settings record file>\n"
               "       zeldrv dump [HKLM\\<key>|HKCU\\<key>|HKU\\<key>...]\n");
  return 2;
}
