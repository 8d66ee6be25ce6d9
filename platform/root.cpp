#include "platform/root.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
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

namespace {

enum Folder { kRoot, kInstall, kProgramData, kSystem, kRun, kPipe, kRegistry, kSpool, kEventLog, kTemp, kFolders };

// The root and the folders below it as last made from the root's text,
// made again when the text changes.
class KeptFolders {
 public:
  fs::path Get(Folder folder) {
    const char* text = MachineRootText();
    std::lock_guard<std::mutex> hold(mutex_);
    if (!made_ || text_ != text) {
      text_ = text;
      const fs::path root(text_);
      folders_[kRoot] = root;
      folders_[kInstall] = root / "Norvo" / "Norvo QM-8200";
      folders_[kProgramData] = root / "ProgramData";
      folders_[kSystem] = root / "Windows" / "System32";
      folders_[kRun] = root / "run";
      folders_[kPipe] = folders_[kRun] / "pipe";
      folders_[kRegistry] = root / "registry";
      folders_[kSpool] = root / "spool";
      folders_[kEventLog] = root / "EventLog";
      folders_[kTemp] = root / "Temp";
      made_ = true;
    }
    return folders_[folder];
  }

 private:
  std::mutex mutex_;
  bool made_ = false;
  std::string text_;
  std::array<fs::path, kFolders> folders_;
};

// Never destroyed: paths are asked for in static destructors too.
fs::path Kept(Folder folder) {
  static auto* kept = new KeptFolders;
  return kept->Get(folder);
}

}  // namespace

fs::path MachineRoot() { return Kept(kRoot); }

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

fs::path InstallFolder() { return Kept(kInstall); }
fs::path ProgramDataFolder() { return Kept(kProgramData); }
fs::path SystemFolder() { return Kept(kSystem); }
fs::path RunFolder() { return Kept(kRun); }
fs::path PipeFolder() { return Kept(kPipe); }
fs::path RegistryFolder() { return Kept(kRegistry); }
fs::path SpoolFolder() { return Kept(kSpool); }
fs::path EventLogFolder() { return Kept(kEventLog); }
fs::path TempFolder() { return Kept(kTemp); }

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
