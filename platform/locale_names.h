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

// A locale's default short-date and long-time pictures (LOCALE_SSHORTDATE,
// LOCALE_STIMEFORMAT: d dd M MM yy yyyy, h hh H HH m mm s ss, tt) and its
// AM and PM designators. A language the suite does not ship takes the
// formats of its primary language's first shipped locale, else en-US.
struct DateTimeFormats {
  const char16_t* date;
  const char16_t* time;
  const char16_t* am;
  const char16_t* pm;
};
DateTimeFormats DateTimeFormatsOf(std::uint32_t lcid);

// "date time" in the locale's default formats; empty for a date or time
// out of range (month 1 to 12, day 1 to 31, hour 0 to 23, minute and
// second 0 to 59).
std::u16string FormatLocaleDateTime(std::uint32_t lcid, unsigned year, unsigned month, unsigned day, unsigned hour,
                                    unsigned minute, unsigned second);

}  // namespace zel
