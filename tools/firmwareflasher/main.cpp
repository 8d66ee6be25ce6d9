// FirmwareFlasher: writes the installation's firmware into a printer in its
// loader or recovery mode.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_objects.h"
#include "tools/firmwareflasher/log/flasher_log.h"
#include "tools/firmwareflasher/worker/firmware_flasher.h"

int main(int argc, char** argv) {
  zel::flasher::CFlasherLog log;
  bool existed = false;
  auto single = zel::NamedMutex::Create("Local\\NORVO FIRMWAREFLASHER02", &existed);
  int rc = 0;
  if (!single || existed) {
    rc = zel::flasher::kAlreadyRunning;
    log.Line(__LINE__, "main", "errCode:%d", rc);
    return rc & 0xFF;
  }
  std::error_code ec;
  const std::string own = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::thread worker([&] {
    log.Stamp(__LINE__, "main start");
    try {
      zel::flasher::CFirmwareFlasher flasher(args, ec ? std::string() : own, &log);
      rc = flasher.Run();
    } catch (...) {
      rc = zel::flasher::kOther;
    }
    log.Line(__LINE__, "main", "errCode:%d", rc);
    log.Stamp(__LINE__, "main end\n");
  });
  worker.join();
  return rc & 0xFF;
}
