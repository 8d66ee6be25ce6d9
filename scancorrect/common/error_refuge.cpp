/*
 * Saves one failure in a single pass under the lock: the name patterns are filtered, the sizes of
 * the matching files summed, the refuge root resolved, older failures deleted while the volume is
 * too full, and the files copied into a new folder. Save only takes the lock and swallows
 * exceptions; Store does the work and gives up silently at the first step that cannot go on.
 * DeleteOldest recognises earlier failures purely by the shape of their folder names, so the names
 * Store builds and the test in IsFailureName have to change together.
 */
#include "scancorrect/common/error_refuge.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "scancorrect/common/name_helpers.h"

namespace scancorrect {
namespace {

constexpr std::uint64_t kMegabyte = 1048576;
constexpr std::uint64_t kMaxMarginMb = 4000;

// A folder that cannot be queried, such as a root not created yet, gives false, which ends the
// freeing loop in Store without deleting anything.
bool StatvfsFree(const std::string& folder, std::uint64_t* free) {
  struct statvfs st{};
  if (::statvfs(folder.c_str(), &st) != 0) return false;
  *free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

// An empty folder stays empty; with a slash added it would turn into the file system's root.
std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names of the entries of a folder (without "." and "..").
std::vector<std::string> Entries(const std::string& folder) {
  // A folder that cannot be opened gives the same empty list as an empty one. The list is complete
  // before a caller deletes anything, so deletions do not disturb the reading.
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.emplace_back(e->d_name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the choice in DeleteOldest repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The prefix, "_", 18 characters, "_", 6 characters.
bool IsFailureName(const std::string& name, const char* prefix) {
  // The size, 29, is tested first, which keeps the indexes 3 and 22 in range. The ID takes
  // positions 4 to 21 and the time 23 to 28; an ID part of another length does not match.
  return name.size() == 4 + 18 + 1 + 6 && name.compare(0, 3, prefix) == 0 && name[3] == '_' && name[22] == '_';
}

// A printer ID as it may stand in a folder name.
std::string SafeId(const char* id) {
  // At most 23 characters are read, so a field without a NUL is fine, and null gives an empty ID.
  // Characters are replaced one for one, which keeps the length IsFailureName counts on: "AB/12"
  // becomes "AB_12".
  std::string out = id != nullptr ? std::string(id, strnlen(id, 23)) : std::string();
  for (char& c : out) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!plain) c = '_';
  }
  return out;
}


// A stored name must stay a name within its folder.
bool PlainPattern(const std::string& pattern) {
  // Any ".." is refused, even inside a name such as "a..b". Store drops a refused pattern and goes
  // on with the others.
  return pattern.find('/') == std::string::npos && pattern.find('\\') == std::string::npos &&
         pattern.find("..") == std::string::npos;
}

}  // namespace

// The form is held by reference and must outlive this object.
CErrorRefuge::CErrorRefuge(const RefugeForm& form, const char* log_folder, const char* work_folder)
    : form_(form),
      log_folder_(WithSlash(log_folder != nullptr ? log_folder : "")),
      work_folder_(WithSlash(work_folder != nullptr ? work_folder : "")),
      free_space_(StatvfsFree) {}

CErrorRefuge::~CErrorRefuge() {
  // A saving in progress ends first.
  std::lock_guard lock(mutex_);
}

// An empty query brings back StatvfsFree. The lock keeps the query from being exchanged while
// Store is calling it.
void CErrorRefuge::SetFreeSpaceQuery(FreeSpaceQuery query) {
  std::lock_guard lock(mutex_);
  free_space_ = query ? std::move(query) : FreeSpaceQuery(StatvfsFree);
}

std::string CErrorRefuge::LastFolder() const { return last_folder_; }

void CErrorRefuge::Save(const char* printer_id, const RefugeRequest& request) {
  std::lock_guard lock(mutex_);
  try {
    Store(printer_id, request);
  } catch (...) {
    // Best effort.
  }
}

void CErrorRefuge::Store(const char* printer_id, const RefugeRequest& request) {
  // The clock is read once, so the date folder, the CSV folder and the time in the failure's name
  // agree even when the saving runs past midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return;
  char date[40];
  std::snprintf(date, sizeof date, "%.4d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);

  // Source folders: the log folder first; the work folder only when it is
  // another one. Copies run in the opposite order, so a name in both ends
  // as the log folder's.
  std::vector<std::string> sources{log_folder_};
  if (work_folder_ != log_folder_ && !work_folder_.empty()) sources.push_back(work_folder_);

  std::vector<std::string> patterns = request.patterns;
  std::vector<std::string> csv = request.csv_patterns;
  patterns.erase(std::remove_if(patterns.begin(), patterns.end(), [](auto& p) { return !PlainPattern(p); }),
                 patterns.end());
  csv.erase(std::remove_if(csv.begin(), csv.end(), [](auto& p) { return !PlainPattern(p); }), csv.end());

  // What the copies need.
  std::uint64_t sum = 0;
  // One size that cannot be told makes the sum useless: nothing is deleted then, but the copies
  // are still tried. A file present in both folders counts twice, so the sum may exceed what the
  // copies finally take.
  bool known = true;
  for (const std::string& folder : sources) {
    for (const std::string& p : patterns) {
      const std::uint32_t size = GetPatternSize((folder + p).c_str());
      if (size == kSizeError) known = false;
      else sum += size;
    }
    for (const std::string& p : csv) {
      const std::uint32_t size = GetPatternSize((folder + date + "/" + p).c_str());
      if (size == kSizeError) known = false;
      else sum += size;
    }
  }

  // The refuge root; a relative one lies below the log folder.
  char resolved[kMaxPath];
  if (!ResolvePath(resolved, sizeof resolved, request.refuge_folder, request.refuge_folder_size, log_folder_.c_str()))
    return;
  std::string root = resolved;
  if (root.empty()) return;
  // A second character ':' also counts as absolute, as in "C:". Otherwise "refuge" with the log
  // folder "/data/log/" becomes "/data/log/refuge/".
  const bool absolute = root[0] == '/' || (root.size() >= 2 && root[1] == ':');
  if (!absolute) root = log_folder_ + root;
  root = WithSlash(root);

  if (known && sum != 0) {
    // A margin of 5000 is cut to 4000, which makes 4194304000 bytes on top of the sum.
    const std::uint64_t margin = std::min(request.margin_mb, kMaxMarginMb);
    const std::uint64_t needed = sum + margin * kMegabyte;
    std::uint64_t free = 0;
    // The older budget frees space only while less than 4 GiB are free.
    while (free_space_(root, &free) && (!form_.below_4gib_only || free < 0x100000000ull) && free <= needed) {
      if (DeleteOldest(root, form_.prefix) == 0) break;
    }
  }

  // With a three-letter prefix and the longest ID the name takes 3 + 1 + 23 + 1 + 6 = 34
  // characters.
  char failure[64];
  std::snprintf(failure, sizeof failure, "%s_%s_%.2d%.2d%.2d", form_.prefix, SafeId(printer_id).c_str(), local.tm_hour,
                local.tm_min, local.tm_sec);
  std::string target = root + date + "/" + failure + "/";
  std::replace(target.begin(), target.end(), '?', '_');
  if (target.size() >= kMaxPath || !CreateFolderTree(target.c_str())) return;
  // Set once the folder exists and before any copy, so it does not tell whether the copies
  // succeeded.
  last_folder_ = target;

  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    for (const std::string& p : patterns) CopyFiles((*it + p).c_str(), target.c_str(), 1);
  }
  // CSV files come from the date folder of the current day and keep that level: they land in a
  // date folder inside the failure's own folder.
  const std::string csv_target = target + date + "/";
  if (csv.empty() || !CreateFolderTree(csv_target.c_str())) return;
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    for (const std::string& p : csv) CopyFiles((*it + date + "/" + p).c_str(), csv_target.c_str(), 1);
  }
}

// Works in two steps: the earliest date folder holding a failure of this prefix, then the earliest
// time within it. Failures with another prefix are neither chosen nor deleted.
int CErrorRefuge::DeleteOldest(const std::string& root_in, const char* prefix) {
  const std::string root = WithSlash(root_in);
  std::vector<std::string> candidates;
  for (const std::string& name : Entries(root)) {
    if (!IsEightDigits(name.c_str(), name.size() + 1)) continue;
    const std::string folder = root + name;
    if (!IsDirectory(folder)) continue;
    const std::vector<std::string> inside = Entries(folder);
    // Empty date folders are cleared on the way but do not count as a deletion. rmdir refuses a
    // folder that has been filled in the meantime.
    if (inside.empty()) {
      ::rmdir(folder.c_str());
      continue;
    }
    const auto first =
        std::find_if(inside.begin(), inside.end(), [&](const std::string& n) { return IsFailureName(n, prefix); });
    if (first != inside.end() && IsDirectory(folder + "/" + *first)) candidates.push_back(name);
  }
  // The 0 ends the freeing loop in Store.
  if (candidates.empty()) return 0;
  // Names of eight digits, year first, sort as text in the order of time.
  const std::string date_folder = root + *std::min_element(candidates.begin(), candidates.end()) + "/";
  std::string oldest;
  for (const std::string& name : Entries(date_folder)) {
    if (!IsFailureName(name, prefix) || !IsDirectory(date_folder + name)) continue;
    // Only the last six characters, the time, are compared; comparing whole names would order by
    // printer ID first. On equal times the first name in sorted order stays.
    if (oldest.empty() || name.compare(name.size() - 6, 6, oldest, oldest.size() - 6, 6) < 0) oldest = name;
  }
  if (!oldest.empty()) DeleteTree((date_folder + oldest).c_str());
  // Whatever else lies in the date folder, such as a failure with another prefix, keeps it in
  // place.
  if (Entries(date_folder).empty()) ::rmdir(date_folder.c_str());
  return 1;
}

}  // namespace scancorrect
