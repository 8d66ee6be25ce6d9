#pragma once
// The language, country and region the resource file is read in, and the
// code of the running system's version.
#include <string>

namespace zel::uikit {

class CLocale {
 public:
  // Language and country of the user's locale; no region.
  CLocale();
  // Trimmed; language lower case, country upper case (ASCII letters only).
  CLocale(std::u16string_view language, std::u16string_view country, std::u16string_view region);
  virtual ~CLocale() = default;
  CLocale(const CLocale&) = default;
  CLocale& operator=(const CLocale&) = default;

  std::u16string GetLanguage() const { return language_; }
  std::u16string GetCountry() const { return country_; }
  std::u16string GetRegion() const { return region_; }

 private:
  std::u16string language_;
  std::u16string country_;
  std::u16string region_;
};

// 0 any 9x or unknown system, 1 98 SE, 2 Me, 3 NT 4 and older, 4 2000,
// 5 XP and later.
int GetOsCode();

}  // namespace zel::uikit
