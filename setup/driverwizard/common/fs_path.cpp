/*
 * Carries the setup's UTF-16 path texts into UTF-8 std::filesystem paths and back; a round trip
 * turns "\" into "/".
 */
#include "setup/driverwizard/common/fs_path.h"

#include "platform/text.h"

namespace driverwizard {

std::filesystem::path FsPath(std::u16string_view path) {
  std::u16string p(path);
  for (char16_t& c : p)
    if (c == u'\\') c = u'/';
  return std::filesystem::path(zel::ToUtf8(p));
}

std::u16string PathText(const std::filesystem::path& path) { return zel::ToUtf16(path.generic_string()); }

}  // namespace driverwizard
