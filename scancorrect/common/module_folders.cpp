#include "scancorrect/common/module_folders.h"

#include <dlfcn.h>

#include <cstring>
#include <string_view>

#include "platform/code_page.h"
#include "scancorrect/common/name_helpers.h"

namespace scancorrect {

bool SetFolderText(char* dst, const std::string& text) {
  std::string folder = text;
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (folder.size() >= kModuleFolderSize) return false;
  std::memcpy(dst, folder.c_str(), folder.size() + 1);
  return true;
}

std::string ModuleFolder(const void* address) {
  Dl_info dl{};
  if (::dladdr(address, &dl) == 0 || dl.dli_fname == nullptr) return "./";
  char parent[kModuleFolderSize];
  const std::size_t n = GetParentFolder(dl.dli_fname, kMaxPath, parent, sizeof parent);
  if (n == 0 || n >= sizeof parent) return "./";
  return std::string(parent, n);
}

std::string NarrowFolderText(const char* path, std::uint32_t length) {
  if (path == nullptr || length >= 0x80000000u) return std::string();
  return std::string(path, strnlen(path, length));
}

bool WideFolderText(const char16_t* path, std::uint32_t length, std::string* out) {
  if (path == nullptr || length >= 0x80000000u) return false;
  std::size_t n = 0;
  while (n < length && path[n] != u'\0') ++n;
  if (!zel::WideToAnsi(std::u16string_view(path, n), zel::SystemCodePage(), out)) return false;
  return out->size() < kModuleFolderSize;
}

bool FolderUsable(const std::string& text) {
  if (text.empty() || !FolderExists(text.c_str(), text.size() + 1)) return false;
  char probe[kModuleFolderSize];
  return SetFolderText(probe, text);
}

}  // namespace scancorrect
