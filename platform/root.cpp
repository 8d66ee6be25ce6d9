#include "platform/root.h"

#include <cstdlib>
#include <system_error>

namespace zel {

namespace fs = std::filesystem;

fs::path MachineRoot() {
  const char* r = std::getenv("ZEL_ROOT");
  if (r && *r) return fs::path(r);
  return fs::path("/var/lib/qm8200");
}

fs::path InstallFolder() { return MachineRoot() / "Norvo" / "Norvo QM-8200"; }
fs::path ProgramDataFolder() { return MachineRoot() / "ProgramData"; }
fs::path SystemFolder() { return MachineRoot() / "Windows" / "System32"; }
fs::path RunFolder() { return MachineRoot() / "run"; }
fs::path PipeFolder() { return RunFolder() / "pipe"; }
fs::path RegistryFolder() { return MachineRoot() / "registry"; }
fs::path SpoolFolder() { return MachineRoot() / "spool"; }
fs::path EventLogFolder() { return MachineRoot() / "EventLog"; }
fs::path TempFolder() { return MachineRoot() / "Temp"; }

bool EnsureFolder(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

std::string RootKey() {
  std::error_code ec;
  fs::path root = MachineRoot();
  fs::path canon = fs::weakly_canonical(root, ec);
  std::string s = ec ? root.string() : canon.string();
  // FNV-1a, 64 bit.
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out.push_back(hex[(h >> (60 - 4 * i)) & 0xF]);
  return out;
}

}  // namespace zel
