#include "mechdriver/fwupdate/pre_correct_data_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace zel;

namespace {

constexpr char kPreCorrectData[4] = {0, 0, 0, 0};

// The traced end of every operation.
int Finish(const char* method, int rc) {
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error=%d", rc);
  return rc;
}

}  // namespace

CPreCorrectDataFile::CPreCorrectDataFile() = default;

CPreCorrectDataFile::~CPreCorrectDataFile() { Delete(); }

int CPreCorrectDataFile::Create() {
  constexpr const char* kMethod = "CPreCorrectDataFile::Create";
  return Finish(kMethod, ZelGuard([&]() -> int {
    Delete();
    char16_t name[kZELPathChars] = {};
    const int nErrCode = ZELUtilGetTemporaryFileName(name, true);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
      return nErrCode;
    }
    const fs::path target = PathFromU16(name);
    // Written beside its final name and renamed, so the name never shows a
    // partial file.
    fs::path part = target;
    part += ".part";
    bool written = false;
    {
      std::ofstream ofs(part, std::ios::binary | std::ios::trunc);
      ofs.write(kPreCorrectData, sizeof kPreCorrectData);
      ofs.close();
      written = !ofs.fail();
    }
    std::error_code ec;
    if (written) fs::rename(part, target, ec);
    if (!written || ec) {
      fs::remove(part, ec);
      ZEL_TRACE_CHECK("!ofs.fail()", ZELERROR_SYSTEM);
      return ZELERROR_SYSTEM;
    }
    path_ = ToUtf16(target.string());
    return ZELERROR_NO_ERROR;
  }));
}

int CPreCorrectDataFile::GetFileName(std::u16string& path) const {
  return Finish("CPreCorrectDataFile::GetFileName", ZelGuard([&]() -> int {
    if (path_.empty()) return ZELERROR_NO_ERROR;
    std::error_code ec;
    const bool exists = fs::exists(PathFromU16(path_), ec);
    if (ec) return ZELERROR_SYSTEM;
    if (exists) path = path_;
    return ZELERROR_NO_ERROR;
  }));
}

int CPreCorrectDataFile::Delete() {
  return Finish("CPreCorrectDataFile::Delete", ZelGuard([&]() -> int {
    if (path_.empty()) return ZELERROR_NO_ERROR;
    std::error_code ec;
    fs::remove(PathFromU16(path_), ec);  // a missing file is no error
    if (ec) return ZELERROR_SYSTEM;
    path_.clear();
    return ZELERROR_NO_ERROR;
  }));
}
