#include "platform/root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace zel {

namespace fs = std::filesystem;

namespace {

const char kSystemRoot[] = "/var/lib/qm8200";

}  // namespace

const char* MachineRootText() {
  const char* r = std::getenv("ZEL_ROOT");
  return r && *r ? r : kSystemRoot;
}

fs::path MachineRoot() { return fs::path(MachineRootText()); }

bool IsPrivateMachineRoot() {
  const char* r = std::getenv("ZEL_ROOT");
  if (!r || !*r) return false;
  std::error_code ec1, ec2;
  // A trailing separator stays on a path that does not exist yet: drop it,
  // so that "/var/lib/qm8200/" is the system's own root before it is made.
  const auto resolved = [](const char* text, std::error_code& ec) {
    fs::path p = fs::weakly_canonical(fs::path(text), ec).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
  };
  const fs::path own = resolved(kSystemRoot, ec1);
  const fs::path given = resolved(r, ec2);
  if (ec1 || ec2) return true;  // not resolvable: never the system's own
  return own != given;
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

namespace {

// True when p is the run folder or lies below it.
bool InRunFolder(const fs::path& p) {
  std::error_code ec;
  fs::path run = fs::absolute(RunFolder(), ec).lexically_normal();
  if (ec) return false;
  fs::path abs = fs::absolute(p, ec).lexically_normal();
  if (ec) return false;
  auto a = abs.begin();
  for (auto r = run.begin(); r != run.end(); ++r, ++a) {
    if (r->empty()) continue;  // trailing separator
    if (a == abs.end() || *a != *r) return false;
  }
  return true;
}

// Endpoints and named objects of every user of the suite's group live in
// the run folders: the group may make entries, and they keep its group.
bool MakeRunFolder(const fs::path& p) {
  if (::mkdir(p.c_str(), 0700) != 0) return errno == EEXIST;
  return ::chmod(p.c_str(), kRunFolderMode) == 0;
}

}  // namespace

bool EnsureFolder(const fs::path& folder) {
  fs::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // trailing separator
  std::error_code ec;
  if (fs::is_directory(p, ec)) return true;
  fs::path parent = p.parent_path();
  if (!parent.empty() && parent != p && !EnsureFolder(parent)) return false;
  if (InRunFolder(p)) {
    if (!MakeRunFolder(p)) return false;
  } else if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) {
    return false;
  }
  return fs::is_directory(p, ec);
}

fs::path CanonicalRoot() {
  std::error_code ec;
  fs::path root = MachineRoot();
  fs::path canon = fs::weakly_canonical(root, ec);
  return ec ? root : canon;
}

std::string RootKeyOf(const std::string& canonical_root) {
  // FNV-1a, 64 bit.
  unsigned long long h = 1469598103934665603ULL;
  for (unsigned char c : canonical_root) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out.push_back(hex[(h >> (60 - 4 * i)) & 0xF]);
  return out;
}

std::string RootKey() { return RootKeyOf(CanonicalRoot().string()); }

}  // namespace zel
