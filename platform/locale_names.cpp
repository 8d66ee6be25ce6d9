#include "platform/locale_names.h"

#include "platform/user_locale.h"

namespace zel {

namespace {
struct Entry {
  std::uint32_t lcid;
  const char16_t* language;
  const char16_t* country;
};
constexpr Entry kNames[] = {
    {0x0409, u"en", u"US"}, {0x0809, u"en", u"GB"}, {0x0411, u"ja", u"JP"}, {0x0407, u"de", u"DE"},
    {0x040C, u"fr", u"FR"}, {0x0410, u"it", u"IT"}, {0x0C0A, u"es", u"ES"}, {0x040A, u"es", u"ES"},
    {0x0816, u"pt", u"PT"}, {0x0416, u"pt", u"BR"}, {0x0404, u"zh", u"TW"}, {0x0804, u"zh", u"CN"},
    {0x0412, u"ko", u"KR"}, {0x041F, u"tr", u"TR"},
};
struct Names {
  std::uint32_t lcid;
  const char16_t* native;
  const char16_t* english;
};
constexpr Names kLanguageNames[] = {
    {0x0409, u"English", u"English"},       {0x0809, u"English", u"English"},
    {0x0411, u"日本語", u"Japanese"},        {0x0407, u"Deutsch", u"German"},
    {0x040C, u"français", u"French"},       {0x0410, u"italiano", u"Italian"},
    {0x0C0A, u"español", u"Spanish"},       {0x040A, u"español", u"Spanish"},
    {0x0816, u"português", u"Portuguese"},  {0x0416, u"português", u"Portuguese"},
    {0x0404, u"中文", u"Chinese"},           {0x0804, u"中文", u"Chinese"},
    {0x0412, u"한국어", u"Korean"},          {0x041F, u"Türkçe", u"Turkish"},
};
}  // namespace

LanguageNames LanguageNamesOf(std::uint32_t lcid) {
  for (const Names& n : kLanguageNames)
    if (n.lcid == lcid) return {n.native, n.english};
  return {};
}

LocaleIsoNames IsoNamesOfLocale(std::uint32_t lcid) {
  for (const Entry& e : kNames)
    if (e.lcid == lcid) return {e.language, e.country};
  return {u"en", u"US"};
}

LocaleIsoNames UserLocaleIsoNames() { return IsoNamesOfLocale(UserLocaleId()); }

}  // namespace zel
