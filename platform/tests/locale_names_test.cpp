#include "platform/locale_names.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

TEST(LocaleNames, ShippedLanguagesHaveTheirCodesOthersAreEnUs) {
  const struct {
    std::uint32_t lcid;
    const char16_t* language;
    const char16_t* country;
  } cases[] = {{0x0409, u"en", u"US"}, {0x0407, u"de", u"DE"}, {0x0411, u"ja", u"JP"}, {0x040C, u"fr", u"FR"},
               {0x0404, u"zh", u"TW"}, {0x0804, u"zh", u"CN"}, {0x0412, u"ko", u"KR"}, {0x041F, u"tr", u"TR"},
               {0x0419, u"en", u"US"}, {0, u"en", u"US"}};
  for (const auto& c : cases) {
    const LocaleIsoNames n = IsoNamesOfLocale(c.lcid);
    EXPECT_EQ(n.language, c.language) << c.lcid;
    EXPECT_EQ(n.country, c.country) << c.lcid;
  }
}

TEST(LocaleNames, DateAndTimeInTheDefaultFormatsOfEachLanguage) {
  // 29 December 2026, 21:05:09, and 1 January 2027, 00:00:00.
  const struct {
    std::uint32_t lcid;
    const char16_t* evening;
    const char16_t* midnight;
  } cases[] = {
      {0x0409, u"12/29/2026 9:05:09 PM", u"1/1/2027 12:00:00 AM"},
      {0x0809, u"29/12/2026 21:05:09", u"01/01/2027 00:00:00"},
      {0x0411, u"2026/12/29 21:05:09", u"2027/01/01 0:00:00"},
      {0x0407, u"29.12.2026 21:05:09", u"01.01.2027 00:00:00"},
      {0x040C, u"29/12/2026 21:05:09", u"01/01/2027 00:00:00"},
      {0x0C0A, u"29/12/2026 21:05:09", u"01/01/2027 0:00:00"},
      {0x0404, u"2026/12/29 下午 09:05:09", u"2027/1/1 上午 12:00:00"},
      {0x0804, u"2026/12/29 21:05:09", u"2027/1/1 0:00:00"},
      {0x0412, u"2026-12-29 오후 9:05:09", u"2027-01-01 오전 12:00:00"},
      {0x041F, u"29.12.2026 21:05:09", u"1.01.2027 00:00:00"},
      {0x0C07, u"29.12.2026 21:05:09", u"01.01.2027 00:00:00"},  // de-AT: German formats
      {0x0419, u"12/29/2026 9:05:09 PM", u"1/1/2027 12:00:00 AM"},  // not shipped: en-US
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLocaleDateTime(c.lcid, 2026, 12, 29, 21, 5, 9), c.evening) << std::hex << c.lcid;
    EXPECT_EQ(FormatLocaleDateTime(c.lcid, 2027, 1, 1, 0, 0, 0), c.midnight) << std::hex << c.lcid;
  }
  const struct {
    unsigned month, day, hour, minute, second;
  } bad[] = {{13, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 32, 0, 0, 0},
             {1, 1, 24, 0, 0}, {1, 1, 0, 60, 0}, {1, 1, 0, 0, 60}};
  for (const auto& b : bad)
    EXPECT_TRUE(FormatLocaleDateTime(0x409, 2026, b.month, b.day, b.hour, b.minute, b.second).empty());
}

TEST(LocaleNames, TheUsersLocaleIsRead) {
  test::TempRoot root;
  EXPECT_EQ(UserLocaleIsoNames().language, u"en");
  const std::u16string_view intl = u"Control Panel\\International";
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, intl), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, intl, u"Locale", RegValue::String(u"00000407")), RegResult::Ok);
  EXPECT_EQ(UserLocaleIsoNames().language, u"de");
  EXPECT_EQ(UserLocaleIsoNames().country, u"DE");
}

}  // namespace
}  // namespace zel
