// LogPruner: keeps the newest N "*.log" files and the newest "*.nlog" file of
// the log folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "common/module_path.h"
#include "common/trace.h"
#include "platform/named_objects.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// main() returns these values, and a parent process sees only their low eight bits, so -1 arrives
// as 255.
constexpr int kOk = 0;
constexpr int kParameter = -1;
constexpr int kDelete = -2;
constexpr int kNoFile = -50;
constexpr int kFatal = -99;

// A null result means there is nothing to trace, which is the case for kOk.
const char* Message(int rc) {
  switch (rc) {
    case kParameter: return "Error:The mistake is found in the specification of the parameter.";
    case kDelete: return "Error:It failed in the deletion of the file.";
    case kNoFile: return "Warning:The log file doesn't exist.";
    case -90: return "FatalError:MFC was not able to be initialized.";
    case kFatal: return "FatalError:The error not anticipated occurred.";
    default: return nullptr;
  }
}

// Creation time where the file system keeps one, else the modification time.
long long CreationTime(const fs::path& p) {
  struct statx sx;
  // The mask tells which times the file system really supplied, so the creation time is used only
  // when its bit is set.
  if (statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    // Nanoseconds keep files made within the same second in their right order.
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  }
  // A file whose times can't be read gets 0 and so sorts among the oldest.
  return 0;
}

// Collects the regular files with exactly this extension, sorts them oldest first and deletes from
// the front until keep are left. Exceptions, such as one from reading the folder, end as kFatal.
int Prune(const fs::path& folder, const std::string& ext, long keep) {
  try {
    struct Entry {
      fs::path path;
      long long created;
    };
    std::vector<Entry> list;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      if (e.path().extension() != ext) continue;
      list.push_back({e.path(), CreationTime(e.path())});
    }
    if (list.empty()) return kNoFile;
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.created < b.created; });
    int rc = kOk;
    if (static_cast<long>(list.size()) > keep) {
      // With 8 files and keep 5, remove is 3 and entries 0 to 2 go. The check above keeps this
      // unsigned subtraction from wrapping.
      std::size_t remove = list.size() - static_cast<std::size_t>(keep);
      for (std::size_t i = 0; i < remove; ++i) {
        std::error_code ec;
        // One failed deletion doesn't stop the others. A file that vanished since the listing also
        // counts as failed, because remove() then returns false.
        if (!fs::remove(list[i].path, ec)) rc = kDelete;
      }
    }
    return rc;
  } catch (...) {
    return kFatal;
  }
}

int Run(int argc, char** argv) {
  long keep = 5;
  // The count is the whole argument; anything else is a parameter error.
  if (argc == 2 && !zel::ParseInteger(std::string_view(argv[1]), keep)) return kParameter;
  char16_t folder[1024] = {};
  if (ZELUtilGetAppDataPath(4, folder) != 0) return kParameter;
  // 0 is what the settings give to stop pruning; a negative count is as wrong.
  if (keep <= 0) return kParameter;
  fs::path dir(zel::ToUtf8(folder));
  std::error_code ec;
  // The error_code form makes a missing folder a plain false, so it ends as kParameter and not as
  // an exception.
  if (!fs::is_directory(dir, ec)) return kParameter;
  Prune(dir, ".log", keep);
  // The exit code comes from this step, so a run that pruned "*.log" files but found no "*.nlog"
  // file ends with kNoFile.
  return Prune(dir, ".nlog", 1);
}

}  // namespace

int main(int argc, char** argv) {
  bool existed = false;
  auto single = zel::NamedMutex::Create("Global\\NORVO_LOGPRUNER_E01", &existed);
  int rc;
  // Only the process that made the mutex may prune; a second one running at the same time ends
  // with kFatal and touches no file.
  if (!single || existed) {
    rc = kFatal;
  } else {
    try {
      rc = Run(argc, argv);
    } catch (...) {
      rc = kFatal;
    }
  }
  if (const char* m = Message(rc)) ZEL_TRACE_MSG("", "%s", m);
  single.reset();
  return rc;
}
