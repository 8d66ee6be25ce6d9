#include "common/sys_info_collect.h"

#include <errno.h>

#include <filesystem>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/text.h"

namespace fs = std::filesystem;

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
    ZELUtilRemoveTemporaryFile(in_strPath.c_str());
    return zel::ZELERROR_NO_ERROR;
  } catch (...) {
    ZEL_TRACE_MSG("", "%s (%d) \"Fatal Error.\"", "CZELSysInfoCollect::RemoveCollectFile", errno);
    return zel::ZELERROR_UNKNOWN;
  }
}

int CZELSysInfoCollect::TemporaryFilePath(const std::string& name, std::u16string& out_strPath) {
  out_strPath.clear();
  char16_t folder[kZELPathChars] = {};
  int nErrCode = ZELUtilGetTemporaryFolder(folder, true);
  if (nErrCode != zel::ZELERROR_NO_ERROR) return nErrCode;
  out_strPath = zel::ToUtf16((fs::path(zel::ToUtf8(zel::U16Field(folder, kZELPathChars))) / name).string());
  return zel::ZELERROR_NO_ERROR;
}

void CZELSysInfoCollect::AddWhenPresent(const std::u16string& path) {
  std::error_code ec;
  if (fs::is_regular_file(fs::path(zel::ToUtf8(path)), ec)) collected_.push_back(path);
}
