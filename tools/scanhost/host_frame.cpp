#include "tools/scanhost/host_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/module_path.h"
#include "platform/text.h"

namespace scanhost {

bool ParseU32(const char* s, std::uint32_t* out) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 0);
  if (*s == 0 || *s == '-' || *end != 0 || errno != 0 || v > 0xFFFFFFFFull) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

zel::ModuleHandle LoadLibrary(const char* host, const std::string& path, int side, std::uint32_t module) {
  std::string file = path;
  if (file.empty()) {
    char16_t field[kZELPathChars] = {};
    const int rc = ZELUtilGetModulePath(side, module, 1, field);
    if (rc != 0) {
      std::fprintf(stderr, "%s: module %u has no path (%d)\n", host, module, rc);
      return nullptr;
    }
    file = zel::ToUtf8(field);
  }
  zel::ModuleHandle handle = zel::LoadModule(file);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s: cannot load %s: %s\n", host, file.c_str(), zel::LastModuleError().c_str());
  }
  return handle;
}

void MissingExport(const char* host, const char* name) { std::fprintf(stderr, "%s: %s is not exported\n", host, name); }

std::uint32_t Report(const char* call, std::uint32_t code) {
  std::printf("%s: %u\n", call, code);
  std::fflush(stdout);
  return code;
}

std::uint32_t SetFolderNarrow(const char* call, NarrowFolderSetter setter, const std::string& folder) {
  char buffer[260] = {};
  std::snprintf(buffer, sizeof buffer, "%s", folder.c_str());
  return Report(call, setter(buffer, sizeof buffer));
}

std::uint32_t SetFolderWide(const char* call, WideFolderSetter setter, const std::string& folder) {
  char16_t buffer[260] = {};
  const std::u16string wide = zel::ToUtf16(folder);
  std::memcpy(buffer, wide.data(), std::min<std::size_t>(wide.size(), 259) * sizeof(char16_t));
  return Report(call, setter(buffer, 260));
}

}  // namespace scanhost
