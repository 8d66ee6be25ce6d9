#include "link/common/receive_target.h"

#include <string>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/zel_com_errors.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Text before the last separator; for a text ending in one, the text
// without it.
std::string ParentText(std::string text) {
  if (!text.empty() && text.back() == '/') {
    text.pop_back();
    return text;
  }
  const std::size_t sep = text.find_last_of('/');
  return sep == std::string::npos ? std::string() : text.substr(0, sep == 0 ? 1 : sep);
}

}  // namespace

int CreateOutPutFolder(const fs::path& path) {
  if (path.empty()) return zel::ZELERROR_PARAMETER;
  std::error_code ec;
  if (fs::exists(path, ec)) return ZELERROR_COM_EXISTS;
  const std::string parent = ParentText(path.string());
  if (parent.empty() || fs::exists(parent, ec)) return zel::ZELERROR_NO_ERROR;
  if (!fs::create_directory(parent, ec) || ec) {
    ZEL_TRACE_CHECK("true == bRet", ZELERROR_COM_FOLDER);
    ZEL_TRACE_MSG("CreateOutPutFolder", "create_directory Failed (%s)", parent.c_str());
    return ZELERROR_COM_FOLDER;
  }
  return zel::ZELERROR_NO_ERROR;
}

int ZELComReceiveTarget(std::u16string_view folder, std::u16string_view name, fs::path* target) {
  if (folder.empty()) return ZELERROR_COM_FILE_OPEN;
  const std::string base = ParentText(zel::PathFromU16(folder).string());
  if (base.empty()) return ZELERROR_COM_FILE_OPEN;

  std::string text = zel::ToUtf8(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  const bool share = text.size() >= 2 && text[0] == '/' && text[1] == '/';
  const bool drive = text.size() >= 2 && text[1] == ':' &&
                     ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (share || drive) return zel::ZELERROR_PARAMETER;
  fs::path path(base);
  bool any = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(at, end - at);
    if (part == "..") return zel::ZELERROR_PARAMETER;
    if (!part.empty() && part != ".") {
      path /= part;
      any = true;
    }
    at = end + 1;
  }
  if (any && !zel::IsStrictlyInside(path, base)) return zel::ZELERROR_PARAMETER;
  *target = path;
  return zel::ZELERROR_NO_ERROR;
}

