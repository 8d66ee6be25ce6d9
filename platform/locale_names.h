#pragma once
// ISO 639 language and ISO 3166 country codes of a locale identifier, for
// the languages the suite ships; any other identifier reads as en-US.
#include <cstdint>
#include <string>

namespace zel {

struct LocaleIsoNames {
  std::u16string language;  // "en"
  std::u16string country;   // "US"
};

LocaleIsoNames IsoNamesOfLocale(std::uint32_t lcid);
// The names of the user's locale (UserLocaleId).
LocaleIsoNames UserLocaleIsoNames();

// A language's own name and its English name, as a language list shows
// them (LOCALE_SNATIVELANGNAME, LOCALE_SENGLANGUAGE); empty for a language
// the suite does not ship.
struct LanguageNames {
  std::u16string native;
  std::u16string english;
};
LanguageNames LanguageNamesOf(std::uint32_t lcid);

}  // namespace zel
