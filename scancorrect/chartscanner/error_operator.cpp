#include "scancorrect/chartscanner/error_operator.h"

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
#ifdef ZEL_ERRORS_SHADEMAPPER
inline namespace errors_shademapper {
#endif
namespace {

#ifdef ZEL_ERRORS_SHADEMAPPER
constexpr char kPrefix[] = "SHM";
#else
constexpr char kPrefix[] = "BRS";
#endif
constexpr std::uint64_t kMegabyte = 1048576;
constexpr std::uint32_t kMaxMarginMb = 4000;

bool StatvfsFree(const std::string& folder, std::uint64_t* free) {
  struct statvfs st{};
  if (::statvfs(folder.c_str(), &st) != 0) return false;
  *free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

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
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

// The prefix, "_", 18 characters, "_", 6 characters.
bool IsFailureName(const std::string& name) {
  return name.size() == 4 + 18 + 1 + 6 && name.compare(0, 3, kPrefix) == 0 && name[3] == '_' && name[22] == '_';
}

// A printer ID as it may stand in a folder name.
std::string SafeId(const char* id) {
  std::string out = id != nullptr ? std::string(id, strnlen(id, 23)) : std::string();
  for (char& c : out) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!plain) c = '_';
  }
  return out;
}

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

#ifdef ZEL_ERRORS_SHADEMAPPER
// The operation log, the scan and the diagnostic pictures.
std::vector<std::string> FilePatterns(const ParamFile& p) {
  std::vector<std::string> out{Text(p.Def.LOG_FILE_PREFIX) + "????????.log"};
  // The pictures are named "<name>.BMP" and "<name><nn>.BMP".
  for (const char* name : {"SHM_SCAN", "SHM_ID_SCAN", "SHM_BASE_SKEW", "SHM_BASE_TRIM", "SHM_TARGET_SKEW",
                           "SHM_TARGET_TRIM", "SHM_ID_SKEW", "SHM_ID_TRIM", "SHM_ID_MON"})
    out.push_back(std::string(name) + "*.BMP");
  return out;
}

// The CSV files of the date folder ("<name>[_nn]hhmmss.csv").
std::vector<std::string> CsvPatterns(const ParamFile& p) {
  const shademapper::IniData& i = p.Ini;
  std::vector<std::string> out;
  for (const char* name :
       {i.OUTPUT_DENSITY_BASE_FILE, i.OUTPUT_DENSITY_TARGET_AC_FILE, i.OUTPUT_DENSITY_TARGET_DC_FILE,
        i.OUTPUT_RAWLINE_BASE_FILE, i.OUTPUT_RAWLINE_TARGET_AC_FILE, i.OUTPUT_RAWLINE_TARGET_DC_FILE,
        i.OUTPUT_LINE_TARGET_AC_FILE, i.OUTPUT_LINE_TARGET_DC_FILE, i.OUTPUT_PITCH_TARGET_AC_FILE,
        i.OUTPUT_PITCH_TARGET_DC_FILE, i.OUTPUT_DISTRIBUTION_BASE_FILE, i.OUTPUT_DISTRIBUTION_TARGET_AC_FILE,
        i.OUTPUT_DISTRIBUTION_TARGET_DC_FILE, i.OUTPUT_REVISION_DATA_AC_FILE, i.OUTPUT_REVISION_DATA_DC_FILE}) {
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, shademapper::kIniText)) + "*.csv");
  }
  return out;
}
#else
// The source patterns of rows 1 to 12 (names within a folder).
std::vector<std::string> FilePatterns(const ParamFile& p) {
  std::vector<std::string> out;
  for (const char* prefix : {p.Ini.LOG_FILE_PREFIX, p.Def.LOG_FILE_PREFIX, p.Chk.LOG_FILE_PREFIX,
                             p.Rid.LOG_FILE_PREFIX}) {
    out.push_back(std::string(prefix, strnlen(prefix, kParamText)) + "????????.log");
  }
  out.push_back("QSCN_SCAN_??.BMP");
  for (const char* name : {"QLOC_COR.BMP", "QLOC_CHK.BMP", "QSCNCHK1.BMP", "QSCNCHK2.BMP", "QUSBID.BMP"})
    out.emplace_back(name);
  for (const char* part : {"SCN", "PAT", "POS", "SKW", "TRM", "SCL", "PRTSKEW_L", "PRTSKEW_R"})
    out.push_back(std::string("QRG??") + part + ".BMP");
  for (const char* part : {"SKW", "TRM", "BW"}) out.push_back(std::string("QRID") + part + "??.BMP");
  for (const char* name : {p.Def.LOCATION_CORRECT_DATA_FILE, p.Def.LOCATION_CHECK_DATA_FILE}) {
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, kParamText)));
  }
  if (p.Ini.OUTPUT_CORRECTDATA_FILE_FMT[0] != '\0') out.push_back(Text(p.Ini.OUTPUT_CORRECTDATA_FILE_FMT) + "*");
  return out;
}

// Row 13, within the date folder.
std::vector<std::string> CsvPatterns(const ParamFile& p) {
  std::vector<std::string> out;
  for (const char* name : {p.Ini.OUTPUT_DENSITY_LINEDETECTPART_FILE, p.Ini.OUTPUT_DENSITY_BAND_FILE,
                           p.Ini.OUTPUT_DENSITY_BAND_REVISESLANT_FILE}) {
    if (name[0] != '\0') out.push_back(std::string(name, strnlen(name, kParamText)) + "??????_????.csv");
  }
  return out;
}
#endif

// A stored name must stay a name within its folder.
bool PlainPattern(const std::string& pattern) {
  return pattern.find('/') == std::string::npos && pattern.find('\\') == std::string::npos &&
         pattern.find("..") == std::string::npos;
}

}  // namespace

CErrorOperator::CErrorOperator(const char* log_folder, const char* work_folder)
    : log_folder_(WithSlash(log_folder != nullptr ? log_folder : "")),
      work_folder_(WithSlash(work_folder != nullptr ? work_folder : "")),
      free_space_(StatvfsFree) {}

CErrorOperator::~CErrorOperator() {
  // A saving in progress ends first.
  std::lock_guard lock(mutex_);
}

void CErrorOperator::SetFreeSpaceQuery(FreeSpaceQuery query) {
  std::lock_guard lock(mutex_);
  free_space_ = query ? std::move(query) : FreeSpaceQuery(StatvfsFree);
}

std::string CErrorOperator::LastFolder() const { return last_folder_; }

int CErrorOperator::Record(int code, const char* printer_id, const ParamFile* param) {
  if (param == nullptr || code == 0 || param->Ini.ERROR_REFUGE_FILES_SWITCH != 1) return code;
  std::lock_guard lock(mutex_);
  try {
    Save(printer_id, *param);
  } catch (...) {
    // Best effort: the code goes back unchanged.
  }
  return code;
}

void CErrorOperator::Save(const char* printer_id, const ParamFile& param) {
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

  std::vector<std::string> patterns = FilePatterns(param);
  std::vector<std::string> csv = CsvPatterns(param);
  patterns.erase(std::remove_if(patterns.begin(), patterns.end(), [](auto& p) { return !PlainPattern(p); }),
                 patterns.end());
  csv.erase(std::remove_if(csv.begin(), csv.end(), [](auto& p) { return !PlainPattern(p); }), csv.end());

  // What the copies need.
  std::uint64_t sum = 0;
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
  if (!ResolvePath(resolved, sizeof resolved, param.Ini.ERROR_REFUGE_FILES_DIR, sizeof param.Ini.ERROR_REFUGE_FILES_DIR,
                   log_folder_.c_str()))
    return;
  std::string root = resolved;
  if (root.empty()) return;
  const bool absolute = root[0] == '/' || (root.size() >= 2 && root[1] == ':');
  if (!absolute) root = log_folder_ + root;
  root = WithSlash(root);

#ifdef ZEL_ERRORS_SHADEMAPPER
  // ShadeMapper's budget: sizes and need in 64 bits, and only while the
  // free space is below 4 GiB.
  if (known && sum != 0) {
    const std::uint64_t margin = std::min(param.Ini.ERROR_REFUGE_DISKFREECHECK_MARGIN, kMaxMarginMb);
    const std::uint64_t needed = sum + margin * kMegabyte;
    std::uint64_t free = 0;
    while (free_space_(root, &free) && free < 0x100000000ull && free <= needed) {
      if (DeleteOldest(root) == 0) break;
    }
  }
#else
  if (known && sum != 0) {
    const std::uint64_t margin = std::min(param.Ini.ERROR_REFUGE_DISKFREECHECK_MARGIN, kMaxMarginMb);
    const std::uint64_t needed = sum + margin * kMegabyte;
    std::uint64_t free = 0;
    while (free_space_(root, &free) && free <= needed) {
      if (DeleteOldest(root) == 0) break;
    }
  }
#endif

  char failure[64];
  std::snprintf(failure, sizeof failure, "%s_%s_%.2d%.2d%.2d", kPrefix, SafeId(printer_id).c_str(), local.tm_hour,
                local.tm_min, local.tm_sec);
  std::string target = root + date + "/" + failure + "/";
  std::replace(target.begin(), target.end(), '?', '_');
  if (target.size() >= kMaxPath || !CreateFolderTree(target.c_str())) return;
  last_folder_ = target;

  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    for (const std::string& p : patterns) CopyFiles((*it + p).c_str(), target.c_str(), 1);
  }
  const std::string csv_target = target + date + "/";
  if (csv.empty() || !CreateFolderTree(csv_target.c_str())) return;
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    for (const std::string& p : csv) CopyFiles((*it + date + "/" + p).c_str(), csv_target.c_str(), 1);
  }
}

int CErrorOperator::DeleteOldest(const std::string& root_in) {
  const std::string root = WithSlash(root_in);
  std::vector<std::string> candidates;
  for (const std::string& name : Entries(root)) {
    if (!IsEightDigits(name.c_str(), name.size() + 1)) continue;
    const std::string folder = root + name;
    if (!IsDirectory(folder)) continue;
    const std::vector<std::string> inside = Entries(folder);
    if (inside.empty()) {
      ::rmdir(folder.c_str());
      continue;
    }
    const auto first = std::find_if(inside.begin(), inside.end(), IsFailureName);
    if (first != inside.end() && IsDirectory(folder + "/" + *first)) candidates.push_back(name);
  }
  if (candidates.empty()) return 0;
  const std::string date_folder = root + *std::min_element(candidates.begin(), candidates.end()) + "/";
  std::string oldest;
  for (const std::string& name : Entries(date_folder)) {
    if (!IsFailureName(name) || !IsDirectory(date_folder + name)) continue;
    if (oldest.empty() || name.compare(name.size() - 6, 6, oldest, oldest.size() - 6, 6) < 0) oldest = name;
  }
  if (!oldest.empty()) DeleteTree((date_folder + oldest).c_str());
  if (Entries(date_folder).empty()) ::rmdir(date_folder.c_str());
  return 1;
}

#ifdef ZEL_ERRORS_SHADEMAPPER
}  // namespace errors_shademapper
#endif
}  // namespace scancorrect
