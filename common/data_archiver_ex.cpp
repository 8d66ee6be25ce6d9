#include "common/data_archiver_ex.h"

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"

using zel::ZELERROR_NO_ERROR;

namespace {
constexpr int kNoArchiveEngine = -1017;
}

int CZELDataArchiverEx::GetArchiveEnginePath(std::u16string& out_strPath) {
  return ModuleFullPath(side_, 134, out_strPath);
}

int CZELDataArchiverEx::Archive(const std::u16string& in_strArchiveDataFilePath,
                                const std::vector<std::u16string>& in_vecTargetPaths,
                                bool exclude_images) {
  ZEL_TRACE_IN("CZELDataArchiverEx::Archive");
  return zel::ZelGuard([&] {
    ZEL_CHECK((in_strArchiveDataFilePath.length() > 0) && (in_vecTargetPaths.size() > 0),
              zel::ZELERROR_PARAMETER);
    ZELArchiveCommand command = ZipAddCommand(ResolveEngine(kNoArchiveEngine));
    command.Add("-ssw");
    if (exclude_images) command.Add("-xr!*.img");
    command.Add("--");  // names below are never read as switches
    command.AddQuoted("", zel::ToUtf8(in_strArchiveDataFilePath));
    ZEL_TRACE_MSG("CZELDataArchiverEx::Archive", "Archive Commandline[%s]", command.display.c_str());
    int index = 0;
    for (const auto& target : in_vecTargetPaths) {
      std::string path = zel::ToUtf8(target);
      ZEL_TRACE_MSG("CZELDataArchiverEx::Archive", "Archive Target[%d][%s]", index++, path.c_str());
      command.AddQuoted("", path);
    }
    ZEL_TRACE_MSG("CZELDataArchiverEx::Archive", "Archive Commandline[%s]", command.display.c_str());
    int nErrCode = ExecuteCommandLine(command);
    ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR, nErrCode);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
