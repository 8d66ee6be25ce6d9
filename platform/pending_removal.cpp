#include "platform/pending_removal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/path_contain.h"
#include "platform/root.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on the list while it lives.
class ListLock {
 public:
  ListLock() {
    EnsureFolder(RunFolder());
    fd_ = ::open((RunFolder() / "pending-removal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ListLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

fs::path PendingRemovalFile() { return RunFolder() / "pending-removal"; }

bool ScheduleRemovalAtRestart(const fs::path& path) {
  const std::string text = fs::absolute(path).lexically_normal().string();
  // One path a line: a name with a line break cannot be listed.
  if (text.empty() || text.find_first_of("\r\n") != std::string::npos) return false;
  ListLock lock;
  std::ofstream f(PendingRemovalFile(), std::ios::app);
  f << text << '\n';
  f.flush();
  return static_cast<bool>(f);
}

int RunPendingRemovals() {
  ListLock lock;
  std::vector<std::string> paths;
  {
    std::ifstream f(PendingRemovalFile());
    std::string line;
    while (std::getline(f, line))
      if (!line.empty()) paths.push_back(line);
  }
  int removed = 0;
  const fs::path root = MachineRoot();
  for (const std::string& line : paths) {
    const fs::path path(line);
    if (!path.is_absolute() || !IsStrictlyInside(path, root)) continue;
    std::error_code ec;
    if (fs::remove_all(path, ec) > 0 && !ec) ++removed;
  }
  std::error_code ec;
  fs::remove(PendingRemovalFile(), ec);
  return removed;
}

}  // namespace zel
