#include "common/sys_info_collect.h"

#include <errno.h>

#include <filesystem>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/root.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Until the data-area resolver serves the temporary folder.
fs::path TemporaryFolder() { return zel::ProgramDataFolder() / "Norvo" / "Norvo QM-8200" / "Temporary"; }

int RemoveTemporaryFile(const std::u16string& path) {
  fs::path p(zel::ToUtf8(path));
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(TemporaryFolder(), ec);
  fs::path file = fs::weakly_canonical(p, ec);
  auto rel = file.lexically_relative(folder);
  if (rel.empty() || *rel.begin() == "..") return 0;
  return fs::remove(p, ec) || !ec ? 0 : -1016;
}

}  // namespace

CZELSysInfoCollect::~CZELSysInfoCollect() = default;

int CZELSysInfoCollect::GetCollectedFiles(std::vector<std::u16string>& io_vecFiles) {
  for (const auto& path : collected_)
    if (!path.empty()) io_vecFiles.push_back(path);
  return zel::ZELERROR_NO_ERROR;
}

int CZELSysInfoCollect::RemoveCollectFiles() {
  if (CanRemoveCollectFiles())
    for (const auto& path : collected_) RemoveCollectFile(path);
  collected_.clear();
  return zel::ZELERROR_NO_ERROR;
}

int CZELSysInfoCollect::RemoveCollectFile(const std::u16string& in_strPath) {
  try {
    if (in_strPath.empty()) return zel::ZELERROR_NO_ERROR;
    std::error_code ec;
    if (fs::is_directory(fs::path(zel::ToUtf8(in_strPath)), ec)) return zel::ZELERROR_NO_ERROR;
    RemoveTemporaryFile(in_strPath);
    return zel::ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_MSG("", "%s (%d) \"Fatal Error.\"", "CZELSysInfoCollect::RemoveCollectFile", errno);
    return zel::ZELERROR_UNKNOWN;
  }
}

int CZELSysInfoCollect::TemporaryFilePath(const std::string& name, std::u16string& out_strPath) {
  out_strPath.clear();
  fs::path folder = TemporaryFolder();
  if (!zel::EnsureFolder(folder)) return zel::ZELERROR_SYSTEM;
  out_strPath = zel::ToUtf16((folder / name).string());
  return zel::ZELERROR_NO_ERROR;
}

void CZELSysInfoCollect::AddWhenPresent(const std::u16string& path) {
  std::error_code ec;
  if (fs::is_regular_file(fs::path(zel::ToUtf8(path)), ec)) collected_.push_back(path);
}
