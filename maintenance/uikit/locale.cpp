/*
 * Normalizes the letter case of language and country codes and sorts Windows versions into six
 * codes. The constructors share the case helpers, so system names and a caller's names end up in
 * the same case; GetOsCode works apart from the class and reads the running version.
 */
#include "maintenance/uikit/locale.h"

#include "platform/locale_names.h"
#include "platform/os_version.h"

namespace zel::uikit {

namespace {

// The blanks of the C library's wide classification.
bool IsBlank(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

std::u16string Trim(std::u16string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && IsBlank(t[b])) ++b;
  while (e > b && IsBlank(t[e - 1])) --e;
  return std::u16string(t.substr(b, e - b));
}

std::u16string Lower(std::u16string t) {
  for (char16_t& c : t)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return t;
}

std::u16string Upper(std::u16string t) {
  for (char16_t& c : t)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return t;
}

constexpr std::uint32_t kPlatformWin32s = 0;
constexpr std::uint32_t kPlatformWindows = 1;

}  // namespace

CLocale::CLocale() {
  // System names are cut to 49 characters but not trimmed; the other constructor trims and sets no
  // length limit.
  const LocaleIsoNames names = UserLocaleIsoNames();
  language_ = Lower(names.language.substr(0, 49));
  country_ = Upper(names.country.substr(0, 49));
}

CLocale::CLocale(std::u16string_view language, std::u16string_view country, std::u16string_view region)
    : language_(Lower(Trim(language))), country_(Upper(Trim(country))), region_(Trim(region)) {}

int GetOsCode() {
  const OsVersion v = GetOsVersion();
  if (v.platform == kPlatformNt) {
    if (v.major >= 1 && v.major <= 4) return 3;
    if (v.major == 5 && v.minor == 0) return 4;
    // Every NT version that is neither 1 to 4 nor 5.0 ends here: 5.1 and 6.1 both give 5.
    return 5;
  }
  if (v.platform == kPlatformWindows) {
    // Only the low 16 bits of the build count: 2222 gives 1, 2221 gives 0.
    if (v.minor == 10) return (v.build & 0xFFFF) > 2221 ? 1 : 0;
    if (v.minor == 90) return 2;
    return 0;
  }
  (void)kPlatformWin32s;
  return 0;
}

}  // namespace zel::uikit
