#include "driver/support/profile_text.h"

#include <optional>

#include "platform/private_profile.h"

namespace zel::drv {

std::u16string ProfileStringOr(const char16_t* file, const char16_t* section, const char16_t* key,
                               const char16_t* fallback, std::size_t capacity) {
  std::u16string out = fallback ? fallback : u"";
  try {
    if (file && section && key) {
      if (std::optional<std::u16string> v = ProfileGet(PathFromU16(file), section, key)) out = *v;
    }
  } catch (...) {
  }
  if (capacity == 0) return std::u16string();
  if (out.size() > capacity - 1) out.resize(capacity - 1);
  return out;
}

std::u16string DriveAndFolder(const char16_t* path) {
  if (!path) return std::u16string();
  const std::u16string p(path);
  const auto cut = p.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1);
}

}  // namespace zel::drv
