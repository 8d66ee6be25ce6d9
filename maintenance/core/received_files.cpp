#include "maintenance/core/received_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/module_path.h"
#include "platform/path_contain.h"
#include "platform/text.h"

namespace fs = std::filesystem;

bool IsReceivedFile(const std::u16string& path) {
  char16_t folder[kZELPathChars] = {};
  if (path.empty() || ZELUtilGetTemporaryFolder(folder, false) != 0) return false;
  return zel::IsStrictlyInside(zel::ToUtf8(path), zel::ToUtf8(zel::U16Field(folder, kZELPathChars)));
}

int MoveReplacing(const std::u16string& from, const std::u16string& to) {
  std::error_code ec;
  fs::rename(zel::ToUtf8(from), zel::ToUtf8(to), ec);
  if (!ec) return 0;
  ec.clear();
  fs::copy_file(zel::ToUtf8(from), zel::ToUtf8(to), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    const int code = ec.value() ? ec.value() : EIO;
    fs::remove(zel::ToUtf8(to), ec);
    return code;
  }
  fs::remove(zel::ToUtf8(from), ec);
  return 0;
}

std::u16string WorkingRecordPath(const std::u16string& folder, std::int32_t printer) {
  char name[48];
  std::snprintf(name, sizeof name, "WorkingRecord_%10d.ini", printer);
  return zel::ToUtf16((fs::path(zel::ToUtf8(folder)) / name).string());
}

std::u16string FatalCodeText(const std::u16string& code) {
  if (code.empty() || code.find_first_not_of(u'0') == std::u16string::npos) return u"-";
  return code;
}
