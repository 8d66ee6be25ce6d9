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
// The default short-date and long-time formats of each shipped locale.
struct Formats {
  std::uint32_t lcid;
  DateTimeFormats formats;
};
constexpr Formats kFormats[] = {
    {0x0409, {u"M/d/yyyy", u"h:mm:ss tt", u"AM", u"PM"}},
    {0x0809, {u"dd/MM/yyyy", u"HH:mm:ss", u"AM", u"PM"}},
    {0x0411, {u"yyyy/MM/dd", u"H:mm:ss", u"午前", u"午後"}},
    {0x0407, {u"dd.MM.yyyy", u"HH:mm:ss", u"", u""}},
    {0x040C, {u"dd/MM/yyyy", u"HH:mm:ss", u"", u""}},
    {0x0410, {u"dd/MM/yyyy", u"HH:mm:ss", u"", u""}},
    {0x0C0A, {u"dd/MM/yyyy", u"H:mm:ss", u"", u""}},
    {0x040A, {u"dd/MM/yyyy", u"H:mm:ss", u"", u""}},
    {0x0816, {u"dd/MM/yyyy", u"HH:mm:ss", u"", u""}},
    {0x0416, {u"dd/MM/yyyy", u"HH:mm:ss", u"", u""}},
    {0x0404, {u"yyyy/M/d", u"tt hh:mm:ss", u"上午", u"下午"}},
    {0x0804, {u"yyyy/M/d", u"H:mm:ss", u"上午", u"下午"}},
    {0x0412, {u"yyyy-MM-dd", u"tt h:mm:ss", u"오전", u"오후"}},
    {0x041F, {u"d.MM.yyyy", u"HH:mm:ss", u"ÖÖ", u"ÖS"}},
};

std::u16string Number(unsigned value, std::size_t digits) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  while (text.size() < digits) text.insert(text.begin(), u'0');
  return text;
}

// Expands a picture: runs of d, M, y, h, H, m, s and t are fields, text in
// single quotes and any other character stand as they are.
std::u16string Expand(const char16_t* picture, const DateTimeFormats& f, unsigned year, unsigned month, unsigned day,
                      unsigned hour, unsigned minute, unsigned second) {
  std::u16string out;
  for (const char16_t* p = picture; *p;) {
    const char16_t c = *p;
    if (c == u'\'') {
      for (++p; *p && *p != u'\''; ++p) out += *p;
      if (*p) ++p;
      continue;
    }
    std::size_t run = 0;
    while (p[run] == c) ++run;
    p += run;
    const std::size_t two = run >= 2 ? 2 : 1;
    switch (c) {
      case u'd': out += Number(day, two); break;
      case u'M': out += Number(month, two); break;
      case u'y': out += run >= 3 ? Number(year, 4) : Number(year % 100, 2); break;
      case u'H': out += Number(hour, two); break;
      case u'h': out += Number(hour % 12 == 0 ? 12 : hour % 12, two); break;
      case u'm': out += Number(minute, two); break;
      case u's': out += Number(second, two); break;
      case u't': out += hour < 12 ? f.am : f.pm; break;
      default: out.append(run, c); break;
    }
  }
  return out;
}

}  // namespace

DateTimeFormats DateTimeFormatsOf(std::uint32_t lcid) {
  for (const Formats& f : kFormats)
    if (f.lcid == (lcid & 0xFFFF)) return f.formats;
  for (const Formats& f : kFormats)
    if ((f.lcid & 0x3FF) == (lcid & 0x3FF)) return f.formats;
  return kFormats[0].formats;
}

std::u16string FormatLocaleDateTime(std::uint32_t lcid, unsigned year, unsigned month, unsigned day, unsigned hour,
                                    unsigned minute, unsigned second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return {};
  const DateTimeFormats f = DateTimeFormatsOf(lcid);
  return Expand(f.date, f, year, month, day, hour, minute, second) + u" " +
         Expand(f.time, f, year, month, day, hour, minute, second);
}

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
